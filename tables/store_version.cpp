/*
 * Counts, for each written name, how many writes have begun and ended, in one process-wide
 * registry behind a mutex, and tests reads against those counts. A qnStoreRead takes the counts of
 * its name when it is constructed. Its Ended call then calls the read settled only if no write was
 * under way then and none has begun since. qnIsCurrent checks every read of a version against the
 * begun count as it is now. A write that could not be given a slot counts against every name, so
 * it makes every read after it look stale.
 */
#include "tables/store_version.h"

#include <functional>
#include <mutex>

#include "platform/entry/kept_until_unload.h"

namespace {

struct Counts {
    std::uint64_t begun = 0, ended = 0;
};

struct Registry {
    std::mutex lock;
    // Written names, each with the 1-based slot of its counts.
    qnNameIndex names{256};
    std::vector<Counts> counts;
    // Writes of names that could not be remembered: counted against every name.
    Counts unremembered;

    // The writes that count against `name`, under the lock.
    Counts Of(qnNameText name) const {
        // Starting from the unremembered counts is what makes a slot-0 write raise every name's
        // totals; a name never written gets just those.
        Counts c = unremembered;
        const std::int32_t slot = names.find(name);
        if (slot > 0 && static_cast<std::size_t>(slot) <= counts.size()) {
            c.begun += counts[static_cast<std::size_t>(slot) - 1].begun;
            c.ended += counts[static_cast<std::size_t>(slot) - 1].ended;
        }
        return c;
    }
    // Any slot outside 1..counts.size(), including the 0 that SlotOf returns on failure, lands on
    // unremembered.
    Counts& At(std::int32_t slot) {
        return slot > 0 && static_cast<std::size_t>(slot) <= counts.size() ? counts[static_cast<std::size_t>(slot) - 1]
                                                                           : unremembered;
    }
    // The name's slot, remembered now if need be; 0 when it cannot be.
    std::int32_t SlotOf(qnNameText name) {
        try {
            const std::int32_t slot = names.find(name);
            if (slot > 0) return slot;
            // The counts entry is appended first so the index can store the slot it will have;
            // when add fails, pop_back keeps counts and names in step.
            counts.emplace_back();
            const auto added = static_cast<std::int32_t>(counts.size());
            if (names.add(added, name)) return added;
            counts.pop_back();
        } catch (...) {
        }
        return 0;
    }
};

// Kept through an exit: calls on other threads may still be reading.
qn::entry::KeptUntilUnload<Registry> g_registry;

}  // namespace

void qnStoreVersion::Add(qnNameRead read) {
    for (qnNameRead& kept : reads_) {
        if (kept.name != read.name) continue;
        // Two reads of one name merge into one settled read only when both agree: kept settled at
        // writes 3 plus a new settled read at writes 4 gives an unsettled read, which is never
        // current.
        kept.settled = kept.settled && read.settled && kept.writes == read.writes;
        return;
    }
    // Hash collisions only make ReadAsOne fall through to the pairwise compare; they never make
    // two versions look disjoint wrongly.
    names_ |= std::uint64_t{1} << (std::hash<std::u16string>{}(read.name) % 64);
    reads_.push_back(std::move(read));
}

void qnStoreVersion::Add(const qnStoreVersion& other) {
    for (const qnNameRead& read : other.reads_) Add(read);
}

bool qnStoreVersion::SharedNamesReadAsOne(const qnStoreVersion& other) const {
    for (const qnNameRead& mine : reads_)
        for (const qnNameRead& theirs : other.reads_)
            if (mine.name == theirs.name && !(mine.settled && theirs.settled && mine.writes == theirs.writes))
                return false;
    return true;
}

bool qnIsCurrent(const qnStoreVersion& version) {
    if (version.Reads().empty()) return true;
    Registry& registry = g_registry.get();
    const std::lock_guard<std::mutex> hold(registry.lock);
    for (const qnNameRead& read : version.Reads())
        if (!read.settled || registry.Of(read.name).begun != read.writes) return false;
    return true;
}

qnStoreRead::qnStoreRead(qnNameText name) : name_(qnNameKey(name).view()) {
    Registry& registry = g_registry.get();
    const std::lock_guard<std::mutex> hold(registry.lock);
    const Counts seen = registry.Of(name_);
    begun_ = seen.begun;
    ended_ = seen.ended;
}

qnNameRead qnStoreRead::Ended() const {
    Registry& registry = g_registry.get();
    std::uint64_t begunNow;
    {
        const std::lock_guard<std::mutex> hold(registry.lock);
        begunNow = registry.Of(name_).begun;
    }
    // The read keeps the begun count from construction as its writes. It is settled when begun
    // equalled ended then, so no write was under way, and begun has not moved since.
    return {name_, begun_, begun_ == ended_ && begunNow == begun_};
}

std::int32_t qnCountWriteBegun(qnNameText name) noexcept {
    Registry& registry = g_registry.get();
    const std::lock_guard<std::mutex> hold(registry.lock);
    const std::int32_t slot = registry.SlotOf(name);
    // With slot 0 this raises unremembered. The caller must pass the returned slot to
    // qnCountWriteEnded so the end lands on the same counts.
    ++registry.At(slot).begun;
    return slot;
}

void qnCountWriteEnded(std::int32_t slot) noexcept {
    Registry& registry = g_registry.get();
    const std::lock_guard<std::mutex> hold(registry.lock);
    ++registry.At(slot).ended;
}
