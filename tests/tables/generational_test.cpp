// Triangular tables and the conversion of select tables.
#include <gtest/gtest.h>

#include <vector>

#include "code_of.h"
#include "tables/generational_array.h"
#include "tables/ultimate_array.h"

namespace {

TEST(GenerationalArray, LayoutsAndRanges) {
    qnGenerationalArray plain(60, 62);
    EXPECT_EQ(plain.GetDimension(), 4);
    EXPECT_EQ(plain.CellCount(), 6);
    EXPECT_EQ(plain.RowLength(60), 3);
    EXPECT_EQ(plain.RowLength(62), 1);
    EXPECT_EQ(plain.RowOffset(60), 0);
    EXPECT_EQ(plain.RowOffset(61), 3);
    EXPECT_EQ(plain.RowOffset(62), 5);

    qnGenerationalArray surv(60, 62, qnSurvivorshipLayout{});
    EXPECT_EQ(surv.CellCount(), 10);
    EXPECT_EQ(surv.RowOffset(60), 1);
    EXPECT_EQ(surv.RowOffset(61), 5);
    EXPECT_EQ(surv.RowOffset(62), 8);
    EXPECT_EQ(surv.BlockBytes(), plain.BlockBytes() + 8 * 4);

    EXPECT_NO_THROW(qnGenerationalArray(60, 60));
    EXPECT_EQ(CodeOf([] { qnGenerationalArray(61, 60); }), qnErrEmptyRange);
    // A range no table needs (tens of thousands of years) is refused before
    // its triangle is allocated.
    EXPECT_EQ(CodeOf([] { qnGenerationalArray(-30000, 30000); }), qnErrMemory);
}

TEST(GenerationalArray, CellsFillsAndFinalize) {
    qnGenerationalArray t(60, 62);
    t.SetKind(qnKindMortality);
    t.SetValueAt(60, 2, 0.3);
    t.SetValueAt(62, 0, 0.4);
    EXPECT_EQ(t.ValueAt(60, 2), 0.3);
    EXPECT_EQ(t.ValueAt(60, 3), 1.0);
    EXPECT_EQ(t.ValueAt(63, 0), 1.0);
    EXPECT_EQ(CodeOf([&] { t.ValueAt(59, 0); }), qnErrIndex);
    EXPECT_EQ(CodeOf([&] { t.ValueAt(60, -1); }), qnErrIndex);
    EXPECT_EQ(CodeOf([&] { t.SetValueAt(61, 2, 0.1); }), qnErrIndex);
    t.Finalize();
    EXPECT_EQ(t.ValueAt(62, 0), 1.0);
    EXPECT_EQ(t.ValueAt(60, 2), 1.0);
    t.Divide(0.0);
    EXPECT_EQ(CodeOf([&] { t.Finalize(); }), qnErrNotValid);
}

TEST(GenerationalArray, ProjectionMovesEachCellFromItsOwnYear) {
    qnUltimateArray scale(0, 120);
    scale.SetKind(qnKindScale);
    for (int a = 0; a <= 120; ++a) scale.SetValue(static_cast<std::int16_t>(a), 0.001 * a);
    qnGenerationalArray t(60, 61);
    t.SetKind(qnKindMortality);
    t.SetYear(2010);
    for (int r = 60; r <= 61; ++r)
        for (int c = 0; c < t.RowLength(static_cast<std::int16_t>(r)); ++c)
            t.SetValueAt(static_cast<std::int16_t>(r), static_cast<std::int16_t>(c), 0.1);
    t.SetCurrentYear(2015);
    ASSERT_TRUE(t.Project(scale, 2020));
    // Cell (60, 1) stands for age 61 and is moved by five years.
    EXPECT_DOUBLE_EQ(t.ValueAt(60, 1), 0.1 * scale.ImprovementFactor(61, 2011, 2016));
    EXPECT_EQ(t.GetYear(), 2010);
    EXPECT_EQ(t.CurrentYear(), 2020);
    t.SetNoProjection(true);
    EXPECT_FALSE(t.Project(scale, 2030));
}

TEST(GenerationalArray, SelectTablesConvertOverTheWholeRange) {
    std::vector<double> ultimate(96);
    for (int i = 0; i < 96; ++i) ultimate[i] = 0.001 * (i + 1);
    std::vector<std::int16_t> lengths(41, 2);
    std::vector<std::int32_t> offsets(41);
    std::vector<double> select(82);
    for (int k = 0; k < 41; ++k) {
        offsets[k] = 2 * k;
        select[2 * k] = 0.0001;
        select[2 * k + 1] = 0.0002;
    }
    qnSelectandUltimateArray s(15, 110, ultimate.data(), 20, 60, lengths.data(), offsets.data(), select.data());
    s.SetKind(qnKindMortality);
    auto g = qnSelectToGenerational(s);
    EXPECT_EQ(g->FirstRow(), 15);
    EXPECT_EQ(g->LastRow(), 110);
    EXPECT_EQ(g->GetKind(), qnKindMortality);
    EXPECT_EQ(g->GetYear(), 0);
    EXPECT_EQ(g->ValueAt(30, 1), 0.0002);
    EXPECT_EQ(g->ValueAt(30, 2), s.Value(32));
    EXPECT_EQ(g->ValueAt(100, 10), 1.0);  // the last cell of every row
    EXPECT_EQ(g->ValueAt(100, 9), s.Value(109));
}

}  // namespace
