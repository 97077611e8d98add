#pragma once
// Owners of pooled memory that a worksheet body takes from the core through
// the entry-point table: a detail record, or a pooled block the core handed
// over. The memory goes back through the same table on every path out of
// the scope. The release never throws: a destructor may run while the core
// is unbound (a failed or reset binding), and the unbound stand-in throws;
// then the memory is left to the pool instead of ending the process.
#include <cstdint>
#include <utility>

#include "addin/entry_points.h"
#include "runtime/memory_pool.h"

namespace qn::addin {

template <class T, auto EntryPointTable::*ReleaseField>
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
        T* held = std::exchange(held_, nullptr);
        const auto release = qnEntryPointTable.*ReleaseField;  // read once: the check and the call agree
        if (held == nullptr || !IsBound(release)) return;
        try {
            release(held);
        } catch (...) {
        }
    }

private:
    T* held_ = nullptr;
};

// A detail record from the pool.
class PooledDetail : public PooledHold<qnDetailRecord, &EntryPointTable::ReleaseDetailMemory> {
public:
    using PooledHold::PooledHold;
    // Takes a record of the frequency's class without waiting: null at once
    // when every block of the class is taken (the thread that recalculates
    // may be the one holding them) or its memory cannot be had. The record
    // goes back through the bound release; unbound, it throws like every
    // entry point and takes nothing.
    static PooledDetail Acquire(std::int32_t frequency) {
        if (!IsBound(qnEntryPointTable.AcquireDetailMemory) || !IsBound(qnEntryPointTable.ReleaseDetailMemory))
            throw CoreNotBound{};
        return PooledDetail(qnTryAcquireDetailMemory(frequency));
    }
};

// A block the core allocated from the pool for the caller to read.
using PooledMemory = PooledHold<void, &EntryPointTable::qn_ReleasePooledMemoryPtr>;

}  // namespace qn::addin
