// Base class, ultimate and select-and-ultimate tables.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "code_of.h"
#include "tables/ultimate_array.h"

namespace {

// Each kind sets its own four raw fills, and qnFillUnset marks a fill that is not set: 15018 sets
// all four to 1, 19186 and 25175 set all four to 0, and 3810 leaves all four unset.
TEST(ArrayType, FillsFollowTheKind) {
    struct Case {
        std::int16_t kind;
        std::int32_t lowAge, highAge, lowCell, highCell;
    } cases[] = {
        {2644, qnFillUnset, 1, qnFillUnset, 1}, {2647, qnFillUnset, 1, qnFillUnset, 1},
        {15018, 1, 1, 1, 1},                    {19186, 0, 0, 0, 0},
        {25175, 0, 0, 0, 0},                    {3810, qnFillUnset, qnFillUnset, qnFillUnset, qnFillUnset},
    };
    // A fresh table for each kind keeps fills from an earlier SetKind from carrying into the next
    // case.
    for (const Case& c : cases) {
        qnUltimateArray t(20, 22);
        t.SetKind(c.kind);
        EXPECT_EQ(t.RawLowAgeFill(), c.lowAge) << c.kind;
        EXPECT_EQ(t.RawHighAgeFill(), c.highAge) << c.kind;
        EXPECT_EQ(t.RawLowCellFill(), c.lowCell) << c.kind;
        EXPECT_EQ(t.RawHighCellFill(), c.highCell) << c.kind;
    }
    // qnIsDecrementKind is true for -1 and for the first two kinds, and false for the three kinds
    // whose fills are all numbers.
    EXPECT_TRUE(qnIsDecrementKind(2644) && qnIsDecrementKind(2647) && qnIsDecrementKind(-1));
    EXPECT_FALSE(qnIsDecrementKind(15018) || qnIsDecrementKind(19186) || qnIsDecrementKind(25175));
}

TEST(ArrayType, LookupsOutsideTheRangeUseFillsOrThrow) {
    qnUltimateArray t(20, 22);
    // A new table has kind 0, and a lookup below its first age throws.
    EXPECT_EQ(t.GetKind(), 0);
    EXPECT_EQ(CodeOf([&] { t.Value(19); }), qnErrIndex);
    t.SetKind(qnKindMortality);
    // Under mortality, an age past the last one (32, with the last at 22) reads 1.0. An age below
    // the first one still throws.
    EXPECT_EQ(t.Value(32), 1.0);
    EXPECT_EQ(CodeOf([&] { t.Value(19); }), qnErrIndex);
    t.SetKind(qnKindScale);
    // Under the scale kind, ages on both sides of the range read 0.0.
    EXPECT_EQ(t.Value(19), 0.0);
    EXPECT_EQ(t.Value(40), 0.0);
    t.SetKind(3810);
    // With kind 3810, even IsValidAge on an age inside the range throws qnErrIndex.
    EXPECT_EQ(CodeOf([&] { t.IsValidAge(20); }), qnErrIndex);
}

// Halves round away from zero, so -0.125 to two places gives -0.13 and ±0.5 gives ±1. A negative
// place count rounds left of the point, so 1234 becomes 1200.
TEST(ArrayType, RoundTo) {
    EXPECT_DOUBLE_EQ(qnRoundTo(-0.125, 2), -0.13);
    EXPECT_EQ(qnRoundTo(0.5, 0), 1.0);
    EXPECT_EQ(qnRoundTo(-0.5, 0), -1.0);
    EXPECT_EQ(qnRoundTo(1234, -2), 1200.0);
}

TEST(ArrayType, ApplyOperator) {
    const double v[] = {0.12345, 0.2, 0.3};
    qnUltimateArray t(20, 22, v);
    // '|' rounds to a count of places taken from the operand. 15 places and -1 leave 0.12345
    // unchanged, while 2.9 counts as 2 and gives 0.12.
    qnArrayType::ApplyOperator(t, 15.0, '|');
    qnArrayType::ApplyOperator(t, -1.0, '|');
    EXPECT_EQ(t.Value(20), 0.12345);
    qnArrayType::ApplyOperator(t, 2.9, '|');
    EXPECT_DOUBLE_EQ(t.Value(20), 0.12);
    qnArrayType::ApplyOperator(t, 2.7, '<');  // setback by 2
    // The first age moves from 20 to 22, so each rate now sits two ages later and age 23 holds the
    // old 0.2.
    EXPECT_EQ(t.FirstAge(), 22);
    qnArrayType::ApplyOperator(t, 2.0, '*');
    qnArrayType::ApplyOperator(t, 0.1, '-');
    // (0.2 × 2) - 0.1 = 0.3.
    EXPECT_DOUBLE_EQ(t.Value(23), 0.3);
    // An unknown operator leaves the values as they were.
    qnArrayType::ApplyOperator(t, 1.0, '?');
    EXPECT_DOUBLE_EQ(t.Value(23), 0.3);
}

// The base type holds no data. Its first age lies above its last, so its range is empty, and reads
// or writes of values throw qnErrNotImplemented.
TEST(ArrayType, BaseDefaults) {
    qnArrayType b;
    EXPECT_EQ(b.Clone(), nullptr);
    EXPECT_FALSE(b.Project(b, 2020));
    EXPECT_EQ(b.ImprovementFactor(60, 2000, 2010), 1.0);
    EXPECT_EQ(b.RateAt(60, 2000), 0.0);
    EXPECT_GT(b.FirstAge(), b.LastAge());
    EXPECT_EQ(CodeOf([&] { b.Value(1); }), qnErrNotImplemented);
    EXPECT_EQ(CodeOf([&] { b.SetValueAt(1, 1, 0); }), qnErrNotImplemented);
}

TEST(UltimateArray, ShiftFinalizeAndWrites) {
    const double v[] = {0.1, 0.2, 0.3};
    qnUltimateArray t(20, 22, v);
    t.SetKind(qnKindMortality);
    // Ages move down by two, from 20..22 to 18..20. Age 21 is then past the end and reads the
    // mortality fill 1.0, and a write there throws.
    t.ShiftAges(2);
    EXPECT_EQ(t.Value(18), 0.1);
    EXPECT_EQ(t.Value(20), 0.3);
    EXPECT_EQ(t.Value(21), 1.0);
    EXPECT_EQ(CodeOf([&] { t.SetValue(21, 0.5); }), qnErrIndex);

    // Only a mortality table's last age is made certain.
    const double w[] = {-0.1, 0.5, 1.2, 0.7};
    qnUltimateArray f(60, 63, w);
    f.SetKind(qnKindMortality);
    // Finalize clamps rates into 0..1, so -0.1 becomes 0 and 1.2 becomes 1.
    f.Finalize();
    EXPECT_EQ(std::vector<double>(f.Data(), f.Data() + 4), (std::vector<double>{0.0, 0.5, 1.0, 1.0}));
    qnUltimateArray g(60, 63, w);
    g.SetKind(qnKindTermination);
    g.Finalize();
    EXPECT_EQ(std::vector<double>(g.Data(), g.Data() + 4), (std::vector<double>{0.0, 0.5, 1.0, 0.7}));
}

TEST(UltimateArray, NonFiniteRatesAreRefusedByFinalize) {
    const double v[] = {0.0, 0.2, 0.3};
    qnUltimateArray a(20, 22, v);
    a.Divide(0.0);  // 0/0 is NaN, the rest infinite
    EXPECT_EQ(CodeOf([&] { a.Finalize(); }), qnErrNotValid);
}

TEST(UltimateArray, ScaleFactorsCloneAndProjection) {
    const double s[] = {0.01, 0.02};
    qnUltimateArray scale(60, 61, s);
    scale.SetKind(qnKindScale);
    // A factor multiplies (1 - s) once per year, so 2010 to 2012 at age 60 gives 0.99² = 0.9801.
    // Going backwards gives the reciprocal, and an age outside 60..61 gives 1.
    EXPECT_EQ(scale.ImprovementFactor(60, 2010, 2010), 1.0);
    EXPECT_DOUBLE_EQ(scale.ImprovementFactor(60, 2010, 2012), 0.9801);
    EXPECT_DOUBLE_EQ(scale.ImprovementFactor(60, 2012, 2010), 1.0 / 0.9801);
    EXPECT_EQ(scale.ImprovementFactor(70, 2010, 2012), 1.0);
    auto copy = scale.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Value(61), 0.02);

    const double q[] = {0.1, 0.2};
    qnUltimateArray m(60, 61, q);
    m.SetKind(qnKindMortality);
    // Clone copies a scale table but returns null for a mortality table.
    EXPECT_EQ(m.Clone(), nullptr);
    EXPECT_EQ(CodeOf([&] { m.ImprovementFactor(60, 2010, 2011); }), qnErrNotValid);
    m.SetYear(2010);
    // Projecting to the table's own year changes nothing. Projecting two years on multiplies each
    // age by its own squared factor and moves the year to 2012.
    EXPECT_TRUE(m.Project(scale, 2010));
    EXPECT_EQ(m.Value(60), 0.1);
    EXPECT_TRUE(m.Project(scale, 2012));
    EXPECT_DOUBLE_EQ(m.Value(60), 0.1 * 0.9801);
    EXPECT_DOUBLE_EQ(m.Value(61), 0.2 * 0.98 * 0.98);
    EXPECT_EQ(m.GetYear(), 2012);
}

// Issue ages 40..41, ultimate ages 38..50; 40 has three select values,
// 41 has two.
struct SelectFixture : ::testing::Test {
    std::vector<double> ultimate = std::vector<double>(13);
    std::int16_t lengths[2] = {3, 2};
    std::int32_t offsets[2] = {0, 3};
    double select[5] = {0.001, 0.002, 0.003, 0.0011, 0.0021};
    std::unique_ptr<qnSelectandUltimateArray> t;
    void SetUp() override {
        // The ultimate rates run from 0.01 at 38 to 0.13 at 50, so age 43 reads 0.06.
        for (int i = 0; i < 13; ++i) ultimate[i] = 0.01 * (i + 1);
        // Row 40 reads select[0..2] and row 41 reads select[3..4].
        t = std::make_unique<qnSelectandUltimateArray>(38, 50, ultimate.data(), 40, 41, lengths, offsets, select);
        t->SetKind(qnKindMortality);
    }
};

TEST_F(SelectFixture, SelectAndUltimateLookups) {
    EXPECT_EQ(t->ValueAt(40, 2), 0.003);
    // Past its run, a row reads the ultimate rate at issue age plus duration. A row outside 40..41
    // reads the ultimate rate, and so does a negative duration.
    EXPECT_EQ(t->ValueAt(40, 3), t->Value(43));
    EXPECT_EQ(t->ValueAt(39, 0), t->Value(39));
    EXPECT_EQ(t->ValueAt(41, -1), t->Value(40));
    EXPECT_EQ(t->RowLength(41), 2);
    EXPECT_EQ(t->RowLength(42), 0);
    EXPECT_TRUE(t->IsValidRow(41));
    EXPECT_FALSE(t->IsValidRow(37));
    EXPECT_EQ(t->MaxSelectLength(), 3);
    // 13 ultimate and 5 select values take 8 bytes each. Each of the two rows adds a 2-byte length
    // and a 4-byte offset.
    EXPECT_EQ(t->BlockBytes(), 8 * 13 + 8 * 5 + 6 * 2);
    double three[3];
    // The three values start at duration 1 and cross from the select run into the ultimate rate at
    // 43.
    t->Values3(40, 1, three);
    EXPECT_EQ(three[0], 0.002);
    EXPECT_EQ(three[1], 0.003);
    EXPECT_EQ(three[2], t->Value(43));
}

TEST_F(SelectFixture, WritesOutsideTheRunThrowAndChangeNothing) {
    // Duration 3 lies past row 40's run and 42 is not a row, so both writes throw and nothing
    // changes.
    EXPECT_EQ(CodeOf([&] { t->SetValueAt(40, 3, 0.5); }), qnErrIndex);
    EXPECT_EQ(CodeOf([&] { t->SetValueAt(42, 0, 0.5); }), qnErrIndex);
    EXPECT_EQ(t->ValueAt(41, 0), 0.0011);
    t->SetSelectValue(41, 1, 0.5);
    EXPECT_EQ(t->ValueAt(41, 1), 0.5);
}

TEST_F(SelectFixture, ArithmeticFinalizeAndProjection) {
    // Select and ultimate rates are doubled alike.
    t->Multiply(2.0);
    EXPECT_DOUBLE_EQ(t->ValueAt(40, 0), 0.002);
    EXPECT_DOUBLE_EQ(t->Value(38), 0.02);
    t->Finalize();
    EXPECT_EQ(t->Value(50), 1.0);
    EXPECT_DOUBLE_EQ(t->ValueAt(41, 1), 0.0042);  // select runs get no certain last value
    qnUltimateArray scale(0, 120);
    scale.SetKind(qnKindScale);
    // Projection is refused for a select-and-ultimate table.
    EXPECT_FALSE(t->Project(scale, 2030));
    t->ShiftAges(1);
    // Issue rows and ultimate ages both move down by one.
    EXPECT_EQ(t->FirstRow(), 39);
    EXPECT_EQ(t->FirstAge(), 37);
}

TEST(SelectArray, RowsRunningOutsideTheSelectValuesAreRefused) {
    std::int16_t lengths[2] = {3, 2};
    std::int32_t offsets[2] = {0, 4};  // 4 + 2 > 5
    // A row that runs past the five select values its lengths add up to is rejected with
    // qnErrIndex, and so is a negative length.
    EXPECT_EQ(CodeOf([&] { qnSelectandUltimateArray(38, 50, 40, 41, lengths, offsets); }), qnErrIndex);
    std::int16_t negative[2] = {3, -1};
    std::int32_t ok[2] = {0, 3};
    EXPECT_EQ(CodeOf([&] { qnSelectandUltimateArray(38, 50, 40, 41, negative, ok); }), qnErrIndex);
}

}  // namespace
