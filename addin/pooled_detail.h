#pragma once
// Owners of pooled memory that a worksheet body holds, each given back on
// every path out of the scope by the same way it came in.
//
// A detail record comes from the pool and goes back to it directly: the
// body takes it with the pool's brief wait (qnAcquireDetailMemoryBriefly),
// which the exported AcquireDetailMemory of the entry-point table, waiting
// without bound, cannot give; the pool is there from the library's load,
// bound core or not.
//
// A pooled block that the core handed over (a series' information) came
// through the entry-point table and goes back through it. That release never
// throws: a destructor may run while the core is unbound (a failed or reset
// binding), and the unbound stand-in throws; then the memory is left to the
// pool instead of ending the process.
#include <cstdint>
#include <utility>

#include "addin/entry_points.h"
#include "runtime/memory_pool.h"

namespace qn::addin {

// Holds a T and gives it back through GiveBack::To(T*) (noexcept).
template <class T, class GiveBack>
class PooledHold {
public:
    PooledHold() = default;
    explicit PooledHold(T* adopted) noexcept : held_(adopted) {}
    ~PooledHold() { Reset(); }
    PooledHold(PooledHold&& other) noexcept : held_(std::exchange(other.held_, nullptr)) {}
    PooledHold& operator=(PooledHold&& other) noexcept {
        if (this != &other) {
            Reset();
            held_ = std::exchange(other.held_, nullptr);
        }
        return *this;
    }
    PooledHold(const PooledHold&) = delete;
    PooledHold& operator=(const PooledHold&) = delete;

    T* get() const noexcept { return held_; }
    T* operator->() const noexcept { return held_; }
    explicit operator bool() const noexcept { return held_ != nullptr; }
    // Gives the memory up without releasing it (it was handed on).
    T* Release() noexcept { return std::exchange(held_, nullptr); }
    void Reset() noexcept {
        if (T* held = std::exchange(held_, nullptr)) GiveBack::To(held);
    }

private:
    T* held_ = nullptr;
};

// Back to the pool (a record of another load, or one the caller made, is
// left alone by the release itself).
struct DetailBackToPool {
    static void To(qnDetailRecord* record) noexcept { ReleaseDetailMemory(record); }
};

// Back through the table's qn_ReleasePooledMemoryPtr, when it is bound.
struct PooledBackThroughTable {
    static void To(void* memory) noexcept {
        const auto release = qnEntryPointTable.qn_ReleasePooledMemoryPtr;  // read once: the check and the call agree
        if (!IsBound(release)) return;
        try {
            release(memory);
        } catch (...) {
        }
    }
};

// A detail record from the pool.
class PooledDetail : public PooledHold<qnDetailRecord, DetailBackToPool> {
public:
    using PooledHold::PooledHold;
    // Takes a record of the frequency's class with the pool's brief wait:
    // null at once when every block of the class is taken and this thread
    // holds one of them (a macro that took them, then recalculates), null
    // after about a second when other threads hold them all that time, and
    // null when its memory cannot be had.
    static PooledDetail Acquire(std::int32_t frequency) {
        return PooledDetail(qnAcquireDetailMemoryBriefly(frequency));
    }
};

// A block the core allocated from the pool for the caller to read.
using PooledMemory = PooledHold<void, PooledBackThroughTable>;

}  // namespace qn::addin
