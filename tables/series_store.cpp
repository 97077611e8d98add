#include "tables/series_store.h"
// The C header's prototypes must match the definitions below.
#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/entry/entry.h"
#include "runtime/memory_pool.h"
#include "runtime/serial_date.h"
#include "tables/service_sources.h"

namespace {

constexpr int kFetchAttempts = 3;

bool IsInterestSeries(const char16_t* name) {
    const std::shared_ptr<qnItemSource> source = qnGetItemSource();
    return source != nullptr && source->IsNameAllowed(name, qnInterestSeriesType);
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
    qnNameTable* pool = qnInterestSeriesPool.get();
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
            std::unique_ptr<qnStoredSeries> fetched;
            try {
                fetched = qnFetchInterestSeries(name, key);
            } catch (...) {
                pool->endToken(token);  // memory ran out: the next lookup fetches again
                throw;
            }
            if (fetched == nullptr) {
                pool->endToken(token);
                return false;
            }
            const qnInsertResult inserted = pool->addWithToken(token, fetched.get(), name);
            if (!inserted) {
                fetched.reset();
                pool->endToken(token);
                // No memory for the entry: the lookup says so, and the next
                // one fetches again.
                if (inserted == qnInsertResult::noMemory) throw std::bad_alloc();
                return false;
            }
            series = fetched.release();  // the pool's now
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
    const std::shared_ptr<qnSeriesSource> source = qnGetSeriesSource();
    for (int attempt = 0; source && attempt < kFetchAttempts; ++attempt) {
        std::unique_ptr<qnBuffer2> answer = source->ReadSeriesEpoch(name, static_cast<std::int16_t>(e));
        if (!answer) continue;
        answer->rewind();
        SeriesReply reply;
        if (!reply.Read(*answer) || reply.flag != 1 || reply.epochIndex != e) return false;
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

}  // namespace

std::unique_ptr<qnStoredSeries> qnFetchInterestSeries(const char16_t* name, std::int32_t key) {
    const std::shared_ptr<qnSeriesSource> source = qnGetSeriesSource();
    for (int attempt = 0; source && attempt < kFetchAttempts; ++attempt) {
        std::unique_ptr<qnBuffer2> answer = source->ReadSeries(name, key);
        if (!answer) continue;
        answer->rewind();
        SeriesReply reply;
        if (!reply.Read(*answer)) return nullptr;
        qnSeriesIndexView view;
        if (!view.Assign(BodyOf(reply.index.get()))) return nullptr;
        std::unique_ptr<qnStoredSeries> series(new (std::nothrow) qnStoredSeries(std::move(reply.index)));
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

QN_C_EXPORT(qn_GetRateFromInterestSeries, false)(const char16_t* query, double* shift, void* record) {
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

namespace {
// The series' information copied into `room` (pooled memory of at least
// `roomBytes` usable bytes) or, without room, into a block taken without
// waiting, since the series and its pool are held meanwhile. *wanted
// receives the information's size (0: the series has none).
void* CopySeriesInformation(const char16_t* name, void* room, std::uint32_t roomBytes, std::uint32_t* wanted) {
    void* copy = nullptr;
    *wanted = 0;
    WithSeries(name, 0, [&](qnStoredSeries& series) {
        qnSeriesIndexView index;
        if (!index.Assign(BodyOf(series.index.get()))) return false;
        const std::uint32_t n = index.InformationBytes();
        *wanted = n;
        if (n == 0) return false;
        if (room == nullptr) {
            copy = qnPoolDuplicate(series.index->body(), n, qnPoolWait::never);
        } else if (n <= roomBytes) {  // a newer index may have grown meanwhile
            std::memcpy(room, series.index->body(), n);
            copy = room;
        }
        return copy != nullptr;
    });
    return copy;
}
}  // namespace

void* qnGetSeriesInformation(const char16_t* name) {
    std::uint32_t wanted = 0;
    if (void* copy = CopySeriesInformation(name, nullptr, 0, &wanted)) return copy;
    // Every block of the size was taken (or its memory could not be had):
    // the block is waited for with nothing held (briefly, and not at all
    // when this thread holds one of the size), then the copy made into it.
    // The room is the block a copy of `wanted` bytes takes.
    if (wanted == 0 || wanted > UINT32_MAX - 16) return nullptr;
    void* room = qnPoolAlloc(wanted + 8, qnPoolWait::brief);
    if (room == nullptr) return nullptr;
    void* copy = nullptr;
    try {
        copy = CopySeriesInformation(name, room, wanted + 8, &wanted);
    } catch (...) {
        qnPoolFree(room);
        throw;
    }
    if (copy == nullptr) qnPoolFree(room);
    return copy;
}

QN_C_EXPORT(qn_SeriesInformation, false)(const char16_t* query, void** out) {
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
