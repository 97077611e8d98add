// The store's write generation: an item fetched at some generation stays
// current until a write of its own name is noted, whatever else is written,
// and names compare as the pools compare them (ASCII letters in any case).
#include "tables/store_writes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Lower(const std::u16string& name) {
    std::string out;
    for (char16_t c : name) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

TEST(StoreWrites, AWriteMakesOnlyItsOwnNameOld) {
    std::uint64_t table = qnStoreGeneration();
    std::uint64_t other = table;
    qnNoteStoreWrite(u"Some Table");
    const std::uint64_t written = qnStoreGeneration();
    EXPECT_EQ(written, table + 1);
    // Another name: still current, and its stamp moves on.
    EXPECT_TRUE(qnItemStillCurrent(u"Other Table", other));
    EXPECT_EQ(other, written);
    EXPECT_TRUE(qnItemStillCurrent(u"Other Table", other));
    // Its own name, in any case: old, and the stamp is left alone.
    std::uint64_t copy = table;
    EXPECT_FALSE(qnItemStillCurrent(u"SOME TABLE", copy));
    EXPECT_EQ(copy, table);
    // Fetched at the write's own generation or later: current.
    std::uint64_t fresh = written;
    EXPECT_TRUE(qnItemStillCurrent(u"some table", fresh));
    qnNoteStoreWrite(u"some TABLE");
    fresh = written;
    EXPECT_FALSE(qnItemStillCurrent(u"Some Table", fresh));
}

// Random writes, fetches and checks over a few names written in mixed case,
// against the rule: an item is current when no write of its name came after
// the generation it was fetched at.
TEST(StoreWrites, RandomWritesAgainstTheRule) {
    const std::vector<std::u16string> names = {u"Alpha", u"alphA", u"ALPHA", u"Beta", u"beta", u"Gamma Table",
                                               u"gamma table", u"Delta"};
    std::mt19937 random(20261216);
    std::map<std::string, std::uint64_t> lastWrite;  // lower-case name: generation of its last write
    struct Item {
        std::u16string name;
        std::uint64_t stamp;
    };
    std::vector<Item> items;
    int current = 0, old = 0;
    for (int step = 0; step < 4000; ++step) {
        const std::u16string& name = names[random() % names.size()];
        switch (random() % 6) {
        case 0:
            qnNoteStoreWrite(name);
            lastWrite[Lower(name)] = qnStoreGeneration();
            break;
        case 1:
        case 2:
            // Fetched now, or at any earlier generation (the edges: just
            // before and at a write).
            items.push_back({name, qnStoreGeneration() - std::min<std::uint64_t>(qnStoreGeneration(), random() % 3)});
            break;
        default: {
            if (items.empty()) break;
            // Half the time one of the last few fetched, which are mostly current.
            const std::size_t back = random() % std::min<std::size_t>(items.size(), 6);
            Item& item = random() % 2 ? items[items.size() - 1 - back] : items[random() % items.size()];
            const auto found = lastWrite.find(Lower(item.name));
            const bool expected = found == lastWrite.end() || found->second <= item.stamp;
            std::uint64_t stamp = item.stamp;
            ASSERT_EQ(qnItemStillCurrent(item.name, stamp), expected) << step;
            if (expected) {
                EXPECT_EQ(stamp, qnStoreGeneration()) << step;
                item.stamp = stamp;
                ++current;
            } else {
                EXPECT_EQ(stamp, item.stamp) << step;
                ++old;
            }
        }
        }
    }
    EXPECT_GT(current, 100);
    EXPECT_GT(old, 100);
}

// Writers and readers at once: a stamp never moves past a write of its own
// name that it did not see.
TEST(StoreWrites, ThreadsNoteAndCheckAtOnce) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const std::u16string mine = t % 2 ? u"Shared Name" : u"Own Name " + std::u16string(1, u'A' + t);
            for (int i = 0; i < 2000; ++i) {
                std::uint64_t stamp = qnStoreGeneration();
                qnNoteStoreWrite(mine);
                if (qnItemStillCurrent(mine, stamp)) ++wrong;
                std::uint64_t after = qnStoreGeneration();
                qnItemStillCurrent(mine, after);
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
