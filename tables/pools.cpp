/*
 * Holds the in-memory forms behind table lookup. Server data wraps one fetched record and its
 * reply kind. An array group decodes a record into header texts, per-array texts, year ranges and
 * values, with handles and a name index over them. A stored series keeps an index message and a
 * slot per epoch that is filled later. Four process-wide pools hold these objects and are kept
 * until unload. Their create, sweep, count and remove helpers each treat a pool that was never
 * created as empty or as success.
 */
#include "tables/pools.h"

#include <cstring>
#include <new>

#include "platform/entry/kept_until_unload.h"
#include "runtime/text.h"

// ---------------------------------------------------------------- server data

qnServerData::~qnServerData() = default;

void qnServerData::SetRecord(std::unique_ptr<qnBuffer2> record) {
    record_ = std::move(record);
    // A null record leaves kind 0, so kind always follows the record held.
    kind = record_ ? record_->replyType() : 0;
}

void qnServerData::Clear() {
    record_.reset();
    kind = 0;
}

qnRecordBytes qnServerData::Body() const {
    if (!record_) return {};
    return qnRecordBytes(record_->body(), record_->size());
}

std::int32_t qnServerData::GetKind() const {
    // The mask keeps only bits 0x0200 and 0x0800 of kind; e.g. 0x0A54 gives 0x0A00. Bit 1 is added
    // below.
    std::int32_t k = (kind & 0x0A54) & ~0xFF;
    if (qnIsDecrementKind(kind)) {
        const qnRecordBytes body = Body();
        // A decrement body shorter than 4 bytes leaves bit 1 clear; memcpy reads the 16-bit field
        // at offset 2 without alignment concerns.
        if (body.size() >= 4) {
            std::int16_t recordKind;
            std::memcpy(&recordKind, body.data() + 2, 2);
            if (recordKind == 3) k |= 1;
        }
    }
    return k;
}

// ---------------------------------------------------------------- array groups

namespace {

class GroupReader {
public:
    explicit GroupReader(qnRecordBytes b) : b_(b) {}
    // Testing at first and then n against size − at cannot wrap, where at + n could.
    bool has(std::uint64_t at, std::uint64_t n) const { return at <= b_.size() && n <= b_.size() - at; }
    // No bounds check here: every caller proves the range with has() first.
    template <class T> T get(std::uint64_t at) const {
        T v;
        std::memcpy(&v, b_.data() + at, sizeof(T));
        return v;
    }
    // A counted text: a 32-bit unit count, the units and a 0 unit. Offset 0
    // marks an absent text.
    bool text(std::uint32_t at, std::u16string& out) const {
        out.clear();
        // Offset 0 yields an empty text and counts as success.
        if (at == 0) return true;
        if (!has(at, 4)) return false;
        const std::uint32_t units = get<std::uint32_t>(at);
        const std::uint64_t start = std::uint64_t{at} + 4;
        // Widening to 64 bits keeps a unit count near 2^32 from wrapping. At offset 100 with 3
        // units, bytes 100..111 must exist and the unit at 110 must be 0.
        if (!has(start, 2 * std::uint64_t{units} + 2)) return false;
        if (get<char16_t>(start + 2 * std::uint64_t{units}) != 0) return false;
        out.resize(units);
        if (units) std::memcpy(out.data(), b_.data() + start, 2 * std::size_t{units});
        return true;
    }

private:
    qnRecordBytes b_;
};

}  // namespace

namespace {

// A name that the index can hold and find (one of no text, or longer than a
// key holds, is never found).
bool IsFindable(const std::u16string& name) {
    const std::size_t length = qnNormalizedNameLength(name);
    // The normalized length decides, so a name that normalizes to nothing is unfindable.
    return length != 0 && length <= qnNameKey::kMaxLength;
}

}  // namespace

qnArrayGroup::qnArrayGroup(qnRecordBytes body) : qnVersionedObject(qnArrayGroupKind, Holding::shared) {
    // A malformed record does not throw here: the group is marked invalid and ArrayAt answers null
    // for every index. Memory exhaustion from Build still propagates.
    if (!Build(body)) MarkInvalid();
}

qnArrayGroup::qnArrayGroup(const qnBuffer2& record)
    : qnArrayGroup(qnRecordBytes(record.body(), record.size())) {}

qnArrayGroup::~qnArrayGroup() = default;

bool qnArrayGroup::Build(qnRecordBytes body) {
    // The group keeps its own copy of the bytes, and all later reads and value copies use that
    // copy.
    record_.assign(body.begin(), body.end());
    const GroupReader r(record_);
    // The fixed header takes 64 bytes: count at 2, numbers at 8..31, seven text offsets at 32..59.
    if (!r.has(0, 64)) return false;
    const std::int16_t n = r.get<std::int16_t>(2);
    // The group has room for 32 handles; a longer directory is refused.
    if (n < 0 || n > qnArrayGroupMaxArrays || !r.has(64, 40 * std::uint64_t(n))) return false;
    value8_ = r.get<std::int64_t>(8);
    value16_ = r.get<std::int32_t>(16);
    value20_ = r.get<std::int32_t>(20);
    value24_ = r.get<std::int64_t>(24);
    for (int i = 0; i < 7; ++i)
        if (!r.text(r.get<std::uint32_t>(32 + 4 * i), texts_[i])) return false;
    arrays_.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::uint64_t e = 64 + 40 * std::uint64_t(i);
        Array& a = arrays_[i];
        static constexpr int textAt[5] = {0, 4, 8, 12, 20};
        // An entry's texts sit at entry offsets 0, 4, 8, 12 and 20. Offset 16 holds the values'
        // offset, 24 and 28 the years, and 32 a 64-bit value.
        for (int t = 0; t < 5; ++t)
            if (!r.text(r.get<std::uint32_t>(e + textAt[t]), a.texts[t])) return false;
        a.firstYear = r.get<std::int32_t>(e + 24);
        a.lastYear = r.get<std::int32_t>(e + 28);
        a.value = r.get<std::int64_t>(e + 32);
        const std::uint32_t valuesAt = r.get<std::uint32_t>(e + 16);
        // Years 2000..2004 give 5 values (40 bytes); a last year before the first gives none.
        // 64-bit arithmetic keeps extreme years from overflowing.
        const std::int64_t years = a.lastYear >= a.firstYear ? std::int64_t{a.lastYear} - a.firstYear + 1 : 0;
        // The whole run of values must lie inside the record, wherever its offset points.
        if (!r.has(valuesAt, 8 * static_cast<std::uint64_t>(years))) return false;
        a.values.resize(static_cast<std::size_t>(years));
        if (years) std::memcpy(a.values.data(), record_.data() + valuesAt, 8 * static_cast<std::size_t>(years));
    }
    // The count is set only after every entry has decoded.
    count_ = n;
    handles_.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The index stores i + 1, so its 0 can mean not found.
        handles_.emplace_back(i, this);
        const std::u16string& name = arrays_[i].texts[0];
        // A second array of a name stays out of the index; a name that could
        // not be placed for want of memory fails the build, so that no group
        // is pooled without an array it has.
        if (index_.add(i + 1, name) == qnInsertResult::noMemory && IsFindable(name)) throw std::bad_alloc();
    }
    return true;
}

const qnArrayHandle* qnArrayGroup::FindArray(qnNameText name) const {
    const std::int32_t i = index_.find(name);
    // The index result is shifted back to zero-based; 0 or any out-of-range result gives null.
    return i >= 1 && i <= static_cast<std::int32_t>(handles_.size()) ? &handles_[static_cast<std::size_t>(i - 1)]
                                                                    : nullptr;
}

const qnArrayHandle* qnArrayGroup::GetArray(std::int32_t index) const {
    return index >= 0 && index < static_cast<std::int32_t>(handles_.size()) ? &handles_[static_cast<std::size_t>(index)]
                                                                           : nullptr;
}

const char16_t* qnArrayGroup::GetText(int i) const { return i >= 0 && i < 7 ? texts_[i].c_str() : nullptr; }

const qnArrayGroup::Array* qnArrayGroup::ArrayAt(std::int32_t index) const {
    // An invalid group answers null here, so every getter below returns null or 0 for it.
    return index >= 0 && index < static_cast<std::int32_t>(arrays_.size()) && !IsInvalid()
               ? &arrays_[static_cast<std::size_t>(index)]
               : nullptr;
}

const double* qnArrayGroup::GetValues(std::int32_t index) const {
    const Array* a = ArrayAt(index);
    return a ? a->values.data() : nullptr;
}
std::int32_t qnArrayGroup::GetFirstYear(std::int32_t index) const {
    const Array* a = ArrayAt(index);
    return a ? a->firstYear : 0;
}
std::int32_t qnArrayGroup::GetLastYear(std::int32_t index) const {
    const Array* a = ArrayAt(index);
    return a ? a->lastYear : 0;
}
const char16_t* qnArrayGroup::GetArrayText(std::int32_t index, int which) const {
    const Array* a = ArrayAt(index);
    // Only texts 0..4 exist; the handle getters use 0..3.
    return a && which >= 0 && which < 5 ? a->texts[which].c_str() : nullptr;
}
std::int64_t qnArrayGroup::GetArrayValue(std::int32_t index) const {
    const Array* a = ArrayAt(index);
    return a ? a->value : 0;
}

// A handle holds only its group and index, so each getter forwards to the group.
const double* qnArrayHandle::GetValues() const { return group_->GetValues(index_); }
std::int32_t qnArrayHandle::GetFirstYear() const { return group_->GetFirstYear(index_); }
std::int32_t qnArrayHandle::GetLastYear() const { return group_->GetLastYear(index_); }
const char16_t* qnArrayHandle::GetName() const { return group_->GetArrayText(index_, 0); }
const char16_t* qnArrayHandle::GetDescription() const { return group_->GetArrayText(index_, 1); }
const char16_t* qnArrayHandle::GetComments() const { return group_->GetArrayText(index_, 2); }
const char16_t* qnArrayHandle::GetPublishedReference() const { return group_->GetArrayText(index_, 3); }

// ---------------------------------------------------------------- stored series

qnStoredSeries::qnStoredSeries(std::unique_ptr<qnBuffer2> indexMessage) : index(std::move(indexMessage)) {
    // One slot per epoch that the index message counts, each empty until SetEpoch fills it.
    epochs.resize(static_cast<std::size_t>(EpochCount()));
}

qnStoredSeries::qnStoredSeries(std::unique_ptr<qnBuffer2> indexMessage, std::unique_ptr<qnBuffer2> epoch,
                               std::int32_t epochIndex)
    : qnStoredSeries(std::move(indexMessage)) {
    SetEpoch(epochIndex, std::move(epoch));
}

qnStoredSeries::~qnStoredSeries() = default;

std::int32_t qnStoredSeries::EpochCount() const {
    // The count is an unsigned 16-bit field at offset 4. A missing index, or one under 6 bytes,
    // gives no epochs.
    if (!index || index->size() < 6) return 0;
    std::uint16_t count;
    std::memcpy(&count, index->body() + 4, 2);
    return count;
}

qnBuffer2* qnStoredSeries::Epoch(std::int32_t i) const {
    // An index out of range answers null, as an empty slot does.
    return i >= 0 && i < static_cast<std::int32_t>(epochs.size()) ? epochs[static_cast<std::size_t>(i)].get()
                                                                 : nullptr;
}

bool qnStoredSeries::SetEpoch(std::int32_t i, std::unique_ptr<qnBuffer2> epoch) {
    // An index out of range stores nothing and reports false.
    if (i < 0 || i >= static_cast<std::int32_t>(epochs.size())) return false;
    epochs[static_cast<std::size_t>(i)] = std::move(epoch);
    return true;
}

void qnStoredSeries::DropEpochs() {
    // The slots stay, so the vector keeps its size while every epoch is freed.
    for (auto& e : epochs) e.reset();
    if (index) index->reset(true);
}

// ---------------------------------------------------------------- pools

namespace {

// Kept through an exit: calls on other threads may be inside them.
template <class Table> using KeptPool = qn::entry::KeptUntilUnload<std::unique_ptr<Table>>;
KeptPool<qnObjectTable> keptServerCollection;
KeptPool<qnObjectTable> keptMortalityPool;
KeptPool<qnObjectTable> keptArrayGroupPool;
KeptPool<qnNameTable> keptInterestSeriesPool;

}  // namespace

// constinit forces these references to be bound during constant initialization, before any dynamic
// initializer could use them.
constinit std::unique_ptr<qnObjectTable>& qnServerCollection = keptServerCollection.get();
constinit std::unique_ptr<qnObjectTable>& qnMortalityPool = keptMortalityPool.get();
constinit std::unique_ptr<qnObjectTable>& qnArrayGroupPool = keptArrayGroupPool.get();
constinit std::unique_ptr<qnNameTable>& qnInterestSeriesPool = keptInterestSeriesPool.get();

namespace {

bool CreateTable(std::unique_ptr<qnObjectTable>& pool, std::int32_t buckets) {
    // An existing pool is kept, and its bucket count is not changed by a later call.
    if (pool) return true;
    try {
        // Any exception from construction is reported as false rather than thrown.
        pool = std::make_unique<qnObjectTable>(buckets);
    } catch (...) {
        return false;
    }
    return true;
}

void SweepTable(qnObjectTable* pool) {
    if (!pool) return;
    // Each sweep runs under a token of its own, which is ended afterwards.
    const std::int32_t token = pool->beginToken();
    pool->sweep(token);
    pool->endToken(token);
}

bool SweepIfAbove(qnObjectTable* pool, std::int32_t n, std::int32_t token) {
    if (!pool) return true;
    // A sweep runs only when the count for the token exceeds n: with n=100, 100 entries are left
    // alone and 101 are swept.
    if (pool->countWithToken(token) <= n) return true;
    return pool->sweep(token);
}

// The series pool hands back a series it no longer holds.
bool ReleaseSeries(void* object) {
    // The unique_ptr takes ownership and deletes the series on return; releasing always reports
    // success.
    std::unique_ptr<qnStoredSeries> released(static_cast<qnStoredSeries*>(object));
    return true;
}

}  // namespace

bool qnServerCollectionCreate(std::int32_t buckets) { return CreateTable(qnServerCollection, buckets); }
bool qnMortalityPoolCreate(std::int32_t buckets) { return CreateTable(qnMortalityPool, buckets); }
bool qnInitArrayGroupPool(std::int32_t buckets) { return CreateTable(qnArrayGroupPool, buckets); }

bool qnInterestSeriesPoolCreate(std::int32_t buckets) {
    if (qnInterestSeriesPool) return true;
    try {
        // Unlike the object tables, the series pool is a name table given ReleaseSeries to dispose
        // of the series it drops.
        qnInterestSeriesPool = std::make_unique<qnNameTable>(buckets, &ReleaseSeries);
    } catch (...) {
        return false;
    }
    return true;
}

void qnServerCollectionDestroy() { qnServerCollection.reset(); }
void qnMortalityPoolDestroy() { qnMortalityPool.reset(); }
void qnArrayGroupPoolDestroy() { qnArrayGroupPool.reset(); }

void qnFreeSeriesStore() {
    if (!qnInterestSeriesPool) return;
    // The pool is swept before the table itself is deleted.
    qnInterestSeriesPoolSweep();
    qnInterestSeriesPool.reset();
}

void qnServerCollectionSweep() { SweepTable(qnServerCollection.get()); }
void qnMortalityPoolSweep() { SweepTable(qnMortalityPool.get()); }
void qnArrayGroupPoolSweep() { SweepTable(qnArrayGroupPool.get()); }

void qnInterestSeriesPoolSweep() {
    if (!qnInterestSeriesPool) return;
    const std::int32_t token = qnInterestSeriesPool->beginToken();
    qnInterestSeriesPool->sweep(token);
    qnInterestSeriesPool->endToken(token);
}

// A pool that was never created counts 0.
std::int32_t qnMortalityPoolCount() { return qnMortalityPool ? qnMortalityPool->count() : 0; }
std::int32_t qnArrayGroupPoolCount() { return qnArrayGroupPool ? qnArrayGroupPool->count() : 0; }

bool qnMortalityPoolSweepIfAbove(std::int32_t n, std::int32_t token) {
    return SweepIfAbove(qnMortalityPool.get(), n, token);
}
bool qnArrayGroupPoolSweepIfAbove(std::int32_t n, std::int32_t token) {
    return SweepIfAbove(qnArrayGroupPool.get(), n, token);
}

// A pool that was never created reports that nothing was removed.
bool qnMortalityPoolRemove(qnNameText name) { return qnMortalityPool && qnMortalityPool->removeAndDelete(name); }
bool qnArrayGroupPoolRemove(qnNameText name) { return qnArrayGroupPool && qnArrayGroupPool->removeAndDelete(name); }
