// Remembered conversions of annual probabilities into monthly ones: every
// answer, first or remembered, must have the bits of monthly_probability's,
// whatever was asked before it (the same rate at another month of the year
// of age or under the other conversion, and more rates than it remembers).
#include <bit>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "valuation/kernels/kernels.h"
#include "valuation/projection/monthly_conversions.h"

namespace zv = zrval::projection;

namespace {

TEST(MonthlyConversions, EveryAnswerIsTheFreshConversion) {
    std::vector<double> rates = {0.0, -0.0, 1.0, 0.5, 0.25, 1e-300, 0.999999};
    for (int k = 1; k <= 150; ++k) rates.push_back(k / 151.0); // more than it can hold at once
    // Ages at each month of the year of age, on and just off the month
    // boundaries, and past the last month's start.
    std::vector<double> ages;
    for (int m = 0; m < 12; ++m) {
        ages.push_back(70.0 + m / 12.0);
        ages.push_back(70.0 + m / 12.0 - 1e-12);
        ages.push_back(70.0 + m / 12.0 + 0.01);
    }
    ages.push_back(70.999999999999);
    zv::monthly_conversions conversions;
    for (int pass = 0; pass < 2; ++pass) {
        for (bool uniform : {true, false}) {
            for (double q : rates) {
                for (double age : ages) {
                    const double expected = zv::monthly_probability(q, age, uniform);
                    const double found = conversions.at(q, age, uniform);
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(found), std::bit_cast<std::uint64_t>(expected))
                        << "q " << q << " age " << age << (uniform ? " uniform" : " constant") << " pass " << pass;
                }
            }
        }
    }
}

TEST(MonthlyConversions, FailuresAreTheConversionsOwnAndNotRemembered) {
    zv::monthly_conversions conversions;
    for (double q : {1.5, -0.1}) {
        for (bool uniform : {true, false}) {
            for (int attempt = 0; attempt < 2; ++attempt) {
                try {
                    conversions.at(q, 70.0, uniform);
                    FAIL() << q << " must fail";
                } catch (const std::invalid_argument& failure) {
                    EXPECT_EQ(std::string(failure.what()), "Annual probability must be in [0,1].");
                }
            }
        }
    }
}

TEST(MonthlyConversions, NonFiniteAgesFailEvenForARememberedRate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (bool uniform : {true, false}) {
        zv::monthly_conversions conversions;
        conversions.at(0.25, 70.0, uniform);
        for (double age : {nan, inf, -inf}) {
            EXPECT_THROW(zv::monthly_probability(0.25, age, uniform), std::invalid_argument);
            EXPECT_THROW(conversions.at(0.25, age, uniform), std::invalid_argument)
                << age << (uniform ? " uniform" : " constant");
        }
    }
}

} // namespace
