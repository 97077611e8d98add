#include "tables/series_store.h"
// The C header's prototypes must match the definitions below.
#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "dataservice/client_access.h"
#include "dataservice/connection.h"
#include "runtime/memory_pool.h"
#include "runtime/serial_date.h"

namespace {

constexpr int kFetchAttempts = 3;

bool IsInterestSeries(const char16_t* name) {
    qnClientAccess* access = qnClientAccessInstance();
    return access != nullptr && access->IsNameAllowed(name, qnInterestSeriesType);
}

std::span<const std::uint8_t> BodyOf(const qnBuffer2* buffer) {
    if (buffer == nullptr) return {};
    return {buffer->body(), buffer->size()};
}

// Reads "index message, flag, [epoch index, epoch message]" from a reply.
struct SeriesReply {
    std::unique_ptr<qnBuffer2> index = std::make_unique<qnBuffer2>();
    std::unique_ptr<qnBuffer2> epoch;
    std::int16_t flag = 0;
    std::int16_t epochIndex = -1;

    bool Read(qnBuffer2& reply) {
        if (!reply.readMessage(*index) || !reply.readShort(&flag)) return false;
        if (flag != 1) return true;
        epoch = std::make_unique<qnBuffer2>();
        return reply.readShort(&epochIndex) && reply.readMessage(*epoch);
    }
};

// Runs `work` on the named series with the pool held throughout, fetching
// the series (with the key's epoch) when the pool does not hold it.
template <class Work> bool WithSeries(const char16_t* name, std::int32_t key, Work work) {
    qnNameTable* pool = qnInterestSeriesPool;
    if (name == nullptr || name[0] == 0 || pool == nullptr) return false;
    std::int32_t token = 0;
    pool->lock();
    auto* series = static_cast<qnStoredSeries*>(pool->findUnlocked(name));
    if (series == nullptr) {
        pool->unlock();
        if (!IsInterestSeries(name)) return false;
        token = pool->beginToken();
        series = static_cast<qnStoredSeries*>(pool->findWithToken(token, name));
        if (series == nullptr) {
            series = qnFetchInterestSeries(name, key);
            if (series == nullptr || !pool->addWithToken(token, series, name)) {
                delete series;
                pool->endToken(token);
                return false;
            }
        }
    }
    bool result = false;
    {
        std::lock_guard<std::recursive_timed_mutex> held(series->lock);
        try {
            result = work(*series);
        } catch (...) {
            result = false;
        }
    }
    if (token != 0) pool->endToken(token);
    else pool->unlock();
    return result;
}

// Loads epoch e of a held series ("series-epoch"), replacing the index when
// the reply carries a newer one.
bool LoadEpoch(qnStoredSeries& series, const char16_t* name, int e) {
    for (int attempt = 0; attempt < kFetchAttempts; ++attempt) {
        qnConnectionLease lease;
        if (!lease.connection) continue;
        if (!lease.connection->ReadSeriesEpoch(name, static_cast<std::int16_t>(e))) continue;
        SeriesReply reply;
        if (!reply.Read(lease.connection->GetReply()) || reply.flag != 1 || reply.epochIndex != e) return false;
        qnSeriesIndexView held, fresh;
        if (!fresh.Assign(BodyOf(reply.index.get()))) return false;
        if (!held.Assign(BodyOf(series.index.get())) || fresh.Version() > held.Version()) {
            series.DropEpochs();
            series.index = std::move(reply.index);
            series.epochs.clear();
            series.epochs.resize(static_cast<std::size_t>(series.EpochCount()));
        }
        return series.SetEpoch(e, std::move(reply.epoch));
    }
    return false;
}

// A held series no longer shows what the service holds once its rates
// change: the next query reads it afresh.
void ForgetSeries(const char16_t* name) {
    if (qnInterestSeriesPool != nullptr) qnInterestSeriesPool->remove(name);
}

template <class Build> bool SendRates(const char16_t* name, Build build) {
    if (name == nullptr || !IsInterestSeries(name)) return false;
    qnBuffer2 body;
    if (!body.appendWString(name) || !build(body) || !body.appendInt(0)) return false;
    qnConnectionLease lease;
    if (!lease.connection) return false;
    if (!lease.connection->WriteRates(body) || lease.connection->ReplyStatus() != 0) return false;
    ForgetSeries(name);
    return true;
}

// Appends one rate record (key, then the prepared series as a block).
bool AppendRecord(qnBuffer2& body, std::int32_t key, const double* values, std::uint16_t count,
                  std::uint16_t type) {
    if (key < 1 || key > qnSeriesMaxKey) return false;
    std::vector<std::uint8_t> series(qnPreparedSeriesBytes);
    if (!qnBuildRateSeries(count, type, 0.0, values, series.data())) return false;
    std::memcpy(series.data() + 4, &key, 4);
    std::uint32_t size;
    std::memcpy(&size, series.data(), 4);
    return body.appendInt(key) && body.appendBlock(series.data(), static_cast<std::int32_t>(size));
}

}  // namespace

qnStoredSeries* qnFetchInterestSeries(const char16_t* name, std::int32_t key) {
    for (int attempt = 0; attempt < kFetchAttempts; ++attempt) {
        qnConnectionLease lease;
        if (!lease.connection) continue;
        if (!lease.connection->ReadSeries(name, key)) continue;
        SeriesReply reply;
        if (!reply.Read(lease.connection->GetReply())) return nullptr;
        qnSeriesIndexView view;
        if (!view.Assign(BodyOf(reply.index.get()))) return nullptr;
        auto* series = new (std::nothrow) qnStoredSeries(std::move(reply.index));
        if (series == nullptr) return nullptr;
        if (reply.flag == 1 && reply.epochIndex >= 0 && reply.epochIndex < series->EpochCount())
            series->SetEpoch(reply.epochIndex, std::move(reply.epoch));
        return series;
    }
    return nullptr;
}

bool qnGetInterestSeriesRate(const char16_t* name, std::int32_t key, std::int16_t rule, void* out,
                             std::uint32_t capacity) {
    if (out == nullptr) return false;
    return WithSeries(name, key, [&](qnStoredSeries& series) {
        qnSeriesIndexView index;
        if (!index.Assign(BodyOf(series.index.get()))) return false;
        const int e = qnFindSeriesEpoch(index, key, rule);
        if (e >= index.EpochCount()) return false;
        if (series.Epoch(e) == nullptr) {
            if (!LoadEpoch(series, name, e)) return false;
            if (!index.Assign(BodyOf(series.index.get())) || series.Epoch(e) == nullptr) return false;
        }
        const std::uint8_t* record = qnFindSeriesRecord(index, BodyOf(series.Epoch(e)), e, key, rule);
        if (record == nullptr) return false;
        const std::uint32_t size = qnSeriesRecordBytes(record);
        if (size > capacity) return false;
        std::memcpy(out, record, size);
        return true;
    });
}

QN_EXPORT bool qn_GetRateFromInterestSeries(const char16_t* query, double* shift, void* record) {
    if (query == nullptr || record == nullptr) return false;
    try {
        qnSeriesQuery q;
        if (!qnParseSeriesQuery(query, q) || q.rule == qnRuleNone) return false;
        const std::int32_t key = qnDateSerial(q.day, q.month, q.year);
        if (!qnGetInterestSeriesRate(q.name.c_str(), key, q.rule, record, qnRateRecordBytes)) return false;
        if (shift) *shift = q.number;
        if (q.number != 0.0) return qnRebasePreparedSeries(record, qnRateRecordBytes, q.number, false);
        return true;
    } catch (...) {
        return false;
    }
}

void* qnGetSeriesInformation(const char16_t* name) {
    void* copy = nullptr;
    WithSeries(name, 0, [&](qnStoredSeries& series) {
        qnSeriesIndexView index;
        if (!index.Assign(BodyOf(series.index.get()))) return false;
        const std::uint32_t n = index.InformationBytes();
        if (n == 0) return false;
        copy = qnPoolDuplicate(series.index->body(), n, true);
        return copy != nullptr;
    });
    return copy;
}

QN_EXPORT bool qn_SeriesInformation(const char16_t* query, void** out) {
    if (query == nullptr || out == nullptr) return false;
    try {
        qnSeriesQuery q;
        if (!qnParseSeriesQuery(query, q)) return false;
        *out = qnGetSeriesInformation(q.name.c_str());
        return *out != nullptr;
    } catch (...) {
        return false;
    }
}

bool qnCreateInterestSeries(const char16_t* name, const char16_t* description, const char16_t* comments,
                            const char16_t* publishedReference, const char16_t* creator, std::uint16_t code1,
                            std::uint16_t code2, std::int32_t number1, std::int32_t number2) {
    qnClientAccess* access = qnClientAccessInstance();
    if (name == nullptr || access == nullptr || qnInterestSeriesPool == nullptr) return false;
    if (qnInterestSeriesPool->contains(name) || access->IsNameAllowed(name, 0)) return false;
    qnConnectionLease lease;
    if (!lease.connection) return false;
    if (!lease.connection->CreateSeries(name, description ? description : u"", comments ? comments : u"",
                                        publishedReference ? publishedReference : u"", creator ? creator : u"",
                                        code1, code2, number1, number2) ||
        lease.connection->ReplyStatus() != 0)
        return false;
    access->AddDirectoryEntry(name, qnInterestSeriesType);
    auto index = std::make_unique<qnBuffer2>();
    index->takeFrom(lease.connection->GetReply());
    qnSeriesIndexView view;
    if (!view.Assign(BodyOf(index.get()))) return false;
    auto* series = new (std::nothrow) qnStoredSeries(std::move(index));
    if (series == nullptr) return false;
    if (!qnInterestSeriesPool->add(series, name)) {
        delete series;
        return false;
    }
    return true;
}

bool qnWriteRateSeriesToServer(const char16_t* name, std::int32_t key, const double* values, std::uint16_t count,
                               std::uint16_t type) {
    return SendRates(name, [&](qnBuffer2& body) { return AppendRecord(body, key, values, count, type); });
}

bool qnWriteSeriesListToServer(const char16_t* name, std::int32_t entryCount, const qnSeriesListEntry* entries) {
    if (entryCount < 1 || entries == nullptr) return false;
    return SendRates(name, [&](qnBuffer2& body) {
        for (std::int32_t i = 0; i < entryCount; ++i)
            if (!AppendRecord(body, entries[i].key, entries[i].values, entries[i].count, entries[i].type))
                return false;
        return true;
    });
}

bool qnWriteInterestSeriesToServer(const char16_t* name, std::int32_t key, double rate) {
    if (!(rate >= -0.99 && rate <= 0.99)) return false;
    return qnWriteRateSeriesToServer(name, key, &rate, 1, 1);
}

bool qnRemoveRatesFromSeries(const char16_t* name, std::int32_t count, const std::int32_t* keys) {
    if (name == nullptr || count < 1 || keys == nullptr || !IsInterestSeries(name)) return false;
    qnBuffer2 body;
    if (!body.appendWString(name)) return false;
    for (std::int32_t i = 0; i < count; ++i)
        if (keys[i] < 1 || keys[i] > qnSeriesMaxKey || !body.appendInt(keys[i])) return false;
    if (!body.appendInt(0)) return false;
    qnConnectionLease lease;
    if (!lease.connection) return false;
    if (!lease.connection->DeleteRates(body) || lease.connection->ReplyStatus() != 0) return false;
    ForgetSeries(name);
    return true;
}

bool qnDeleteSeriesRate(const char16_t* name, std::int32_t key) { return qnRemoveRatesFromSeries(name, 1, &key); }

bool qnDeleteInterestSeries(const char16_t* name) {
    if (name == nullptr || qnInterestSeriesPool == nullptr) return false;
    if (!IsInterestSeries(name)) {
        qnInterestSeriesPool->remove(name);
        return true;
    }
    qnConnectionLease lease;
    if (!lease.connection) return false;
    if (!lease.connection->DeleteSeries(name) || lease.connection->ReplyStatus() != 0) return false;
    qnInterestSeriesPool->remove(name);
    return true;
}
