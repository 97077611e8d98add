// The reversion's general path folds its spouse annuities in a workspace
// of its thread: a later call of the thread takes no heap memory, whatever
// the contract, and answers what a thread's first call answers; a call
// refused memory for the workspace answers its failure and leaves the
// thread able to answer the next call.
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/exports_annuity_impl.h"
#include "core/exports_conventions.h"
#include "core/year_table.h"
#include "runtime/memory_pool.h"
#include "runtime/rate_schedule.h"
#include "tests/core/exports_fixture.h"

extern "C" {
#include "tests/core/refused_allocations.h"
}

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

using namespace exports_test;

namespace {

struct Contract {
    double memberVal, memberDec, memberStart, spouseVal, spouseDec, spouseStart;
    double paymentsStart, certainTo, stopYears, spouseStop, insuranceStop;
    std::int16_t m;
    double interest;
    bool anySpouse;
    const char16_t* table;
};

const qnRateSchedule kLevel[1] = {{0.0, 0.0, 1.0, 0.0}};
const qnRateSchedule kRising[3] = {{10.0, 0.02, 1.5, 10.0}, {2.0, 0.0, 1.2, 2.0}, {0.0, 0.0, 1.0, 0.0}};

// The general path (a certain period or a deferral in years) at every
// frequency the tests take, each end and start it knows, both tables.
const Contract kContracts[] = {
    {65, 65, 65, 62, 62, 62, 0, 1e-6, 100, 121, 121, 12, 0.05, false, kUltimate},
    {65, 65, 65, 62, 62, 62, 0, 5, 100, 121, 121, 1, 0.03, true, kUltimate},
    {60, 65, 67, 57, 62, 64, 2, 0, 10, 95, 85, 2, 0.04, false, kSelect},
    {66, 66, 66, 69, 69, 69, 72, 1e-6, 6, 121, 121, 4, 0.06, false, kUltimate},
    {65, 65, 65, 62, 62, 62, 0, 70, 100, 90, 5, 12, 0.05, true, kSelect},
    {70, 70, 70, 75, 75, 75, 0, 1e-6, 100, 121, 121, 366, 0.05, false, kUltimate},
    {55, 55, 55, 50, 50, 50, 3, 4, 20, 121, 75, 366, 0.025, true, kSelect},
};

using Pairs = std::vector<double>;

// The call, with `rising` the benefits of a three-segment schedule, at the
// contract's interest rate and `more`.
const double* Call(const Contract& k, bool rising, double more, qnDetailRecord* d) {
    return qnxsprev2(k.memberVal, k.memberDec, k.memberStart, k.spouseVal, k.spouseDec, k.spouseStart,
                     k.paymentsStart, k.certainTo, k.stopYears, k.spouseStop, k.m, rising ? kRising : kLevel,
                     k.interest + more, k.table, k.table, k.insuranceStop, k.anySpouse, d);
}

Pairs Copied(const double* pairs) { return pairs == nullptr ? Pairs() : Pairs(pairs, pairs + 302); }

// The call's 302 values, or none. `allocated`, when given, counts the
// allocations of the call itself.
Pairs Value(const Contract& k, bool rising, double more, qnDetailRecord* d, long* allocated = nullptr) {
    allocations = 0;
    counting = allocated != nullptr;
    const double* pairs = Call(k, rising, more, d);
    counting = 0;
    if (allocated != nullptr) *allocated = allocations;
    return Copied(pairs);
}

// Each contract at its rate and at a point more, one after the other: the
// same payments discounted otherwise.
constexpr double kMore[] = {0.0, 0.01};

// The value of each contract at each rate as a thread's first call gives
// it.
std::vector<Pairs> FirstCallValues(bool rising) {
    std::vector<Pairs> values;
    for (const Contract& k : kContracts)
        for (const double more : kMore) {
            std::thread([&] {
                qnDetailRecord* d = AcquireDetailMemory(12);
                values.push_back(d == nullptr ? Pairs() : Value(k, rising, more, d));
                ReleaseDetailMemory(d);
            }).join();
        }
    return values;
}

TEST_F(ExportsTest, ReversionGeneralPathTakesNoHeapMemoryOnALaterCallOfItsThread) {
    for (const bool rising : {false, true}) {
        const std::vector<Pairs> first = FirstCallValues(rising);
        for (const Pairs& pairs : first) ASSERT_TRUE(pairs.size() == 302 && pairs[1] > 0.0 && pairs[3] > 0.0);
        // One thread calls every contract at each rate in turn, twice
        // over, the largest (daily payments) among the first.
        std::thread([&] {
            qnDetailRecord* d = AcquireDetailMemory(12);
            ASSERT_NE(d, nullptr);
            for (int round = 0; round < 2; ++round)
                for (std::size_t i = 0; i < first.size(); ++i) {
                    SCOPED_TRACE(testing::Message() << "contract " << i / 2 << ", rate " << i % 2 << ", round "
                                                    << round);
                    long allocated = 0;
                    EXPECT_EQ(Value(kContracts[i / 2], rising, kMore[i % 2], d, &allocated), first[i]);
                    if (round == 1) {
                        EXPECT_EQ(allocated, 0);
                    }
                }
            ReleaseDetailMemory(d);
        }).join();
    }
}

// A later call whose spouse annuities are longer than the thread's earlier
// ones (payments from a spouse age, each month's annuity a little longer
// than the one before; a longer StopYears) takes the rows for the longest
// once: a call sizes its rows by what StopYears, SpouseStopAge and the
// spouse's table let its annuities pay, not by any one of them alone.
TEST_F(ExportsTest, ReversionGeneralPathSizesItsWorkspaceOnce) {
    const Contract shortest{65, 65, 65, 62, 62, 62, 0, 1e-6, 2, 121, 121, 1, 0.05, false, kUltimate};
    const Contract twoYears{65, 65, 65, 62, 62, 62, 0, 1e-6, 2, 121, 121, 12, 0.05, false, kUltimate};
    Contract tenYears = twoYears;
    tenYears.stopYears = 10;
    // A stop age past the table's end: the table bounds the first call's
    // annuities (59 years), a spouse of 30 the later one's (91).
    const Contract pastTheTable{65, 65, 65, 62, 62, 62, 0, 1e-6, 100, 1000, 121, 1, 0.05, false, kUltimate};
    const Contract young{65, 65, 65, 30, 30, 30, 0, 1e-6, 100, 1000, 121, 1, 0.05, false, kUltimate};
    const struct {
        const Contract &first, &later;
    } turns[] = {{shortest, kContracts[3]}, {twoYears, tenYears}, {pastTheTable, young}};
    for (const auto& turn : turns)
        std::thread([&] {
            qnDetailRecord* d = AcquireDetailMemory(12);
            ASSERT_NE(d, nullptr);
            ASSERT_EQ(Value(turn.first, false, 0.0, d).size(), 302u);
            long allocated = 0;
            EXPECT_EQ(Value(turn.later, false, 0.0, d, &allocated).size(), 302u);
            EXPECT_EQ(allocated, 1) << "StopYears " << turn.first.stopYears << " then " << turn.later.stopYears;
            ReleaseDetailMemory(d);
        }).join();
}

// The general path's spouse annuities, prepared once on a table the caller
// holds, value each annuity as the export of their form does (qnx_mnaxc,
// no mortality before the first payment): a deferral with or without a
// certain period, one that outlasts the life, one that starts beyond the
// table; arguments the export refuses, and a table with no rates, give its
// failure.
TEST_F(ExportsTest, PreparedSpouseAnnuitiesValueAsTheExport) {
    using qn::core::detail::AnnuityArgs;
    using qn::core::detail::SingleLifeFolds;
    qn::core::detail::TableHandle table;
    ASSERT_TRUE(table.Find(kSelect));
    const qnRateSchedule interest[1] = {{0.0, 0.045, 1.0, 0.0}};
    AnnuityArgs a;
    a.age1 = a.selectAge1 = 62;
    a.m = 12;
    a.interest = interest;
    a.mode = 1;
    a.cola = kRising;
    const SingleLifeFolds folds(a, table.View());
    qn::core::detail::YearFold fold;
    fold.Begin(1);
    const struct {
        double deferral, certain, paid;
    } annuities[] = {{0.5, 0, 30}, {3, 5, 20}, {10, 70, 80}, {70, 2, 5}};
    for (const auto& x : annuities) {
        SCOPED_TRACE(testing::Message() << x.deferral << ", " << x.certain << ", " << x.paid);
        const double want =
            qnx_mnaxc(62, x.deferral, x.certain, x.paid, 12, interest, kSelect, 1, 62, kRising, false, nullptr);
        ASSERT_NE(want, QN_FAILURE_VALUE);
        EXPECT_EQ(folds.Fold(x.deferral, x.certain, x.paid, 0.0, fold), want);
    }
    for (const auto refused : {+[](AnnuityArgs& b) { b.m = 0; }, +[](AnnuityArgs& b) { b.mode = 5; }}) {
        AnnuityArgs b = a;
        refused(b);
        EXPECT_EQ(SingleLifeFolds(b, table.View()).Fold(1, 0, 10, 0.0, fold), QN_FAILURE_VALUE);
    }
    const qnSurvivorshipTable noRates;
    ASSERT_FALSE(noRates.Valid());
    EXPECT_EQ(SingleLifeFolds(a, noRates).Fold(1, 0, 10, 0.0, fold), QN_FAILURE_VALUE);
}

// Each allocation of a thread's first reversion refused in turn, alone and
// with every later one: the call answers its value or its failure (no
// pairs, the record describing nothing), and the thread's next call its
// value.
TEST_F(ExportsTest, ReversionGeneralPathRefusedItsWorkspaceAnswersItsFailure) {
    const Contract& k = kContracts[0];
    const Pairs want = FirstCallValues(false)[0];
    ASSERT_EQ(want.size(), 302u);
    int refusals = 0;
    for (const int rest : {0, 1})
        for (long n = 1; n < 200; ++n) {
            bool refused = false;
            std::thread([&] {
                qnDetailRecord* d = AcquireDetailMemory(12);
                ASSERT_NE(d, nullptr);
                refusal_arm(n, rest);
                const double* answer = Call(k, false, 0.0, d);
                refused = refusal_disarm() != 0;
                const Pairs pairs = Copied(answer);
                SCOPED_TRACE(testing::Message() << "allocation " << n << (rest ? " and every later one" : ""));
                if (pairs != want) {
                    EXPECT_TRUE(pairs.empty());
                    EXPECT_EQ(d->rowCount, 0);
                    EXPECT_EQ(d->valuesPerRow, 0);
                }
                EXPECT_EQ(Value(k, false, 0.0, d), want);
                ReleaseDetailMemory(d);
            }).join();
            if (!refused) break;
            ++refusals;
        }
    EXPECT_GT(refusals, 1);
}

}  // namespace
