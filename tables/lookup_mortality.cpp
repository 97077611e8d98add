#include "tables/lookup_mortality.h"
// The C header's prototypes must match the definitions below.
#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

#include <memory>
#include <new>
#include <string>

#include "platform/entry/entry.h"
#include "tables/expression/expression_evaluator.h"
#include "tables/expression/expression_parser.h"
#include "tables/expression/expression_parser_pool.h"
#include "tables/generational_array.h"
#include "tables/recent_lookups.h"
#include "tables/service_sources.h"
#include "tables/store_writes.h"
#include "tables/ultimate_array.h"

namespace {

constexpr int kFetchAttempts = 3;
constexpr std::int32_t kMortalitySweepAbove = 2048;
constexpr std::int32_t kArrayGroupSweepAbove = 256;
// Inserts of one built object: the title keeps being taken by objects that
// leave again only while sweeps race the lookups; the bound ends that.
constexpr int kPoolAttempts = 8;

// Unlocks a pooled object on every path out of a scope unless released.
class HeldObject {
public:
    explicit HeldObject(qnLockedObject* object) : object_(object) {}
    ~HeldObject() {
        if (object_) object_->unlock();
    }
    HeldObject(const HeldObject&) = delete;
    HeldObject& operator=(const HeldObject&) = delete;
    void Unlock() {
        if (object_) object_->unlock();
        object_ = nullptr;
    }

private:
    qnLockedObject* object_;
};

// Reads the item into `item` (held by the caller): up to three attempts,
// each on a connection of its own. On failure the item is left without a
// record, which makes the next lookup of the name try again.
bool Fetch(qnServerData& item, const char16_t* name) {
    const std::shared_ptr<qnItemSource> source = qnGetItemSource();
    // Read before asking: the record shows at least every write noted so far.
    const std::uint64_t stamp = qnStoreGeneration();
    for (int attempt = 0; source && attempt < kFetchAttempts; ++attempt) {
        std::unique_ptr<qnBuffer2> record = source->ReadItem(name);
        if (!record || record->size() == 0) continue;
        item.SetRecord(std::move(record));
        item.fetchedAt = stamp;
        return true;
    }
    item.Clear();
    return false;
}

// Sweeps a pool under its token when it holds more than `limit` objects.
template <class SweepIfAbove> void SweepWhenAbove(qnObjectTable* pool, std::int32_t limit, SweepIfAbove sweep) {
    if (pool->count() <= limit) return;
    const std::int32_t token = pool->beginToken();
    try {
        sweep(limit, token);
    } catch (...) {
        pool->endToken(token);
        throw;
    }
    pool->endToken(token);
}

// Whether a pooled table or group may still be handed out: built at the
// latest write generation or later than `seen`, one read at the start of
// the lookup. One built before a later write is taken out of its pool
// (while the caller still holds it) and built afresh.
template <class T> bool Current(const T& object, std::uint64_t seen) { return object.GetBuiltAt() >= seen; }

// Pools a newly built object, locked for the caller, under its title. When
// another thread pooled the same title meanwhile, that object is handed out
// (found locked) and the new one deleted: unpooled, it would be left to nobody;
// unless the other was built before a write that the lookup saw, which is
// then retired in favour of the new one. When that other object leaves the
// pool again before it can be found (a sweep or removal in between), the new
// one is offered again: a caller is never failed for a table that exists.
// When the pool has no memory for the entry: std::bad_alloc.
template <class T>
T* Pooled(qnObjectTable* pool, std::unique_ptr<T> object, const std::u16string& title, std::int32_t kind) {
    object->lock();
    const std::uint64_t seen = object->GetBuiltAt();
    for (int attempt = 0; attempt < kPoolAttempts; ++attempt) {
        const qnInsertResult inserted = pool->add(object.get(), title);
        if (inserted == qnInsertResult::added) return object.release();
        if (inserted == qnInsertResult::noMemory) {
            object->unlock();
            throw std::bad_alloc();
        }
        if (auto* other = static_cast<T*>(pool->findKind(title, kind))) {
            if (Current(*other, seen)) {
                object->unlock();
                return other;
            }
            HeldObject held(other);
            pool->retire(title, other);
        }
    }
    object->unlock();
    return nullptr;
}

// Looks `name` up in `pool` for a lookup that read the write generation
// `seen` before it: the object, locked, when it is current; otherwise null,
// the old object retired.
qnLockedObject* FindCurrent(qnObjectTable* pool, const char16_t* name, std::uint64_t seen) {
    qnLockedObject* found = pool->find(name);
    if (found == nullptr) return nullptr;
    std::uint64_t builtAt = seen;
    if (qnIsDecrementKind(found->kind))
        builtAt = static_cast<qnMortalityTable*>(found)->GetBuiltAt();
    else if (found->kind == qnArrayGroupKind)
        builtAt = static_cast<qnArrayGroup*>(found)->GetBuiltAt();
    if (builtAt >= seen) return found;
    HeldObject held(found);
    pool->retire(name, found);
    return nullptr;
}

class ServerTableSource : public qnTableSource {
public:
    bool ReadRecord(std::u16string_view name, std::vector<std::uint8_t>& record) override {
        const std::u16string text(name);
        qnServerData* item = qnGetServerData(text.c_str(), false);
        if (!item) return false;
        HeldObject held(item);
        const qnRecordBytes body = item->Body();
        if (body.empty()) return false;
        record.assign(body.begin(), body.end());
        return true;
    }
};

}  // namespace

qnServerData* qnGetServerData(const char16_t* name, bool refresh) {
    if (name == nullptr || name[0] == 0 || qnServerCollection == nullptr) return nullptr;
    qnServerData* item = static_cast<qnServerData*>(qnServerCollection->find(name));
    if (item != nullptr) {
        if (item->GetRecord() != nullptr && !refresh && qnItemStillCurrent(name, item->fetchedAt)) return item;
        // An item held without a record failed to load before, and one
        // fetched before a write of its name shows the item as it was: read
        // it again.
    } else {
        const std::shared_ptr<qnItemSource> source = qnGetItemSource();
        if (source == nullptr || !source->IsNameAllowed(name, 0)) return nullptr;
        const std::int32_t token = qnServerCollection->beginToken();
        item = static_cast<qnServerData*>(qnServerCollection->findWithToken(token, name));
        if (item != nullptr) {
            qnServerCollection->endToken(token);
            if (item->GetRecord() != nullptr) return item;
        } else {
            std::unique_ptr<qnServerData> created(new (std::nothrow) qnServerData());
            if (created == nullptr) {
                qnServerCollection->endToken(token);
                throw std::bad_alloc();
            }
            created->lock();
            const qnInsertResult inserted = qnServerCollection->addWithToken(token, created.get(), name);
            if (!inserted) {
                const bool noMemory = inserted == qnInsertResult::noMemory;
                created->unlock();
                created.reset();
                qnServerCollection->endToken(token);
                if (noMemory) throw std::bad_alloc();
                return nullptr;
            }
            qnServerCollection->endToken(token);
            item = created.release();  // the collection's now
        }
    }
    bool fetched = false;
    try {
        fetched = Fetch(*item, name);
    } catch (...) {
        // Memory ran out: the item stays without a record, which makes the
        // next lookup of the name fetch it again.
        item->Clear();
        item->unlock();
        throw;
    }
    if (fetched) return item;
    item->unlock();
    return nullptr;
}

void qnUseServerTableSource() {
    if (qnGetTableSource() == nullptr) qnSetTableSource(std::make_shared<ServerTableSource>());
}

qnMortalityTable* qnGetMortalityTable(const char16_t* text) {
    qnSetTableLookupError(0);
    if (text == nullptr || qnMortalityPool == nullptr) return nullptr;
    // Only decrement tables are remembered, so a remembered object needs no kind test.
    // A remembered table is current: every write moves the pools' generation
    // on (its sweep) after the write generation, so a table remembered before
    // a write is never relocked after it.
    if (auto* recent = qnRecentFind(qnMortalityPool.get(), text)) return static_cast<qnMortalityTable*>(recent);
    const std::uint64_t seen = qnObjectTable::generation();
    const std::uint64_t writes = qnStoreGeneration();
    if (auto* found = FindCurrent(qnMortalityPool.get(), text, writes)) {
        if (qnIsDecrementKind(found->kind)) {
            qnRecentRemember(qnMortalityPool.get(), text, found, seen);
            return static_cast<qnMortalityTable*>(found);
        }
        found->unlock();
        return nullptr;
    }
    SweepWhenAbove(qnMortalityPool.get(), kMortalitySweepAbove, qnMortalityPoolSweepIfAbove);
    qnUseServerTableSource();

    qnParserLease parser(qnAcquireParser());
    if (!parser) return nullptr;
    parser->Parse(text);
    if (parser->Failed()) return nullptr;

    auto table = std::make_unique<qnMortalityTable>();
    table->SetBuiltAt(writes);
    // One reading of every stored item the table rests on.
    qnOneReading reading;
    std::unique_ptr<qnArrayType> rates;
    bool evaluate = true;
    bool keepGender = false;
    std::int16_t gender = 0;
    if (parser->IsSingleName()) {
        const std::u16string name(parser->SingleName());
        qnServerData* item = qnGetServerData(name.c_str(), false);
        if (item == nullptr) return nullptr;
        HeldObject held(item);
        if (!qnIsDecrementKind(item->kind)) return nullptr;
        auto header = std::make_unique<qnItemHeader>(item->Body());
        if (!header->IsValid()) return nullptr;
        if (header->GetRecordKind() == 3) {
            // A stored expression: parse its text on the same context.
            gender = header->GetGender();
            keepGender = true;
            const std::u16string expression(header->GetExpression());
            held.Unlock();
            parser->Parse(expression);
            if (parser->Failed()) return nullptr;
        } else {
            rates = qnMakeTableFromRecord(item->Body());
            held.Unlock();
            if (!rates) return nullptr;
            // As a table named inside an expression: its kind's default fills.
            rates->SetKind(rates->GetKind());
            evaluate = false;
        }
        table->SetHeader(std::move(header));
    } else {
        table->SetHeader(qnItemHeader::MakeDynamic(qnMortalityObjectKind, text));
    }
    if (evaluate) {
        int depth = 0;
        if (!parser->Evaluate(depth, rates)) return nullptr;
    }
    parser.reset();
    if (!rates || !qnIsDecrementKind(rates->GetKind())) return nullptr;

    auto* header = const_cast<qnItemHeader*>(table->GetHeader());
    header->SetTableYear(rates->GetYear());
    header->SetGender(keepGender ? gender : rates->GetGender());
    if (rates->GetDimension() == 2) {
        const auto& select = static_cast<const qnSelectandUltimateArray&>(*rates);
        table->SetSelectAges({select.FirstAge(), select.LastAge(), select.FirstRow(), select.LastRow()});
        std::unique_ptr<qnGenerationalArray> converted = qnSelectToGenerational(select);
        converted->SetKind(select.GetKind());
        converted->SetYear(select.GetYear());
        converted->SetGender(select.GetGender());
        converted->SetNoProjection(true);
        rates = std::move(converted);
        header->SetRecordKind(4);
    }
    table->SetRates(std::move(rates));
    table->BuildSurvivorship();

    const std::u16string title(table->GetHeader()->GetTitle());
    return Pooled(qnMortalityPool.get(), std::move(table), title, qnMortalityObjectKind);
}

qnArrayGroup* qnFindArrayGroup(const char16_t* name) {
    if (name == nullptr || qnArrayGroupPool == nullptr) return nullptr;
    const std::uint64_t writes = qnStoreGeneration();
    if (auto* found = FindCurrent(qnArrayGroupPool.get(), name, writes)) {
        if (found->kind == qnArrayGroupKind) return static_cast<qnArrayGroup*>(found);
        found->unlock();
        return nullptr;
    }
    SweepWhenAbove(qnArrayGroupPool.get(), kArrayGroupSweepAbove, qnArrayGroupPoolSweepIfAbove);
    qnServerData* item = qnGetServerData(name, false);
    if (item == nullptr) return nullptr;
    std::unique_ptr<qnArrayGroup> group;
    {
        HeldObject held(item);
        if (item->kind != qnArrayGroupKind) return nullptr;
        group = std::make_unique<qnArrayGroup>(item->Body());
    }
    group->SetBuiltAt(writes);
    if (group->IsInvalid()) return nullptr;
    const std::u16string title(group->GetTitle());
    return Pooled(qnArrayGroupPool.get(), std::move(group), title, qnArrayGroupKind);
}

QN_C_EXPORT(qn_ServerInfo, false)() { return false; }
QN_C_EXPORT(qn_PostCalc_Cleanup, ::qn::entry::kNoAnswer)() {}
