#include "runtime/memory_pool.h"
// The C header's prototypes must match the definitions below.
#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

#include <pthread.h>

#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/entry/entry.h"
#include "platform/entry/kept_until_unload.h"

namespace {

// Blocks of class 11 and up would not fit their size in 32 bits: refused.
constexpr int kLargestClass = 10;

std::atomic<qnSemaphore*> classSemaphores[qnPoolClassCount];

// The pool's blocks. Kept through an exit: calls on other threads may still
// hold blocks or wait for them. An unload, which comes when no call is
// running, gives back the memory of every free block and the class
// semaphores; a block still taken belongs to whoever took it (a detail
// record or a series' information not given back), who may still read it:
// its memory stays theirs.
struct PoolBlocks {
    qnPoolBlock blocks[qnPoolClassCount * qnPoolBlocksPerClass];
    ~PoolBlocks() {
        for (qnPoolBlock& block : blocks)
            if (qnPoolBlockIsFree(&block)) qnPoolBlockFreeMemory(&block);
        for (auto& semaphore : classSemaphores) delete semaphore.exchange(nullptr);
    }
};
qn::entry::KeptUntilUnload<PoolBlocks> keptPoolBlocks;
constinit qnPoolBlock (&poolBlocks)[qnPoolClassCount * qnPoolBlocksPerClass] = keptPoolBlocks->blocks;
std::once_flag poolOnce;
std::atomic<bool> poolReady{false};

void InitOnce() {
    bool all = true;
    for (int k = 0; k < qnPoolClassCount; ++k) {
        for (int i = 0; i < qnPoolBlocksPerClass; ++i)
            poolBlocks[k * qnPoolBlocksPerClass + i].sizeClass = static_cast<std::int16_t>(k);
        auto* semaphore = new (std::nothrow) qnSemaphore(qnPoolBlocksPerClass);
        if (!semaphore) all = false;
        classSemaphores[k].store(semaphore, std::memory_order_release);
    }
    poolReady.store(all, std::memory_order_release);
}

qnSemaphore* ClassSemaphore(int k) { return classSemaphores[k].load(std::memory_order_acquire); }

// The calling thread's identity as a block's holder: its descriptor, never
// 0, the same for the thread's life and taking no storage of the thread.
std::uintptr_t ThisThread() { return static_cast<std::uintptr_t>(pthread_self()); }

// Takes a unit of a class: at once when one is free, else as `wait` says.
bool TakeClassUnit(qnSemaphore& classUnits, int k, qnPoolWait wait) {
    if (qnSemaphoreAcquire(classUnits, 1, 0)) return true;
    switch (wait) {
        case qnPoolWait::unbounded:
            return qnSemaphoreAcquire(classUnits, 1, -1);
        case qnPoolWait::brief:
            return !qnPoolThreadHoldsClass(k) && qnSemaphoreAcquire(classUnits, 1, qnPoolBriefWaitMs);
        case qnPoolWait::never:
            break;
    }
    return false;
}

// C callers hand pointers back: only a record of this pool, in use for the
// memory it is said to hold, is released, so a foreign or stale pointer
// cannot corrupt the counts.
bool IsPoolBlock(const qnPoolBlock* block) {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    const auto first = reinterpret_cast<std::uintptr_t>(&poolBlocks[0]);
    const auto end = reinterpret_cast<std::uintptr_t>(&poolBlocks[qnPoolClassCount * qnPoolBlocksPerClass]);
    return address >= first && address < end && (address - first) % sizeof(qnPoolBlock) == 0;
}

}  // namespace

int qnPoolSizeClass(std::uint32_t n) {
    // c = floor(log2(n - 1)), 0 for n = 1; k = floor((c - 10) / 2) + 1, at least 0.
    const int c = n <= 2 ? 0 : std::bit_width(n - 1) - 1;
    const int k = c < 10 ? ((c - 10) - 1) / 2 + 1 : (c - 10) / 2 + 1;
    return k < 0 ? 0 : k;
}

bool qnInitMemoryPool() {
    std::call_once(poolOnce, InitOnce);
    return poolReady.load(std::memory_order_acquire);
}

bool qnInitDetailMemory() { return true; }

qnSemaphore* qnPoolClassSemaphore(int k) {
    if (k < 0 || k >= qnPoolClassCount) return nullptr;
    return ClassSemaphore(k);
}

std::int32_t qnPoolClassFree(int k) {
    qnSemaphore* semaphore = qnPoolClassSemaphore(k);
    return semaphore ? qnSemaphoreCount(*semaphore) : -1;
}

bool qnPoolThreadHoldsClass(int k) {
    if (k < 0 || k >= qnPoolClassCount) return false;
    // Only this thread writes its own identity into a block, so a block that
    // names it is one it took and has not given back (or handed to another
    // thread that has not given it back yet, which counts the same: then no
    // call of this thread waits for the class either).
    const std::uintptr_t self = ThisThread();
    for (int i = 0; i < qnPoolBlocksPerClass; ++i)
        if (poolBlocks[k * qnPoolBlocksPerClass + i].holder.load(std::memory_order_relaxed) == self) return true;
    return false;
}

qnPoolBlock* qnPoolAcquire(std::uint32_t n, qnPoolWait wait) {
    if (n == 0) return nullptr;
    const int k = qnPoolSizeClass(n);
    if (k > kLargestClass) return nullptr;
    // Callers that run before the set-up still find the classes.
    qnInitMemoryPool();
    qnSemaphore* classUnits = ClassSemaphore(k);
    if (!classUnits) return nullptr;
    if (!TakeClassUnit(*classUnits, k, wait)) return nullptr;
    qnPoolBlock* block = nullptr;
    for (int i = 0; i < qnPoolBlocksPerClass && !block; ++i) {
        qnPoolBlock& candidate = poolBlocks[k * qnPoolBlocksPerClass + i];
        if (qnSemaphoreAcquire(candidate.free, 1, 0)) block = &candidate;
    }
    if (!block) {
        qnSemaphoreRelease(*classUnits, 1);
        return nullptr;
    }
    if (!qnPoolBlockMemory(block)) {
        const std::uint32_t size = qnPoolClassSize(k);
        void* memory = std::calloc(1, size);
        if (!memory) {
            qnSemaphoreRelease(block->free, 1);
            qnSemaphoreRelease(*classUnits, 1);
            return nullptr;
        }
        block->size = size;
        block->memory.store(memory, std::memory_order_relaxed);
    }
    block->holder.store(ThisThread(), std::memory_order_relaxed);
    return block;
}

namespace {
// Returns a block that the caller found to be one of the pool's.
void GiveBack(qnPoolBlock* block) {
    {
        std::lock_guard<std::mutex> held(block->free.mutex);
        if (block->free.count != 0) return;  // free already
        block->holder.store(0, std::memory_order_relaxed);
        block->free.count = 1;
    }
    block->free.wake.notify_all();
    if (qnSemaphore* classUnits = ClassSemaphore(block->sizeClass)) qnSemaphoreRelease(*classUnits, 1);
}
}  // namespace

void qnPoolRelease(qnPoolBlock* block) {
    if (IsPoolBlock(block)) GiveBack(block);
}

void* qnPoolAlloc(std::uint32_t n, qnPoolWait wait) {
    if (n > UINT32_MAX - 8) return nullptr;
    qnPoolBlock* block = qnPoolAcquire(n + 8, wait);
    if (!block) return nullptr;
    void* memory = qnPoolBlockMemory(block);
    std::memcpy(memory, &block, sizeof block);
    return static_cast<std::uint8_t*>(memory) + 8;
}

void* qnPoolDuplicate(const void* source, std::uint32_t n, qnPoolWait wait) {
    if (n > UINT32_MAX - 16) return nullptr;
    qnPoolBlock* block = qnPoolAcquire(n + 16, wait);
    if (!block) return nullptr;
    void* memory = qnPoolBlockMemory(block);
    std::memcpy(memory, &block, sizeof block);
    auto* data = static_cast<std::uint8_t*>(memory) + 8;
    if (n) std::memcpy(data, source, n);
    return data;
}

qnPoolBlock* qnPoolAcquireCopy(const void* source, std::uint32_t n, qnPoolWait wait) {
    qnPoolBlock* block = qnPoolAcquire(n, wait);
    if (block && n) std::memcpy(qnPoolBlockMemory(block), source, n);
    return block;
}

void qnPoolFree(void* pointer) {
    if (!pointer) return;
    qnPoolBlock* block;
    std::memcpy(&block, static_cast<std::uint8_t*>(pointer) - 8, sizeof block);
    if (!IsPoolBlock(block)) return;
    // The block may be another thread's, or have no memory at all.
    const auto* memory = static_cast<const std::uint8_t*>(block->memory.load(std::memory_order_relaxed));
    if (memory == nullptr || memory + 8 != pointer) return;
    GiveBack(block);
}

// The releases need no storage of the thread: without it, they release all
// the same.
QN_C_EXPORT(qn_ReleasePooledMemoryPtr, [](void* pointer) noexcept { qnPoolFree(pointer); })
(void* pointer) { qnPoolFree(pointer); }

bool qnPoolBlockIsFree(qnPoolBlock* block) { return qnSemaphoreCount(block->free) != 0; }

void qnPoolBlockFreeMemory(qnPoolBlock* block) {
    std::free(block->memory.exchange(nullptr, std::memory_order_relaxed));
    block->size = 0;
}

void qnPoolTrim() {
    for (int k = 0; k < qnPoolClassCount; ++k) {
        qnSemaphore* classUnits = ClassSemaphore(k);
        if (!classUnits || !qnSemaphoreAcquire(*classUnits, qnPoolBlocksPerClass, 0)) continue;
        for (int i = 0; i < qnPoolBlocksPerClass; ++i) qnPoolBlockFreeMemory(&poolBlocks[k * qnPoolBlocksPerClass + i]);
        qnSemaphoreRelease(*classUnits, qnPoolBlocksPerClass);
    }
}

namespace {
qnDetailRecord* TakeDetailRecord(std::int32_t frequency, qnPoolWait wait) {
    const bool large = frequency > 24;
    qnPoolBlock* block = qnPoolAcquire(large ? qnDetailLargeBytes : qnDetailSmallBytes, wait);
    if (!block) return nullptr;
    auto* record = static_cast<qnDetailRecord*>(qnPoolBlockMemory(block));
    std::memset(record, 0, sizeof(qnDetailRecord));
    record->block = block;
    record->rows = reinterpret_cast<double*>(reinterpret_cast<std::uint8_t*>(record) + sizeof(qnDetailRecord));
    record->large = large ? 1 : 0;
    return record;
}
}  // namespace

QN_C_EXPORT(AcquireDetailMemory, nullptr)(std::int32_t frequency) {
    return TakeDetailRecord(frequency, qnPoolWait::unbounded);
}

qnDetailRecord* qnAcquireDetailMemoryBriefly(std::int32_t frequency) {
    return TakeDetailRecord(frequency, qnPoolWait::brief);
}

bool qnDetailRecordOfThisLoad(const qnDetailRecord* record) {
    // The reference is checked against the pool's own records before it is
    // followed, so a kept record's old place is never read. The block may be
    // another thread's, being acquired or given back at this moment: its
    // memory field is read as the atomic it is. Only its value is compared,
    // nothing is read through it, so no order is needed: a record the
    // caller holds names a block whose memory cannot change meanwhile.
    return record != nullptr && IsPoolBlock(record->block) &&
           record->block->memory.load(std::memory_order_relaxed) == record;
}

namespace {
void ReleaseRecord(qnDetailRecord* record) noexcept {
    if (!qnDetailRecordOfThisLoad(record)) return;
    GiveBack(record->block);
}
}  // namespace

QN_C_EXPORT(ReleaseDetailMemory, ReleaseRecord)(qnDetailRecord* record) { ReleaseRecord(record); }
