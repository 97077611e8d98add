/*
 * Maps names to values through hash buckets keyed by normalised UTF-16 text, with locked tables
 * built on top. A qnNameKey normalises its text once, storing it inline or in a heap array, and
 * hashes it through a 65536-entry permutation that is loaded lazily: the built-in table first, or
 * a rebuilt one published atomically. NameBuckets keeps a growable entry array per bucket and
 * moves keys between slots instead of copying them. LockedNameTable guards the buckets with
 * TableLock's recursive mutex, taken either for a single call or across several calls under a
 * token from beginToken, which every WithToken method checks. qnNameTable hands its values to a
 * release callback, qnObjectTable locks the objects it finds and delays deleting held ones through
 * a retired list and a generation counter, and qnNameIndex maps names to integers without any
 * lock.
 */
#include "runtime/name_tables.h"

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/entry/kept_until_unload.h"
#include "runtime/hash_permutation.h"
#include "runtime/text.h"

namespace {

// Number of live keys whose text is on the heap, as qnNameKeyHeapCount reports it: raised when the
// constructor allocates a heap array and lowered in clear.
std::atomic<std::int32_t> heapKeys{0};

using HashPermutation = std::array<std::uint16_t, 65536>;

// Every permutation built is kept for the life of the process: a rebuild
// publishes a fresh copy, so readers never see a table being written, and a
// reader that loaded an older one may still hash with it.
struct BuiltPermutations {
    // Serialises rebuilds on different threads that push onto the kept list at the same time.
    std::mutex lock;
    std::vector<std::unique_ptr<HashPermutation>> kept;
};

// Function-local static, so the list is created on the first rebuild and not before.
BuiltPermutations& Built() {
    // Kept through an exit: calls on other threads may still read the tables.
    static qn::entry::KeptUntilUnload<BuiltPermutations> built;
    return *built;
}

// Written by the build from qnFillHashPermutation, which the rebuild runs.
constexpr std::uint16_t kBuiltInPermutation[qnHashPermutationSize] = {
#include "runtime/hash_permutation.inc"
};

// Fills a new table, hands it to the kept list under the lock and returns its data, which stays
// valid because nothing frees the table before an unload.
const std::uint16_t* BuildPermutation() {
    auto table = std::make_unique<HashPermutation>();
    HashPermutation& t = *table;
    qnFillHashPermutation(t.data());
    BuiltPermutations& built = Built();
    const std::lock_guard<std::mutex> hold(built.lock);
    built.kept.push_back(std::move(table));
    // Moving the unique_ptr does not relocate the array, so the address taken before the move is
    // still the table's.
    return t.data();
}

// Null until the first hash or rebuild, then the built-in table or the latest rebuild; stores and
// loads are release and acquire, so a reader sees a fully filled table.
std::atomic<const std::uint16_t*> permutation{nullptr};

// The tables' arrays come from here: null when memory is exhausted instead of
// an exception, which the callers turn into their failure value or code.
template <class T>
std::unique_ptr<T[]> NewArrayOrNull(std::size_t n) {
    // Nothrow new yields null on exhaustion, and the unique_ptr then holds null.
    return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}
template <class T>
std::unique_ptr<T> NewOrNull() {
    return std::unique_ptr<T>(new (std::nothrow) T);
}

// The first hash of the process installs the built-in table through qnBuildNameHashTable.
const std::uint16_t* Permutation() {
    const std::uint16_t* table = permutation.load(std::memory_order_acquire);
    return table ? table : qnBuildNameHashTable();
}

// Examples: 0 or 1 gives 2, 7 gives 8, 8 stays 8, 70000 gives 65534, so the result always fits the
// uint16_t bucketCount.
std::int32_t EvenBucketCount(std::int32_t requested) {
    // Rounded up to even and kept within 16 bits: 0 buckets would divide by zero.
    if (requested < 2) return 2;
    if (requested > 65534) return 65534;
    return requested + (requested & 1);
}

// Throws the code itself as an int exception.
[[noreturn]] void ThrowCode(std::int32_t code) { throw code; }

}  // namespace

// Returns 0 both for an empty name and for one longer than qnNameKey::kMaxLength.
std::uint32_t qnNormalisedNameLength(qnNameText name) {
    const std::size_t length = qnNormalizedNameLength(name.view);
    return length > qnNameKey::kMaxLength ? 0 : static_cast<std::uint32_t>(length);
}

std::uint32_t qnNormaliseName(qnNameText name, char16_t* destination) {
    return static_cast<std::uint32_t>(qnNormalizeNameTo(name.view, destination));
}

// Leaves an already published table in place, whether built in or rebuilt.
const std::uint16_t* qnBuildNameHashTable() {
    const std::uint16_t* table = permutation.load(std::memory_order_acquire);
    if (table) return table;
    const std::uint16_t* expected = nullptr;
    // When another thread has published first, expected comes back non-null and nothing is stored;
    // the load below then returns whichever table won.
    permutation.compare_exchange_strong(expected, kBuiltInPermutation, std::memory_order_acq_rel);
    return permutation.load(std::memory_order_acquire);
}

// Always installs a new table, even over an existing one; a reader still hashing with the old
// pointer keeps a valid table because every built table is kept.
const std::uint16_t* qnRebuildNameHashTable() {
    const std::uint16_t* fresh = BuildPermutation();
    permutation.store(fresh, std::memory_order_release);
    return fresh;
}

std::int32_t qnNameKeyHeapCount() { return heapKeys.load(); }

// --- qnNameKey ---------------------------------------------------------------

qnNameKey::qnNameKey(qnNameText name) {
    // A rejected name leaves the key empty with terminated text; insert tells the
    // allocation-failure case apart through lacksMemory_ and reports noMemory instead of adding an
    // empty name.
    inline_[0] = 0;
    const std::size_t length = qnNormalizedNameLength(name.view);
    if (length == 0 || length > kMaxLength) return;
    char16_t* destination = inline_;
    // Names of up to kInlineUnits units stay inline; longer ones get length + 1 units so that the
    // terminator fits.
    if (length > kInlineUnits) {
        heap_ = NewArrayOrNull<char16_t>(length + 1);
        if (!heap_) {
            lacksMemory_ = true;  // an empty key
            return;
        }
        heapKeys.fetch_add(1, std::memory_order_relaxed);
        destination = heap_.get();
    }
    length_ = static_cast<std::uint16_t>(qnNormalizeNameTo(name.view, destination));
}

void qnNameKey::clear() {
    if (heap_) {
        heap_.reset();
        heapKeys.fetch_sub(1, std::memory_order_relaxed);
    }
    forget();
}

// Compares lengths first and then length_ units; the terminators are not compared.
bool qnNameKey::equals(const qnNameKey& other) const {
    return length_ == other.length_ && std::memcmp(text(), other.text(), length_ * sizeof(char16_t)) == 0;
}

// A heap text moves by pointer and the target's inline text is blanked; an inline text is copied
// together with its terminator (length_ + 1 units). The self-move guard keeps forget from emptying
// the key itself.
void qnNameKey::moveTo(qnNameKey& target) {
    if (&target == this) return;
    if (heap_) {
        target.heap_ = std::move(heap_);
        target.inline_[0] = 0;
    } else {
        target.heap_.reset();
        std::memcpy(target.inline_, inline_, (length_ + 1) * sizeof(char16_t));
    }
    target.length_ = length_;
    forget();
}

// An empty key or a zero bucket count hashes to 0. The seed 32749 is XORed with each unit and
// looked up in the table; the final value is reduced modulo the bucket count, so an h of 1001 with
// 8 buckets falls into bucket 1.
std::uint16_t qnNameKey::hash(std::uint16_t bucketCount) const {
    if (length_ == 0 || bucketCount == 0) return 0;
    const std::uint16_t* table = Permutation();
    const char16_t* units = text();
    std::uint16_t h = 32749;
    // The uint16_t cast keeps the index within the table's 65536 entries.
    for (std::uint16_t i = 0; i < length_; ++i) h = table[static_cast<std::uint16_t>(units[i] ^ h)];
    return static_cast<std::uint16_t>(h % bucketCount);
}

// The destination must have room for length_ + 1 units, the terminator included.
void qnNameKey::copyTextTo(char16_t* destination) const {
    std::memcpy(destination, text(), length_ * sizeof(char16_t));
    destination[length_] = 0;
}

// --- buckets -------------------------------------------------------------------

namespace qn::runtime::detail {

template <class Value>
NameBuckets<Value>::NameBuckets(std::int32_t requestedBuckets) {
    bucketCount = static_cast<std::uint16_t>(EvenBucketCount(requestedBuckets));
    buckets = NewArrayOrNull<Bucket>(bucketCount);
    if (!buckets) ThrowCode(qnMemoryExhaustedCode);
}

template <class Value>
typename NameBuckets<Value>::Entry* NameBuckets<Value>::find(const qnNameKey& key) const {
    const Bucket& bucket = buckets[key.hash(bucketCount)];
    for (std::int32_t i = 0; i < bucket.count; ++i)
        if (bucket.entries[i].key.equals(key)) return &bucket.entries[i];
    return nullptr;
}

template <class Value>
qnInsertResult NameBuckets<Value>::insert(Value value, qnNameKey& key) {
    // The caller's key keeps its text when the result is noMemory or present; only on added is it
    // moved into the entry, which leaves it empty.
    if (key.lacksMemory()) return {qnInsertResult::noMemory};
    Bucket& bucket = buckets[key.hash(bucketCount)];
    for (std::int32_t i = 0; i < bucket.count; ++i)
        if (bucket.entries[i].key.equals(key)) return {qnInsertResult::present};
    if (bucket.count >= bucket.capacity) {
        // Capacity grows in steps of four: 0 becomes 4, 4 becomes 8, 8 becomes 12.
        const std::int32_t capacity = (bucket.capacity & ~3) + 4;
        std::unique_ptr<Entry[]> grown = NewArrayOrNull<Entry>(capacity);
        if (!grown) return {qnInsertResult::noMemory};
        // Entries are moved into the new array before the assignment below frees the old one, and
        // moveTo leaves each old key empty.
        for (std::int32_t i = 0; i < bucket.count; ++i) {
            bucket.entries[i].key.moveTo(grown[i].key);
            grown[i].value = bucket.entries[i].value;
        }
        bucket.entries = std::move(grown);
        bucket.capacity = capacity;
    }
    // The slot at count is unused: either a default entry or one that an earlier removal left
    // empty.
    Entry& entry = bucket.entries[bucket.count];
    entry.value = value;
    key.moveTo(entry.key);
    ++bucket.count;
    ++entryCount;
    // High-water mark only: neither removals nor sweeps lower it.
    if (bucket.count > largestBucket) largestBucket = bucket.count;
    return {qnInsertResult::added};
}

template <class Value>
void NameBuckets<Value>::removeAt(Bucket& bucket, std::int32_t i) {
    bucket.entries[i].key.clear();
    bucket.entries[i].value = Value{};
    for (std::int32_t j = i + 1; j < bucket.count; ++j) {
        bucket.entries[j].key.moveTo(bucket.entries[j - 1].key);
        bucket.entries[j - 1].value = bucket.entries[j].value;
        bucket.entries[j].value = Value{};
    }
    --bucket.count;
    --entryCount;
}

template <class Value>
bool NameBuckets<Value>::removeEntry(const qnNameKey& key, Value* removed) {
    Bucket& bucket = buckets[key.hash(bucketCount)];
    for (std::int32_t i = 0; i < bucket.count; ++i) {
        if (!bucket.entries[i].key.equals(key)) continue;
        if (removed) *removed = bucket.entries[i].value;
        removeAt(bucket, i);
        return true;
    }
    return false;
}

template <class Value>
template <class Drop>
void NameBuckets<Value>::sweep(Drop drop) {
    for (std::int32_t b = 0; b < bucketCount; ++b) {
        Bucket& bucket = buckets[b];
        std::int32_t kept = 0;
        const std::int32_t visited = bucket.count;
        for (std::int32_t r = 0; r < visited; ++r) {
            Entry& entry = bucket.entries[r];
            if (drop(entry.value)) {
                entry.key.clear();
                entry.value = Value{};
                --entryCount;
                continue;
            }
            if (kept != r) {
                entry.key.moveTo(bucket.entries[kept].key);
                bucket.entries[kept].value = entry.value;
                entry.value = Value{};
            }
            ++kept;
        }
        bucket.count = kept;
    }
}

template <class Value>
void NameBuckets<Value>::clearAll() {
    for (std::int32_t b = 0; b < bucketCount; ++b) {
        Bucket& bucket = buckets[b];
        for (std::int32_t i = 0; i < bucket.count; ++i) {
            bucket.entries[i].key.clear();
            bucket.entries[i].value = Value{};
        }
        bucket.count = 0;
    }
    entryCount = 0;
}

template <class Value>
typename NameBuckets<Value>::Entry* NameBuckets<Value>::first() {
    for (std::int32_t b = bucketCount - 1; b >= 0; --b) {
        if (buckets[b].count > 0) {
            iterBucket = b;
            iterEntry = buckets[b].count - 1;
            return &buckets[b].entries[iterEntry];
        }
    }
    iterBucket = iterEntry = -1;
    return nullptr;
}

template <class Value>
typename NameBuckets<Value>::Entry* NameBuckets<Value>::next() {
    if (iterBucket < 0) return nullptr;
    // Walking backwards, removing the current entry shifts only entries that were already visited;
    // the bound check moves to an earlier bucket when this one has shrunk below the cursor.
    if (iterEntry > 0 && iterEntry - 1 < buckets[iterBucket].count) {
        --iterEntry;
        return &buckets[iterBucket].entries[iterEntry];
    }
    for (std::int32_t b = iterBucket - 1; b >= 0; --b) {
        if (buckets[b].count > 0) {
            iterBucket = b;
            iterEntry = buckets[b].count - 1;
            return &buckets[b].entries[iterEntry];
        }
    }
    iterBucket = iterEntry = -1;
    return nullptr;
}

template <class Value>
typename NameBuckets<Value>::Entry* NameBuckets<Value>::entryAt(std::int32_t bucket, std::int32_t i) const {
    if (bucket < 0 || bucket >= bucketCount || i < 0 || i >= buckets[bucket].count) return nullptr;
    return &buckets[bucket].entries[i];
}

// The template definitions are in this file, so every Value type in use must be instantiated here.
template class NameBuckets<void*>;
template class NameBuckets<qnLockedObject*>;
template class NameBuckets<std::int32_t>;

// A failed nothrow allocation of the mutex is turned into the memory-exhausted code.
TableLock::TableLock() : mutex_(NewOrNull<std::recursive_timed_mutex>()) {
    if (!mutex_) ThrowCode(qnMemoryExhaustedCode);
}

// Locks the mutex and keeps it held until endToken. The first token is 1028 and later ones count
// up from there; check accepts only the token stored last, on the thread that stored it.
std::int32_t TableLock::beginToken() {
    mutex_->lock();
    if (next_ == 0) next_ = 1028;
    const std::int32_t token = next_++;
    current_.store(token, std::memory_order_release);
    owner_.store(std::this_thread::get_id(), std::memory_order_release);
    return token;
}

// Throws qnWrongTokenCode for token 0, for a token that is not the current one, or for a call from
// any thread other than the one that began it.
void TableLock::check(std::int32_t token) const {
    if (token == 0 || token != current_.load(std::memory_order_acquire) ||
        owner_.load(std::memory_order_acquire) != std::this_thread::get_id())
        ThrowCode(qnWrongTokenCode);
}

// The token and owner are cleared before the unlock, so no stale token is still current once
// another thread takes the mutex.
void TableLock::endToken(std::int32_t token) {
    check(token);
    if (next_ == 0) next_ = 1028;
    current_.store(0, std::memory_order_release);
    owner_.store(std::thread::id(), std::memory_order_release);
    mutex_->unlock();
}

// Token 0 stands for a mutex taken without a token, which is simply unlocked.
void TableLock::endTokenIf(std::int32_t token) {
    if (token != 0)
        endToken(token);
    else
        mutex_->unlock();
}

}  // namespace qn::runtime::detail

// --- qnNameTable -------------------------------------------------------------

namespace {
using Guard = std::lock_guard<std::recursive_timed_mutex>;

// An empty name, or one whose first unit is 0, is treated as absent without building a key.
bool FirstUnitZero(const qnNameText& name) { return name.view.empty() || name.view[0] == 0; }
}  // namespace

// --- the shared part of the locked tables ------------------------------------

namespace qn::runtime::detail {

template <class Value>
qnInsertResult LockedNameTable<Value>::insertUnlocked(Value object, qnNameText name) {
    qnNameKey key(name);
    return buckets_.insert(object, key);
}
template <class Value>
qnInsertResult LockedNameTable<Value>::add(Value object, qnNameText name) {
    // Normalisation and any heap allocation for the key happen outside the critical section.
    qnNameKey key(name);  // built before the lock is taken
    Guard hold(lock_.mutex());
    return buckets_.insert(object, key);
}
template <class Value>
qnInsertResult LockedNameTable<Value>::addWithToken(std::int32_t token, Value object, qnNameText name) {
    lock_.check(token);
    return insertUnlocked(object, name);
}

template <class Value>
bool LockedNameTable<Value>::containsUnlocked(qnNameText name) {
    const qnNameKey key(name);
    return buckets_.find(key) != nullptr;
}
template <class Value>
bool LockedNameTable<Value>::contains(qnNameText name) {
    const qnNameKey key(name);
    Guard hold(lock_.mutex());
    return buckets_.find(key) != nullptr;
}
template <class Value>
bool LockedNameTable<Value>::containsWithToken(std::int32_t token, qnNameText name) {
    lock_.check(token);
    return containsUnlocked(name);
}

template <class Value>
std::int32_t LockedNameTable<Value>::count() {
    Guard hold(lock_.mutex());
    return buckets_.entryCount;
}
template <class Value>
std::int32_t LockedNameTable<Value>::countWithToken(std::int32_t token) {
    lock_.check(token);
    return buckets_.entryCount;
}
template <class Value>
std::int32_t LockedNameTable<Value>::fillPercent() {
    Guard hold(lock_.mutex());
    return buckets_.fillPercent();
}
template <class Value>
std::int32_t LockedNameTable<Value>::fillPercentWithToken(std::int32_t token) {
    lock_.check(token);
    return buckets_.fillPercent();
}
template <class Value>
std::int32_t LockedNameTable<Value>::largestBucket() {
    Guard hold(lock_.mutex());
    return buckets_.largestBucket;
}
template <class Value>
std::int32_t LockedNameTable<Value>::largestBucketWithToken(std::int32_t token) {
    lock_.check(token);
    return buckets_.largestBucket;
}
template <class Value>
std::uint16_t LockedNameTable<Value>::bucketCountWithToken(std::int32_t token) {
    lock_.check(token);
    return buckets_.bucketCount;
}

template <class Value>
typename LockedNameTable<Value>::Entry* LockedNameTable<Value>::first(std::int32_t token) {
    lock_.check(token);
    return buckets_.first();
}
template <class Value>
typename LockedNameTable<Value>::Entry* LockedNameTable<Value>::next(std::int32_t token) {
    lock_.check(token);
    return buckets_.next();
}

template class LockedNameTable<void*>;
template class LockedNameTable<qnLockedObject*>;

}  // namespace qn::runtime::detail

qnNameTable::qnNameTable(std::int32_t bucketCount, ReleaseCallback release)
    : LockedNameTable(bucketCount), release_(release) {}

// Moves every entry out of other under a token, setting each of other's values to null so that
// other's destructor does not release them; on an exception the token is ended and the exception
// rethrown.
qnNameTable::qnNameTable(qnNameTable& other, std::int32_t bucketCount)
    : LockedNameTable(bucketCount), release_(other.release_) {
    const std::int32_t token = other.beginToken();
    try {
        for (Entry* entry = other.first(token); entry; entry = other.next(token)) {
            insertUnlocked(entry->value, entry->key.view());
            entry->value = nullptr;
        }
    } catch (...) {
        other.endToken(token);
        throw;
    }
    other.endToken(token);
}

// Passes every non-null value to the release callback, if one was given, before clearing the
// buckets.
qnNameTable::~qnNameTable() {
    Guard hold(lock_.mutex());
    for (std::int32_t b = 0; b < buckets_.bucketCount; ++b) {
        auto& bucket = buckets_.buckets[b];
        for (std::int32_t i = 0; i < bucket.count; ++i)
            if (bucket.entries[i].value && release_) release_(bucket.entries[i].value);
    }
    buckets_.clearAll();
}



void* qnNameTable::findUnlocked(qnNameText name) {
    if (FirstUnitZero(name)) return nullptr;
    const qnNameKey key(name);
    const Entry* entry = buckets_.find(key);
    return entry ? entry->value : nullptr;
}
void* qnNameTable::find(qnNameText name) {
    if (FirstUnitZero(name)) return nullptr;
    const qnNameKey key(name);
    Guard hold(lock_.mutex());
    const Entry* entry = buckets_.find(key);
    return entry ? entry->value : nullptr;
}
void* qnNameTable::findWithToken(std::int32_t token, qnNameText name) {
    lock_.check(token);
    return findUnlocked(name);
}

// A null value is removed at once; a non-null value is removed only when releases accepts it, and
// otherwise the entry stays.
void qnNameTable::removeUnlocked(qnNameText name) {
    const qnNameKey key(name);
    auto& bucket = buckets_.buckets[key.hash(buckets_.bucketCount)];
    for (std::int32_t i = 0; i < bucket.count; ++i) {
        if (!bucket.entries[i].key.equals(key)) continue;
        void* value = bucket.entries[i].value;
        if (value && !releases(value)) return;
        buckets_.removeAt(bucket, i);
        return;
    }
}
void qnNameTable::remove(qnNameText name) {
    Guard hold(lock_.mutex());
    removeUnlocked(name);
}
void qnNameTable::removeWithToken(std::int32_t token, qnNameText name) {
    lock_.check(token);
    removeUnlocked(name);
}

std::int32_t qnNameTable::bucketSize(std::int32_t i) {
    Guard hold(lock_.mutex());
    return buckets_.bucketSize(i);
}
std::int32_t qnNameTable::bucketSizeWithToken(std::int32_t token, std::int32_t i) {
    lock_.check(token);
    return buckets_.bucketSize(i);
}

// Drops entries whose value is null or accepted by releases.
void qnNameTable::sweep(std::int32_t token) {
    lock_.check(token);
    buckets_.sweep([this](void* value) { return !value || releases(value); });
}


// --- qnObjectTable -----------------------------------------------------------

qnObjectTable::qnObjectTable(std::int32_t bucketCount) : LockedNameTable(bucketCount) {}

// Closes the passage and deletes retired objects before sweeping, so that no relock races the
// deletions; every entry is removed whether or not its object was deleted.
qnObjectTable::~qnObjectTable() {
    Guard hold(lock_.mutex());
    closePassage();
    deleteRetired();
    buckets_.sweep([](qnLockedObject* object) {
        // Objects that some thread holds are left alive: it still uses them.
        if (object) takeForDeletion(object).reset();
        return true;
    });
}

// Kind 0 matches anything, kMortalityKind matches any object kind that contains all of its bits,
// and every other kind must be equal.
bool qnObjectTable::kindMatches(std::int32_t objectKind, std::int32_t kind) {
    if (kind == 0) return true;
    if (kind == kMortalityKind) return (objectKind & kMortalityKind) == kMortalityKind;
    return objectKind == kind;
}

// When tryLockSole succeeds, the lock is dropped and ownership passes to the returned pointer,
// which deletes the object when it goes; otherwise null, and the object is left alive.
std::unique_ptr<qnLockedObject> qnObjectTable::takeForDeletion(qnLockedObject* object) {
    if (!object->tryLockSole()) return nullptr;
    object->unlock();
    return std::unique_ptr<qnLockedObject>(object);
}

// Moving the generation makes every relockIfUnchanged that holds an older value fail; the spin
// then waits out any relock already between its announcement and its withdrawal. Callers hold the
// table lock.
void qnObjectTable::closePassage() {
    generation_.fetch_add(1, std::memory_order_seq_cst);
    // A relock's window is a few instructions and never waits for anything.
    // Each relock counts on its thread's line, so a zero total means that
    // every line was seen without a relock on it.
    while (passing_.total() != 0) std::this_thread::yield();
}

// The object arrives locked; on a kind mismatch it is unlocked again, so the caller holds a lock
// only for a non-null result.
qnLockedObject* qnObjectTable::lockAndFilter(qnLockedObject* object, std::int32_t kind) {
    if (!kindMatches(object->kind, kind)) {
        object->unlock();
        return nullptr;
    }
    return object;
}

// Succeeds only if no closePassage has happened since seen was read. A shared object gains a
// reader count on this thread's line instead of a lock; any other object takes a non-waiting
// tryLock.
qnLockedObject* qnObjectTable::relockIfUnchanged(qnLockedObject* object, std::uint64_t seen) {
    // Announce the relock before reading the generation; closePassage moves
    // the generation before it waits for the announcements to clear, so one
    // of the two sees the other (both sequentially consistent).
    const int line = qnSpreadCount::threadLine();
    passing_.addOn(line, 1);
    bool held = generation_.load(std::memory_order_seq_cst) == seen;
    if (held && object->shared_)
        object->readers_.addOn(line, 1);
    else if (held)
        held = object->tryLock(0);
    passing_.addOn(line, -1);
    return held ? object : nullptr;
}

// Returns the object locked, or null when the name is absent or its kind does not match.
qnLockedObject* qnObjectTable::lookUp(qnNameText name, std::int32_t kind) {
    if (FirstUnitZero(name)) return nullptr;
    const qnNameKey key(name);
    std::unique_lock<std::recursive_timed_mutex> table(lock_.mutex());
    const Entry* entry = buckets_.find(key);
    qnLockedObject* object = entry ? entry->value : nullptr;
    if (!object) return nullptr;
    // Fast path: the object is free, so it is locked while the table is still held and the table
    // is released before the kind filter runs.
    if (object->tryLock(0)) {
        table.unlock();
        return lockAndFilter(object, kind);
    }
    // Another thread holds the object. Waiting for it with the table held
    // would stall every lookup, and deadlock against a holder that looks up
    // in this table next. Pin the object so that no deletion takes it, and
    // wait without the table.
    object->pins_.fetch_add(1, std::memory_order_acq_rel);
    table.unlock();
    object->lock();
    object->pins_.fetch_sub(1, std::memory_order_acq_rel);
    return lockAndFilter(object, kind);
}

qnLockedObject* qnObjectTable::find(qnNameText name) { return lookUp(name, 0); }
qnLockedObject* qnObjectTable::findKind(qnNameText name, std::int32_t kind) { return lookUp(name, kind); }
// The bool is ignored, so this behaves exactly like find.
qnLockedObject* qnObjectTable::findLocked(qnNameText name, bool) { return lookUp(name, 0); }

// The caller holds the table through a token, so waiting for a held object here happens with the
// table still held.
qnLockedObject* qnObjectTable::findUnlocked(qnNameText name, std::int32_t kind, bool) {
    if (FirstUnitZero(name)) return nullptr;
    const qnNameKey key(name);
    const Entry* entry = buckets_.find(key);
    if (!entry || !entry->value) return nullptr;
    entry->value->lock();
    return lockAndFilter(entry->value, kind);
}
qnLockedObject* qnObjectTable::findWithToken(std::int32_t token, qnNameText name) {
    lock_.check(token);
    return findUnlocked(name, 0, false);
}

// The passage is closed before takeForDeletion so that no relock can lock the object in between. A
// held object keeps its entry and the call returns false; otherwise the entry goes and doomed
// deletes the object at scope exit.
bool qnObjectTable::removeAndDeleteUnlocked(qnNameText name) {
    const qnNameKey key(name);
    auto& bucket = buckets_.buckets[key.hash(buckets_.bucketCount)];
    for (std::int32_t i = 0; i < bucket.count; ++i) {
        if (!bucket.entries[i].key.equals(key)) continue;
        qnLockedObject* object = bucket.entries[i].value;
        closePassage();
        const std::unique_ptr<qnLockedObject> doomed = object ? takeForDeletion(object) : nullptr;
        if (object && !doomed) return false;
        buckets_.removeAt(bucket, i);
        return true;
    }
    return false;
}
bool qnObjectTable::removeAndDelete(qnNameText name) {
    Guard hold(lock_.mutex());
    return removeAndDeleteUnlocked(name);
}
bool qnObjectTable::removeAndDeleteWithToken(std::int32_t token, qnNameText name) {
    lock_.check(token);
    return removeAndDeleteUnlocked(name);
}
// Removes the entry without deleting or unlocking its object.
bool qnObjectTable::detach(qnNameText name) {
    const qnNameKey key(name);
    Guard hold(lock_.mutex());
    closePassage();
    return buckets_.removeEntry(key, nullptr);
}

// Only an entry that names this very object is retired; any other value for the name returns false
// and leaves the table unchanged.
bool qnObjectTable::retire(qnNameText name, qnLockedObject* object) {
    if (object == nullptr) return false;
    const qnNameKey key(name);
    Guard hold(lock_.mutex());
    auto& bucket = buckets_.buckets[key.hash(buckets_.bucketCount)];
    for (std::int32_t i = 0; i < bucket.count; ++i) {
        if (!bucket.entries[i].key.equals(key)) continue;
        if (bucket.entries[i].value != object) return false;
        // Room first: once the entry is gone, only this list remembers it.
        retired_.reserve(retired_.size() + 1);
        closePassage();
        buckets_.removeAt(bucket, i);
        retired_.push_back(object);
        // Deletes every retired object that nobody holds; a held one stays listed for a later
        // sweep, retire or the destructor.
        deleteRetired();
        return true;
    }
    return false;
}

// Runs the test once to count the leaving entries and reserve room, then again to remove them, so
// push_back never allocates after an entry is gone.
void qnObjectTable::retireWhere(std::int32_t token, Leaves leaves, const void* context) {
    lock_.check(token);
    std::size_t leaving = 0;
    for (std::int32_t b = 0; b < buckets_.bucketCount; ++b)
        for (std::int32_t i = 0; i < buckets_.buckets[b].count; ++i) {
            const Entry& entry = buckets_.buckets[b].entries[i];
            if (entry.value && leaves(entry.key.view(), *entry.value, context)) ++leaving;
        }
    if (leaving == 0) return;
    // Room first: once an entry is gone, only this list remembers it. An
    // object the test picks only on this second pass (the test's answer
    // moved meanwhile) stays when the room is used up.
    retired_.reserve(retired_.size() + leaving);
    closePassage();
    for (std::int32_t b = 0; b < buckets_.bucketCount; ++b) {
        auto& bucket = buckets_.buckets[b];
        // Walking each bucket backwards keeps removeAt's shift from skipping an entry that has not
        // been tested yet.
        for (std::int32_t i = bucket.count - 1; i >= 0; --i) {
            qnLockedObject* object = bucket.entries[i].value;
            if (!object || retired_.size() == retired_.capacity() ||
                !leaves(bucket.entries[i].key.view(), *object, context))
                continue;
            buckets_.removeAt(bucket, i);
            retired_.push_back(object);
        }
    }
    deleteRetired();
}

void qnObjectTable::deleteRetired() {
    // The unique_ptr that takeForDeletion returns is a temporary, so each object it takes is
    // deleted inside the predicate and dropped from the list; held ones stay listed.
    std::erase_if(retired_, [](qnLockedObject* object) { return takeForDeletion(object) != nullptr; });
}

std::int32_t qnObjectTable::bucketSizeUnlocked(std::int32_t i) {
    const std::int32_t size = buckets_.bucketSize(i);
    // A negative size from bucketSize is reported as 0.
    return size < 0 ? 0 : size;
}
std::int32_t qnObjectTable::bucketSize(std::int32_t i) {
    Guard hold(lock_.mutex());
    return bucketSizeUnlocked(i);
}
std::int32_t qnObjectTable::bucketSizeWithToken(std::int32_t token, std::int32_t i) {
    lock_.check(token);
    return bucketSizeUnlocked(i);
}

bool qnObjectTable::sweep(std::int32_t token) {
    lock_.check(token);
    closePassage();
    deleteRetired();
    buckets_.sweep([](qnLockedObject* object) { return !object || takeForDeletion(object) != nullptr; });
    // True only when every entry was removed; entries whose objects are held remain.
    return buckets_.entryCount == 0;
}

qnObjectTable::Entry* qnObjectTable::entryAt(std::int32_t bucket, std::int32_t i) {
    Guard hold(lock_.mutex());
    return buckets_.entryAt(bucket, i);
}

// --- qnNameIndex -------------------------------------------------------------

qnNameIndex::qnNameIndex(std::int32_t bucketCount) : buckets_(bucketCount) {}

// Moves other's entries across, zeroing each of its values; this uses other's iteration cursor and
// takes no lock.
qnNameIndex::qnNameIndex(qnNameIndex& other, std::int32_t bucketCount) : buckets_(bucketCount) {
    for (Entry* entry = other.first(); entry; entry = other.next()) {
        add(entry->value, entry->key.view());
        entry->value = 0;
    }
}

qnInsertResult qnNameIndex::add(std::int32_t index, qnNameText name) {
    qnNameKey key(name);
    return buckets_.insert(index, key);
}

// Returns 0 for an absent name, the same value as an entry that stores index 0.
std::int32_t qnNameIndex::find(qnNameText name) const {
    if (FirstUnitZero(name)) return 0;
    const qnNameKey key(name);
    const Entry* entry = buckets_.find(key);
    return entry ? entry->value : 0;
}

bool qnNameIndex::contains(qnNameText name) const {
    const qnNameKey key(name);
    return buckets_.find(key) != nullptr;
}

void qnNameIndex::remove(qnNameText name) {
    const qnNameKey key(name);
    buckets_.removeEntry(key, nullptr);
}

void qnNameIndex::clear() { buckets_.clearAll(); }
