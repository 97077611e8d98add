// The store's version: a read of a name stays current until a write of its
// own name begins, whatever else is written; a read that a write of its name
// overlaps is never current; names compare as the pools compare them (ASCII
// letters in any case); and two objects read as one when they saw the same
// writes of every name both read.
#include "tables/store_version.h"
#include "tables/store_writes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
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

qnStoreVersion ReadNow(const std::u16string& name) { return qnStoreVersion(qnStoreRead(name).Ended()); }

TEST(StoreWrites, AWriteMakesOnlyWhatReadItsOwnNameOld) {
    const qnStoreVersion table = ReadNow(u"Some Table");
    const qnStoreVersion other = ReadNow(u"Other Table");
    qnStoreVersion both = table;
    both.Add(other);
    EXPECT_TRUE(qnIsCurrent(table));
    { const qnStoreWrite write(u"SOME  TABLE"); }
    // Its own name, in any case and spacing: old, and so is whatever read it
    // beside other names.
    EXPECT_FALSE(qnIsCurrent(table));
    EXPECT_FALSE(qnIsCurrent(both));
    EXPECT_TRUE(qnIsCurrent(other));
    EXPECT_TRUE(qnIsCurrent(ReadNow(u"some table")));
    EXPECT_TRUE(qnIsCurrent(qnStoreVersion()));
    // Two reads of the name are one only on one side of the write.
    EXPECT_FALSE(table.ReadAsOne(ReadNow(u"Some Table")));
    EXPECT_TRUE(ReadNow(u"Some Table").ReadAsOne(ReadNow(u" some table ")));
    EXPECT_TRUE(table.ReadAsOne(other));
    EXPECT_FALSE(both.ReadAsOne(ReadNow(u"Some Table")));
}

// A read that a write of its name overlaps may hold either side of it: it
// is never current nor one with another read, even once the write ended;
// whichever began first. A name read twice by one object is one read.
TEST(StoreWrites, AReadAWriteOverlapsIsNeverSettled) {
    const std::u16string name = u"Overlapped";
    std::optional<qnStoreRead> read(name);
    auto write = std::make_unique<qnStoreWrite>(name);
    const qnStoreVersion during = qnStoreVersion(read->Ended());
    const qnStoreRead begunDuring(name);
    write.reset();
    const qnStoreVersion after = qnStoreVersion(read->Ended());
    const qnStoreVersion fromDuring = qnStoreVersion(begunDuring.Ended());
    for (const qnStoreVersion* v : {&during, &after, &fromDuring}) {
        EXPECT_FALSE(v->Reads().at(0).settled);
        EXPECT_FALSE(qnIsCurrent(*v));
        EXPECT_FALSE(v->ReadAsOne(*v));
    }
    const qnStoreVersion settled = ReadNow(name);
    EXPECT_TRUE(qnIsCurrent(settled));
    qnStoreVersion twice = settled;
    twice.Add(ReadNow(u"OVERLAPPED"));
    EXPECT_EQ(twice.Reads().size(), 1U);
    EXPECT_TRUE(qnIsCurrent(twice));
    twice.Add(during);
    EXPECT_FALSE(qnIsCurrent(twice));
    // Read before and after a write, the later read kept first: one read
    // that saw neither side alone.
    qnStoreVersion both = ReadNow(name);
    const qnStoreVersion afterWrite = [&] {
        { const qnStoreWrite again(name); }
        return ReadNow(name);
    }();
    qnStoreVersion laterFirst = afterWrite;
    laterFirst.Add(both);
    EXPECT_TRUE(qnIsCurrent(afterWrite));
    EXPECT_FALSE(qnIsCurrent(laterFirst));
    EXPECT_FALSE(laterFirst.ReadAsOne(afterWrite));
}

// Random writes begun and ended, reads begun and ended, and checks over a
// few names written in mixed case, against the rule: a read is settled
// when no write of its name was under way when it began and none began
// before it ended; it is current while settled and no write of the name
// has begun since; two reads are one when both are settled and no write of
// the name began between their beginnings.
TEST(StoreWrites, RandomWritesAndReadsAgainstTheRule) {
    const std::vector<std::u16string> names = {u"Alpha", u"alphA", u"ALPHA", u"Beta", u"beta", u"Gamma Table",
                                               u"gamma table", u"Delta"};
    std::mt19937 random(20261216);
    std::map<std::string, int> begun, underWay;  // lower-case name: writes begun, writes not ended
    struct OpenWrite {
        std::string key;
        std::unique_ptr<qnStoreWrite> write;
    };
    std::vector<OpenWrite> writes;
    struct Read {
        std::string key;
        int begunAt;
        bool settled;
        std::optional<qnStoreRead> open;
        qnStoreVersion version;
    };
    std::vector<Read> reads;
    int current = 0, old = 0, unsettled = 0, one = 0;
    for (int step = 0; step < 8000; ++step) {
        const std::u16string& name = names[random() % names.size()];
        const std::string key = Lower(name);
        switch (random() % 10) {
        case 0:
            writes.push_back({key, std::make_unique<qnStoreWrite>(name)});
            ++begun[key];
            ++underWay[key];
            break;
        case 1:
        case 2:
            if (writes.empty()) break;
            {
                const std::size_t k = random() % writes.size();
                --underWay[writes[k].key];
                writes.erase(writes.begin() + static_cast<std::ptrdiff_t>(k));
            }
            break;
        case 3:
        case 4:
            reads.push_back({key, begun[key], underWay[key] == 0, std::optional<qnStoreRead>(name), {}});
            break;
        default: {
            if (reads.empty()) break;
            // Half the time one of the last few begun, which are mostly open or current.
            const std::size_t back = random() % std::min<std::size_t>(reads.size(), 12);
            Read& read = random() % 2 ? reads[reads.size() - 1 - back] : reads[random() % reads.size()];
            if (read.open) {
                read.settled = read.settled && begun[read.key] == read.begunAt;
                read.version = qnStoreVersion(read.open->Ended());
                read.open.reset();
            }
            const bool expected = read.settled && begun[read.key] == read.begunAt;
            ASSERT_EQ(qnIsCurrent(read.version), expected) << step;
            (expected ? current : read.settled ? old : unsettled)++;
            // Half the time the last read of the same name.
            const Read* other = &reads[random() % reads.size()];
            if (random() % 2)
                for (auto r = reads.rbegin(); r != reads.rend(); ++r)
                    if (&*r != &read && r->key == read.key && !r->open) {
                        other = &*r;
                        break;
                    }
            if (other->open) break;
            const bool asOne =
                other->key != read.key || (read.settled && other->settled && read.begunAt == other->begunAt);
            ASSERT_EQ(read.version.ReadAsOne(other->version), asOne) << step;
            one += asOne && other->key == read.key;
        }
        }
    }
    EXPECT_GT(current, 100);
    EXPECT_GT(old, 100);
    EXPECT_GT(unsettled, 100);
    EXPECT_GT(one, 100);
}

// Writers and readers at once: a read is never current past a write of its
// own name that began after it did.
TEST(StoreWrites, ThreadsWriteAndReadAtOnce) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const std::u16string mine = t % 2 ? u"Shared Name" : u"Own Name " + std::u16string(1, u'A' + t);
            for (int i = 0; i < 2000; ++i) {
                const qnStoreVersion before = ReadNow(mine);
                { const qnStoreWrite write(mine); }
                if (qnIsCurrent(before)) ++wrong;
                if (before.ReadAsOne(ReadNow(mine)) && before.Reads()[0].settled) ++wrong;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
