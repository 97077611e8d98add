#include "valuation/kernels/guards.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace zv = zrval::projection;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

template <class F>
std::string failure_of(F&& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "(no failure)";
}

TEST(Guards, NamedMessages) {
    EXPECT_EQ(failure_of([] { zv::require_finite(kInf, "Event mass"); }), "Event mass must be finite.");
    EXPECT_EQ(failure_of([] { zv::require_probability(kNaN, "q"); }), "q must be finite.");
    EXPECT_EQ(failure_of([] { zv::require_probability(1.5, "q"); }), "q must be in [0,1].");
    EXPECT_EQ(failure_of([] { zv::require_unit_interval(kNaN, "Annual mortality in T"); }),
              "Annual mortality in T must be in [0,1].");
    EXPECT_EQ(failure_of([] { zv::require_unit_interval(-0.1, "r"); }), "r must be in [0,1].");
    EXPECT_NO_THROW(zv::require_probability(0.0, "q"));
    EXPECT_NO_THROW(zv::require_probability(1.0, "q"));
    EXPECT_NO_THROW(zv::require_unit_interval(1.0, "q"));
}

TEST(CompensatedSum, FailuresKeepDocumentedState) {
    zv::compensated_sum s;
    zv::compensated_add(s, 2.0);
    EXPECT_EQ(failure_of([&] { zv::compensated_add(s, kNaN); }), "Summand must be finite.");
    EXPECT_EQ(s.sum, 2.0); // a refused summand leaves the sum alone

    zv::compensated_sum big;
    zv::compensated_add(big, 1e308);
    EXPECT_EQ(failure_of([&] { zv::compensated_add(big, 1e308); }), "Sum must be finite.");
    EXPECT_TRUE(std::isinf(big.sum)); // the record already holds the new sum
}

TEST(CompensatedSum, RecoversWhatPlainAdditionLoses) {
    zv::compensated_sum s;
    double plain = 1.0;
    zv::compensated_add(s, 1.0);
    for (int i = 0; i < 10000000; ++i) {
        zv::compensated_add(s, 1e-16);
        plain += 1e-16;
    }
    EXPECT_EQ(plain, 1.0);
    EXPECT_EQ(s.sum, 1.0 + 1e-9);
}

TEST(GrowthAndDiscount, RangesAndValues) {
    EXPECT_EQ(failure_of([] { zv::compound_annual_rate(-1.0, 1.0); }), "Annual rate must be in (-1,100].");
    EXPECT_EQ(failure_of([] { zv::compound_annual_rate(kNaN, 1.0); }), "Annual rate must be in (-1,100].");
    EXPECT_DOUBLE_EQ(zv::compound_annual_rate(100.0, 1.0), 101.0);
    EXPECT_EQ(failure_of([] { zv::compound_annual_rate(100.0, 200.0); }),
              "Rate projection is outside finite range.");
    EXPECT_EQ(failure_of([] { zv::compound_annual_rate(0.05, kNaN); }),
              "Rate projection is outside finite range.");
    EXPECT_DOUBLE_EQ(zv::compound_annual_rate(0.04, 2.0), 1.0816);

    EXPECT_EQ(failure_of([] { zv::discount_factor(kNaN, 1.0); }), "Discount rate must be finite.");
    EXPECT_EQ(failure_of([] { zv::discount_factor(0.05, kInf); }), "Time must be finite.");
    EXPECT_EQ(failure_of([] { zv::discount_factor(-1.0, 1.0); }), "Discount rate/time out of range.");
    EXPECT_EQ(failure_of([] { zv::discount_factor(0.05, 300.0000001); }), "Discount rate/time out of range.");
    EXPECT_NO_THROW(zv::discount_factor(0.05, 300.0));
    EXPECT_NO_THROW(zv::discount_factor(100.0, 1.0));
    EXPECT_EQ(failure_of([] { zv::discount_factor(100.0, -300.0); }), "Discount factor out of range.");
    EXPECT_DOUBLE_EQ(zv::discount_factor(0.04, 2.0), 1.0 / 1.0816);
}

} // namespace
