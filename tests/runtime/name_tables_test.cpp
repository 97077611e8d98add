#include "runtime/name_tables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/text.h"

namespace {

template <class F>
void WaitFor(F condition) {
    while (!condition()) std::this_thread::yield();
}

std::u16string Key(const char16_t* name) { return std::u16string(qnNameKey(name).view()); }

// An object that counts its deletions.
struct Counted : qnLockedObject {
    explicit Counted(std::atomic<int>* counter, std::int32_t type = 0) : qnLockedObject(type), deleted(counter) {}
    ~Counted() override { ++*deleted; }
    std::atomic<int>* deleted;
};

// An object that never changes once pooled, so its readers share it. Its
// destructor spoils the value: a reader of a deleted object would see it
// (and a thread sanitizer sees the race with the deletion).
struct Reading : qnLockedObject {
    Reading(std::atomic<int>* deletions, std::atomic<int>* created)
        : qnLockedObject(0, Holding::shared), deleted(deletions) {
        ++*created;
    }
    ~Reading() override {
        value = -1;
        ++*deleted;
    }
    std::atomic<int>* deleted;
    volatile int value = 7;
};

// Names that land in one bucket of a table of `buckets` buckets.
std::vector<std::u16string> SameBucket(int count, std::uint16_t buckets) {
    std::vector<std::u16string> names;
    const std::uint16_t target = qnNameKey(u"n0").hash(buckets);
    for (int i = 0; static_cast<int>(names.size()) < count; ++i) {
        std::u16string name = u"n";
        for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
        if (qnNameKey(name).hash(buckets) == target) names.push_back(name);
    }
    return names;
}

TEST(NameKey, Normalisation) {
    struct Case {
        const char16_t* name;
        const char16_t* key;
    };
    const Case cases[] = {
        {u"  Mortality  2000 ", u"mortality 2000"},
        {u"\tMortality\u00A02000", u"mortality 2000"},
        {u"\u0085MORTALITY \x0B\x0C 2000\r\n", u"mortality 2000"},
        {u"\u00C9cole A-Z", u"\u00C9cole a-z"},  // ASCII capitals only
        {u"   ", u""},
        {u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Key(c.name), c.key) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
        // The text helpers normalise names the same way.
        EXPECT_EQ(qnNormalizeName(c.name), c.key);
    }
    EXPECT_EQ(qnNameKey(u"  Mortality  2000 ").length(), 14);
    EXPECT_EQ(qnNormalisedNameLength(u" a  b "), 3u);
}

TEST(NameKey, InlineHeapAndLimits) {
    const std::int32_t before = qnNameKeyHeapCount();
    {
        const qnNameKey inlineKey(std::u16string(124, u'a'));
        EXPECT_EQ(qnNameKeyHeapCount(), before);
        const qnNameKey heapKey(std::u16string(125, u'a'));
        EXPECT_EQ(qnNameKeyHeapCount(), before + 1);
        EXPECT_EQ(heapKey.length(), 125);
        qnNameKey moved;
        const_cast<qnNameKey&>(heapKey).moveTo(moved);
        EXPECT_EQ(heapKey.length(), 0);
        EXPECT_EQ(moved.view(), std::u16string(125, u'a'));
        EXPECT_EQ(qnNameKeyHeapCount(), before + 1);
        EXPECT_EQ(qnNameKey(std::u16string(32752, u'b')).length(), 32752);
        EXPECT_EQ(qnNameKey(std::u16string(32753, u'b')).length(), 0);
    }
    EXPECT_EQ(qnNameKeyHeapCount(), before);
}

TEST(NameKey, PermutationIsFixedAndComplete) {
    const std::uint16_t* table = qnBuildNameHashTable();
    EXPECT_EQ(table, qnBuildNameHashTable());
    std::vector<bool> seen(65536);
    for (int i = 0; i < 65536; ++i) seen[table[i]] = true;
    for (int i = 0; i < 65536; ++i) ASSERT_TRUE(seen[i]) << i;
    const std::uint16_t* rebuilt = qnRebuildNameHashTable();
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(table[i], rebuilt[i]) << i;
    EXPECT_EQ(qnNameKey(u"").hash(1024), 0);
    EXPECT_EQ(qnNameKey(u"Some Table").hash(1024), qnNameKey(u"some   table").hash(1024));
}

TEST(NameTable, InsertFindRemoveAndCounts) {
    std::vector<void*> released;
    static std::vector<void*>* sink = nullptr;
    sink = &released;
    int a = 1, b = 2;
    {
        qnNameTable table(1023, [](void* p) {
            sink->push_back(p);
            return true;
        });
        EXPECT_EQ(table.bucketCount(), 1024);
        EXPECT_EQ(table.add(&a, u"Mortality 2000"), qnInsertResult::added);
        EXPECT_EQ(table.add(&b, u"  mortality   2000"), qnInsertResult::present);
        EXPECT_EQ(table.count(), 1);
        EXPECT_TRUE(table.add(&b, std::u16string(124, u'x')));
        EXPECT_EQ(table.find(std::u16string(124, u'X')), &b);
        EXPECT_EQ(table.find(u"MORTALITY 2000"), &a);
        EXPECT_EQ(table.find(u""), nullptr);
        EXPECT_EQ(table.find(static_cast<const char16_t*>(nullptr)), nullptr);
        EXPECT_EQ(table.bucketSize(-1), -1);
        EXPECT_EQ(table.bucketSize(1024), -1);
        table.remove(u"mortality 2000");
        EXPECT_EQ(released, std::vector<void*>{&a});
        EXPECT_FALSE(table.contains(u"mortality 2000"));
        EXPECT_EQ(table.count(), 1);
    }
    EXPECT_EQ(released, (std::vector<void*>{&a, &b}));  // destruction releases the rest
}

TEST(NameTable, ReleaseCallbackDecidesWhatGoes) {
    // Objects whose value is odd refuse to be released.
    const auto names = SameBucket(5, 8);
    int values[5] = {0, 1, 2, 3, 4};
    qnNameTable table(8, [](void* p) { return *static_cast<int*>(p) % 2 == 0; });
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(table.add(&values[i], names[i]));
    table.remove(names[1]);
    EXPECT_EQ(table.find(names[1]), &values[1]);
    const std::int32_t token = table.beginToken();
    table.sweep(token);
    table.endToken(token);
    EXPECT_EQ(table.count(), 2);
    // The kept entries moved to the front of their bucket, in order.
    const std::int32_t bucket = qnNameKey(names[0]).hash(8);
    EXPECT_EQ(table.bucketSize(bucket), 2);
    EXPECT_EQ(table.find(names[1]), &values[1]);
    EXPECT_EQ(table.find(names[3]), &values[3]);
    EXPECT_EQ(table.find(names[0]), nullptr);
    values[1] = values[3] = 6;  // let the destructor release them
}

TEST(NameTable, RemovalClosesTheGapInABucket) {
    const auto names = SameBucket(3, 16);
    qnNameIndex index(16);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(index.add(i + 1, names[i]));
    const std::int32_t bucket = qnNameKey(names[0]).hash(16);
    EXPECT_EQ(index.bucketSize(bucket), 3);
    index.remove(names[0]);
    EXPECT_EQ(index.bucketSize(bucket), 2);
    EXPECT_EQ(index.find(names[0]), 0);
    EXPECT_EQ(index.find(names[1]), 2);
    EXPECT_EQ(index.find(names[2]), 3);
    EXPECT_EQ(index.largestBucket(), 3);  // never falls
    EXPECT_EQ(index.count(), 2);
}

TEST(NameTable, BucketsGrowInStepsOfFourAndKeepOrder) {
    const auto names = SameBucket(9, 8);
    qnNameIndex index(8);
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(index.add(i + 1, names[i]));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(index.find(names[i]), i + 1);
    // Iteration runs from the last entry of the highest bucket down.
    std::vector<std::int32_t> order;
    for (auto* e = index.first(); e; e = index.next()) order.push_back(e->value);
    EXPECT_EQ(order, (std::vector<std::int32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    qnNameIndex copy(index, 64);
    EXPECT_EQ(copy.find(names[4]), 5);
    EXPECT_EQ(index.find(names[4]), 0);  // values handed over, names kept
    EXPECT_TRUE(index.contains(names[4]));
}

TEST(NameTable, TokensGuardTheirOperations) {
    qnNameTable table(64);
    int value = 0;
    EXPECT_THROW(table.countWithToken(0), std::int32_t);
    const std::int32_t token = table.beginToken();
    EXPECT_EQ(token, 1028);
    EXPECT_TRUE(table.addWithToken(token, &value, u"a"));
    EXPECT_EQ(table.findWithToken(token, u"A"), &value);
    try {
        table.addWithToken(token + 1, &value, u"b");
        FAIL();
    } catch (std::int32_t code) {
        EXPECT_EQ(code, 0x8000);
    }
    EXPECT_FALSE(table.containsUnlocked(u"b"));
    // The right number from another thread is refused too: it holds no lock.
    EXPECT_THROW(std::async(std::launch::async, [&] { return table.countWithToken(token); }).get(), std::int32_t);
    table.endToken(token);
    EXPECT_THROW(table.endToken(token), std::int32_t);
    const std::int32_t second = table.beginToken();
    EXPECT_EQ(second, 1029);
    table.endTokenIf(second);

    // Built from another table: values move, names stay behind.
    qnNameTable copy(table, 16);
    EXPECT_EQ(copy.find(u"a"), &value);
    EXPECT_TRUE(table.contains(u"a"));
    EXPECT_EQ(table.find(u"a"), nullptr);
    const std::int32_t third = table.beginToken();
    table.sweep(third);  // no callback: every entry goes
    EXPECT_EQ(table.countWithToken(third), 0);
    table.endToken(third);
}

TEST(ObjectTable, KindFilter) {
    std::atomic<int> deleted{0};
    qnObjectTable table(64);
    table.add(new Counted(&deleted, 0xA54), u"a");
    table.add(new Counted(&deleted, 0xA55), u"b");
    table.add(new Counted(&deleted, 0x854), u"c");
    for (const char16_t* name : {u"a", u"b"}) {
        qnLockedObject* found = table.findKind(name, 2644);
        ASSERT_NE(found, nullptr);
        found->unlock();
    }
    EXPECT_EQ(table.findKind(u"c", 2644), nullptr);
    EXPECT_EQ(table.findKind(u"a", 0xA55), nullptr);
    qnLockedObject* c = table.findKind(u"c", 0x854);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->holdDepth(), 1);
    c->unlock();
    // A failed filter left nothing locked: everything can be deleted.
    const std::int32_t token = table.beginToken();
    EXPECT_TRUE(table.sweep(token));
    table.endToken(token);
    EXPECT_EQ(deleted.load(), 3);
}

TEST(ObjectTable, HeldObjectsSurviveDeletionEvenByTheirHolder) {
    std::atomic<int> deleted{0};
    qnObjectTable table(64);
    for (const char16_t* name : {u"one", u"two", u"three"}) table.add(new Counted(&deleted), name);

    qnLockedObject* mine = table.find(u"one");
    ASSERT_NE(mine, nullptr);
    // This thread holds it: a zero-wait try would succeed, deletion must not.
    EXPECT_FALSE(table.removeAndDelete(u"one"));
    std::int32_t token = table.beginToken();
    EXPECT_FALSE(table.sweep(token));
    table.endToken(token);
    EXPECT_EQ(deleted.load(), 2);
    EXPECT_EQ(table.count(), 1);
    mine->unlock();

    // Held by another thread: kept and still found by name.
    table.add(new Counted(&deleted), u"four");
    std::promise<void> holding, done;
    std::thread other([&] {
        qnLockedObject* held = table.find(u"four");
        holding.set_value();
        done.get_future().wait();
        held->unlock();
    });
    holding.get_future().wait();
    token = table.beginToken();
    EXPECT_FALSE(table.sweep(token));
    table.endToken(token);
    EXPECT_TRUE(table.contains(u"four"));
    EXPECT_EQ(deleted.load(), 3);  // "one" went, "four" stayed
    done.set_value();
    other.join();
    EXPECT_TRUE(table.removeAndDelete(u"four"));
    EXPECT_EQ(deleted.load(), 4);
}

TEST(ObjectTable, RetiredObjectsLeaveLookupsAndOutliveTheirHolders) {
    std::atomic<int> deleted{0}, created{0};
    {
        qnObjectTable table(8);
        auto* old = new Reading(&deleted, &created);
        ASSERT_TRUE(table.add(old, u"x"));
        qnLockedObject* mine = table.find(u"x");
        ASSERT_EQ(mine, old);
        // Held by another thread too.
        std::promise<void> holding, done;
        std::thread other([&] {
            qnLockedObject* held = table.find(u"x");
            holding.set_value();
            done.get_future().wait();
            held->unlock();
        });
        holding.get_future().wait();

        EXPECT_TRUE(table.retire(u"X", mine));
        EXPECT_EQ(table.find(u"x"), nullptr);
        EXPECT_FALSE(table.retire(u"x", mine));  // gone already
        auto* fresh = new Reading(&deleted, &created);
        ASSERT_TRUE(table.add(fresh, u"x"));
        EXPECT_FALSE(table.retire(u"x", mine));  // the entry holds another object now
        EXPECT_EQ(deleted.load(), 0);

        // Its holders let it go: the next sweep deletes it and keeps the
        // new object, which nobody holds either.
        mine->unlock();
        std::int32_t token = table.beginToken();
        table.sweep(token);
        table.endToken(token);
        EXPECT_EQ(deleted.load(), 1);  // the new object: the old one is still held
        EXPECT_EQ(static_cast<Reading*>(mine)->value, 7);
        done.set_value();
        other.join();
        token = table.beginToken();
        EXPECT_TRUE(table.sweep(token));
        table.endToken(token);
        EXPECT_EQ(deleted.load(), 2);

        // One retired while held and let go later goes with the table.
        auto* last = new Reading(&deleted, &created);
        ASSERT_TRUE(table.add(last, u"y"));
        qnLockedObject* held = table.find(u"y");
        EXPECT_TRUE(table.retire(u"y", held));
        held->unlock();
    }
    EXPECT_EQ(deleted.load(), 3);
    EXPECT_EQ(created.load(), 3);
}

// The objects a test picks leave the table at once, held or not, wherever
// they sit in their buckets; a held one is deleted once let go, the others
// at once; what the test does not pick stays; and the generation moves only
// when something leaves.
TEST(ObjectTable, RetireWhereTakesOutWhatTheTestPicks) {
    std::atomic<int> deleted{0};
    {
        qnObjectTable table(4);
        const std::vector<std::u16string> names = SameBucket(6, 4);
        std::vector<Counted*> objects;
        for (std::size_t k = 0; k < names.size(); ++k) {
            objects.push_back(new Counted(&deleted, k % 2 ? 1 : 2));
            ASSERT_TRUE(table.add(objects.back(), names[k]));
        }
        ASSERT_TRUE(table.add(new Counted(&deleted, 1), u"elsewhere"));
        qnLockedObject* held = table.find(names[1]);
        ASSERT_EQ(held, objects[1]);
        const auto picksKind = [](std::u16string_view, const qnLockedObject& object, const void* kind) {
            return object.kind == *static_cast<const std::int32_t*>(kind);
        };
        const std::int32_t none = 3, odd = 1;
        const std::uint64_t before = qnObjectTable::generation();
        std::int32_t token = table.beginToken();
        table.retireWhere(token, picksKind, &none);
        EXPECT_EQ(qnObjectTable::generation(), before);
        table.retireWhere(token, picksKind, &odd);
        table.endToken(token);
        EXPECT_GT(qnObjectTable::generation(), before);
        for (std::size_t k = 0; k < names.size(); ++k) {
            qnLockedObject* found = table.find(names[k]);
            EXPECT_EQ(found, k % 2 ? nullptr : objects[k]) << k;
            if (found) found->unlock();
        }
        EXPECT_EQ(table.find(u"elsewhere"), nullptr);
        EXPECT_EQ(deleted.load(), 3);  // the odd ones and the other bucket's, but the held one
        held->unlock();
        token = table.beginToken();
        table.sweep(token);
        table.endToken(token);
        EXPECT_EQ(deleted.load(), 7);
    }
    EXPECT_EQ(deleted.load(), 7);
}

TEST(ObjectTable, DetachLeavesTheObjectToTheCaller) {
    std::atomic<int> deleted{0};
    Counted* object = new Counted(&deleted);
    {
        qnObjectTable table(8);
        table.add(object, u"x");
        EXPECT_TRUE(table.detach(u"x"));
        EXPECT_FALSE(table.detach(u"x"));
    }
    EXPECT_EQ(deleted.load(), 0);
    delete object;
}

// A thread that holds object A and looks up B in the same table must not
// deadlock against a thread that waits for A.
TEST(ObjectTable, LookupsDoNotDeadlockAcrossHolders) {
    std::atomic<int> deleted{0};
    qnObjectTable table(64);
    table.add(new Counted(&deleted), u"A");
    table.add(new Counted(&deleted), u"B");
    qnLockedObject* a = table.find(u"A");
    ASSERT_NE(a, nullptr);
    std::atomic<bool> waiterHas{false};
    std::thread waiter([&] {
        qnLockedObject* got = table.find(u"A");  // waits for the holder
        waiterHas = got != nullptr;
        got->unlock();
    });
    // While it waits, neither deletion nor a second lookup is stopped by it.
    WaitFor([&] { return a->waitingLookups() == 1; });
    EXPECT_FALSE(table.removeAndDelete(u"A"));  // pinned by the waiting lookup
    EXPECT_TRUE(std::async(std::launch::async, [&] {
                    qnLockedObject* b = table.find(u"B");
                    if (b) b->unlock();
                    return b != nullptr;
                }).get());
    qnLockedObject* b = table.find(u"B");  // the holder of A looks up B
    ASSERT_NE(b, nullptr);
    b->unlock();
    a->unlock();
    waiter.join();
    EXPECT_TRUE(waiterHas.load());
}

TEST(ObjectTable, ConcurrentLookupsInsertsAndSweeps) {
    std::atomic<int> deleted{0};
    std::atomic<int> created{0};
    qnObjectTable table(32);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                std::u16string name = u"table ";
                name += static_cast<char16_t>(u'a' + (i + t) % 20);
                if (qnLockedObject* found = table.find(name)) {
                    // While held, the object stays alive and locked by us.
                    EXPECT_GE(found->holdDepth(), 1);
                    found->kind = found->kind;  // touch it
                    found->unlock();
                } else {
                    auto* fresh = new Counted(&deleted);
                    ++created;
                    if (!table.add(fresh, name)) delete fresh;
                }
            }
        });
    }
    threads.emplace_back([&] {
        while (!stop) {
            const std::int32_t token = table.beginToken();
            table.sweep(token);
            table.endToken(token);
            std::this_thread::yield();
        }
    });
    for (int t = 0; t < 4; ++t) threads[t].join();
    stop = true;
    threads.back().join();
    const std::int32_t token = table.beginToken();
    EXPECT_TRUE(table.sweep(token));
    table.endToken(token);
    EXPECT_EQ(deleted.load(), created.load());
}

TEST(ObjectTable, ReadersOfASharedObjectDoNotWaitForEachOther) {
    std::atomic<int> deleted{0}, created{0};
    qnObjectTable table(8);
    table.add(new Reading(&deleted, &created), u"shared");
    qnLockedObject* mine = table.find(u"shared");
    ASSERT_NE(mine, nullptr);
    // Exclusive holding would leave the other lookup waiting for this thread.
    auto other = std::async(std::launch::async, [&] {
        qnLockedObject* theirs = table.find(u"SHARED");
        const int depth = theirs ? theirs->holdDepth() : 0;
        if (theirs) theirs->unlock();
        return std::make_pair(theirs, depth);
    });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto [theirs, depth] = other.get();
    EXPECT_EQ(theirs, mine);
    EXPECT_EQ(depth, 2);
    EXPECT_FALSE(table.removeAndDelete(u"shared"));  // still read here
    mine->unlock();
    EXPECT_TRUE(table.removeAndDelete(u"shared"));
    EXPECT_EQ(deleted.load(), 1);
}

// Several threads read one shared object, through the locked lookup and
// through the lock-free relock of a remembered object, while another thread
// sweeps it, removes it and puts a fresh one back: no reader ever reads an
// object deleted under it, and every object is deleted exactly once.
TEST(ObjectTable, SharedObjectsOutliveTheirReadersUnderSweepsAndRemovals) {
    std::atomic<int> deleted{0}, created{0}, wrong{0}, rounds{0};
    qnObjectTable table(16);
    const auto put = [&] {
        auto* fresh = new Reading(&deleted, &created);
        if (!table.add(fresh, u"shared")) delete fresh;
    };
    put();
    constexpr int kRounds = 1000;
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            qnLockedObject* remembered = nullptr;
            std::uint64_t seen = 0;
            for (int i = 0; i < 2000 || rounds.load() < kRounds; ++i) {
                qnLockedObject* object = remembered ? table.relockIfUnchanged(remembered, seen) : nullptr;
                if (object == nullptr) {
                    seen = qnObjectTable::generation();
                    object = remembered = table.find(u"shared");
                }
                if (object == nullptr) continue;
                for (int k = 0; k < 20; ++k)
                    if (static_cast<Reading*>(object)->value != 7) ++wrong;
                object->unlock();
            }
        });
    std::atomic<bool> done{false};
    std::thread deleter([&] {
        for (int round = 0; !done.load(); ++round) {
            if (round % 3 == 0) {
                const std::int32_t token = table.beginToken();
                table.sweep(token);
                table.endToken(token);
            } else if (round % 3 == 1) {
                table.removeAndDelete(u"shared");
            } else if (qnLockedObject* old = table.find(u"shared")) {
                table.retire(u"shared", old);
                old->unlock();
            }
            put();
            ++rounds;
        }
    });
    for (auto& t : readers) t.join();
    done = true;
    deleter.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(deleted.load(), 0);  // deletion did interleave with the reading
    const std::int32_t token = table.beginToken();
    EXPECT_TRUE(table.sweep(token));
    table.endToken(token);
    EXPECT_EQ(deleted.load(), created.load());
}

}  // namespace
