/*
 * Checks the survivorship walker, the survival lookup and the survivorship views against the
 * fixture's Makeham table and a triangular select table made from it. Each walker test builds a
 * payment schedule from a view, starts a qnSurvivorship at the schedule's last payment and moves
 * it back with Step or Skip, comparing its readings with the table's Lx. The remaining tests check
 * qnSurvivalCore and qnTableLx, including their error codes for ages below the table or the select
 * age. They also check views built from termination arrays and a view whose ultimate pointer is
 * null.
 */
#include "core/survivorship.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "tables/generational_array.h"
#include "tables/survivorship_builder.h"
#include "tables/ultimate_array.h"

namespace {

using namespace engine_test;

// Built once on first call, as a function-local static, so every test reads the same table without
// rebuilding it.
const RateTable& Makeham() {
    static const RateTable t = MakeMakeham();
    return t;
}

TEST(SurvivorshipWalker, MonthlyStepsAreLinearWithinAYearOfAge) {
    const RateTable& t = Makeham();
    // Read as a two-year cover paid monthly, the schedule gives 25 payments from 65 to 67.
    const qnPaymentSchedule s = t.view.Schedule(65, 65, 65, 2, 12, false);  // last payment at 67
    // A new walker stands at the last payment, so Lt reads 67 and LtNext reads one month later.
    qnSurvivorship w(s, t.view);
    EXPECT_EQ(w.Lx(), t.Lx(65));
    EXPECT_EQ(w.Lu(), t.Lx(65));
    EXPECT_NEAR(w.Lt(), t.Lx(67), 1e-9);
    EXPECT_NEAR(w.LtNext(), t.Lx(67 + 1.0 / 12), 1e-9);
    EXPECT_NEAR(w.Le(), t.Lx(67), 1e-9);
    // Walk back through age 66 and into age 65: every value on the line.
    for (int k = 23; k >= 0; --k) {
        // Each Step moves one month back. For k = 23 the walker stands at 65 + 23/12 ≈ 66.917, and
        // for k = 0 it is back at 65. Lt is compared loosely, while the ratio Tpx is held to
        // 1e-14.
        w.Step();
        const double age = 65 + k / 12.0;
        EXPECT_NEAR(w.Lt(), t.Lx(age), 1e-8) << k;
        EXPECT_NEAR(w.Tpx(), t.Lx(age) / t.Lx(65), 1e-14) << k;
        EXPECT_NEAR(w.LtNext(), t.Lx(age + 1.0 / 12), 1e-8) << k;
    }
    // The steps within age 65 are (L[65] - L[66]) / 12.
    EXPECT_NEAR(w.StepSize(), (t.Lx(65) - t.Lx(66)) / 12, 1e-9);
}

TEST(SurvivorshipWalker, DeferredAndBeyondTheEnd) {
    const RateTable& t = Makeham();
    const qnPaymentSchedule s = t.view.Schedule(60, 60, 70, 300, 12, false);
    qnSurvivorship w;
    // In mode 1 the lead factor is the survival over the deferral, L[70] / L[60]. In mode 0 it is
    // 1.
    w.InitDeferred(s, t.view, 1);
    EXPECT_NEAR(w.DeferralSurvival(), t.Lx(70) / t.Lx(60), 1e-15);
    EXPECT_EQ(w.LeadFactor(), w.DeferralSurvival());
    w.InitDeferred(s, t.view, 0);
    EXPECT_EQ(w.LeadFactor(), 1.0);

    // The table ends at 120, since a payment at 65 + 56 = 121 reads 0 below, so a first payment at
    // 125 lies beyond it.
    const qnPaymentSchedule beyond = t.view.Schedule(100, 100, 125, 300, 12, false);
    ASSERT_TRUE(beyond.firstPaymentBeyondEnd);
    qnSurvivorship frozen(beyond, t.view);
    // A schedule starting beyond the end leaves the walker frozen: after 30 skips Lx is still 1
    // and Lt and Lu are 0.
    frozen.Skip(30);
    EXPECT_EQ(frozen.Lx(), 1.0);
    EXPECT_EQ(frozen.Lt(), 0.0);
    EXPECT_EQ(frozen.Lu(), 0.0);
}

// A walker built in place must stand exactly where a walker filled (after
// other use) stands: nothing of the earlier walk may be left behind.
TEST(SurvivorshipWalker, BuiltInPlaceMatchesARefilledWalker) {
    const RateTable& t = Makeham();
    const RateTable select = MakeTriangularOf(t);
    const qnPaymentSchedule schedules[] = {
        t.view.Schedule(60, 60, 70, 300, 12, false), t.view.Schedule(65, 65, 65, 300, 1, false),
        t.view.Schedule(64.5, 64.5, 66.25, 10, 4, true), t.view.Schedule(100, 100, 125, 300, 12, false),
        select.view.Schedule(62.5, 65, 65, 300, 1, false)};
    const qnSurvivorshipTable views[] = {t.view, t.view, t.view, t.view, select.view};
    const qnPaymentSchedule other = t.view.Schedule(30, 30, 31, 300, 2, false);
    // There are five schedules, each deferred or not, in each of three modes. The reused walker is
    // first set on another schedule and moved seven steps, so any state left from that walk would
    // show as an exact mismatch.
    for (int k = 0; k < 5; ++k) {
        for (bool deferred : {false, true}) {
            for (std::int32_t mode : {0, 1, -1}) {
                qnSurvivorship built(schedules[k], views[k], deferred, mode);
                qnSurvivorship reused(other, t.view);
                reused.Skip(7);
                if (deferred) {
                    reused.InitDeferred(schedules[k], views[k], mode);
                } else {
                    reused.Fill(schedules[k], views[k]);
                }
                // The two walkers must also stay equal over three steps, not only at the start.
                for (int step = 0; step < 3; ++step) {
                    const auto where = ::testing::Message() << k << ' ' << deferred << ' ' << mode << ' ' << step;
                    EXPECT_EQ(built.LeadFactor(), reused.LeadFactor()) << where;
                    EXPECT_EQ(built.Lx(), reused.Lx()) << where;
                    EXPECT_EQ(built.Lu(), reused.Lu()) << where;
                    EXPECT_EQ(built.Lt(), reused.Lt()) << where;
                    EXPECT_EQ(built.LtNext(), reused.LtNext()) << where;
                    EXPECT_EQ(built.Le(), reused.Le()) << where;
                    EXPECT_EQ(built.Tpx(), reused.Tpx()) << where;
                    EXPECT_EQ(built.TpxNext(), reused.TpxNext()) << where;
                    EXPECT_EQ(built.StepSize(), reused.StepSize()) << where;
                    EXPECT_EQ(built.DeferralSurvival(), reused.DeferralSurvival()) << where;
                    EXPECT_EQ(built.InverseLx(), reused.InverseLx()) << where;
                    EXPECT_EQ(built.RestartFraction(), reused.RestartFraction()) << where;
                    EXPECT_EQ(built.StepsLeft(), reused.StepsLeft()) << where;
                    EXPECT_EQ(built.WholeAge(), reused.WholeAge()) << where;
                    EXPECT_EQ(built.Walking(), reused.Walking()) << where;
                    built.Step();
                    reused.Step();
                }
            }
        }
    }
}

TEST(SurvivorshipWalker, AlignStepsTheLongerSchedule) {
    const RateTable& t = Makeham();
    const qnPaymentSchedule a = t.view.Schedule(60, 60, 60, 300, 1, false);  // 61 payments
    const qnPaymentSchedule b = t.view.Schedule(90, 90, 90, 300, 1, false);  // 31 payments
    qnSurvivorship wa(a, t.view), wb(b, t.view);
    // Align returns the shorter count, 31, and moves the longer walker back 61 − 31 = 30 payments:
    // from 120 to 90, while wb stays at 120.
    EXPECT_EQ(wa.Align(wb, a.paymentCount, b.paymentCount), 31);
    EXPECT_NEAR(wa.Lt(), t.Lx(90), 1e-8);
    EXPECT_NEAR(wb.Lt(), t.Lx(120), 1e-8);
}

TEST(SurvivalCore, ProbabilitiesAndCodes) {
    const RateTable& t = Makeham();
    EXPECT_EQ(qnSurvivalCore(65, 0, t.view), 1.0);
    EXPECT_NEAR(qnSurvivalCore(65, 10.5, t.view), t.Lx(75.5) / t.Lx(65), 1e-15);
    // A period reaching age 121 leaves no survivors and reads 0, not an error code.
    EXPECT_EQ(qnSurvivalCore(65, 56, t.view), 0.0);  // reaches last age + 1
    EXPECT_EQ(qnSurvivalCore(19, 1, t.view), qnSurvivalAgeBelowTable);
    EXPECT_EQ(qnSurvivalCore(65, -1, t.view), qnSurvivalOtherError);
    // A select age above the age is reported with its own code.
    EXPECT_EQ(qnSurvivalCore(65, 1, t.view, 66), qnSurvivalAgeBelowSelect);
    const RateTable select = MakeTriangularOf(t);
    EXPECT_NEAR(qnSurvivalCore(65, 10, select.view, 65), t.Lx(75) / t.Lx(65), 1e-12);
    EXPECT_EQ(qnSurvivalCore(65, 1, select.view, 19), qnSurvivalSelectBelowTable);

    EXPECT_NEAR(qnTableLx(70.25, t.view), t.Lx(70.25), 1e-9);
    EXPECT_EQ(qnTableLx(121, t.view), 0.0);
    EXPECT_EQ(qnTableLx(10, t.view), qnFailureValue);
    // Given a select age, qnTableLx rescales to a radix of 1e6 at that age: 1e6 · L[70] / L[65].
    EXPECT_NEAR(qnTableLx(70, select.view, 65), 1e6 * t.Lx(70) / t.Lx(65), 1e-6);
}

// A view made from a termination table's arrays ends a year after its last
// age where its last rate leaves lives there, and at its last age + 1 where
// the rate is 1, in both forms.
TEST(SurvivorshipTable, AViewFromArraysEndsWhereTheLastRateLeavesNobody) {
    for (const double lastRate : {0.5, 1.0}) {
        SCOPED_TRACE(lastRate);
        const double q[] = {0.1, 0.2, 0.3, lastRate};
        qnUltimateArray rates(60, 63, q);
        rates.SetKind(qnKindTermination);
        const auto triangular = qnUltimateToGenerational(rates);
        const auto ultimateL = qnBuildSurvivorshipArray(rates);
        const auto triangularL = qnBuildSurvivorshipArray(*triangular);
        const qnSurvivorshipTable views[] = {qnSurvivorshipTable::FromArrays(rates, *ultimateL),
                                             qnSurvivorshipTable::FromArrays(*triangular, *triangularL)};
        for (const qnSurvivorshipTable& view : views) {
            // A last rate of 0.5 leaves half the lives alive at 64, so the view runs to 64. A rate
            // of 1 leaves nobody, so it ends at 63.
            const int last = lastRate < 1.0 ? 64 : 63;
            EXPECT_EQ(view.lastAge, last);
            EXPECT_EQ(view.IsUltimate() ? last : view.lastSelectAge, last);
            EXPECT_EQ(qnSurvivalCore(64, 0.5, view, 64), lastRate < 1.0 ? 0.5 : 0.0);
            // From 63, the lives survive the year with probability 1 − q and then half of the
            // final year linearly, which gives (1 − q) · 0.5.
            EXPECT_NEAR(qnSurvivalCore(63, 1.5, view, 63), (1.0 - lastRate) * 0.5, 1e-15);
        }
    }
}

TEST(SurvivorshipTable, AViewWithoutSurvivorshipIsInvalidAndReadsNobody) {
    const RateTable& t = Makeham();
    qnSurvivorshipTable broken = t.view;
    // Clearing only the ultimate pointer is enough to make the view invalid.
    broken.ultimate = nullptr;
    EXPECT_FALSE(broken.Valid());
    const qnPaymentSchedule s = t.view.Schedule(65, 65, 65, 300, 12, false);
    qnSurvivorship w(s, broken);
    // Even after five skips, the walker on the invalid view reads no lives.
    w.Skip(5);
    EXPECT_EQ(w.Lx(), 0.0);
    EXPECT_EQ(qnSurvivalCore(65, 1, broken), qnSurvivalOtherError);
    EXPECT_EQ(qnTableLx(65, broken), qnFailureValue);
}

}  // namespace
