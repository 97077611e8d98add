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
#include "tables/store_version.h"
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
    const qnStoreRead read(name);
    for (int attempt = 0; source && attempt < kFetchAttempts; ++attempt) {
        std::unique_ptr<qnBuffer2> record = source->ReadItem(name);
        if (!record || record->size() == 0) continue;
        item.SetRecord(std::move(record));
        item.SetVersion(qnStoreVersion(read.Ended()));
        return true;
    }
    item.Clear();
    return false;
}

// Holds a pool's token to the end of a scope.
class PoolToken {
public:
    explicit PoolToken(qnObjectTable& pool) : pool_(pool), token_(pool.beginToken()) {}
    ~PoolToken() { pool_.endToken(token_); }
    PoolToken(const PoolToken&) = delete;
    PoolToken& operator=(const PoolToken&) = delete;
    std::int32_t Token() const { return token_; }

private:
    qnObjectTable& pool_;
    std::int32_t token_;
};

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

// Adds the object (held by the caller) under its title, under the pool's
// token: when a write of a name it read has begun since it read it, it is
// taken out again at once, before any other lookup can find it. Its caller,
// whose lookup began before that write returned, still has it; a write that
// begins later finds it pooled and takes it out when it ends. The pool owns
// the object once it was added; when there is no room to retire it, it is
// taken out again unseen, still the caller's, and std::bad_alloc thrown.
qnInsertResult AddIfCurrent(qnObjectTable& pool, qnVersionedObject& object, const std::u16string& title) {
    const PoolToken token(pool);
    const qnInsertResult inserted = pool.addWithToken(token.Token(), &object, title);
    if (inserted != qnInsertResult::added || qnIsCurrent(object.Version())) return inserted;
    try {
        pool.retire(title, &object);
    } catch (...) {
        pool.detach(title);
        throw;
    }
    return inserted;
}

// Pools a newly built object, locked for the caller, under its title. When
// another thread pooled the same title meanwhile, that object is handed out
// (found locked) and the new one deleted: unpooled, it would be left to
// nobody. When that other object leaves the pool again before it can be
// found (a sweep, a removal or a write in between), the new one is offered
// again: a caller is never failed for a table that exists. When the pool has
// no memory for the entry: std::bad_alloc.
template <class T>
T* Pooled(qnObjectTable* pool, std::unique_ptr<T> object, const std::u16string& title, std::int32_t kind) {
    object->lock();
    for (int attempt = 0; attempt < kPoolAttempts; ++attempt) {
        qnInsertResult inserted = qnInsertResult{qnInsertResult::noMemory};
        try {
            inserted = AddIfCurrent(*pool, *object, title);
        } catch (...) {
            object->unlock();
            throw;
        }
        if (inserted == qnInsertResult::added) return object.release();
        if (inserted == qnInsertResult::noMemory) {
            object->unlock();
            throw std::bad_alloc();
        }
        if (auto* other = static_cast<T*>(pool->findKind(title, kind))) {
            object->unlock();
            return other;
        }
    }
    object->unlock();
    return nullptr;
}

class ServerTableSource : public qnTableSource {
public:
    bool ReadRecord(std::u16string_view name, std::vector<std::uint8_t>& record, qnStoreVersion& read) override {
        const std::u16string text(name);
        qnServerData* item = qnGetServerData(text.c_str(), false);
        if (!item) return false;
        HeldObject held(item);
        read.Add(item->Version());
        const qnRecordBytes body = item->Body();
        if (body.empty()) return false;
        record.assign(body.begin(), body.end());
        return true;
    }
};

// The table `text` stands for, built for the calling thread: every stored
// item it rests on read through the thread's one reading (opened here when
// none is), whose version the table keeps. Null when the text names no
// decrement table.
std::unique_ptr<qnMortalityTable> BuildTable(const char16_t* text) {
    qnUseServerTableSource();
    qnParserLease parser(qnAcquireParser());
    if (!parser) return nullptr;
    parser->Parse(text);
    if (parser->Failed()) return nullptr;

    const qnOneReading reading;
    if (!reading.IsOpen()) return nullptr;
    auto table = std::make_unique<qnMortalityTable>();
    std::unique_ptr<qnArrayType> rates;
    bool evaluate = true;
    bool keepGender = false;
    std::int16_t gender = 0;
    if (parser->IsSingleName()) {
        const std::u16string name(parser->SingleName());
        std::vector<std::uint8_t> record;
        if (!qnReadRecordOnce(name, record)) return nullptr;
        const qnRecordBytes body(record);
        if (body.size() < 2 || !qnIsDecrementKind(static_cast<std::int16_t>(body[0] | (body[1] << 8)))) return nullptr;
        auto header = std::make_unique<qnItemHeader>(body);
        if (!header->IsValid()) return nullptr;
        if (header->GetRecordKind() == 3) {
            // A stored expression: parse its text on the same context.
            gender = header->GetGender();
            keepGender = true;
            const std::u16string expression(header->GetExpression());
            parser->Parse(expression);
            if (parser->Failed()) return nullptr;
        } else {
            rates = qnMakeTableFromRecord(body);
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
    table->SetVersion(reading.Version());
    return table;
}

}  // namespace

qnServerData* qnGetServerData(const char16_t* name, bool refresh) {
    if (name == nullptr || name[0] == 0 || qnServerCollection == nullptr) return nullptr;
    qnServerData* item = static_cast<qnServerData*>(qnServerCollection->find(name));
    if (item != nullptr) {
        if (item->GetRecord() != nullptr && !refresh) return item;
        // An item held without a record failed to load before: read it
        // again. (A write of the name takes its item out of the collection.)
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
    // Only decrement tables are remembered, so a remembered object needs no
    // kind test. A remembered table is current: a write takes every table
    // that read its name out of the pool, which moves the pools' generation
    // on, so a table remembered before that is never relocked after it.
    if (auto* recent = qnRecentFind(qnMortalityPool.get(), text)) return static_cast<qnMortalityTable*>(recent);
    const std::uint64_t seen = qnObjectTable::generation();
    if (auto* found = qnMortalityPool->find(text)) {
        if (qnIsDecrementKind(found->kind)) {
            qnRecentRemember(qnMortalityPool.get(), text, found, seen);
            return static_cast<qnMortalityTable*>(found);
        }
        found->unlock();
        return nullptr;
    }
    SweepWhenAbove(qnMortalityPool.get(), kMortalitySweepAbove, qnMortalityPoolSweepIfAbove);
    std::unique_ptr<qnMortalityTable> table = BuildTable(text);
    if (!table) return nullptr;
    const std::u16string title(table->GetHeader()->GetTitle());
    return Pooled(qnMortalityPool.get(), std::move(table), title, qnMortalityObjectKind);
}

bool qnBuildMortalityTables(const char16_t* text1, const char16_t* text2, std::unique_ptr<qnMortalityTable>& table1,
                            std::unique_ptr<qnMortalityTable>& table2) {
    qnSetTableLookupError(0);
    if (text1 == nullptr || text2 == nullptr || qnMortalityPool == nullptr) return false;
    const qnOneReading reading;
    table1 = BuildTable(text1);
    table2 = table1 ? BuildTable(text2) : nullptr;
    if (table2) return true;
    table1.reset();
    return false;
}

qnArrayGroup* qnFindArrayGroup(const char16_t* name) {
    if (name == nullptr || qnArrayGroupPool == nullptr) return nullptr;
    if (auto* found = qnArrayGroupPool->find(name)) {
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
        group->SetVersion(item->Version());
    }
    if (group->IsInvalid()) return nullptr;
    const std::u16string title(group->GetTitle());
    return Pooled(qnArrayGroupPool.get(), std::move(group), title, qnArrayGroupKind);
}

QN_C_EXPORT(qn_ServerInfo, false)() { return false; }
QN_C_EXPORT(qn_PostCalc_Cleanup, ::qn::entry::kNoAnswer)() {}
