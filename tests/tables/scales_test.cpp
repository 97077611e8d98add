// Two-axis and computed improvement scales.
#include <gtest/gtest.h>

#include <cmath>

#include "code_of.h"
#include "tables/scales.h"
#include "tables/ultimate_array.h"

namespace {

// Ages 60..61, years 2010..2012.
qnScale2D MakeScale() {
    const double rates[] = {0.01, 0.02, 0.03, 0.02, 0.02, 0.02};
    qnScale2D s(60, 61, 2010, 2012, rates);
    s.SetKind(qnKindScale);
    return s;
}

qnUltimateArray OneAxis() {
    const double rates[] = {0.01, 0.02, 0.04};
    qnUltimateArray s(60, 62, rates);
    s.SetKind(qnKindScale);
    return s;
}

TEST(Scale2D, ValuesClampTheYearAndAnswerZeroOutsideTheAges) {
    const qnScale2D s = MakeScale();
    EXPECT_EQ(s.ValueAt(60, 2005), 0.01);
    EXPECT_EQ(s.ValueAt(60, 2020), 0.03);
    EXPECT_EQ(s.ValueAt(62, 2011), 0.0);
    EXPECT_EQ(s.RateAt(60, 1899), -9999.0);
    EXPECT_EQ(s.RateAt(61, 2011), 0.02);
    EXPECT_EQ(s.RowLength(60), 3);
    EXPECT_EQ(s.FirstRow(), 60);
}

TEST(Scale2D, ImprovementFactors) {
    const qnScale2D s = MakeScale();
    EXPECT_DOUBLE_EQ(s.ImprovementFactor(60, 2009, 2011), 0.99 * 0.98);
    EXPECT_DOUBLE_EQ(s.ImprovementFactor(60, 2011, 2009), 1.0 / (0.99 * 0.98));
    EXPECT_DOUBLE_EQ(s.ImprovementFactor(60, 2012, 2014), 0.97 * 0.97);
    EXPECT_DOUBLE_EQ(s.ImprovementFactor(60, 2005, 2015), std::pow(0.99, 5) * 0.98 * 0.97 * std::pow(0.97, 3));
    EXPECT_EQ(s.ImprovementFactor(59, 2005, 2015), 1.0);
    EXPECT_EQ(s.ImprovementFactor(60, 2011, 2011), 1.0);
}

TEST(ComputedScale, PendingOperationsApplyInOrder) {
    const qnUltimateArray base = OneAxis();
    qnComputedScale a(base, nullptr, '+');
    EXPECT_EQ(a.GetKind(), qnKindScale);
    EXPECT_EQ(a.GetDimension(), 1);
    EXPECT_EQ(a.RateAt(61, 2030), 0.02);
    EXPECT_EQ(a.RateAt(63, 2030), 0.0);
    EXPECT_DOUBLE_EQ(a.ImprovementFactor(61, 2010, 2013), std::pow(0.98, 3));

    a.Multiply(0.5);
    a.Add(0.001);
    EXPECT_DOUBLE_EQ(a.Value(61), 0.5 * 0.02 + 0.001);
    qnComputedScale b(base, nullptr, '+');
    b.Add(0.001);
    b.Multiply(0.5);
    EXPECT_DOUBLE_EQ(b.Value(61), 0.5 * (0.02 + 0.001));

    auto copy = a.Clone();
    EXPECT_DOUBLE_EQ(copy->RateAt(61, 2000), a.RateAt(61, 2000));
}

TEST(ComputedScale, ShiftCombineAndFinalize) {
    const qnUltimateArray base = OneAxis();
    qnComputedScale a(base, nullptr, '+');
    a.ShiftAges(2);
    EXPECT_EQ(a.RateAt(60, 2000), 0.04);
    EXPECT_EQ(a.FirstAge(), 58);
    EXPECT_EQ(a.LastAge(), 60);

    const qnScale2D two = MakeScale();
    qnComputedScale sum(base, &two, '-');
    EXPECT_EQ(sum.GetDimension(), 5);
    EXPECT_TRUE(sum.HasRowRange());
    EXPECT_FALSE(sum.HasAgeRange());
    EXPECT_DOUBLE_EQ(sum.RateAt(60, 2012), 0.01 - 0.03);

    qnComputedScale fin(base, nullptr, '+');
    fin.Multiply(100.0);
    fin.Finalize();
    EXPECT_EQ(fin.RateAt(60, 2000), 1.0);  // clamped
    EXPECT_EQ(fin.RateAt(62, 2000), 1.0);  // certain at the last age
}

TEST(ComputedScale, RefusesWhatIsNotAScale) {
    const double q[] = {0.1, 0.2};
    qnUltimateArray mortality(60, 61, q);
    mortality.SetKind(qnKindMortality);
    EXPECT_EQ(CodeOf([&] { qnComputedScale(mortality, nullptr, '+'); }), qnErrNotValid);
    const qnUltimateArray base = OneAxis();
    qnComputedScale bad(base, &base, '*');
    EXPECT_EQ(CodeOf([&] { bad.RateAt(60, 2000); }), qnErrNotValid);
}

TEST(ComputedScale, YearsBefore1900OfATwoAxisOperandAreRefused) {
    // The stored scale answers a -9999 sentinel there; multiplying
    // (1 - rate) year by year would overflow to infinity.
    const qnScale2D two = MakeScale();
    qnComputedScale neg(two, nullptr, '+');
    neg.Negate();
    EXPECT_EQ(CodeOf([&] { neg.ImprovementFactor(60, 0, 2010); }), qnErrNotValid);
    EXPECT_DOUBLE_EQ(neg.ImprovementFactor(60, 2010, 2011), 1.02);
    const double q[] = {0.1, 0.2, 0.3};
    qnUltimateArray table(60, 62, q);
    table.SetKind(qnKindMortality);  // year 0: unknown
    EXPECT_EQ(CodeOf([&] { table.Project(neg, 2020); }), qnErrNotValid);
}

}  // namespace
