// The single-equivalent-rate solver on cash flows whose rate is known.
#include <cmath>

#include "tests/worksheet/exhibits/exhibit_record.h"
#include "worksheet/annuity/exhibit_numeric.h"
#include "worksheet/annuity/single_equivalent_rate.h"

namespace {
using namespace qn::worksheet::annuity;
using namespace exhibittest;

class Solver : public ::testing::Test {
protected:
    void SetUp() override { BindEntryPoints(); }
    // Rows (t, amount); returns the result.
    CXlOper Solve(const std::vector<std::vector<double>>& rows, double value, const qnRateSchedule* s) {
        qnDetailMemory d(MakeRecord(2, rows, static_cast<int>(rows.size())));
        CXlOper result;
        qnSolveSingleEquivalentRate(d.get(), value, result, s);
        return result;
    }
};

double Pv(const std::vector<std::vector<double>>& rows, double (*discount)(double, double), double rate) {
    double sum = 0.0;
    for (const auto& r : rows) sum += r[1] * discount(r[0], rate);
    return sum;
}
double Flat(double t, double i) { return std::pow(1.0 + i, -t); }
double FourThenSix(double t, double) { return qnRateSchedule::DiscountAt(kFourThenSix, t); }

std::vector<std::vector<double>> Level(int years, int perYear, double firstTime) {
    std::vector<std::vector<double>> rows;
    for (int k = 0; k < years * perYear; ++k) rows.push_back({firstTime + double(k) / perYear, 1.0 / perYear});
    return rows;
}

TEST_F(Solver, RecoversAKnownFlatRateAnnualAndMonthly) {
    struct Case { double rate; int perYear; double firstTime; };
    for (const Case c : {Case{0.04, 1, 1.0}, Case{0.06, 1, 0.0}, Case{0.04, 12, 0.0}, Case{0.06, 12, 1.0 / 12}}) {
        SCOPED_TRACE(c.rate * 100 + c.perYear);
        const auto rows = Level(10, c.perYear, c.firstTime);
        const CXlOper r = Solve(rows, Pv(rows, Flat, c.rate), kFourThenSix);
        ASSERT_TRUE(r.IsNumber());
        EXPECT_NEAR(r.GetNum(), c.rate, 1e-9);
    }
}

TEST_F(Solver, TwoRateSeriesGivesARateBetweenThatReproducesTheValue) {
    for (int perYear : {1, 12}) {
        const auto rows = Level(10, perYear, 0.0);
        const double value = Pv(rows, FourThenSix, 0.0);
        const CXlOper r = Solve(rows, value, kFourThenSix);
        ASSERT_TRUE(r.IsNumber());
        EXPECT_GT(r.GetNum(), 0.04);
        EXPECT_LT(r.GetNum(), 0.06);
        EXPECT_NEAR(Pv(rows, Flat, r.GetNum()) / value, 1.0, 1e-10);
    }
}

TEST_F(Solver, RowsNotEvenlySpacedAreValuedAtTheirOwnTimes) {
    const std::vector<std::vector<double>> rows = {{1, 1}, {2, 1}, {4, 1}, {7, 2}, {7.5, 1}};
    const CXlOper r = Solve(rows, Pv(rows, Flat, 0.05), kFourThenSix);
    ASSERT_TRUE(r.IsNumber());
    EXPECT_NEAR(r.GetNum(), 0.05, 1e-9);
}

TEST_F(Solver, ShortcutsAndNoRoot) {
    // A flat series answers its rate; so does one payment at time 0.
    EXPECT_EQ(Solve(Level(10, 1, 1.0), 7.0, kFlat5).GetNum(), 0.05);
    EXPECT_EQ(Solve({{0.0, 1.0}}, 1.0, kFourThenSix).GetNum(), 0.04);
    // Positive payments cannot be worth a negative value at any rate.
    const CXlOper none = Solve(Level(10, 1, 1.0), -3.0, kFourThenSix);
    ASSERT_TRUE(none.IsError());
    EXPECT_EQ(none.GetError(), 36);
}

TEST(ExhibitNumeric, NearZeroPeriodicRateAndRange) {
    EXPECT_TRUE(qnIsNearZero(5e-12, 0));
    EXPECT_FALSE(qnIsNearZero(1e-11, 0));
    EXPECT_TRUE(qnIsNearZero(1e-12, 0.5));
    EXPECT_EQ(qnPeriodicRate(0.05, 1), 0.05);
    EXPECT_NEAR(qnPeriodicRate(0.004, 1.0 / 12), std::pow(1.004, 12) - 1, 1e-15);
    EXPECT_NEAR(qnPeriodicRate(-1.5, 0.5), 0.75, 1e-15);
    double lo = 0, hi = 0;
    qnExhibitMinMax(kFlat5, lo, hi);
    EXPECT_EQ(lo, 0.05);
    EXPECT_EQ(hi, 0.05);
    qnExhibitMinMax(kFourThenSix, lo, hi);
    EXPECT_EQ(lo, 0.04);
    EXPECT_EQ(hi, 0.06);
}

}  // namespace
