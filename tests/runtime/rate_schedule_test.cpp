#include "runtime/rate_schedule.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/calc_constants.h"

namespace {

using qn::runtime::kEps;

TEST(RateSchedule, FlatColaBuildsSegmentsAndStepsAtAnniversaries) {
    qnRateSchedule interest[1];
    qnRateSchedule cola[2];
    ASSERT_TRUE(qnInitRateSegments(0.05, 0.03, interest, cola));
    EXPECT_EQ(interest[0].annualRate, 0.05);
    EXPECT_TRUE(interest[0].IsTerminal());
    EXPECT_EQ(cola[0].originTime, 1.0);
    EXPECT_EQ(cola[0].fromTime, qnRateSchedule::SpotFrom(1.0));
    EXPECT_TRUE(cola[1].IsTerminal());
    struct Case {
        double t, factor;
    } cases[] = {{0.0, 1.0}, {0.5, 1.0}, {1.0 - 4 * kEps, 1.0}, {1.0 - 1e-10, 1.03},
                 {1.0, 1.03}, {1.99, 1.03}, {2.0, 1.0609}, {10.0, std::pow(1.03, 10)}};
    for (const Case& c : cases) EXPECT_NEAR(qnRateSchedule::ColaAt(cola, c.t), c.factor, 1e-12) << c.t;
}

TEST(RateSchedule, LargeOrZeroColaIsAConstantMultiplier) {
    for (double c : {1.5, -1.0, 0.0}) {
        qnRateSchedule interest[1];
        qnRateSchedule cola[2];
        ASSERT_TRUE(qnInitRateSegments(0.05, c, interest, cola));
        const double expected = c == 0.0 ? 1.0 : c;
        for (double t : {0.0, 1.0, 7.5}) EXPECT_EQ(qnRateSchedule::ColaAt(cola, t), expected);
    }
}

TEST(RateSchedule, NotANumberIsReported) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    qnRateSchedule interest[1];
    qnRateSchedule cola[2];
    EXPECT_FALSE(qnInitRateSegments(0.05, nan, interest, cola));
    EXPECT_FALSE(qnInitRateSegments(nan, 0.02, interest, cola));
    for (const double rate : {-1.0, -1.0000001, -2.0, -std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(qnInitRateSegments(rate, 0.0, interest, cola)) << rate;
    EXPECT_TRUE(qnInitRateSegments(-0.99, 0.0, interest, cola));
    const qnRateSchedule bad[2] = {{1.0, nan, 1.0, 1.0}, {0.0, 0.0, 1.0, 0.0}};
    EXPECT_EQ(qnRateScheduleLength(bad), -1);
}

TEST(RateSchedule, DiscountColumnsStepAcrossSegments) {
    // 4 % from year 3 on, 5 % before.
    const qnRateSchedule two[2] = {{3.0, 0.04, std::pow(1.05, 3), 3.0}, {0.0, 0.05, 1.0, 0.0}};
    std::vector<double> column(2 * 8, -1.0);
    qnRateSchedule::WriteYearlyDiscounts(two, column.data(), 2, 7);
    for (int k = 0; k <= 7; ++k) {
        const double expected = k <= 3 ? std::pow(1.05, -k) : std::pow(1.05, -3) * std::pow(1.04, -(k - 3));
        EXPECT_NEAR(column[2 * k], expected, 1e-15) << k;
        EXPECT_EQ(column[2 * k + 1], -1.0);  // the stride is kept
    }
    std::vector<double> quarters(17);
    qnRateSchedule::WriteQuarterlyDiscounts(two, quarters.data(), 1, 16);
    for (int k = 0; k <= 16; ++k) {
        const double t = k / 4.0;
        const double expected = t <= 3 ? std::pow(1.05, -t) : std::pow(1.05, -3) * std::pow(1.04, -(t - 3));
        EXPECT_NEAR(quarters[k], expected, 1e-14) << k;
    }
    double only = -1.0;
    qnRateSchedule::WriteYearlyDiscounts(two, &only, 1, 0);
    EXPECT_EQ(only, 1.0);
}

// A month, as the series preparation shifts a schedule's time 0 by it.
constexpr double kOneMonth = 0.08333333333333333;

TEST(RateSchedule, OneMonthShiftKeepsTheAnniversaries) {
    qnRateSchedule s[3] = {{0.0, 0.02, 1.0, 0.0}, {}, {}};
    qnShiftRateSchedule(s, kOneMonth);
    EXPECT_TRUE(s[1].IsTerminal());
    // The first anniversary now falls 11 months on, its step the tolerance
    // before it, as before the shift: 1 to 11/12 - eps, 1.02 from there.
    EXPECT_EQ(qnRateSchedule::ColaAt(s, 0.0), 1.0);
    EXPECT_EQ(qnRateSchedule::ColaAt(s, 11.0 / 12 - 1.25 * kEps), 1.0);
    EXPECT_EQ(qnRateSchedule::ColaAt(s, 11.0 / 12 - 0.75 * kEps), 1.02);
    EXPECT_EQ(qnRateSchedule::ColaAt(s, 11.0 / 12), 1.02);
    EXPECT_NEAR(qnRateSchedule::ColaAt(s, 23.0 / 12), 1.0404, 1e-15);
    // Twelve shifts bring the first increase to time 0.
    for (int k = 1; k < 12; ++k) qnShiftRateSchedule(s, kOneMonth);
    EXPECT_NEAR(qnRateSchedule::ColaAt(s, 0.0), 1.02, 1e-12);
    EXPECT_NEAR(qnRateSchedule::ColaAt(s, 1.0), 1.0404, 1e-12);
}

// Shifted month by month, a rated segment of several years followed by a
// later step reads as the same factors written as level yearly pieces: the
// anniversaries before the step keep their increases.
TEST(RateSchedule, MonthlyShiftsReadARatedSegmentAsItsYearlyPieces) {
    struct Case {
        double rate, level;
    } cases[] = {{0.08, 3.16}, {0.08, 3.0}, {0.08, 3.05}, {0.03, 1.02}, {0.03, 1.5}, {0.05, 4.99}, {0.02, 2.0 / 12}};
    for (const Case& c : cases) {
        std::vector<qnRateSchedule> rated(160, qnRateSchedule{0, 0, 0, 0});
        rated[0] = {c.level, 0.0, 2.0, c.level - kEps};
        rated[1] = {0.0, c.rate, 1.0, 0.0};
        std::vector<qnRateSchedule> pieces;
        pieces.push_back(rated[0]);
        for (int y = static_cast<int>(std::ceil(c.level)) - 1; y >= 1; --y)
            pieces.push_back({double(y), 0.0, std::pow(1.0 + c.rate, y), y - kEps});
        pieces.push_back({0.0, 0.0, 1.0, 0.0});
        pieces.resize(160, qnRateSchedule{0, 0, 0, 0});
        for (int month = 1; month <= 12 * 6; ++month) {
            qnShiftRateSchedule(rated.data(), kOneMonth);
            qnShiftRateSchedule(pieces.data(), kOneMonth);
            for (int k = 0; k < 12 * 8; ++k) {
                const double t = k / 12.0;
                ASSERT_NEAR(qnRateSchedule::ColaAt(rated.data(), t), qnRateSchedule::ColaAt(pieces.data(), t), 1e-12)
                    << c.rate << " to " << c.level << ", after " << month << " months, at " << t;
            }
        }
    }
}

// The factor a schedule reads at T, or at a time within a few ulps of T:
// a sum N + t rounds at its own size, so where T falls on an edge of the
// reading (a year's step, a from-time's reach) the rounding decides, and
// either side is the reading of that time.
bool ReadsNear(const qnRateSchedule* schedule, double T, double factor) {
    double below = T, above = T;
    for (int ulps = 0; ulps <= 8; ++ulps) {
        if (qnRateSchedule::ColaAt(schedule, below) == factor || qnRateSchedule::ColaAt(schedule, above) == factor)
            return true;
        below = std::nextafter(below, -HUGE_VAL);
        above = std::nextafter(above, HUGE_VAL);
    }
    return false;
}

// Schedules of the shapes the preparation writes: yearly rates (the first
// increase at time 1), a starting index and yearly rates, index values at
// times (nothing paid before the first), the flat increase of a number, and
// a rated segment under a later level one. Each has room for the segment a
// shift writes beyond the one in force.
std::vector<std::vector<qnRateSchedule>> ShiftedShapes() {
    std::vector<std::vector<qnRateSchedule>> shapes;
    const double rates[] = {0.02, 0.03, 0.0, 0.05};
    std::vector<qnRateSchedule> yearly(6);
    yearly[4] = {0.0, 0.0, 1.0, 0.0};
    for (int i = 3; i >= 0; --i) {
        const double r = rates[3 - i];
        yearly[i] = {4.0 - i, r, (1.0 + r) * yearly[i + 1].factor, 4.0 - i - kEps};
    }
    shapes.push_back(yearly);
    shapes.push_back({{2.0, 0.04, 104.0 * 1.04, 2.0 - kEps}, {1.0, 0.04, 104.0, 1.0 - kEps}, {0.0, 0.0, 100.0, 0.0}, {}});
    shapes.push_back({{4.0, 0.0, 1.3, 4.0 - kEps}, {2.5, 0.0, 1.1, 2.5 - kEps}, {0.75, 0.0, 1.0, 0.75 - kEps},
                      {0.0, 0.0, 0.0, 0.0}, {}});
    std::vector<qnRateSchedule> flat(3);
    qnRateSchedule interest[1];
    qnInitRateSegments(0.05, 0.03, interest, flat.data());
    shapes.push_back(flat);
    shapes.push_back({{3.0, 0.03, 1.5, 3.0 - kEps}, {0.0, 0.02, 1.0, 0.0}, {}});
    shapes.push_back({{5.5, 0.0, 2.0, 5.5 - kEps}, {0.25, 0.04, 1.0, 0.25 - kEps}, {0.0, 0.0, 1.0, 0.0}, {}});
    return shapes;
}

// Moved to a new time 0 at N, a schedule read at t gives what it gave at
// N + t, by the one reading: N exactly at a kept start (a from-time, an
// origin, an anniversary of one), half a tolerance before one, a whole and
// one and a half before (where the reading steps), either side within
// ulps, and anywhere.
TEST(RateSchedule, AShiftedScheduleReadsAtTAsTheScheduleAtNPlusT) {
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> anywhere(0.0, 9.0);
    for (const std::vector<qnRateSchedule>& schedule : ShiftedShapes()) {
        std::vector<double> shifts;
        for (const qnRateSchedule& s : schedule) {
            for (double start : {s.fromTime, s.originTime, s.originTime + 1.0, s.originTime + 2.0})
                for (double offset : {0.0, -0.5, -1.0, -1.5, 0.5, 1.0, -2.0})
                    for (int ulps = -3; ulps <= 3; ++ulps) {
                        double n = start + offset * kEps;
                        for (int u = 0; u < std::abs(ulps); ++u) n = std::nextafter(n, ulps * HUGE_VAL);
                        if (n > 0.0) shifts.push_back(n);
                    }
            if (s.IsTerminal()) break;
        }
        for (int k = 0; k < 60; ++k) shifts.push_back(anywhere(random));
        for (const double n : shifts) {
            std::vector<qnRateSchedule> shifted = schedule;
            qnShiftRateSchedule(shifted.data(), n);
            ASSERT_GT(qnRateScheduleLength(shifted.data(), static_cast<int>(shifted.size())), 0);
            for (const std::int32_t m : {1, 4, 12})
                for (int k = 0; k < 8 * m; ++k) {
                    const double t = static_cast<double>(k) / m;
                    const double factor = qnRateSchedule::ColaAt(shifted.data(), t);
                    ASSERT_TRUE(ReadsNear(schedule.data(), n + t, factor))
                        << "shifted by " << std::setprecision(17) << n << " (schedule from "
                        << schedule[0].originTime << "), at " << t << ": " << factor << ", unshifted "
                        << qnRateSchedule::ColaAt(schedule.data(), n + t);
                }
        }
    }
}

TEST(RateSchedule, APastStartLeavesTheCallersScheduleAlone) {
    qnRateSchedule interest[1];
    qnRateSchedule cola[2];
    qnInitRateSegments(0.05, 0.03, interest, cola);
    const qnRateSchedule before[2] = {cola[0], cola[1]};
    double deferral = -2.3, certain = 5.0, term = 10.0;
    bool immediate = false;
    const qnColaClock clock = qnPaymentsFromNow(deferral, &certain, &term, immediate, 12);
    EXPECT_NEAR(deferral, 1.0 / 30, 1e-12);
    EXPECT_NEAR(certain, 5.0 - 2.3 - 1.0 / 30, 1e-12);
    EXPECT_NEAR(term, 10.0 - 2.3 - 1.0 / 30, 1e-12);
    // The next payment is the contract's 28th (2 1/3 years after the
    // start); the third anniversary of the first payment is the 36th.
    EXPECT_EQ(clock.elapsed, 28.0);
    EXPECT_NEAR(qnRateSchedule::ColaAt(cola, clock.ReadingTime(0, 12, false)), 1.0609, 1e-12);
    EXPECT_NEAR(qnRateSchedule::ColaAt(cola, clock.ReadingTime(7, 12, false)), 1.0609, 1e-12);
    EXPECT_NEAR(qnRateSchedule::ColaAt(cola, clock.ReadingTime(8, 12, false)), 1.092727, 1e-12);
    EXPECT_EQ(0, std::memcmp(before, cola, sizeof before));
}

TEST(RateSchedule, APastImmediateStartBecomesDueAndKeepsItsReadings) {
    double deferral = -1.0;
    bool immediate = true;
    const qnColaClock clock = qnPaymentsFromNow(deferral, nullptr, nullptr, immediate, 1);
    EXPECT_FALSE(immediate);
    EXPECT_EQ(deferral, 0.0);
    // The payment now closes the contract's first year: it reads just
    // before its date, a year after the start.
    EXPECT_TRUE(clock.readEarly);
    EXPECT_EQ(clock.ReadingTime(0, 1, false), 1.0 - qn::runtime::kEps5);
}

// A contract begun a whole number of periods ago, entered as periods over
// m as a sheet computes them, with a term and a certain period of whole
// periods: what is left of each from the next payment is a whole number of
// periods to the bit, k / m, in advance and in arrear, so that no part
// payment of a rounding's size follows the last payment. A span left that
// lies further from the grid than the tolerance keeps its part period.
TEST(RateSchedule, APastStartOnTheGridLeavesWholePeriods) {
    std::mt19937 random(125);
    const int frequencies[] = {1, 2, 3, 4, 6, 12, 26, 52, 365};
    std::uniform_int_distribution<int> pickM(0, std::size(frequencies) - 1), periods(1, 2400);
    for (int trial = 0; trial < 4000; ++trial) {
        const int m = frequencies[pickM(random)];
        const int past = periods(random), term = past + periods(random), certain = past + periods(random);
        for (const bool arrear : {false, true}) {
            double deferral = -past / static_cast<double>(m);
            double t = term / static_cast<double>(m), c = certain / static_cast<double>(m);
            bool immediate = arrear;
            qnPaymentsFromNow(deferral, &c, &t, immediate, m);
            const int paid = arrear ? past - 1 : past;  // payments made before now
            SCOPED_TRACE(testing::Message() << "m " << m << ", past " << past << ", term " << term
                                            << (arrear ? " in arrear" : " in advance"));
            EXPECT_EQ(t, (term - paid) / static_cast<double>(m));
            EXPECT_EQ(c, (certain - paid) / static_cast<double>(m));
        }
    }
    double deferral = -1.0, term = 6.0 + 1e-6;
    bool immediate = false;
    qnPaymentsFromNow(deferral, nullptr, &term, immediate, 12);
    EXPECT_NEAR(term, 5.0 + 1e-6, 1e-12);
}

// The next payment lies on the grid that began at the first payment, not on
// the anniversaries of the segment in force; and an immediate annuity begun
// less than a period ago waits for its first payment. Factors change at 4.5
// (from 1 to 2) and 6.7 (to 3) years after the first payment.
TEST(RateSchedule, APastStartKeepsThePaymentGridOfTheFirstPayment) {
    const qnRateSchedule steps[] = {{6.7, 0.0, 3.0, 6.7 - kEps}, {4.5, 0.0, 2.0, 4.5 - kEps}, {0.0, 0.0, 1.0, 0.0}};
    struct Case {
        double deferral;
        bool immediate;
        int m;
        double next, term, factorNext, factorYearOn;
    } cases[] = {
        {-5.0, false, 1, 0.0, 5.0, 2.0, 2.0},  // a payment now
        {-5.5, false, 1, 0.5, 4.0, 2.0, 3.0},  // the step at 4.5 a whole year ago
        {-7.0, false, 4, 0.0, 3.0, 3.0, 3.0},
        {-6.9, false, 12, 1.0 / 60, 10.0 - 6.9 - 1.0 / 60, 3.0, 3.0},
        {-2.3, false, 12, 1.0 / 30, 10.0 - 2.3 - 1.0 / 30, 1.0, 1.0},
        {-0.25, true, 1, 0.75, 10.0, 1.0, 1.0},  // paid at the end of the year begun 0.25 ago
        {-0.05, true, 12, 1.0 / 30, 10.0, 1.0, 1.0},
        {-1.25, true, 1, 0.75, 9.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.deferral << (c.immediate ? " immediate" : " due") << ", m = " << c.m);
        double deferral = c.deferral, term = 10.0;
        bool immediate = c.immediate;
        const qnColaClock clock = qnPaymentsFromNow(deferral, nullptr, &term, immediate, c.m);
        EXPECT_FALSE(immediate);
        EXPECT_NEAR(deferral, c.next, 1e-12);
        EXPECT_NEAR(term, c.term, 1e-12);
        // The next payment, and the one a year later.
        EXPECT_EQ(qnRateSchedule::ColaAt(steps, clock.ReadingTime(0, c.m, false)), c.factorNext);
        EXPECT_EQ(qnRateSchedule::ColaAt(steps, clock.ReadingTime(c.m, c.m, false)), c.factorYearOn);
    }
}

// A schedule of the most segments the engine takes is measured whole, and a
// payment stream begun in the past reads all of its segments; one without
// an end within that bound is refused.
TEST(RateSchedule, MeasuresAndReadsEveryLengthWithAnEnd) {
    // Year k's factor is k + 1, for years 0 to 2413, latest first.
    std::vector<qnRateSchedule> longest(qnMaxColaSegments + 1);
    for (int k = 0; k < qnMaxColaSegments; ++k) {
        const double origin = qnMaxColaSegments - 1.0 - k;
        longest[k] = {origin, 0.0, origin + 1.0, k == qnMaxColaSegments - 1 ? 0.0 : origin - kEps};
    }
    EXPECT_EQ(qnRateScheduleLength(longest.data()), qnMaxColaSegments);
    // Begun 2.3 years ago, paid yearly: the next payment, in 0.7 years, is
    // the one of year 3, the one after it of year 4.
    double deferral = -2.3;
    bool immediate = false;
    const qnColaClock clock = qnPaymentsFromNow(deferral, nullptr, nullptr, immediate, 1);
    EXPECT_NEAR(deferral, 0.7, 1e-12);
    EXPECT_EQ(qnRateSchedule::ColaAt(longest.data(), clock.ReadingTime(0, 1, false)), 4.0);
    EXPECT_EQ(qnRateSchedule::ColaAt(longest.data(), clock.ReadingTime(1, 1, false)), 5.0);
    EXPECT_EQ(qnRateSchedule::ColaAt(longest.data(), clock.ReadingTime(2410, 1, false)), 2414.0);

    longest[qnMaxColaSegments - 1].originTime = 1.0;  // no end within the bound
    EXPECT_EQ(qnRateScheduleLength(longest.data()), -1);
}

// The terminal test answers the plain comparison of both times with 0 for
// every pair of times: zeros of either sign, not-a-number, infinities,
// numbers whose bits are all 0 but the sign and the top one (2, -2) or but
// the lowest (the least subnormal), and ordinary ones. A lookup at any
// time, even one before 0, stops at the terminal segment.
TEST(RateSchedule, TheTerminalSegmentIsBothTimesZero) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double times[] = {0.0, -0.0, nan, -nan, inf, -inf, std::numeric_limits<double>::denorm_min(),
                            -std::numeric_limits<double>::denorm_min(), 2.0, -2.0, 1.0, -1.0, 0.5,
                            std::numeric_limits<double>::min(), 1e-300, kEps};
    for (const double origin : times) {
        for (const double from : times) {
            const qnRateSchedule segment{origin, 0.02, 1.5, from};
            EXPECT_EQ(segment.IsTerminal(), origin == 0.0 && from == 0.0) << origin << ", " << from;
        }
    }
    const qnRateSchedule two[2] = {{3.0, 0.0, 2.0, 3.0}, {-0.0, 0.01, 1.0, -0.0}};
    for (const double t : {-inf, -1.0, -kEps, 0.0, 2.5})
        EXPECT_EQ(qnRateSchedule::InForce(two, t), two + 1) << t;
    EXPECT_EQ(qnRateSchedule::InForce(two, 3.0 - kEps / 4), two);
}

TEST(RateSchedule, NominalDiscountRate) {
    EXPECT_NEAR(qnNominalDiscountRate(1, 0.05), 0.05 / 1.05, 1e-15);
    EXPECT_NEAR(qnNominalDiscountRate(12, 0.05), 12 * (1 - std::pow(1.05, -1.0 / 12)), 1e-15);
    EXPECT_NEAR(qnNominalDiscountRate(400, 0.05), std::log(1.05), 1e-15);
}

}  // namespace
