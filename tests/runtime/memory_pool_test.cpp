#include "runtime/memory_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

template <class F>
void WaitFor(F condition) {
    while (!condition()) std::this_thread::yield();
}

class MemoryPool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(qnInitMemoryPool()); }
};

TEST_F(MemoryPool, RequestsFallIntoTheirClasses) {
    struct Case {
        std::uint32_t bytes;
        int sizeClass;
    };
    const Case cases[] = {{1, 0}, {2, 0}, {1024, 0}, {1025, 1}, {4096, 1}, {4097, 2}, {16385, 3},
                          {771840, 5}, {11770560, 7}, {1u << 30, 10}, {(1u << 30) + 1, 11}};
    for (const Case& c : cases) EXPECT_EQ(qnPoolSizeClass(c.bytes), c.sizeClass) << c.bytes;

    qnPoolBlock* block = qnPoolAcquire(1025, qnPoolWait::never);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->size, 4096u);
    EXPECT_EQ(block->sizeClass, 1);
    EXPECT_EQ(qnPoolClassFree(1), 31);
    qnPoolRelease(block);
    EXPECT_EQ(qnPoolClassFree(1), 32);

    EXPECT_EQ(qnPoolAcquire(0, qnPoolWait::never), nullptr);
    EXPECT_EQ(qnPoolAcquire((1u << 30) + 1, qnPoolWait::never), nullptr);  // no 32-bit block size fits
}

TEST_F(MemoryPool, PooledPointersCarryTheirBlock) {
    const char text[] = "pooled copy";
    void* copy = qnPoolDuplicate(text, sizeof text, qnPoolWait::never);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, text, sizeof text), 0);
    void* plain = qnPoolAlloc(1016, qnPoolWait::never);  // 1024 with the back reference: class 0
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(qnPoolClassFree(0), 30);
    qnPoolFree(copy);
    qn_ReleasePooledMemoryPtr(plain);
    qn_ReleasePooledMemoryPtr(nullptr);
    EXPECT_EQ(qnPoolClassFree(0), 32);
}

// A block that holds a copy has no back reference: the copy starts at the
// block's first byte, in the class its size asks for.
TEST_F(MemoryPool, AcquiredCopiesStartAtTheBlock) {
    std::vector<std::uint8_t> source(5000);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (const std::uint32_t n : {1u, 1024u, 4097u, 5000u}) {
        qnPoolBlock* block = qnPoolAcquireCopy(source.data(), n, qnPoolWait::never);
        ASSERT_NE(block, nullptr) << n;
        EXPECT_EQ(block->sizeClass, qnPoolSizeClass(n)) << n;
        EXPECT_EQ(std::memcmp(qnPoolBlockMemory(block), source.data(), n), 0) << n;
        qnPoolRelease(block);
    }
    EXPECT_EQ(qnPoolAcquireCopy(source.data(), 0, qnPoolWait::never), nullptr);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(qnPoolClassFree(k), 32) << k;
}

// Trimming frees the memory of the classes none of whose blocks is in use,
// and only theirs; a trimmed block is allocated afresh on its next use.
TEST_F(MemoryPool, TrimFreesOnlyClassesWithNoBlockInUse) {
    qnPoolBlock* idle = qnPoolAcquire(3000, qnPoolWait::never);     // class 1, given back
    qnPoolBlock* held = qnPoolAcquire(20000, qnPoolWait::never);    // class 3, kept
    qnPoolBlock* heldMate = qnPoolAcquire(20000, qnPoolWait::never);
    ASSERT_TRUE(idle && held && heldMate);
    qnPoolRelease(idle);
    qnPoolRelease(heldMate);
    qnPoolTrim();
    EXPECT_EQ(qnPoolBlockMemory(idle), nullptr);
    EXPECT_EQ(idle->size, 0u);
    EXPECT_NE(qnPoolBlockMemory(held), nullptr);
    EXPECT_NE(qnPoolBlockMemory(heldMate), nullptr);  // free, but its class has a block in use
    EXPECT_EQ(heldMate->size, qnPoolClassSize(3));
    for (int k = 0; k < qnPoolClassCount; ++k) EXPECT_EQ(qnPoolClassFree(k), k == 3 ? 31 : 32) << k;
    std::memset(qnPoolBlockMemory(held), 0x5A, held->size);  // the block in use kept its memory whole
    qnPoolRelease(held);

    qnPoolBlock* again = qnPoolAcquire(3000, qnPoolWait::never);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(qnPoolBlockMemory(again), nullptr);
    EXPECT_EQ(again->size, qnPoolClassSize(1));
    qnPoolRelease(again);
}

TEST_F(MemoryPool, ForeignPointersAreIgnored) {
    qnPoolTrim();  // no block of class 0 has memory: the one taken next is its first
    void* held = qnPoolAlloc(100, qnPoolWait::never);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(qnPoolClassFree(0), 31);
    // Memory that is not the pool's, with a back reference to nowhere and one
    // to a real block that does not hold it.
    alignas(8) std::uint8_t foreign[64] = {};
    qn_ReleasePooledMemoryPtr(foreign + 8);
    qnPoolBlock* real;
    std::memcpy(&real, static_cast<std::uint8_t*>(held) - 8, sizeof real);
    std::memcpy(foreign, &real, sizeof real);
    qn_ReleasePooledMemoryPtr(foreign + 8);
    auto* fake = reinterpret_cast<qnDetailRecord*>(foreign);
    ReleaseDetailMemory(fake);
    // And one to the block after it, which has no memory at all.
    qnPoolBlock* bare = real + 1;
    ASSERT_EQ(qnPoolBlockMemory(bare), nullptr);
    std::memcpy(foreign, &bare, sizeof bare);
    qn_ReleasePooledMemoryPtr(foreign + 8);
    ReleaseDetailMemory(fake);
    // A block record that is not one of the pool's, taken as it seems.
    qnPoolBlock outside;
    outside.free.count = 0;
    qnPoolRelease(&outside);
    EXPECT_EQ(qnPoolClassFree(0), 31);
    qnPoolFree(held);
    EXPECT_EQ(qnPoolClassFree(0), 32);
}

// A record the caller made names a block another thread acquires (its
// memory allocated), gives back and trims (its memory freed) at the same
// moment: the check reads the block's memory field as it changes, never
// takes the made record for the pool's, and always takes a held record.
// The cycles start once the checker runs and go on until it has checked
// between cycles many times over (a busy or single processor may run it
// late), so that the race that builds with the thread checks look for
// (scripts/fuzz.sh) is there on every run. Progress is read relaxed: the
// main thread takes no order from the checker that would hide the race.
TEST_F(MemoryPool, MadeRecordsCheckedWhileTheirBlockComesAndGoes) {
    qnPoolBlock* target = nullptr;
    {
        qnDetailMemory first(12);
        ASSERT_TRUE(first);
        target = first->block;
    }
    alignas(8) std::uint8_t made[64] = {};
    std::memcpy(made, &target, sizeof target);
    const auto* madeRecord = reinterpret_cast<const qnDetailRecord*>(made);
    std::atomic<bool> done{false}, started{false};
    std::atomic<int> taken{0}, refused{0};
    std::thread checker([&] {
        started = true;
        while (!done.load()) (qnDetailRecordOfThisLoad(madeRecord) ? taken : refused).fetch_add(1);
    });
    WaitFor([&] { return started.load(); });
    constexpr int kMinCycles = 100;
    constexpr int kInterleaved = 50;    // cycles between which the checker checked
    constexpr int kMaxCycles = 200000;  // some seconds: the checker did not run
    int heldRefused = 0, cycles = 0, interleaved = 0;
    int seen = refused.load(std::memory_order_relaxed);
    for (; cycles < kMaxCycles && (cycles < kMinCycles || interleaved < kInterleaved); ++cycles) {
        {
            qnDetailMemory held(12);  // the class's first free block: the target
            if (!qnDetailRecordOfThisLoad(held.get())) ++heldRefused;
        }
        qnPoolTrim();  // no block of the class in use: its memory goes
        const int now = refused.load(std::memory_order_relaxed);
        if (now != seen) ++interleaved;
        seen = now;
        if (cycles % 16 == 15) std::this_thread::yield();  // one processor: let the checker in
    }
    done = true;
    checker.join();
    EXPECT_GE(interleaved, kInterleaved) << "the checker checked too seldom while the block came and went";
    EXPECT_EQ(taken.load(), 0);
    EXPECT_GT(refused.load(), 0);
    EXPECT_EQ(heldRefused, 0);
    EXPECT_EQ(qnPoolClassFree(5), 32);
}

TEST_F(MemoryPool, ClassRunsOutWithoutWait) {
    std::vector<qnPoolBlock*> held;
    for (int i = 0; i < 32; ++i) held.push_back(qnPoolAcquire(3000, qnPoolWait::never));
    for (auto* b : held) ASSERT_NE(b, nullptr);
    EXPECT_EQ(qnPoolAcquire(3000, qnPoolWait::never), nullptr);
    EXPECT_EQ(qnPoolClassFree(1), 0);
    for (auto* b : held) qnPoolRelease(b);
    EXPECT_EQ(qnPoolClassFree(1), 32);
}

// The frequency is read whole: every value above 24 takes the large block
// (large flag 1), every other one, 0 and negatives included, the small one;
// no value is read by its low 16 bits (65560 is not 24, 32768 not -32768).
TEST_F(MemoryPool, DetailMemorySizesByFrequency) {
    std::vector<std::int32_t> frequencies = {INT32_MIN, -65536 + 366, -32768, -366, -1, 0, 1, 12, 24, 25,
                                             366, 32767, 32768, 40000, 65535, 65536, 65536 + 24, 65536 + 366,
                                             65560, INT32_MAX};
    std::mt19937 random(111);
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX), near(-140000, 140000);
    for (int i = 0; i < 200; ++i) frequencies.push_back(i % 2 ? any(random) : near(random));
    for (const std::int32_t frequency : frequencies) {
        const bool large = frequency > 24;
        const std::uint32_t blockSize = large ? 1u << 24 : 1u << 20;
        qnDetailMemory detail(frequency);
        ASSERT_TRUE(detail) << frequency;
        EXPECT_EQ(detail->block->size, blockSize) << frequency;
        EXPECT_EQ(detail->large, large ? 1 : 0) << frequency;
        EXPECT_EQ(reinterpret_cast<std::uint8_t*>(detail->rows), reinterpret_cast<std::uint8_t*>(detail.get()) + 40);
        EXPECT_EQ(qnDetailRowCapacity(detail.get(), 10), static_cast<std::int32_t>((blockSize - 40) / 80));
    }
    EXPECT_EQ(qnPoolClassFree(5), 32);
    EXPECT_EQ(qnPoolClassFree(7), 32);
}

// A record's rows are counted from the size its block recorded: whole rows
// of 8-byte values behind the 40-byte header, and none at all for a record
// whose block recorded no size (or none big enough for the header), that
// has no block or no rows, or for a row width below 1. Hand-made records
// at the edges of sizes and widths, each with the count it holds; the
// pool's own records of both sizes hold the rows their blocks give.
TEST_F(MemoryPool, DetailRowsAreCountedFromTheBlocksRecordedSizeAlone) {
    struct Case {
        std::uint32_t size;  // what the block recorded
        std::int32_t width;  // values a row
        std::int32_t rows;
    };
    const Case cases[] = {
        {0, 1, 0}, {39, 1, 0}, {40, 1, 0}, {41, 1, 0}, {47, 1, 0}, {48, 1, 1}, {87, 1, 5}, {88, 1, 6},
        {88, 2, 3}, {135, 2, 5}, {136, 2, 6}, {87, 6, 0}, {96, 6, 1},
        {1u << 20, 1, 131067}, {1u << 20, 6, 21844}, {1u << 20, 7, 18723}, {1u << 20, 366, 358},
        {1u << 24, 1, 2097147}, {1u << 24, 6, 349524}, {1u << 24, 366, 5729},
        {1u << 30, 1, 134217723}, {1u << 30, 1 << 20, 127},
        {UINT32_MAX, 1, 536870906}, {UINT32_MAX, 3, 178956968}, {UINT32_MAX, INT32_MAX, 0},
        {1u << 20, 0, 0}, {1u << 20, -1, 0}, {1u << 20, INT32_MIN, 0},
    };
    double cell = 0;
    for (const Case& c : cases) {
        qnPoolBlock block;
        block.size = c.size;
        for (const bool large : {false, true}) {  // the flag says nothing of the size
            qnDetailRecord record{};
            record.block = &block;
            record.rows = &cell;
            record.large = large ? 1 : 0;
            EXPECT_EQ(qnDetailRowCapacity(&record, c.width), c.rows) << c.size << " bytes, " << c.width << " a row";
            record.rows = nullptr;
            EXPECT_EQ(qnDetailRowCapacity(&record, c.width), 0) << c.size << " bytes, no rows";
            record.rows = &cell;
            record.block = nullptr;
            EXPECT_EQ(qnDetailRowCapacity(&record, c.width), 0) << c.size << " bytes, no block";
        }
    }
    EXPECT_EQ(qnDetailRowCapacity(nullptr, 1), 0);
    struct Pooled {
        std::int32_t frequency;
        std::int32_t width;
        std::int32_t rows;
    };
    for (const Pooled p : {Pooled{12, 1, 131067}, {12, 2, 65533}, {12, 6, 21844}, {12, 7, 18723},
                           {366, 1, 2097147}, {366, 2, 1048573}, {366, 6, 349524}, {366, 7, 299592}}) {
        qnDetailMemory detail(p.frequency);
        ASSERT_TRUE(detail);
        EXPECT_EQ(qnDetailRowCapacity(detail.get(), p.width), p.rows) << p.frequency << ", " << p.width;
    }
}

TEST_F(MemoryPool, ReacquiredDetailKeepsRowsAndClearsHeader) {
    qnDetailRecord* first = AcquireDetailMemory(12);
    ASSERT_NE(first, nullptr);
    first->rowCount = 7;
    first->valuesPerRow = 3;
    first->rows[5] = 42.5;
    qnPoolBlock* block = first->block;
    ReleaseDetailMemory(first);
    ReleaseDetailMemory(first);  // twice: ignored
    ReleaseDetailMemory(nullptr);
    EXPECT_EQ(qnPoolClassFree(5), 32);

    qnDetailMemory again(12);
    ASSERT_EQ(again->block, block);  // the first free block of the class
    EXPECT_EQ(again->rowCount, 0);
    EXPECT_EQ(again->valuesPerRow, 0);
    EXPECT_EQ(again->rows[5], 42.5);
}

TEST_F(MemoryPool, ThirtyThirdDetailRecordWaitsForARelease) {
    std::vector<qnDetailMemory> held;
    for (int i = 0; i < 32; ++i) held.emplace_back(12);
    qnSemaphore* classUnits = qnPoolClassSemaphore(5);
    ASSERT_NE(classUnits, nullptr);
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        qnDetailMemory extra(12);
        got = static_cast<bool>(extra);
    });
    WaitFor([&] { return qnSemaphoreWaiting(*classUnits) == 1; });
    EXPECT_FALSE(got.load());
    held.pop_back();  // the owner releases its record
    waiter.join();
    EXPECT_TRUE(got.load());
    held.clear();
    EXPECT_EQ(qnPoolClassFree(5), 32);
}

// A brief wait waits only for blocks that other threads hold: a caller
// thread makes its own hold of a class (none, some blocks taken one way or
// another, a block taken and given back, a block of another class), the
// main thread takes the rest of the class, and the caller then asks for a
// block. Whether it was seen waiting, and whether it got a block once the
// main thread gave its blocks back (or, with `keep`, never did), against
// the rule: a thread that holds a block of the class never waits for it.
class PoolWaits : public MemoryPool {
protected:
    enum class Own { none, raw, alloc, duplicate, copy, detail, detailBriefly, givenBack, otherClass };
    // How the caller asks: the pool with the case's wait, or a detail record.
    enum class Ask { pool, detailExport, detailBriefly };
    struct Case {
        Own own;
        int ownBlocks;  // taken by the caller
        qnPoolWait wait;
        bool keep;      // the main thread never gives its blocks back
        bool waits, gets;
        bool ownLast = false;  // the caller's blocks are the class's last, the main thread's taken first
        // The class's last unit taken bare, as by a thread between its class
        // unit and its block: the class is full while a block is free.
        bool bareUnit = false;
    };
    struct Outcome {
        bool waited = false, got = false;
    };

    static const char* Name(Own own) {
        static const char* const names[] = {"none",   "raw",          "alloc",      "duplicate",  "copy",
                                            "detail", "detailBriefly", "givenBack", "otherClass"};
        return names[static_cast<int>(own)];
    }

    // The caller's own hold of class k, each block taken the way `own` says.
    static void TakeOwn(Own own, int k, int count, std::vector<qnPoolBlock*>& blocks, std::vector<void*>& pointers,
                        std::vector<qnDetailRecord*>& records) {
        const std::uint32_t size = qnPoolClassSize(k);
        const std::vector<std::uint8_t> source(own == Own::copy || own == Own::duplicate ? size : 0);
        for (int i = 0; i < count; ++i) {
            switch (own) {
                case Own::raw: blocks.push_back(qnPoolAcquire(size, qnPoolWait::never)); break;
                case Own::alloc: pointers.push_back(qnPoolAlloc(size - 8, qnPoolWait::never)); break;
                case Own::duplicate:
                    pointers.push_back(qnPoolDuplicate(source.data(), size - 16, qnPoolWait::never));
                    break;
                case Own::copy: blocks.push_back(qnPoolAcquireCopy(source.data(), size, qnPoolWait::never)); break;
                case Own::detail: records.push_back(AcquireDetailMemory(k == 5 ? 12 : 26)); break;
                case Own::detailBriefly: records.push_back(qnAcquireDetailMemoryBriefly(k == 5 ? 12 : 26)); break;
                case Own::givenBack: qnPoolRelease(qnPoolAcquire(size, qnPoolWait::never)); break;
                case Own::otherClass:
                    blocks.push_back(qnPoolAcquire(qnPoolClassSize(k == 0 ? 1 : 0), qnPoolWait::never));
                    break;
                case Own::none: break;
            }
        }
    }

    // A block of class k asked the way `ask` says, given back at once.
    static bool Asked(Ask ask, qnPoolWait wait, int k) {
        const std::int32_t frequency = k == 5 ? 12 : 26;  // detail records: class 5 or 7
        switch (ask) {
            case Ask::detailExport: {
                qnDetailRecord* record = AcquireDetailMemory(frequency);
                ReleaseDetailMemory(record);
                return record != nullptr;
            }
            case Ask::detailBriefly: {
                qnDetailRecord* record = qnAcquireDetailMemoryBriefly(frequency);
                ReleaseDetailMemory(record);
                return record != nullptr;
            }
            case Ask::pool: break;
        }
        qnPoolBlock* block = qnPoolAcquire(qnPoolClassSize(k), wait);
        if (block != nullptr) qnPoolRelease(block);
        return block != nullptr;
    }

    static Outcome Run(const Case& c, int k, Ask ask = Ask::pool) {
        // 1: the caller may make its hold, 2: made, 3: it may ask, 4: it has its answer
        std::atomic<int> stage{0};
        std::atomic<bool> got{false};
        std::thread caller([&] {
            std::vector<qnPoolBlock*> blocks;
            std::vector<void*> pointers;
            std::vector<qnDetailRecord*> records;
            WaitFor([&] { return stage.load() == 1; });
            TakeOwn(c.own, k, c.ownBlocks, blocks, pointers, records);
            stage = 2;
            WaitFor([&] { return stage.load() == 3; });
            got = Asked(ask, c.wait, k);
            stage = 4;
            for (qnPoolBlock* b : blocks) qnPoolRelease(b);
            for (void* p : pointers) qnPoolFree(p);
            for (qnDetailRecord* r : records) ReleaseDetailMemory(r);
        });
        std::vector<qnPoolBlock*> rest;  // the main thread's part of the class
        const auto takeRest = [&](int most) {
            while (static_cast<int>(rest.size()) < most)
                if (qnPoolBlock* b = qnPoolAcquire(qnPoolClassSize(k), qnPoolWait::never))
                    rest.push_back(b);
                else
                    break;
        };
        if (c.ownLast) takeRest(qnPoolBlocksPerClass - c.ownBlocks);
        stage = 1;
        WaitFor([&] { return stage.load() == 2; });
        qnSemaphore* classUnits = qnPoolClassSemaphore(k);
        const bool bare = c.bareUnit && qnSemaphoreAcquire(*classUnits, 1, 0);
        if (!bare) takeRest(qnPoolBlocksPerClass);
        EXPECT_EQ(qnPoolClassFree(k), 0) << "class " << k << " not taken whole";
        stage = 3;
        while (stage.load() != 4 && qnSemaphoreWaiting(*classUnits) == 0) std::this_thread::yield();
        Outcome outcome;
        outcome.waited = stage.load() != 4;
        if (!c.keep) {
            for (qnPoolBlock* b : rest) qnPoolRelease(b);
            rest.clear();
        }
        caller.join();
        for (qnPoolBlock* b : rest) qnPoolRelease(b);
        if (bare) qnSemaphoreRelease(*classUnits, 1);
        outcome.got = got.load();
        return outcome;
    }
};

TEST_F(PoolWaits, ABriefWaitWaitsOnlyForBlocksOtherThreadsHold) {
    using W = qnPoolWait;
    const Case cases[] = {
        {Own::none, 0, W::brief, false, true, true},
        {Own::raw, 1, W::brief, false, false, false},
        {Own::raw, 31, W::brief, false, false, false},
        {Own::raw, 1, W::brief, false, false, false, true},
        {Own::alloc, 1, W::brief, false, false, false},
        {Own::duplicate, 1, W::brief, false, false, false},
        {Own::copy, 1, W::brief, false, false, false},
        {Own::givenBack, 1, W::brief, false, true, true},
        {Own::givenBack, 1, W::brief, false, true, true, true, true},  // the block given back is free
        {Own::otherClass, 1, W::brief, false, true, true},
        {Own::none, 0, W::never, false, false, false},
        {Own::raw, 1, W::never, false, false, false},
        {Own::none, 0, W::unbounded, false, true, true},
        {Own::raw, 1, W::unbounded, false, true, true},  // AcquireDetailMemory's wait, own hold or not
    };
    std::mt19937 random(134);
    for (const Case& c : cases) {
        for (const int k : {0, 7, static_cast<int>(random() % 8)}) {
            SCOPED_TRACE(testing::Message() << "own " << Name(c.own) << " x" << c.ownBlocks
                                            << (c.ownLast ? " (the last)" : "") << (c.bareUnit ? ", a bare unit" : "")
                                            << ", wait "
                                            << static_cast<int>(c.wait) << ", class " << k);
            const Outcome o = Run(c, k);
            EXPECT_EQ(o.waited, c.waits);
            EXPECT_EQ(o.got, c.gets);
        }
    }
    // The detail records' ways in and out, at both sizes: the export waits
    // whatever its thread holds, a calculation's own record as the rule says.
    struct DetailCase {
        Own own;
        Ask ask;
        bool waits, gets;
    };
    for (const DetailCase d : {DetailCase{Own::detail, Ask::detailBriefly, false, false},
                               {Own::detailBriefly, Ask::detailBriefly, false, false},
                               {Own::detail, Ask::pool, false, false},
                               {Own::none, Ask::detailBriefly, true, true},
                               {Own::none, Ask::detailExport, true, true},
                               {Own::detail, Ask::detailExport, true, true}}) {
        for (const int k : {5, 7}) {
            SCOPED_TRACE(testing::Message() << "own " << Name(d.own) << ", ask " << static_cast<int>(d.ask)
                                            << ", class " << k);
            const Outcome o = Run({d.own, 1, W::brief, false, d.waits, d.gets}, k, d.ask);
            EXPECT_EQ(o.waited, d.waits);
            EXPECT_EQ(o.got, d.gets);
        }
    }
    for (int k = 0; k < 8; ++k) EXPECT_EQ(qnPoolClassFree(k), qnPoolBlocksPerClass) << k;
}

// Held by another thread that never gives a block back, a brief wait runs
// out and answers null, taking nothing.
TEST_F(PoolWaits, ABriefWaitRunsOut) {
    const Outcome o = Run({Own::none, 0, qnPoolWait::brief, true, true, false}, 3);
    EXPECT_TRUE(o.waited);
    EXPECT_FALSE(o.got);
    EXPECT_EQ(qnPoolClassFree(3), qnPoolBlocksPerClass);
}

TEST_F(MemoryPool, OwnerReleasesOnEveryPath) {
    try {
        qnDetailMemory detail(30);
        ASSERT_TRUE(detail);
        EXPECT_EQ(qnPoolClassFree(7), 31);
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(qnPoolClassFree(7), 32);
    qnDetailMemory moved(30);
    qnDetailMemory target = std::move(moved);
    EXPECT_FALSE(moved);
    EXPECT_EQ(qnPoolClassFree(7), 31);
    target.reset();
    EXPECT_EQ(qnPoolClassFree(7), 32);
}

}  // namespace
