#include "tables/store_writes.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/entry/kept_until_unload.h"

namespace {

struct Writes {
    std::mutex lock;
    // Written names, each with the 1-based place of its last write's
    // generation in `at`.
    qnNameIndex names{256};
    std::vector<std::uint64_t> at;
    // Items fetched before this generation are all old: a write whose name
    // could not be remembered moved it.
    std::uint64_t floor = 0;
};

// Kept through an exit: calls on other threads may still be reading.
qn::entry::KeptUntilUnload<Writes> g_writes;
// Moved only under g_writes' lock, read anywhere.
std::atomic<std::uint64_t> g_generation{0};

// Remembers the write of `name` at `generation`; false when it cannot.
bool Remember(Writes& writes, qnNameText name, std::uint64_t generation) {
    try {
        const std::int32_t place = writes.names.find(name);
        if (place > 0 && static_cast<std::size_t>(place) <= writes.at.size()) {
            writes.at[static_cast<std::size_t>(place) - 1] = generation;
            return true;
        }
        writes.at.push_back(generation);
        if (writes.names.add(static_cast<std::int32_t>(writes.at.size()), name)) return true;
        writes.at.pop_back();
    } catch (...) {
    }
    return false;
}

}  // namespace

std::uint64_t qnStoreGeneration() { return g_generation.load(std::memory_order_seq_cst); }

void qnNoteStoreWrite(qnNameText name) {
    Writes& writes = g_writes.get();
    const std::lock_guard<std::mutex> hold(writes.lock);
    const std::uint64_t generation = g_generation.load(std::memory_order_relaxed) + 1;
    if (!Remember(writes, name, generation)) writes.floor = generation;
    g_generation.store(generation, std::memory_order_seq_cst);
}

bool qnItemStillCurrent(qnNameText name, std::uint64_t& stamp) noexcept {
    if (stamp == g_generation.load(std::memory_order_seq_cst)) return true;
    Writes& writes = g_writes.get();
    const std::lock_guard<std::mutex> hold(writes.lock);
    if (stamp < writes.floor) return false;
    try {
        const std::int32_t place = writes.names.find(name);
        if (place > 0 && static_cast<std::size_t>(place) <= writes.at.size() &&
            writes.at[static_cast<std::size_t>(place) - 1] > stamp)
            return false;
    } catch (...) {
        return false;
    }
    // No write of the name since: current as of now (the generation moves
    // only under this lock).
    stamp = g_generation.load(std::memory_order_relaxed);
    return true;
}
