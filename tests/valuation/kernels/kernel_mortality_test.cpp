// Mortality improvement, fractional-year conversion and competing decrements.
#include <cmath>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "valuation/kernels/civil_date.h"
#include "valuation/kernels/kernels.h"
#include "valuation/model/basis.h"
#include "valuation/model/kernel_inputs.h"

namespace zv = zrval::projection;

namespace {

// Returns the message of a thrown std::invalid_argument, or "no failure" when f returns normally.
template <typename F>
std::string failure_of(F&& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "no failure";
}

} // namespace

TEST(ImprovedMortality, ProjectsFromTheBaseYear) {
    // In the base year no improvement applies. Ten years at 1% gives 0.02 * 0.99^10.
    EXPECT_EQ(zv::improved_mortality(0.02, 0.01, 2020, 2020), 0.02);
    EXPECT_DOUBLE_EQ(zv::improved_mortality(0.02, 0.01, 2020, 2030), 0.02 * std::pow(0.99, 10));
    // An improvement of 1 removes all mortality after one year, yet leaves the base year
    // untouched, since (1 - 1)^0 = 1.
    EXPECT_EQ(zv::improved_mortality(0.3, 1.0, 2020, 2021), 0.0);
    EXPECT_EQ(zv::improved_mortality(0.3, 1.0, 2020, 2020), 0.3);

    const std::string year_rule = "Mortality projection year must not precede base year.";
    EXPECT_EQ(failure_of([] { zv::improved_mortality(0.02, 0.0, 2020, 2019); }), year_rule);
    // Years outside the accepted range get the same message, as with base year 0 and projection
    // year 2019.
    EXPECT_EQ(failure_of([] { zv::improved_mortality(0.02, 0.0, 0, 2019); }), year_rule);
    EXPECT_EQ(failure_of([] { zv::improved_mortality(0.02, 0.0, 2020, 10000); }), year_rule);
    EXPECT_EQ(failure_of([] { zv::improved_mortality(1.5, 0.0, 2020, 2020); }), "Base mortality must be in [0,1].");
    EXPECT_EQ(failure_of([] { zv::improved_mortality(0.1, NAN, 2020, 2020); }), "Mortality improvement must be finite.");
}

TEST(IntervalProbability, ClosedForms) {
    // Constant force: 1 - (1 - q)^d whatever the start.
    EXPECT_NEAR(zv::interval_probability(0.1, 0.0, 0.5, false), 1 - std::sqrt(0.9), 1e-16);
    EXPECT_EQ(zv::interval_probability(0.1, 0.5, 0.5, false), zv::interval_probability(0.1, 0.0, 0.5, false));
    EXPECT_EQ(zv::interval_probability(1.0, 0.3, 0.25, false), 1.0);
    // Uniform deaths: d q / (1 - s q).
    EXPECT_DOUBLE_EQ(zv::interval_probability(0.1, 0.5, 0.5, true), 0.5 * 0.1 / 0.95);
    EXPECT_EQ(zv::interval_probability(1.0, 0.0, 0.25, true), 0.25);
    // (1/12) / (1 - 11/12) is 1 in exact arithmetic; the test allows no rounding above 1.
    const double last_month = zv::interval_probability(1.0, 11.0 / 12.0, 1.0 / 12.0, true);
    EXPECT_LE(last_month, 1.0);
    EXPECT_NEAR(last_month, 1.0, 1e-15);
    for (bool uniform : {false, true}) {
        // A zero duration gives 0 even when the annual rate is 1.
        EXPECT_EQ(zv::interval_probability(1.0, 0.0, 0.0, uniform), 0.0);
        // Twelve months compose to the annual rate under either assumption.
        double survival = 1.0;
        // Under uniform deaths the monthly survivals telescope: (1 - (j+1)q/12) / (1 - jq/12)
        // multiplies out to 1 - q.
        for (int j = 0; j < 12; ++j) survival *= 1.0 - zv::interval_probability(0.2, j / 12.0, 1.0 / 12.0, uniform);
        EXPECT_NEAR(survival, 0.8, 1e-15);
    }
}

TEST(IntervalProbability, Failures) {
    const std::string interval = "Probability interval must lie within a single annual table interval.";
    EXPECT_EQ(failure_of([] { zv::interval_probability(0.1, 0.5, 0.6, true); }), interval);
    EXPECT_EQ(failure_of([] { zv::interval_probability(0.1, -0.1, 0.1, false); }), interval);
    EXPECT_EQ(failure_of([] { zv::interval_probability(1.0, 1.0, 1.0 / 12.0, true); }), interval);
    // An overshoot of 1e-13 past the interval end is not reported as leaving the interval, unlike
    // the 1/12 case above. At s = 1 with q = 1, though, no survival is left to divide by.
    EXPECT_EQ(failure_of([] { zv::interval_probability(1.0, 1.0, 1e-13, true); }),
              "UDD interval starts after survival is exhausted.");
    EXPECT_EQ(failure_of([] { zv::interval_probability(-0.1, 0.0, 0.1, true); }),
              "Annual probability must be in [0,1].");
    EXPECT_EQ(failure_of([] { zv::interval_probability(0.1, INFINITY, 0.1, true); }), "Start fraction must be finite.");
    EXPECT_EQ(failure_of([] { zv::interval_probability(0.1, 0.0, NAN, true); }), "Duration must be finite.");
}

TEST(MonthlyProbability, MonthOfAge) {
    // The start fraction shows in the uniform-deaths result q/12 / (1 - s q).
    auto start_of = [](double age) {
        const double q = 0.5;
        const double p = zv::monthly_probability(q, age, true);
        return (1.0 - q / 12.0 / p) / q;
    };
    // 1e-12 below a month boundary counts as that boundary, while 1e-8 below stays in the earlier
    // month.
    EXPECT_NEAR(start_of(64.25 - 1e-12), 3.0 / 12.0, 1e-12);
    EXPECT_NEAR(start_of(64.25 - 1e-8), 2.0 / 12.0, 1e-12);
    EXPECT_NEAR(start_of(64.0), 0.0, 1e-12);
    EXPECT_NEAR(start_of(64.95), 11.0 / 12.0, 1e-12);
    // Just below the next birthday stays in month 11 and never rolls into a twelfth.
    EXPECT_NEAR(start_of(65.0 - 1e-13), 11.0 / 12.0, 1e-12);
    // Constant force ignores the start, so any age gives the value at start 0.
    EXPECT_EQ(zv::monthly_probability(0.5, 64.95, false), zv::interval_probability(0.5, 0.0, 1.0 / 12.0, false));
}

TEST(CompetingDecrements, AssociatedSingleRates) {
    // In mode 0, each cause is scaled by half of every other cause: 0.1 * 0.95 * 0.95 = 0.09025.
    const auto r = zv::competing_decrements(0.1, 0.1, 0.1, 1.0, 0);
    for (double c : r.conditional) EXPECT_DOUBLE_EQ(c, 0.1 * 0.95 * 0.95);
    // A certain exit takes what the other causes leave.
    const auto certain = zv::competing_decrements(1.0, 0.2, 0.1, 0.8, 0);
    EXPECT_NEAR(certain.conditional[0] + certain.conditional[1] + certain.conditional[2], 1.0, 1e-15);
    EXPECT_NEAR(certain.ending, 0.0, 1e-15);
    // Event mass is the beginning probability 0.8 times the conditional probability.
    EXPECT_EQ(certain.event_mass[1], 0.8 * certain.conditional[1]);
}

TEST(CompetingDecrements, MultipleAndMortalityOnly) {
    // Mode 1 returns the rates as given; 0.5 + 0.3 + 0.2 = 1 leaves nothing ending. A total of 1.1
    // is rejected.
    const auto r = zv::competing_decrements(0.5, 0.3, 0.2, 0.9, 1);
    EXPECT_EQ(r.conditional[0], 0.5);
    EXPECT_EQ(r.ending, 0.0);
    EXPECT_EQ(failure_of([] { zv::competing_decrements(0.5, 0.4, 0.2, 1.0, 1); }),
              "Competing probabilities exceed one; automatic normalization is not enabled.");

    const auto no_death = zv::competing_decrements(0.3, 0.0, 0.0, 1.0, 2);
    EXPECT_EQ(no_death.conditional[0], 0.3);
    EXPECT_EQ(no_death.conditional[1], 0.0);
    EXPECT_EQ(no_death.conditional[2], 0.0);
    // Dependent exit and disability probabilities made from single rates
    // o and t under the product rule give back the death probability of
    // those single rates.
    const double o = 0.2, t = 0.05, q3 = 0.01;
    const double h_o = 1 - o / 2, h_t = 1 - t / 2, h_3 = 1 - q3 / 2;
    const auto m = zv::competing_decrements(o * h_t * h_3, t * h_o * h_3, q3, 1.0, 2);
    EXPECT_EQ(m.conditional[0], o * h_t * h_3);
    EXPECT_EQ(m.conditional[1], t * h_o * h_3);
    EXPECT_NEAR(m.conditional[2], h_o * q3 * h_t, 1e-15);
    // With both exit rates at 0.9, the mode 2 solution leaves its square-root domain.
    EXPECT_EQ(failure_of([] { zv::competing_decrements(0.9, 0.9, 0.0, 1.0, 2); }),
              "Mortality-only competition has invalid square-root domain.");
}

TEST(CompetingDecrements, ConstantForcesAreExact) {
    const double q[3] = {0.1, 0.05, 0.02};
    // Each force is mu = -ln(1 - q). Each cause takes its share mu_k / total of the total
    // decrement 1 - exp(-total).
    const auto r = zv::competing_decrements(q[0], q[1], q[2], 0.7, 3);
    double mu[3];
    double total = 0.0;
    for (int k = 0; k < 3; ++k) total += mu[k] = -std::log(1.0 - q[k]);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(r.conditional[k], mu[k] / total * (1.0 - std::exp(-total)), 1e-16);
        EXPECT_DOUBLE_EQ(r.event_mass[k], 0.7 * r.conditional[k]);
    }
    // Survival under constant forces is the product of single survivals.
    EXPECT_NEAR(r.ending, 0.7 * 0.9 * 0.95 * 0.98, 1e-15);

    // With every rate zero the total force is zero; the beginning 0.6 carries through as ending.
    const auto none = zv::competing_decrements(0.0, 0.0, 0.0, 0.6, 3);
    EXPECT_EQ(none.conditional[0], 0.0);
    EXPECT_EQ(none.ending, 0.6);
    // A rate of 1 means an infinite force, so mode 3 rejects it.
    EXPECT_EQ(failure_of([] { zv::competing_decrements(0.1, 1.0, 0.1, 1.0, 3); }),
              "Constant-force competing causes require rates below one; use an explicit terminal event.");
}

TEST(CompetingDecrements, InputChecks) {
    EXPECT_EQ(failure_of([] { zv::competing_decrements(0.1, 0.1, 0.1, 1.1, 0); }),
              "Beginning employment probability must be in [0,1].");
    EXPECT_EQ(failure_of([] { zv::competing_decrements(0.1, NAN, 0.1, 1.0, 0); }), "Cause probability must be finite.");
    // A zero beginning still checks every rate.
    EXPECT_EQ(failure_of([] { zv::competing_decrements(0.1, 0.1, -0.1, 0.0, 1); }),
              "Cause probability must be in [0,1].");
    // With a zero beginning, every event mass and the ending are 0.
    const auto zero = zv::competing_decrements(0.1, 0.2, 0.3, 0.0, 0);
    EXPECT_EQ(zero.event_mass[2], 0.0);
    EXPECT_EQ(zero.ending, 0.0);
}

TEST(AnnualMortality, ImprovedToTheYearOfTheMonth) {
    zv::table_set tables;
    zv::table_snapshot by_age;
    // Step lookup with hold: age 60.5 reads the value at 60, which is 0.02. The "bad" table fails
    // only when it is read as a mortality rate.
    by_age.keys = {60, 61};
    by_age.values = {0.02, 0.03};
    by_age.interpolation = zv::interpolation_mode::step;
    by_age.boundary = zv::boundary_policy::hold;
    by_age.axis = "Age";
    tables.insert("qx", by_age);
    zv::table_snapshot bad = by_age;
    bad.values = {1.5, 1.5};
    tables.insert("bad", bad);
    // Month indexes 0..2 map to these dates, so month 2 falls in 2027 and month 3 is out of range.
    const std::vector<zv::civil_date> dates{{2026, 1, 1}, {2026, 2, 1}, {2027, 1, 1}};
    const zv::projection_tables grid{tables, dates};
    const std::vector<double> services{0, 0, 0};

    const auto plain = zv::read_mortality_improvement(zv::json::parse(R"({"mortalityBaseYear":2000})"));
    const zv::mortality_context none{grid, services, plain, 2026};
    // Without an improvement member the base year has no effect.
    EXPECT_EQ(zv::annual_mortality(none, "qx", 2, 61.0), 0.03);

    const auto improving = zv::read_mortality_improvement(zv::json::parse(R"({"mortalityImprovement":0.1})"));
    const zv::mortality_context improved{grid, services, improving, 2026};
    // Without mortalityBaseYear, the year 2026 given to the context acts as the base. Month 1
    // (2026) is unimproved, while month 2 (2027) gets one year: 0.02 * 0.9.
    EXPECT_EQ(zv::annual_mortality(improved, "qx", 1, 60.5), 0.02);
    EXPECT_DOUBLE_EQ(zv::annual_mortality(improved, "qx", 2, 60.5), 0.02 * 0.9);

    const auto later =
        zv::read_mortality_improvement(zv::json::parse(R"({"mortalityImprovement":0.1,"mortalityBaseYear":2027})"));
    // A base year of 2027 lies after month 0's year 2026.
    EXPECT_EQ(failure_of([&] { zv::annual_mortality({grid, services, later, 2026}, "qx", 0, 60.0); }),
              "Mortality projection year must not precede base year.");
    EXPECT_EQ(failure_of([&] { zv::annual_mortality(none, "bad", 0, 60.0); }), "Annual mortality in bad must be in [0,1].");
    EXPECT_EQ(failure_of([&] { zv::annual_mortality(none, "qx", 3, 60.0); }), "Projection month out of range.");
}

TEST(MonthlyProbability, ConversionOfTheBasis) {
    zv::valuation_basis basis;
    basis.mortality_conversion = "UniformDeaths";
    // Age 70.5 starts at fraction 0.5 of the year of age; the basis name selects uniform deaths or
    // constant force.
    EXPECT_EQ(zv::monthly_probability(basis, 0.3, 70.5), zv::interval_probability(0.3, 0.5, 1.0 / 12.0, true));
    basis.mortality_conversion = "ConstantForce";
    EXPECT_EQ(zv::monthly_probability(basis, 0.3, 70.5), zv::interval_probability(0.3, 0.5, 1.0 / 12.0, false));
}
