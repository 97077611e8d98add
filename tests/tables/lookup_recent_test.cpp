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

#include <sys/mman.h>
#include <unistd.h>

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

// Names that a remembered one holds all but its last unit of, or holds
// whole and more, or is the start of, at lengths around every multiple of
// the comparison's rounds: each finds its own table, however the lookups
// before it were remembered. Every text is looked up from a buffer that
// ends with the text's 0 unit right at the end of a readable page, so a
// comparison that reads a unit past the end stops the test.
TEST_F(RecentLookups, NamesThatDifferOnlyAtTheEndFindTheirOwnTables) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    auto* block = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(block, MAP_FAILED);
    ASSERT_EQ(mprotect(block + page, page, PROT_NONE), 0);
    auto* const pageEnd = reinterpret_cast<char16_t*>(block + page);
    // The text copied so that its 0 unit is the last unit of the page.
    const auto atPageEnd = [&](const std::u16string& text) {
        char16_t* start = pageEnd - (text.size() + 1);
        std::copy(text.begin(), text.end(), start);
        start[text.size()] = u'\0';
        return start;
    };
    for (std::size_t length : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 27, 28, 29, 62, 63, 64}) {
        std::u16string name;
        for (std::size_t k = 0; k < length; ++k) name += static_cast<char16_t>(u'a' + (k * 7) % 26);
        std::u16string lastUnit = name;
        lastUnit.back() = lastUnit.back() == u'z' ? u'y' : static_cast<char16_t>(lastUnit.back() + 1);
        const std::u16string longer = name + u"q";
        const std::u16string prefix = name.substr(0, length - 1);
        std::vector<std::pair<std::u16string, double>> names = {
            {name, 0.1}, {lastUnit, 0.2}, {longer, 0.3}, {name + u"qr", 0.35}};
        if (!prefix.empty()) names.emplace_back(prefix, 0.4);
        for (const auto& [text, q] : names) Pool(q, text.c_str());
        // Three rounds, in both orders: the first remembers each name, the
        // later ones meet the others' remembered entries first.
        for (int round = 0; round < 3; ++round) {
            for (std::size_t k = 0; k < names.size(); ++k) {
                const auto& [text, q] = round == 1 ? names[names.size() - 1 - k] : names[k];
                EXPECT_EQ(RateOf(atPageEnd(text)), q) << "length " << length << ", round " << round << ", "
                                                       << text.size() << " units";
            }
        }
        // Each name is remembered now (they are fewer than the memory holds)
        // and found there, not only by the ordinary lookup; names longer
        // than 64 units are never kept.
        for (const auto& entry : names) {
            if (entry.first.size() > 64) continue;
            qnLockedObject* remembered = qnRecentFind(qnMortalityPool.get(), atPageEnd(entry.first));
            EXPECT_NE(remembered, nullptr) << entry.first.size() << " units";
            if (remembered != nullptr) remembered->unlock();
        }
        for (const auto& entry : names) ASSERT_TRUE(qnMortalityPoolRemove(entry.first.c_str()));
    }
    munmap(block, 2 * page);
}

}  // namespace
