#include "tables/recent_lookups.h"

#include <algorithm>
#include <array>

#include "platform/entry/thread_storage.h"

namespace {

// Names of stored tables are short; an expression longer than this is
// looked up the ordinary way every time.
constexpr std::size_t kMaxUnits = 64;
constexpr std::size_t kEntries = 8;

struct Remembered {
    const qnObjectTable* pool = nullptr;
    qnLockedObject* object = nullptr;
    std::uint64_t generation = 0;
    std::size_t length = 0;
    std::array<char16_t, kMaxUnits> text{};

    // Whether this entry is for exactly `t` (which ends with its 0 unit) in
    // `p`. Remembered texts hold no 0 unit, so the comparison stops at the
    // end of a shorter `t` and never reads past it: each unit of `t` is read
    // only after every unit before it has matched. Four units a round, each
    // with its own test (the loop's own count and test showed on every
    // call, at a name's length in units).
    bool Matches(const qnObjectTable* p, const char16_t* t) const {
        if (pool != p) return false;
        const char16_t* const r = text.data();
        const std::size_t rounds = length & ~std::size_t{3};
        std::size_t k = 0;
        for (; k != rounds; k += 4) {
            if (t[k] != r[k]) return false;
            if (t[k + 1] != r[k + 1]) return false;
            if (t[k + 2] != r[k + 2]) return false;
            if (t[k + 3] != r[k + 3]) return false;
        }
        for (; k != length; ++k)
            if (t[k] != r[k]) return false;
        return t[length] == u'\0';
    }
};

struct Recent {
    std::array<Remembered, kEntries> entries{};
    std::size_t next = 0;
};

// Each thread's recent lookups; a thread without room for them remembers
// nothing and looks every name up the ordinary way.
qn::entry::PerThread<Recent> g_recent;

// Length of the text when it is short enough to remember, else kMaxUnits + 1.
std::size_t ShortLength(const char16_t* text) {
    std::size_t n = 0;
    while (n <= kMaxUnits && text[n] != u'\0') ++n;
    return n;
}

}  // namespace

qnLockedObject* qnRecentFind(qnObjectTable* pool, const char16_t* text) {
    Recent* recent = g_recent.Find();
    if (pool == nullptr || text == nullptr || recent == nullptr) return nullptr;
    for (Remembered& entry : recent->entries) {
        if (!entry.Matches(pool, text)) continue;
        qnLockedObject* object = pool->relockIfUnchanged(entry.object, entry.generation);
        // Stale or busy: drop the entry so that the next lookup refreshes it.
        if (object == nullptr) entry = Remembered();
        return object;
    }
    return nullptr;
}

void qnRecentRemember(qnObjectTable* pool, const char16_t* text, qnLockedObject* object, std::uint64_t seen) {
    if (pool == nullptr || text == nullptr || object == nullptr) return;
    const std::size_t n = ShortLength(text);
    if (n > kMaxUnits) return;
    Recent* recent = g_recent.Find();
    if (recent == nullptr) return;
    Remembered* slot = nullptr;
    for (Remembered& entry : recent->entries) {
        if (entry.Matches(pool, text)) slot = &entry;
    }
    if (slot == nullptr) {
        slot = &recent->entries[recent->next];
        recent->next = (recent->next + 1) % kEntries;
    }
    slot->pool = pool;
    slot->object = object;
    slot->generation = seen;
    slot->length = n;
    std::copy(text, text + n, slot->text.begin());
}

void qnRecentForget() {
    if (Recent* recent = g_recent.Find()) *recent = Recent();
}
