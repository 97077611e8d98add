#pragma once
// Name keys and the name-keyed hash tables of the core. Names compare after
// normalisation (outer white space dropped, inner runs one space, ASCII
// capitals lowered) and hash through a fixed 16-bit permutation.
//
//   qnNameTable   name -> object pointer, with a release callback; locked.
//   qnObjectTable name -> qnLockedObject owned by the table; locked; a lookup
//                 hands the object out locked by the calling thread (held
//                 shared with other readers for objects that never change).
//   qnNameIndex   name -> 32-bit index; no lock, its owner serialises use.
//
// The locked tables offer each operation locked (takes the table lock for
// the call), with a token (the caller holds the lock from beginToken to
// endToken; a wrong token throws the integer 0x8000) and unlocked (the
// caller holds the lock already).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/locks.h"

// A name as the tables take it: a wide string, a view or a NUL-terminated
// wide text (null counts as empty).
struct qnNameText {
    qnNameText(const char16_t* text) : view(text ? std::u16string_view(text) : std::u16string_view()) {}
    qnNameText(std::u16string_view text) : view(text) {}
    qnNameText(const std::u16string& text) : view(text) {}
    std::u16string_view view;
};

constexpr std::int32_t qnWrongTokenCode = 0x8000;
constexpr std::int32_t qnMemoryExhaustedCode = 0x6000;

// Length of a name after normalisation; 0 when above 32752 units.
std::uint32_t qnNormalisedNameLength(qnNameText name);
// Writes the normalised text and a 0 unit (room: length + 1 units). Returns
// the length written.
std::uint32_t qnNormaliseName(qnNameText name, char16_t* destination);
// The 65536-entry hash permutation, the one the build wrote in.
const std::uint16_t* qnBuildNameHashTable();
// Computes it again unconditionally (the same values every time).
const std::uint16_t* qnRebuildNameHashTable();
// Number of live keys that hold their text on the heap.
std::int32_t qnNameKeyHeapCount();

// What an insertion came to: the value is the table's only when it was
// added; otherwise it stays the caller's, the name being taken already
// (present) or no memory left for the entry or its key (noMemory). Tests
// true when added.
struct qnInsertResult {
    enum Outcome : std::uint8_t { added, present, noMemory };
    Outcome outcome;

    explicit operator bool() const { return outcome == added; }
    bool operator==(Outcome other) const { return outcome == other; }
};

// A normalised name: up to 124 units inline, longer ones on the heap.
class qnNameKey {
public:
    static constexpr std::uint32_t kInlineUnits = 124;
    static constexpr std::uint32_t kMaxLength = 32752;

    qnNameKey() noexcept { inline_[0] = 0; }
    explicit qnNameKey(qnNameText name);
    ~qnNameKey() { clear(); }
    qnNameKey(const qnNameKey&) = delete;
    qnNameKey& operator=(const qnNameKey&) = delete;

    // Frees heap text and empties the key.
    void clear();
    // Empties the fields without freeing (after the text was handed on).
    void forget() noexcept {
        (void)heap_.release();
        length_ = 0;
        inline_[0] = 0;
        lacksMemory_ = false;
    }
    bool equals(const qnNameKey& other) const;
    // The target (empty) receives the key; this key becomes empty.
    void moveTo(qnNameKey& target);
    std::uint16_t hash(std::uint16_t bucketCount) const;
    const char16_t* text() const { return heap_ ? heap_.get() : inline_; }
    std::uint16_t length() const { return length_; }
    std::u16string_view view() const { return {text(), length_}; }
    void copyTextTo(char16_t* destination) const;
    // Empty because there was no memory for its text (a name that no key
    // holds, empty or too long, is empty without it).
    bool lacksMemory() const { return lacksMemory_; }

private:
    std::unique_ptr<char16_t[]> heap_;
    char16_t inline_[kInlineUnits + 1];
    std::uint16_t length_ = 0;
    bool lacksMemory_ = false;
};

template <class Value>
struct qnNameEntry {
    qnNameKey key;
    Value value{};
};

namespace qn::runtime::detail {

// The bucket layout that the three tables share.
template <class Value>
class NameBuckets {
public:
    using Entry = qnNameEntry<Value>;
    struct Bucket {
        std::int32_t capacity = 0;
        std::int32_t count = 0;
        std::unique_ptr<Entry[]> entries;
    };

    explicit NameBuckets(std::int32_t requestedBuckets);  // throws 0x6000
    ~NameBuckets() = default;
    NameBuckets(const NameBuckets&) = delete;
    NameBuckets& operator=(const NameBuckets&) = delete;

    // Null when absent.
    Entry* find(const qnNameKey& key) const;
    // Added, present, or no memory (for the key's text or a bucket that
    // must grow).
    qnInsertResult insert(Value value, qnNameKey& key);
    // Removes entry i of bucket b and closes the gap.
    void removeAt(Bucket& bucket, std::int32_t i);
    bool removeEntry(const qnNameKey& key, Value* removed);
    // Visits every entry once; `drop(value)` true removes it. Kept entries
    // move to the front of their bucket.
    template <class Drop>
    void sweep(Drop drop);
    // Empties every entry (values are the caller's business).
    void clearAll();

    Entry* first();
    Entry* next();
    Entry* entryAt(std::int32_t bucket, std::int32_t i) const;
    std::int32_t bucketSize(std::int32_t i) const {
        return i >= 0 && i < bucketCount ? buckets[i].count : -1;
    }
    std::int32_t fillPercent() const { return entryCount * 100 / bucketCount; }

    std::uint16_t bucketCount = 0;
    std::int32_t entryCount = 0;
    std::int32_t largestBucket = 0;
    std::unique_ptr<Bucket[]> buckets;
    std::int32_t iterBucket = -1;
    std::int32_t iterEntry = -1;
};

// The lock and the token of a locked table.
class TableLock {
public:
    TableLock();  // throws 0x6000
    ~TableLock() = default;
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    void lock() { mutex_->lock(); }
    void unlock() { mutex_->unlock(); }
    std::recursive_timed_mutex& mutex() { return *mutex_; }
    std::int32_t beginToken();
    void endToken(std::int32_t token);
    void endTokenIf(std::int32_t token);
    // Throws 0x8000 unless `token` is the current one and the calling thread
    // holds it: a token used from another thread would run unlocked.
    void check(std::int32_t token) const;

private:
    std::unique_ptr<std::recursive_timed_mutex> mutex_;
    std::atomic<std::int32_t> current_{0};
    std::int32_t next_ = 1028;
    std::atomic<std::thread::id> owner_{};
};

// What the locked tables share: the table lock with its token, the buckets,
// insertion, membership and the figures, each in a locked, a token and (where
// callers need it) an unlocked form.
template <class Value>
class LockedNameTable {
public:
    using Entry = qnNameEntry<Value>;

    LockedNameTable(const LockedNameTable&) = delete;
    LockedNameTable& operator=(const LockedNameTable&) = delete;

    void lock() { lock_.lock(); }
    void unlock() { lock_.unlock(); }
    std::int32_t beginToken() { return lock_.beginToken(); }
    void endToken(std::int32_t token) { lock_.endToken(token); }
    void endTokenIf(std::int32_t token) { lock_.endTokenIf(token); }

    qnInsertResult add(Value object, qnNameText name);
    qnInsertResult addWithToken(std::int32_t token, Value object, qnNameText name);
    qnInsertResult insertUnlocked(Value object, qnNameText name);
    bool contains(qnNameText name);
    bool containsWithToken(std::int32_t token, qnNameText name);
    bool containsUnlocked(qnNameText name);

    std::int32_t count();
    std::int32_t countWithToken(std::int32_t token);
    std::int32_t fillPercent();
    std::int32_t fillPercentWithToken(std::int32_t token);
    std::int32_t fillPercentUnlocked() { return buckets_.fillPercent(); }
    std::int32_t largestBucket();
    std::int32_t largestBucketWithToken(std::int32_t token);
    std::uint16_t bucketCount() { return buckets_.bucketCount; }
    std::uint16_t bucketCountWithToken(std::int32_t token);
    // From the highest bucket down, the last entry of a bucket first.
    Entry* first(std::int32_t token);
    Entry* next(std::int32_t token);

protected:
    explicit LockedNameTable(std::int32_t bucketCount) : buckets_(bucketCount) {}
    ~LockedNameTable() = default;

    TableLock lock_;
    NameBuckets<Value> buckets_;
};

}  // namespace qn::runtime::detail

class qnNameTable : public qn::runtime::detail::LockedNameTable<void*> {
public:
    using ReleaseCallback = bool (*)(void* object);
    using Entry = qnNameEntry<void*>;

    explicit qnNameTable(std::int32_t bucketCount, ReleaseCallback release = nullptr);
    // Builds a table from another table's entries under that table's token;
    // the other keeps its names with cleared values.
    qnNameTable(qnNameTable& other, std::int32_t bucketCount);
    ~qnNameTable();

    void* find(qnNameText name);
    void* findWithToken(std::int32_t token, qnNameText name);
    void* findUnlocked(qnNameText name);
    // The release callback (when there is one and the value is not null)
    // must agree before the entry goes.
    void remove(qnNameText name);
    void removeWithToken(std::int32_t token, qnNameText name);
    void removeUnlocked(qnNameText name);
    std::int32_t bucketSize(std::int32_t i);
    std::int32_t bucketSizeWithToken(std::int32_t token, std::int32_t i);
    std::int32_t bucketSizeUnlocked(std::int32_t i) { return buckets_.bucketSize(i); }
    // Removes entries whose value is null or whose release agrees.
    void sweep(std::int32_t token);

private:
    bool releases(void* value) const { return !release_ || release_(value); }

    ReleaseCallback release_;
};

class qnObjectTable : public qn::runtime::detail::LockedNameTable<qnLockedObject*> {
public:
    using Entry = qnNameEntry<qnLockedObject*>;
    // Kind filter value that accepts any object whose kind has all its bits.
    static constexpr std::int32_t kMortalityKind = 2644;

    // The table owns an object from its successful insert (add and the other
    // insertion forms) on.
    explicit qnObjectTable(std::int32_t bucketCount);
    ~qnObjectTable();

    // Lookups return the object locked by the calling thread (unlock it once
    // per lookup), or null. The locked forms never wait for an object while
    // they hold the table's lock; a shared object is never waited for. Kind 0 accepts any object, 2644 an object
    // with all of its bits, any other kind only itself.
    qnLockedObject* find(qnNameText name);
    qnLockedObject* findKind(qnNameText name, std::int32_t kind);
    qnLockedObject* findLocked(qnNameText name, bool flag);
    // The caller holds the table lock: a held object is waited for with the
    // table lock held, so the caller must not hold another object of this
    // table that a waiting thread could want.
    qnLockedObject* findWithToken(std::int32_t token, qnNameText name);
    qnLockedObject* findUnlocked(qnNameText name, std::int32_t kind, bool flag);

    // Deletes the object only when no thread holds it (the calling one
    // included) and no lookup waits for it; true when removed.
    bool removeAndDelete(qnNameText name);
    bool removeAndDeleteWithToken(std::int32_t token, qnNameText name);
    bool removeAndDeleteUnlocked(qnNameText name);
    // Removes the entry and leaves the object alive (the caller takes it).
    bool detach(qnNameText name);
    // Takes `object`, which the caller holds, out of the table when the
    // name's entry still holds it (true then): no lookup finds it from here
    // on, and it is deleted once no thread holds it (by a later retire or
    // sweep, or the table's end). For an object that must not be handed
    // out any more while threads still use it.
    bool retire(qnNameText name, qnLockedObject* object);
    // Under the caller's token: takes out, as retire does, every object
    // that `leaves(name, object, context)` picks (name normalised). The test
    // runs with the table locked: it must not wait, nor take this table's
    // lock on another thread's behalf. When there is no room to remember
    // them, std::bad_alloc with the table unchanged.
    using Leaves = bool (*)(std::u16string_view name, const qnLockedObject& object, const void* context);
    void retireWhere(std::int32_t token, Leaves leaves, const void* context);

    std::int32_t bucketSize(std::int32_t i);
    std::int32_t bucketSizeWithToken(std::int32_t token, std::int32_t i);
    std::int32_t bucketSizeUnlocked(std::int32_t i);
    // Deletes every object that no thread holds; true when the table is empty.
    bool sweep(std::int32_t token);
    Entry* entryAt(std::int32_t bucket, std::int32_t i);

    static bool kindMatches(std::int32_t objectKind, std::int32_t kind);

    // Moves on whenever any object table lets an entry go or tries to
    // (removal, sweep, detach, destruction), under that table's lock, before
    // any object is deleted. A caller that read it
    // before a lookup and finds it unchanged later knows that the object it
    // found is still in its table, hence alive.
    static std::uint64_t generation() { return generation_.load(std::memory_order_acquire); }
    // The object, locked for the calling thread without waiting, when no
    // entry has left any object table since `seen` was read; null otherwise
    // (also when another thread holds an unshared object: the caller then
    // looks up the slow way, which knows how to wait). Takes no table lock,
    // so readers of one table do not queue for it.
    qnLockedObject* relockIfUnchanged(qnLockedObject* object, std::uint64_t seen);

private:
    // With the table lock held, before any object of this table is deleted
    // or let go: moves the generation on, then waits until no relock is
    // passing by. A relock that starts later sees the new generation and
    // touches no object; one that passed already holds its object, which
    // deletion then finds held.
    void closePassage();
    static inline std::atomic<std::uint64_t> generation_{0};
    // Relocks under way (they take no lock, so deletion counts them).
    qnSpreadCount passing_;

    // Retired objects that some thread still held when last tried.
    std::vector<qnLockedObject*> retired_;
    // With the table lock held and the passage closed: deletes the retired
    // objects that no thread holds any more.
    void deleteRetired();

    qnLockedObject* lookUp(qnNameText name, std::int32_t kind);
    qnLockedObject* lockAndFilter(qnLockedObject* object, std::int32_t kind);
    // With the table lock held and the passage closed: the object's
    // ownership when no thread holds it (the table's entry must then go),
    // null otherwise.
    static std::unique_ptr<qnLockedObject> takeForDeletion(qnLockedObject* object);
};

class qnNameIndex {
public:
    using Entry = qnNameEntry<std::int32_t>;

    explicit qnNameIndex(std::int32_t bucketCount);
    qnNameIndex(qnNameIndex& other, std::int32_t bucketCount);
    ~qnNameIndex() = default;
    qnNameIndex(const qnNameIndex&) = delete;
    qnNameIndex& operator=(const qnNameIndex&) = delete;

    qnInsertResult add(std::int32_t index, qnNameText name);
    // The index, 0 when absent (stored indices are 1-based).
    std::int32_t find(qnNameText name) const;
    bool contains(qnNameText name) const;
    void remove(qnNameText name);
    void clear();
    Entry* first() { return buckets_.first(); }
    Entry* next() { return buckets_.next(); }
    std::int32_t count() const { return buckets_.entryCount; }
    std::int32_t fillPercent() const { return buckets_.fillPercent(); }
    std::int32_t largestBucket() const { return buckets_.largestBucket; }
    std::uint16_t bucketCount() const { return buckets_.bucketCount; }
    std::int32_t bucketSize(std::int32_t i) const { return buckets_.bucketSize(i); }

private:
    qn::runtime::detail::NameBuckets<std::int32_t> buckets_;
};
