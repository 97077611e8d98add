// The per-thread memory of recent table lookups: a repeated name skips the
// pool's normalising and hashing, but never hands out a table that has left
// the pool, and never keeps one alive.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tables/lookup_mortality.h"
#include "tables/pools.h"
#include "tables/recent_lookups.h"
#include "tables/ultimate_array.h"

namespace {

constexpr const char16_t* kName = u"Recent Table";

// A three-age table whose first rate tells the tables apart.
qnMortalityTable* NewTable(double q0) {
    const double q[] = {q0, 0.5, 1.0};
    auto rates = std::make_unique<qnUltimateArray>(100, 102, q);
    rates->SetKind(qnKindMortality);
    auto* table = new qnMortalityTable(nullptr, std::move(rates));
    table->BuildSurvivorship();
    return table;
}

double FirstRate(qnMortalityTable* table) { return table->GetRates()->Value(100); }

// Looks the name up and answers the table's first rate (-1 when not found).
double RateOf(const char16_t* name) {
    qnMortalityTable* table = qnGetMortalityTable(name);
    if (table == nullptr) return -1.0;
    const double q = FirstRate(table);
    table->unlock();
    return q;
}

struct RecentLookups : ::testing::Test {
    void SetUp() override {
        qnRecentForget();
        ASSERT_TRUE(qnMortalityPoolCreate(1024));
    }
    void TearDown() override {
        qnMortalityPoolDestroy();
        qnRecentForget();
    }
    static void Pool(double q0, const char16_t* name = kName) { ASSERT_TRUE(qnMortalityPool->add(NewTable(q0), name)); }
};

TEST_F(RecentLookups, ARepeatedLookupHandsOutThePooledTableLockedOnce) {
    Pool(0.1);
    qnMortalityTable* first = qnGetMortalityTable(kName);
    ASSERT_NE(first, nullptr);
    first->unlock();
    for (int i = 0; i < 3; ++i) {
        qnMortalityTable* again = qnGetMortalityTable(kName);
        ASSERT_EQ(again, first);
        EXPECT_EQ(again->holdDepth(), 1);
        again->unlock();
        EXPECT_EQ(again->holdDepth(), 0);
    }
    // Another spelling of the same name finds the same table.
    qnMortalityTable* other = qnGetMortalityTable(u"RECENT TABLE");
    EXPECT_EQ(other, first);
    if (other) other->unlock();
}

TEST_F(RecentLookups, ATableThatLeftThePoolIsNeverHandedOut) {
    // Each way a table can leave: removal, sweep, destruction of the pool.
    const std::function<void()> departures[] = {
        [] { ASSERT_TRUE(qnMortalityPoolRemove(kName)); },
        [] { qnMortalityPoolSweep(); },
        [] {
            qnMortalityPoolDestroy();
            ASSERT_TRUE(qnMortalityPoolCreate(1024));
        },
    };
    double q = 0.1;
    Pool(q);
    for (const auto& leave : departures) {
        ASSERT_EQ(RateOf(kName), q);
        ASSERT_EQ(RateOf(kName), q);  // now remembered
        leave();
        q += 0.1;
        Pool(q);
        EXPECT_EQ(RateOf(kName), q);
    }
}

TEST_F(RecentLookups, ATableHeldElsewhereIsWaitedForAndNotKeptAlive) {
    Pool(0.1);
    ASSERT_EQ(RateOf(kName), 0.1);
    std::atomic<bool> holding{false}, release{false};
    std::thread holder([&] {
        qnMortalityTable* t = qnGetMortalityTable(kName);
        ASSERT_NE(t, nullptr);
        holding = true;
        while (!release.load()) std::this_thread::yield();
        t->unlock();
    });
    while (!holding.load()) std::this_thread::yield();
    // This thread remembers the table while the other one holds it: the
    // table is handed out all the same (readers share it), whether or not
    // the holder has let go by then.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    EXPECT_EQ(RateOf(kName), 0.1);
    later.join();
    holder.join();
    // Nothing this thread remembers holds the table.
    qnMortalityPoolSweep();
    EXPECT_EQ(qnMortalityPoolCount(), 0);
}

TEST_F(RecentLookups, LookupsStayCorrectWhileAnotherThreadReplacesTheTable) {
    Pool(0.1);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int k = 0; k < 3; ++k)
        readers.emplace_back([&] {
            while (!done.load()) {
                qnMortalityTable* t = qnGetMortalityTable(kName);
                if (t == nullptr) continue;  // between removal and re-pooling
                const double q = FirstRate(t);
                if (!(q > 0.0 && q < 0.5)) ++wrong;
                t->unlock();
            }
        });
    for (int i = 0; i < 300; ++i) {
        if (i % 2 == 0) {
            qnMortalityPoolSweep();
        } else {
            qnMortalityPoolRemove(kName);
        }
        qnMortalityTable* next = NewTable(0.1 + (i % 3) * 0.1);
        if (!qnMortalityPool->add(next, kName)) delete next;  // the old one was held: it stays
    }
    done = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
