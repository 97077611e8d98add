#pragma once
// Pooled work memory: 16 size classes of 32 blocks (1 KiB x 4^k), each block
// allocated on first use and kept for the life of the process, counted by one
// semaphore per class and one per block. Detail memory for exhibits sits on
// top of it and is part of the exported C interface.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/export.h"
#include "runtime/locks.h"

constexpr int qnPoolClassCount = 16;
constexpr int qnPoolBlocksPerClass = 32;

// One block of the pool. Records 32k to 32k + 31 belong to class k.
struct qnPoolBlock {
    // Null until first use. Written only by the thread that holds the block
    // (or by a trim or an unload, when no thread does), but read without the
    // block's lock when a record is checked (qnDetailRecordOfThisLoad): an
    // atomic, read and written relaxed (the block's semaphore orders what
    // its holders do with it).
    std::atomic<void*> memory{nullptr};
    qnSemaphore free{1};     // 1 = free, 0 = taken
    std::uint32_t size = 0;  // bytes, 0 until allocated
    std::int16_t sizeClass = 0;
    // The thread that took the block (its pthread_self), 0 while it is free.
    // Written by the taker and cleared by whoever gives the block back; only
    // the taker compares it with its own identity (qnPoolThreadHoldsClass).
    std::atomic<std::uintptr_t> holder{0};
};

// The header at the start of a detail block; the rows of doubles follow it.
struct qnDetailRecord {
    qnPoolBlock* block;         // the pool block that holds the record
    double* rows;               // address of offset 40 of the same block
    std::int32_t request;       // the worksheet Request value, set by the caller
    std::int32_t rowCount;      // set by the calculation
    std::int32_t valuesPerRow;  // set by the calculation
    std::int32_t reserved0;
    std::uint8_t timing;        // payments at the start or end of the period
    std::uint8_t large;         // 1 when taken for a frequency above 24
    std::uint8_t reserved1[6];
};
static_assert(sizeof(qnDetailRecord) == 40, "the detail header is a C interface layout");
static_assert(std::atomic<void*>::is_always_lock_free && sizeof(std::atomic<void*>) == sizeof(void*),
              "a block's memory field is a plain pointer in size and costs no lock");

// How an acquisition waits when every block of its class is taken.
enum class qnPoolWait : std::uint8_t {
    never,      // null at once
    brief,      // up to qnPoolBriefWaitMs, and not at all while the calling
                // thread holds a block of the class (it would wait for itself)
    unbounded,  // until a block is free: AcquireDetailMemory alone
};
// The longest a call of the library waits for a block of its own: long
// enough for a burst of threads that hold the class to get through their
// calculations, short enough that a holder that never gives its blocks back
// costs a call about a second before it answers its failure.
inline constexpr std::int32_t qnPoolBriefWaitMs = 1000;

// Size class of a request of n > 0 bytes (may exceed 15).
int qnPoolSizeClass(std::uint32_t n);
// Block size of class k (k <= 10).
inline std::uint32_t qnPoolClassSize(int k) { return 1024U << (2 * k); }

// Creates the 16 class semaphores (count 32) and numbers the blocks. Runs
// once; later calls report whether the classes exist.
bool qnInitMemoryPool();
// A block of at least n bytes, or null (n = 0, a class above 10, no block
// free within the wait, a failed allocation).
qnPoolBlock* qnPoolAcquire(std::uint32_t n, qnPoolWait wait);
// True while the calling thread holds a block of class k that it took
// itself: the one question that decides whether a brief wait waits.
bool qnPoolThreadHoldsClass(int k);
// Returns a block to its class; a block that is free already, or that is not
// one of the pool's, is ignored.
void qnPoolRelease(qnPoolBlock* block);
// n usable bytes behind an 8-byte back reference to the block, or null.
void* qnPoolAlloc(std::uint32_t n, qnPoolWait wait);
void* qnPoolDuplicate(const void* source, std::uint32_t n, qnPoolWait wait);
qnPoolBlock* qnPoolAcquireCopy(const void* source, std::uint32_t n, qnPoolWait wait);
// Releases memory from qnPoolAlloc or qnPoolDuplicate; null, and a pointer
// whose back reference names no pool block holding it, are ignored.
void qnPoolFree(void* pointer);
bool qnPoolBlockIsFree(qnPoolBlock* block);
void qnPoolBlockFreeMemory(qnPoolBlock* block);
// Frees the memory of every class that has no block in use.
void qnPoolTrim();
// Free units of a class (diagnostics and tests); -1 before the pool exists.
std::int32_t qnPoolClassFree(int k);
qnSemaphore* qnPoolClassSemaphore(int k);
bool qnInitDetailMemory();

// The bytes a detail record asks the pool for, its header included: the
// small record (a frequency of 24 and below, in a 1 MiB block) and the
// large one (above 24, in a 16 MiB block). Its rows are counted from the
// size of the block it got (qnDetailRowCapacity).
inline constexpr std::uint32_t qnDetailSmallBytes = 771840;
inline constexpr std::uint32_t qnDetailLargeBytes = 11770560;

// Rows of `valuesPerRow` doubles that fit behind the header of a detail
// record, from the size its block recorded when the pool allocated it: the
// bound every writer and reader of a record's rows checks, counted here
// alone. 0 for no record, no rows, a row width below 1, or a block with no
// recorded size (memory the pool never allocated or has freed: nothing
// behind the header is known to be the record's).
inline std::int32_t qnDetailRowCapacity(const qnDetailRecord* record, std::int32_t valuesPerRow) {
    if (record == nullptr || record->rows == nullptr || record->block == nullptr || valuesPerRow <= 0) return 0;
    const std::uint32_t bytes = record->block->size;
    if (bytes <= sizeof(qnDetailRecord)) return 0;
    const std::uint64_t rowBytes = sizeof(double) * static_cast<std::uint64_t>(valuesPerRow);
    return static_cast<std::int32_t>((bytes - sizeof(qnDetailRecord)) / rowBytes);
}

// The memory of a block its caller holds (the block's semaphore orders it).
inline void* qnPoolBlockMemory(const qnPoolBlock* block) { return block->memory.load(std::memory_order_relaxed); }

// Detail memory of the C interface. Acquire waits until a block of its class
// is free; it returns null only when the block's memory cannot be allocated.
// The frequency is read whole: above 24 the large block (16 MiB, the large
// flag 1), 24 and below, 0 and negatives included, the small one (1 MiB).
QN_EXPORT qnDetailRecord* AcquireDetailMemory(std::int32_t frequency);
// The same record with a brief wait (qnPoolWait::brief): null at once when
// every block of the class is taken and the calling thread holds one of
// them, else after up to qnPoolBriefWaitMs. A calculation that takes a
// record of its own asks this way: a burst of threads waits its turn, and
// nothing waits for a block its own thread holds.
qnDetailRecord* qnAcquireDetailMemoryBriefly(std::int32_t frequency);
// True for a record that AcquireDetailMemory of this load of the library
// handed out: its block reference names one of the pool's blocks, and that
// block holds the record. A record kept over an unload (its reference names
// the old load's place) or one the caller made is not: the release leaves
// it alone and every calculation refuses it before reading its header.
bool qnDetailRecordOfThisLoad(const qnDetailRecord* record);
QN_EXPORT void ReleaseDetailMemory(qnDetailRecord* record);
QN_EXPORT void qn_ReleasePooledMemoryPtr(void* pointer);

// Holds one detail record and releases it on every path out of the scope.
class qnDetailMemory {
public:
    qnDetailMemory() = default;
    explicit qnDetailMemory(std::int32_t frequency) : record_(AcquireDetailMemory(frequency)) {}
    explicit qnDetailMemory(qnDetailRecord* adopted) : record_(adopted) {}
    ~qnDetailMemory() { reset(); }
    qnDetailMemory(qnDetailMemory&& other) noexcept : record_(other.record_) { other.record_ = nullptr; }
    qnDetailMemory& operator=(qnDetailMemory&& other) noexcept {
        if (this != &other) {
            reset();
            record_ = other.record_;
            other.record_ = nullptr;
        }
        return *this;
    }
    qnDetailMemory(const qnDetailMemory&) = delete;
    qnDetailMemory& operator=(const qnDetailMemory&) = delete;

    qnDetailRecord* get() const { return record_; }
    qnDetailRecord* operator->() const { return record_; }
    explicit operator bool() const { return record_ != nullptr; }
    // Gives up ownership without releasing.
    qnDetailRecord* release() {
        qnDetailRecord* record = record_;
        record_ = nullptr;
        return record;
    }
    void reset() {
        if (record_) ReleaseDetailMemory(record_);
        record_ = nullptr;
    }

private:
    qnDetailRecord* record_ = nullptr;
};
