#include "core/payment_iterator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/annuity_cores.h"
#include "core/detail_layouts.h"
#include "core/detail_record.h"
#include "engine_fixture.h"
#include "runtime/calc_constants.h"
#include "runtime/memory_pool.h"
#include "runtime/rate_schedule.h"

namespace {

using engine_test::Rates;

std::vector<double> ColaFactors(double cola, const qnPaymentSchedule& s, bool immediate) {
    Rates r(0.05, cola);
    qnPaymentIterator it(r.interest, r.cola, s, immediate);
    std::vector<double> out(static_cast<std::size_t>(s.paymentCount));
    do out[static_cast<std::size_t>(it.Index())] = it.Cola();
    while (it.Next());
    return out;
}

TEST(PaymentIterator, ColaStepsAtAnniversariesOfThePaymentStart) {
    qnPaymentSchedule due;
    due.SetCertainOnly(0, 2, 1);  // payments at 0, 1, 2
    const std::vector<double> d = ColaFactors(0.03, due, false);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0], 1.0);
    EXPECT_NEAR(d[1], 1.03, 1e-15);
    EXPECT_NEAR(d[2], 1.0609, 1e-15);
    qnPaymentSchedule late;
    late.SetCertainOnly(1, 1, 1);  // an immediate annuity: payments at the ends of years 1 and 2
    const std::vector<double> i = ColaFactors(0.03, late, true);
    EXPECT_EQ(i[0], 1.0);
    EXPECT_NEAR(i[1], 1.03, 1e-15);
    qnPaymentSchedule monthly;
    monthly.SetCertainOnly(0, 3, 12);
    const std::vector<double> m = ColaFactors(0.03, monthly, false);
    for (std::size_t k = 0; k < m.size(); ++k) EXPECT_NEAR(m[k], std::pow(1.03, k / 12), 1e-15) << k;
}

TEST(PaymentIterator, DiscountsAndTimes) {
    Rates r(0.05, 0);
    qnPaymentSchedule s;
    s.SetCertainOnly(2.0, 10, 12);
    qnPaymentIterator it(r.interest, r.cola, s, false);
    EXPECT_EQ(it.Remaining(), 121);
    double previous = it.V();
    EXPECT_NEAR(it.VNext(), std::pow(1.05, -(12 + 1.0 / 12)), 1e-15);
    int steps = 0;
    while (it.Next()) {
        ++steps;
        EXPECT_NEAR(it.V() / previous, std::pow(1.05, 1.0 / 12), 1e-14);
        EXPECT_EQ(it.VNext(), previous);
        previous = it.V();
    }
    EXPECT_EQ(steps, 120);
    EXPECT_EQ(it.Time(), 2.0);
    EXPECT_NEAR(it.V(), std::pow(1.05, -2), 1e-14);
    EXPECT_FALSE(it.Next());
    // A single payment: nothing to step.
    s.SetCertainOnly(0, 0, 1);
    qnPaymentIterator one(r.interest, r.cola, s, false);
    EXPECT_FALSE(one.Next());
}

TEST(PaymentIterator, InterestSegmentsChangeOnTheWay) {
    // 4 % from year 3 on, 5 % before.
    const qnRateSchedule two[2] = {{3.0, 0.04, std::pow(1.05, 3), 3.0}, {0.0, 0.05, 1.0, 0.0}};
    qnPaymentSchedule s;
    s.SetCertainOnly(0, 6, 4);
    qnPaymentIterator it(two, nullptr, s, false);
    do {
        const double t = it.Time();
        const double expected = t <= 3 ? std::pow(1.05, -t) : std::pow(1.05, -3) * std::pow(1.04, -(t - 3));
        EXPECT_NEAR(it.V(), expected, 1e-14) << t;
    } while (it.Next());
}

// Factors of the payments of a certain annuity read as the walk reads them,
// by payment index from the first.
std::vector<double> FactorsOf(const qnRateSchedule* cola, double deferral, double years, int m, bool immediate,
                              const qnColaClock& clock = {}) {
    const qnRateSchedule interest[] = {{0.0, 0.05, 1.0, 0.0}};
    qnPaymentSchedule s;
    s.SetCertainOnly(deferral, years, m);
    qnPaymentIterator it(interest, cola, s, immediate, clock);
    std::vector<double> out(static_cast<std::size_t>(s.paymentCount));
    do out[static_cast<std::size_t>(it.Index())] = it.Cola();
    while (it.Next());
    return out;
}

// Payments that began `elapsed` years ago, walked from now on the
// contract's clock, take the factors they take on the schedule as given,
// payment by payment: the
// increases already granted count, later ones keep their dates and an
// immediate payment reads the factor in force just before its own time.
TEST(PaymentIterator, RebasedScheduleGivesEveryPaymentItsOwnFactor) {
    using qn::runtime::kEps;
    const auto series = [] {
        // The factor of year k, from anniversary k on, built from a rate
        // each year; the last rate goes on after the series.
        const double rates[] = {0.0, 0.02, 0.035, 0.01, 0.04, 0.025, 0.03, 0.015, 0.02, 0.05, 0.01};
        std::vector<qnRateSchedule> s;
        double factor = 1.0;
        for (int k = 0; k < 11; ++k) {
            factor *= 1.0 + rates[k];
            s.insert(s.begin(), qnRateSchedule{double(k), k == 10 ? 0.01 : 0.0, factor, k == 0 ? 0.0 : k - kEps});
        }
        return s;
    }();
    struct Schedule {
        const char* what;
        std::vector<qnRateSchedule> segments;
    } schedules[] = {
        {"flat 3%", {{1.0, 0.03, 1.03, qnRateSchedule::SpotFrom(1.0)}, {0.0, 0.0, 1.0, 0.0}}},
        {"steps of rate 0",
         {{6.7, 0.0, 3.0, 6.7 - kEps}, {4.5, 0.0, 2.0, 4.5 - kEps}, {0.4, 0.0, 1.5, 0.4 - kEps}, {0.0, 0.0, 1.0, 0.0}}},
        {"a yearly rate series", series},
        {"3% from 0.4 for years, 1% from 9.6",
         {{9.6, 0.01, 2.0, 9.6 - kEps}, {0.4, 0.03, 1.1, 0.4 - kEps}, {0.0, 0.0, 1.0, 0.0}}},
        {"2% from the start, a step at 8", {{8.0, 0.0, 3.0, 8.0 - kEps}, {0.0, 0.02, 1.0, 0.0}}},
        {"2% from the start, 1% from 2.5", {{2.5, 0.01, 1.0404, 2.5 - kEps}, {0.0, 0.02, 1.0, 0.0}}},
    };
    constexpr double kYears = 12.0;
    for (const Schedule& schedule : schedules) {
        for (const double elapsed : {0.05, 1.5, 2.3, 7.3}) {
            for (const int m : {1, 4, 12}) {
                for (const bool immediate : {false, true}) {
                    SCOPED_TRACE(testing::Message() << schedule.what << ", began " << elapsed << " years ago, m = " << m
                                                    << (immediate ? ", immediate" : ", due"));
                    const std::vector<double> given =
                        FactorsOf(schedule.segments.data(), 0.0, kYears + elapsed + 1.0, m, immediate);
                    double deferral = -elapsed;
                    bool stillImmediate = immediate;
                    const qnColaClock clock = qnPaymentsFromNow(deferral, nullptr, nullptr, stillImmediate, m);
                    ASSERT_FALSE(stillImmediate);
                    // The payments from now on, on the clock of the start.
                    const double firstPayment = immediate ? 1.0 / m : 0.0;
                    const double next = std::max(firstPayment, std::ceil(m * elapsed - 1e-9) / m);
                    ASSERT_NEAR(deferral, next - elapsed, 1e-12);
                    const int skipped = static_cast<int>(std::lround((next - firstPayment) * m));
                    const std::vector<double> rebased =
                        FactorsOf(schedule.segments.data(), deferral, kYears, m, false, clock);
                    for (std::size_t k = 0; k < rebased.size(); ++k) {
                        const double expected = given[k + skipped];
                        if (std::fabs(rebased[k] - expected) <= 1e-12 * expected) continue;
                        ADD_FAILURE() << "payment " << k << " from now takes " << rebased[k] << ", not " << expected;
                        break;
                    }
                }
            }
        }
    }
}

// Schedules as a caller may write them, with each step's from-time `lead`
// before its origin.
std::vector<std::pair<const char*, std::vector<qnRateSchedule>>> CallerSchedules(double lead) {
    return {
        {"2% from 1", {{1.0, 0.02, 1.0, 1.0 - lead}, {0.0, 0.0, 1.0, 0.0}}},
        {"2% from 1, level 2 from 3",
         {{3.0, 0.0, 2.0, 3.0 - lead}, {1.0, 0.02, 1.0, 1.0 - lead}, {0.0, 0.0, 1.0, 0.0}}},
        {"3% from the start, level from 4.23", {{4.23, 0.0, 1.7751, 4.23 - lead}, {0.0, 0.03, 1.0, 0.0}}},
        {"2% from the start, level 3 from 2.2", {{2.2, 0.0, 3.0, 2.2 - lead}, {0.0, 0.02, 1.0, 0.0}}},
        {"2% from the start, 4% from 5", {{5.0, 0.04, 1.3, 5.0 - lead}, {0.0, 0.02, 1.0, 0.0}}},
        {"level from 0.4, 3% from 2.75, 1% from 6.5",
         {{6.5, 0.01, 2.0, 6.5 - lead},
          {2.75, 0.03, 1.1, 2.75 - lead},
          {0.4, 0.0, 1.05, 0.4 - lead},
          {0.0, 0.0, 1.0, 0.0}}},
    };
}

// Every payment of an annuity begun `elapsed` years ago (0: beginning now)
// takes, through the walk, the schedule's reading at its own date counted
// from the start: a due payment at its time, an immediate one just before
// it. However long the annuity runs (from a single year, where the walk's
// first payment already asks the reading again, to thirty), whatever the
// from-times' leads.
TEST(PaymentIterator, EveryPaymentReadsTheScheduleAtItsDate) {
    using qn::runtime::kEps;
    using qn::runtime::kEps5;
    const qnRateSchedule interest[] = {{0.0, 0.05, 1.0, 0.0}};
    for (const double lead : {0.0, kEps, 1e-7, 1e-6, 1e-4}) {
        for (const auto& [what, given] : CallerSchedules(lead)) {
            for (const double elapsed : {0.0, 1.0, 2.0, 0.75, 1.3, 3.4}) {
                for (const int m : {1, 4, 12}) {
                    for (const bool immediate : {false, true}) {
                        for (const double years : {1.0, 2.0, 3.0, 4.0, 35.0 / 12, 30.0}) {
                            SCOPED_TRACE(testing::Message()
                                         << what << ", lead " << lead << ", began " << elapsed << " years ago, m = "
                                         << m << (immediate ? ", immediate" : ", due") << ", " << years << " years");
                            double deferral = -elapsed;
                            double term = years;
                            bool walkImmediate = immediate;
                            qnColaClock clock;
                            if (elapsed > 0.0) clock = qnPaymentsFromNow(deferral, nullptr, &term, walkImmediate, m);
                            // Number of the first payment valued, on the grid of the start
                            // (payment n falls at n / m).
                            double first = immediate ? 1.0 : 0.0;
                            if (elapsed > 0.0) first = std::max(first, std::ceil(m * elapsed - 1e-9));
                            qnPaymentSchedule s;
                            s.SetCertainOnly(std::max(deferral, 0.0), term, m);
                            qnPaymentIterator it(interest, given.data(), s, walkImmediate, clock);
                            int wrong = 0;
                            do {
                                const double n = first + it.Index();
                                const double t = immediate ? n / m - kEps5 : n / m;
                                const double expected = qnRateSchedule::ColaAt(given.data(), t);
                                if (std::fabs(it.Cola() - expected) > 1e-12 * expected && wrong++ < 3)
                                    ADD_FAILURE() << "payment " << n << " takes " << it.Cola() << ", not " << expected;
                            } while (it.Next());
                        }
                    }
                }
            }
        }
    }
}

// A segment in force long before its origin, with a yearly increase so
// large, or a loss so steep, that the factors of the early payments leave
// the range of normal numbers (down to 0 or up to infinity): the walk takes
// a year back as one year's increase less only while every factor it
// reaches is normal, so that each payment still takes the reading at its
// date, to its rounding, and a factor beyond the normal numbers is the
// reading itself.
TEST(PaymentIterator, FactorsBeyondTheNormalNumbersAreTheReadings) {
    const qnRateSchedule interest[] = {{0.0, 0.05, 1.0, 0.0}};
    const std::vector<std::vector<qnRateSchedule>> schedules = {
        {{110.0, 999.0, 1.0, 0.0}, {0.0, 0.0, 1.0, 0.0}},
        {{110.0, 999.0, 1e-290, 0.0}, {0.0, 0.0, 1.0, 0.0}},
        {{60.0, -0.9999999, 1.0, 0.0}, {0.0, 0.0, 1.0, 0.0}},
        {{150.0, 1e300, 1.0, 0.0}, {0.0, 0.0, 1.0, 0.0}},
    };
    for (const auto& given : schedules) {
        for (const int m : {1, 2, 12}) {
            for (const bool immediate : {false, true}) {
                for (const double years : {1.0, 3.0, 40.0, 107.0, 120.0, 200.0}) {
                    SCOPED_TRACE(testing::Message() << "rate " << given[0].annualRate << ", factor "
                                                    << given[0].factor << ", m = " << m
                                                    << (immediate ? ", immediate" : ", due") << ", " << years
                                                    << " years");
                    qnPaymentSchedule s;
                    s.SetCertainOnly(0.0, years, m);
                    qnPaymentIterator it(interest, given.data(), s, immediate);
                    int wrong = 0;
                    do {
                        const double n = (immediate ? 1.0 : 0.0) + it.Index();
                        const double t = immediate ? n / m - qn::runtime::kEps5 : n / m;
                        const double expected = qnRateSchedule::ColaAt(given.data(), t);
                        const bool same = std::isnormal(expected)
                                              ? std::fabs(it.Cola() - expected) <= 1e-12 * expected
                                              : it.Cola() == expected;
                        if (!same && wrong++ < 3)
                            ADD_FAILURE() << "payment " << n << " takes " << it.Cola() << ", not " << expected;
                    } while (it.Next());
                }
            }
        }
    }
}

TEST(PaymentIterator, ZeroRecords) {
    Rates r(0.05, 0);
    qnPaymentSchedule s;
    s.SetCertainOnly(1.0, 5, 12);
    qnDetailMemory detail(12);
    qnPaymentIterator it(r.interest, r.cola, s, false);
    EXPECT_EQ(qnDetailZeroSingle(qnStepToFirstPayment(it), 64, 65, 300, 12, false, detail.get()), 0.0);
    EXPECT_EQ(detail->rowCount, 1);
    namespace single = qn::core::layout::single_life;
    namespace survivor = qn::core::layout::joint_survivor;
    EXPECT_EQ(detail->valuesPerRow, single::kColumns + 1);  // and the yearly discount column
    const double* row = detail->rows;
    EXPECT_EQ(row[single::kTime], 1.0);
    EXPECT_EQ(row[single::kAge], 65.0);
    EXPECT_NEAR(row[single::kPayment], 1.0 / 12, 1e-15);
    EXPECT_NEAR(row[single::kDiscount], 1 / 1.05, 1e-14);
    EXPECT_EQ(row[single::kColumns], 1.0);
    EXPECT_EQ(row[2 * single::kColumns + 1], 1.0);  // the marker closing row 1
    qnPaymentIterator ls(r.interest, r.cola, s, false);
    qnDetailZeroLastSurvivor(qnStepToFirstPayment(ls), 64, 65, 62, 0.5, 0.25, 12, false, detail.get());
    EXPECT_EQ(detail->valuesPerRow, survivor::kColumns + 1);
    EXPECT_NEAR(row[survivor::kJointPayment], 0.25 / 12, 1e-15);
    EXPECT_EQ(row[2 * survivor::kColumns + 1], 1.0);
    qnPaymentIterator none(r.interest, r.cola, s, false);
    EXPECT_EQ(qnDetailZeroJoint(qnStepToFirstPayment(none), 64, 65, 62, 12, false, nullptr), 0.0);
}

}  // namespace
