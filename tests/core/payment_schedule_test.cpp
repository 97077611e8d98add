/*
 * Tests for qnPaymentSchedule: how many payments it lays out, the weight of the last one, where
 * payments fall in a table of ages 20 to 120, the end-of-table flags and which arguments it
 * refuses. Ultimate and Select build schedules the same way except for the select arguments. The
 * bit-exactness test recomputes the layout with plain divisions for several frequencies and
 * compares every field exactly. The certain-schedule test drives InitCertain and SetCertainOnly on
 * one object in sequence.
 */
#include "core/payment_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "runtime/calc_constants.h"

namespace {

// An ultimate table of ages 20 to 120.
qnPaymentSchedule Ultimate(double x, double s, double n, int m, bool immediate = false) {
    // The start age doubles as the select age, and the select bounds are zero.
    return qnPaymentSchedule(x, x, s, n, m, 1, 20, 120, 0, 0, immediate);
}
// A select table with select ages 20 to 120.
qnPaymentSchedule Select(double select, double x, double s, double n, int m) {
    return qnPaymentSchedule(select, x, s, n, m, 4, 20, 120, 20, 120, false);
}

// Worked case: from 65 to the table's end, payments run from 65 to 120 11/12, which is 671 monthly
// steps plus the first, giving 672. With n of 0.1 and m of 12, 1.2 periods give 2 payments, and
// the last has weight 0.2.
TEST(PaymentSchedule, CountsAndLastWeights) {
    struct Case {
        double x, s, n;
        int m;
        int G;
        double weight;
    } cases[] = {
        {65, 65, 300, 12, 672, 1.0},  // whole life cut at 121: ages 65 to 120 11/12
        {65, 65, 300, 1, 56, 1.0},
        {65, 65, 10, 1, 11, 0.0},  // a whole term ends with a payment of weight 0
        {65, 65, 10.5, 1, 11, 0.5},
        {65, 65, 0, 12, 1, 0.0},
        {65, 65, 0.1, 12, 2, 0.2},
        {65, 70, 300, 4, 204, 1.0},
        {121, 121, 300, 1, 1, 1.0},
    };
    for (const Case& c : cases) {
        const qnPaymentSchedule s = Ultimate(c.x, c.s, c.n, c.m);
        ASSERT_FALSE(s.error);
        EXPECT_EQ(s.paymentCount, c.G) << c.x << " " << c.s << " " << c.n << " " << c.m;
        EXPECT_NEAR(s.lastWeight, c.weight, 1e-12) << c.n;
        // The last payment's time is measured from the age x, so a deferred start adds s minus x:
        // for 65, 70, m of 4 it is 5 plus 203/4.
        EXPECT_NEAR(s.lastPaymentTime, c.s - c.x + (c.G - 1.0) / c.m, 1e-12);
    }
}

TEST(PaymentSchedule, PositionsAndYearCounts) {
    const qnPaymentSchedule s = Ultimate(65, 65, 300, 12);
    // Indices count from the table's first age: 65 minus 20 is 45, and age 120 is index 100.
    EXPECT_EQ(s.ageIndex, 45);
    EXPECT_EQ(s.lastPaymentIndex, 100);
    EXPECT_NEAR(s.lastPaymentFraction, 11.0 / 12, 1e-12);
    EXPECT_EQ(s.lastPaymentInYear, 12);
    EXPECT_EQ(s.lastPaymentInCycle, 12);
    EXPECT_EQ(s.endIndex, 101);
    EXPECT_NEAR(s.endFraction, 0.0, 1e-12);
    EXPECT_EQ(s.countBeforeEnd, 672);
    // The last payment at 120.3: payments in age 120 at fractions 0.05,
    // 0.1333, 0.2167 and 0.3.
    const qnPaymentSchedule t = Ultimate(65.3, 65.3, 55, 12);
    // Starting at 65.3, the monthly payments in age 120 fall at 120.05, 120.133, 120.217 and
    // 120.3, so the last is the fourth in its year.
    EXPECT_EQ(t.lastPaymentIndex, 100);
    EXPECT_EQ(t.lastPaymentInYear, 4);
}

TEST(PaymentSchedule, ImmediateStartsThePeriodOneStepEarlier) {
    // The start lies one period after the age, so the period starts at the age itself, at index 45
    // with fraction 0.
    const qnPaymentSchedule s = Ultimate(65, 65 + 1.0 / 12, 300, 12, true);
    EXPECT_TRUE(s.noDeferral);
    EXPECT_EQ(s.periodStartIndex, 45);
    EXPECT_NEAR(s.periodStartFraction, 0.0, 1e-12);
    const qnPaymentSchedule deferred = Ultimate(65, 66 + 1.0 / 12, 300, 12, true);
    EXPECT_FALSE(deferred.noDeferral);
    EXPECT_EQ(deferred.periodStartIndex, 46);
}

TEST(PaymentSchedule, EndOfTableFlags) {
    const qnPaymentSchedule at = Ultimate(121, 121, 300, 1);
    EXPECT_TRUE(at.beyondEnd && at.firstPaymentBeyondEnd && at.startBeyondEnd);
    // A start past the table still yields one payment and a start-beyond flag, but beyondEnd is
    // set only when the age itself is past the end.
    const qnPaymentSchedule late = Ultimate(100, 125, 300, 1);
    EXPECT_FALSE(late.beyondEnd);
    EXPECT_TRUE(late.firstPaymentBeyondEnd && late.startBeyondEnd);
    EXPECT_EQ(late.paymentCount, 1);
    const qnPaymentSchedule inside = Ultimate(100, 120, 300, 1);
    EXPECT_FALSE(inside.startBeyondEnd);
    EXPECT_EQ(inside.paymentCount, 1);
}

TEST(PaymentSchedule, PaymentOnTheEndCountsOnlyForSelectTables) {
    EXPECT_EQ(Ultimate(65, 65, 300, 1).paymentCount, 56);
    // A select table counts one payment more than an ultimate one for the same life: 57 against
    // 56.
    EXPECT_EQ(Select(65, 65, 65, 300, 1).paymentCount, 57);
    const qnPaymentSchedule s = Select(60.5, 65, 65, 10, 1);
    // The offset is 60 minus 20, the fraction is what remains of 60.5, and the age index counts
    // from 60.
    EXPECT_EQ(s.selectOffset, 40);
    EXPECT_NEAR(s.selectFraction, 0.5, 1e-15);
    EXPECT_EQ(s.ageIndex, 5);  // from the whole select age
}

// The layout takes shortcuts for frequencies whose reciprocal is exact
// (yearly, and powers of two): they must give the same bits as dividing by
// the frequency. Reference: the ultimate layout written out with divisions.
TEST(PaymentSchedule, ExactFrequenciesLayOutToTheSameBitsAsDivision) {
    using qn::runtime::kCountGuard;
    using qn::runtime::kEps5;
    struct Case {
        double x, s, n;
    } cases[] = {{65, 65, 300}, {65.3, 65.3, 55}, {64.7, 70.2, 10.37}, {20, 20, 0.3},
                 {119.9, 120.6, 3}, {65, 66, 12.1}, {33.3, 40.01, 81.7}};
    for (const int m : {1, 2, 4, 8, 12, 64}) {
        for (const Case& c : cases) {
            const double md = m;
            // E is the start plus the whole periods that fit before 121. For 65, 65, 300 and m of
            // 1, E is 120.
            const double E = c.s + std::trunc((121.0 - (c.s + kEps5)) * md) / md;
            double F = 1.0 - std::trunc((E - c.s) * -kCountGuard * md);
            if (F < 0.0) F = c.x == c.s ? 1.0 : 0.0;
            double G = 1.0 + std::trunc(c.n * kCountGuard * md);
            double term = c.n;
            // When the table ends before the term, the count is cut to the payments up to E, at
            // least one, and the term shortens to that count of periods.
            if (F < G) {
                G = std::max(F, 1.0);
                term = G / md;
            }
            const double last = c.s + (G - 1.0) / md - 20.0;
            const double end = c.s + term - 20.0;
            const qnPaymentSchedule s = Ultimate(c.x, c.s, c.n, m);
            ASSERT_FALSE(s.error);
            EXPECT_EQ(s.lastTimeBeforeEnd, E) << m << " " << c.x << " " << c.s << " " << c.n;
            EXPECT_EQ(s.paymentCount, static_cast<int>(G));
            EXPECT_EQ(s.lastPaymentTime, (c.s - c.x) + (G - 1.0) / md);
            EXPECT_EQ(s.lastPaymentIndex, static_cast<int>(std::trunc(last)));
            EXPECT_EQ(s.lastPaymentFraction, last - std::trunc(last));
            EXPECT_EQ(s.endIndex, static_cast<int>(std::trunc(end)));
            EXPECT_EQ(s.endFraction, end - std::trunc(end));
            // The position in the cycle runs 1 to m. For example, 672 payments at m of 12 put the
            // last at 12.
            EXPECT_EQ(s.lastPaymentInCycle, (static_cast<int>(G) - 1) % m + 1);
            EXPECT_EQ(s.period, 1.0 / md);
        }
    }
}

TEST(PaymentSchedule, ArgumentErrors) {
    // Frequencies from 1 to 366 are accepted; 0 and 367 are refused.
    EXPECT_TRUE(Ultimate(65, 65, 10, 0).error);
    EXPECT_TRUE(Ultimate(65, 65, 10, 367).error);
    EXPECT_TRUE(Select(65, 65, 65, 10, 0).error);
    EXPECT_TRUE(Select(65, 65, 65, 10, 367).error);
    EXPECT_TRUE(Ultimate(66, 65, 10, 1).error);  // start before the age
    EXPECT_TRUE(Ultimate(19, 19, 10, 1).error);  // below the table
    EXPECT_TRUE(Ultimate(65, 65, -1, 1).error);  // negative term
    EXPECT_TRUE(Select(66, 65, 65, 10, 1).error);  // select age above the age
    EXPECT_TRUE(Select(19, 65, 65, 10, 1).error);
    EXPECT_TRUE(Ultimate(65, 1e9, 10, 1).error);  // no 16-bit position
    EXPECT_FALSE(Ultimate(65, 65, 10, 366).error);
    EXPECT_FALSE(Ultimate(65, 65, 1e9, 12).error);  // cut at the end of the table
}

TEST(PaymentSchedule, CertainSchedules) {
    qnPaymentSchedule c;
    c.InitCertain(-1.0, 65, 65, 10, 12, 0, 30000, false);
    ASSERT_FALSE(c.error);
    // Ten years monthly gives 120 steps plus the first payment, and the last has weight 0 because
    // the term is whole.
    EXPECT_EQ(c.paymentCount, 121);
    EXPECT_EQ(c.lastWeight, 0.0);
    c.InitCertain(70.0, 65, 65, 10, 12, 0, 30000, false);
    EXPECT_TRUE(c.error);  // select age above the age
    c.SetCertainOnly(2.0, 10.25, 4);
    ASSERT_FALSE(c.error);
    // A term of 10.25 at m of 4 is 41 whole periods, so 42 payments whose last weight is 0.
    EXPECT_EQ(c.paymentCount, 42);
    EXPECT_NEAR(c.lastWeight, 0.0, 1e-12);
    EXPECT_NEAR(c.lastPaymentTime, 2.0 + 41 / 4.0, 1e-12);
    EXPECT_FALSE(c.noDeferral);
    c.SetCertainOnly(0.0, 10.3, 1);
    // A certain schedule starting at 0 is not deferred.
    EXPECT_TRUE(c.noDeferral);
    EXPECT_NEAR(c.lastWeight, 0.3, 1e-12);
    // A negative term, a term of 200.5 and a negative start are each refused.
    for (double years : {-0.1, 200.5}) {
        c.SetCertainOnly(0.0, years, 1);
        EXPECT_TRUE(c.error);
    }
    c.SetCertainOnly(-1.0, 5, 1);
    EXPECT_TRUE(c.error);
}

}  // namespace
