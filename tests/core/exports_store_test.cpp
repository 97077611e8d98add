// How the exports treat the table store: failures of the store become the
// failure value with every table released, and two-life calls take their
// tables in one order whichever life names which table; callers share a
// table that the pool deletes only once they have let it go.
#include <atomic>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/exports_conventions.h"
#include "tables/lookup_mortality.h"
#include "tables/mortality_table.h"
#include "tables/pools.h"
#include "tests/core/exports_fixture.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

using namespace exports_test;

namespace {

std::vector<std::u16string> g_looked;
int g_throwOnCall = -1;
int g_calls = 0;

qnMortalityTable* Recording(const char16_t* text) {
    if (g_calls++ == g_throwOnCall) throw 0xD000;
    g_looked.emplace_back(text);
    return qnGetMortalityTable(text);
}

class ExportsStoreTest : public ExportsTest {
protected:
    void SetUp() override {
        g_looked.clear();
        g_throwOnCall = -1;
        g_calls = 0;
        qn::core::detail::SetTableLookupForTests(Recording);
    }
    void TearDown() override { qn::core::detail::SetTableLookupForTests(nullptr); }

    // Levels of the table's lock held now, less the one this look-up takes.
    static int HeldBeyondLookup(const char16_t* name) {
        qnMortalityTable* table = qnGetMortalityTable(name);
        if (table == nullptr) return -1;
        const int depth = table->holdDepth() - 1;
        table->unlock();
        return depth;
    }
};

TEST_F(ExportsStoreTest, AThrowingStoreGivesTheFailureValueAndReleasesTheTables) {
    g_throwOnCall = 0;
    EXPECT_EQ(qn_ax(65, 1, 0.05, kUltimate, -1, 0.0, false, nullptr), QN_FAILURE_VALUE);
    // The first table is found and held, the second look-up throws.
    g_throwOnCall = 1;
    g_calls = 0;
    EXPECT_EQ(qn_axy(65, 60, 1, 0.05, kUltimate, kSelect, -1, -1, 0.0, false, nullptr), QN_FAILURE_VALUE);
    g_calls = 0;
    EXPECT_EQ(qn_LSI(65, 60, 1, 0.05, kSelect, kUltimate, -1, -1, 0.0, nullptr), QN_FAILURE_VALUE);
    g_calls = 0;
    EXPECT_EQ(qn_AAxy(65, 60, 1, 0.05, kUltimate, kUltimate, -1, -1, 0.0, nullptr), QN_FAILURE_VALUE);
    qn::core::detail::SetTableLookupForTests(nullptr);
    EXPECT_EQ(HeldBeyondLookup(kUltimate), 0);
    EXPECT_EQ(HeldBeyondLookup(kSelect), 0);
}

TEST_F(ExportsStoreTest, TwoLifeCallsTakeTheirTablesInNameOrder) {
    const std::vector<std::u16string> order = {kSelect, kUltimate};  // "standard s..." before "standard u..."
    ASSERT_NE(qn_axy(65, 60, 1, 0.05, kUltimate, kSelect, -1, -1, 0.0, false, nullptr), QN_FAILURE_VALUE);
    EXPECT_EQ(g_looked, order);
    g_looked.clear();
    ASSERT_NE(qn_axy(65, 60, 1, 0.05, kSelect, kUltimate, -1, -1, 0.0, false, nullptr), QN_FAILURE_VALUE);
    EXPECT_EQ(g_looked, order);
    g_looked.clear();
    // Case and spacing do not change the order, as they do not change the table.
    ASSERT_NE(qn_LSI(65, 60, 1, 0.05, u"  STANDARD ULTIMATE   life table", kSelect, -1, -1, 0.0, nullptr),
              QN_FAILURE_VALUE);
    ASSERT_EQ(g_looked.size(), 2u);
    EXPECT_EQ(g_looked[0], kSelect);
    // Whichever order, every lock is released at the end.
    qn::core::detail::SetTableLookupForTests(nullptr);
    EXPECT_EQ(HeldBeyondLookup(kUltimate), 0);
    EXPECT_EQ(HeldBeyondLookup(kSelect), 0);
}

// Callers on several threads naming the two tables in opposite orders all
// finish, with the values of a lone caller.
TEST_F(ExportsTest, ConcurrentTwoLifeCallersInOppositeOrders) {
    const double joint = qn_axy(65, 60, 12, 0.05, kUltimate, kSelect, -1, -1, 0.0, false, nullptr);
    const double second = qn_LSI(60, 65, 12, 0.05, kSelect, kUltimate, -1, -1, 0.0, nullptr);
    ASSERT_NE(joint, QN_FAILURE_VALUE);
    ASSERT_NE(second, QN_FAILURE_VALUE);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 200; ++k) {
                const bool swap = (t + k) % 2 == 0;
                const double a = swap ? qn_axy(65, 60, 12, 0.05, kUltimate, kSelect, -1, -1, 0.0, false, nullptr)
                                      : qn_LSI(60, 65, 12, 0.05, kSelect, kUltimate, -1, -1, 0.0, nullptr);
                if (a != (swap ? joint : second)) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Callers on several threads value on one table at once while another
// thread sweeps the pool and removes the table, so that the table is deleted
// and built again under them: every value is the lone caller's, and a table
// is never deleted while a caller reads it. Readers that never pause together
// could keep the table held for good (a held table is never deleted), so now
// and then the deleter asks every caller to step aside once; the callers go
// on until the deleter has done its rounds, however the threads are
// scheduled, so the table really goes during the run.
TEST_F(ExportsStoreTest, CallersOnOneTableWhileItIsSweptAndRemoved) {
    qn::core::detail::SetTableLookupForTests(nullptr);  // the recording one is for one thread
    const double lone = qn_ax(65, 12, 0.05, kUltimate, -1, 0.0, false, nullptr);
    ASSERT_NE(lone, QN_FAILURE_VALUE);
    constexpr int kCallers = 4;
    constexpr int kRounds = 64;
    std::atomic<int> wrong{0}, gone{0}, aside{0}, rounds{0};
    std::atomic<bool> done{false}, stepAside{false};
    std::thread deleter([&] {
        for (int round = 0; !done.load(); round = ++rounds) {
            if (round % 16 == 15) {
                stepAside = true;
                while (aside.load() < kCallers && !done.load()) std::this_thread::yield();
                if (qnMortalityPoolRemove(kUltimate)) ++gone;
                stepAside = false;
            } else if (round % 2 == 0) {
                qnMortalityPoolSweep();
                if (qnMortalityPoolCount() == 0) ++gone;
            } else if (qnMortalityPoolRemove(kUltimate)) {
                ++gone;
            }
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallers; ++t)
        callers.emplace_back([&] {
            for (int k = 0; k < 200 || rounds.load() < kRounds; ++k) {
                if (qn_ax(65, 12, 0.05, kUltimate, -1, 0.0, false, nullptr) != lone) ++wrong;
                if (stepAside.load()) {
                    ++aside;
                    while (stepAside.load()) std::this_thread::yield();
                    --aside;
                }
            }
            ++aside;  // a caller that has finished is out of the way for good
        });
    for (auto& caller : callers) caller.join();
    done = true;
    deleter.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(gone.load(), 0);
    EXPECT_EQ(HeldBeyondLookup(kUltimate), 0);
}

}  // namespace
