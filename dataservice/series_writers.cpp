/*
 * Writes interest-rate series changes to the data service and keeps the local interest-series pool
 * in step with them. Rate writes and removals check the name against the client access list, build
 * a body of the name, rate records or keys and a closing int32 0, and send it on a connection
 * borrowed through qnConnectionLease for that one request. A call succeeds only when both the send
 * and the reply status succeed, and only then is the pool's copy of the series dropped so that the
 * next query reads it afresh. Creating a series instead adds the service's reply to the pool as
 * the new series' index.
 */
#include "dataservice/series_writers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "dataservice/client_access.h"
#include "dataservice/connection.h"
#include "runtime/text.h"
#include "tables/pools.h"
#include "tables/series_prepare.h"
#include "tables/series_store.h"

namespace {

// False when there is no client access instance; otherwise the access list decides whether the
// name is an interest series.
bool IsInterestSeries(const char16_t* name) {
    qnClientAccess* access = qnClientAccessInstance();
    return access != nullptr && access->IsNameAllowed(name, qnInterestSeriesType);
}

// A null buffer gives an empty span.
std::span<const std::uint8_t> BodyOf(const qnBuffer2* buffer) {
    if (buffer == nullptr) return {};
    return {buffer->body(), buffer->size()};
}

// A held series no longer shows what the service holds once its rates
// change: the next query reads it afresh.
void ForgetSeries(const char16_t* name) {
    if (qnInterestSeriesPool != nullptr) qnInterestSeriesPool->remove(name);
}

// Body: the name, the records that build appends, then a closing int32 0. A failure at any step
// returns false and leaves the held copy in the pool.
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

// The most that AppendRecord writes for `count` rates: the key, the block's
// length and a prepared series of at most one segment a rate.
std::uint64_t RecordBytesAtMost(std::uint16_t count) {
    // Example: with qnPreparedSeriesMaxInputs of at least 3, three rates give 8 +
    // qnPreparedSeriesHeadBytes + 3 * sizeof(qnRateSchedule); more rates than the maximum are
    // capped at it.
    const std::uint64_t segments = std::min<std::uint64_t>(count, qnPreparedSeriesMaxInputs);
    return 4 + 4 + qnPreparedSeriesHeadBytes + segments * sizeof(qnRateSchedule);
}

// Appends one rate record (key, then the prepared series as a block).
bool AppendRecord(qnBuffer2& body, std::int32_t key, const double* values, std::uint16_t count,
                  std::uint16_t type) {
    // Keys outside 1..qnSeriesMaxKey are refused; the body's closing 0 lies outside that range.
    if (key < 1 || key > qnSeriesMaxKey) return false;
    std::vector<std::uint8_t> series(qnPreparedSeriesBytes);
    if (!qnBuildRateSeries(count, type, 0.0, values, series.data())) return false;
    // The prepared series begins with its own size at offset 0 and a key at offset 4; the key is
    // written there before the size is read back to bound the block.
    std::memcpy(series.data() + 4, &key, 4);
    std::uint32_t size;
    std::memcpy(&size, series.data(), 4);
    return body.appendInt(key) && body.appendBlock(series.data(), static_cast<std::int32_t>(size));
}

}  // namespace

bool qnCreateInterestSeries(const char16_t* name, const char16_t* description, const char16_t* comments,
                            const char16_t* publishedReference, const char16_t* creator, std::uint16_t code1,
                            std::uint16_t code2, std::int32_t number1, std::int32_t number2) {
    qnClientAccess* access = qnClientAccessInstance();
    if (name == nullptr || access == nullptr || qnInterestSeriesPool == nullptr) return false;
    // A name already in the pool, or one the access list accepts with type 0, is refused without a
    // request.
    if (qnInterestSeriesPool->contains(name) || access->IsNameAllowed(name, 0)) return false;
    qnConnectionLease lease;
    if (!lease.connection) return false;
    // Null texts are sent as empty strings.
    if (!lease.connection->CreateSeries(name, description ? description : u"", comments ? comments : u"",
                                        publishedReference ? publishedReference : u"", creator ? creator : u"",
                                        code1, code2, number1, number2) ||
        lease.connection->ReplyStatus() != 0)
        return false;
    // The directory entry is added as soon as the service answers, before its reply is checked as
    // an index.
    access->AddDirectoryEntry(name, qnInterestSeriesType);
    // The reply becomes the new series' index and must pass qnSeriesIndexView::Assign before a
    // stored series is built around it.
    auto index = std::make_unique<qnBuffer2>();
    index->takeFrom(lease.connection->GetReply());
    qnSeriesIndexView view;
    if (!view.Assign(BodyOf(index.get()))) return false;
    std::unique_ptr<qnStoredSeries> series(new (std::nothrow) qnStoredSeries(std::move(index)));
    // If add fails, the unique_ptr still owns the series and deletes it on return.
    if (series == nullptr || !qnInterestSeriesPool->add(series.get(), name)) return false;
    series.release();  // the pool's now
    return true;
}

bool qnWriteRateSeriesToServer(const char16_t* name, std::int32_t key, const double* values, std::uint16_t count,
                               std::uint16_t type) {
    return SendRates(name, [&](qnBuffer2& body) { return AppendRecord(body, key, values, count, type); });
}

bool qnWriteSeriesListToServer(const char16_t* name, std::int32_t entryCount, const qnSeriesListEntry* entries) {
    if (entryCount < 1 || entries == nullptr) return false;
    return SendRates(name, [&](qnBuffer2& body) {
        // The list's room first (and the closing 0), so that the body does
        // not grow and copy itself record by record.
        std::uint64_t bytes = 4;
        for (std::int32_t i = 0; i < entryCount; ++i) bytes += RecordBytesAtMost(entries[i].count);
        if (!body.reserve(bytes)) return false;
        // Each entry goes through AppendRecord's key check; one bad entry fails the whole list
        // before anything is sent.
        for (std::int32_t i = 0; i < entryCount; ++i)
            if (!AppendRecord(body, entries[i].key, entries[i].values, entries[i].count, entries[i].type))
                return false;
        return true;
    });
}

bool qnWriteInterestSeriesToServer(const char16_t* name, std::int32_t key, double rate) {
    // Written as a negation so that a NaN rate, for which both comparisons are false, is refused
    // too.
    if (!(rate >= -0.99 && rate <= 0.99)) return false;
    return qnWriteRateSeriesToServer(name, key, &rate, 1, 1);
}

bool qnRemoveRatesFromSeries(const char16_t* name, std::int32_t count, const std::int32_t* keys) {
    if (name == nullptr || count < 1 || keys == nullptr || !IsInterestSeries(name)) return false;
    qnBuffer2 body;
    // The name, each key and the closing 0, reserved at once.
    const std::uint64_t bytes = qnBuffer2::StringBytes(qnTextLength(name)) + 4 * std::uint64_t(count) + 4;
    if (!body.reserve(bytes) || !body.appendWString(name)) return false;
    // Keys are checked as they are appended; one outside 1..qnSeriesMaxKey fails the call with no
    // request.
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
    // A name the access list does not treat as an interest series is only dropped from the pool,
    // and the call counts as a success without a request.
    if (!IsInterestSeries(name)) {
        qnInterestSeriesPool->remove(name);
        return true;
    }
    qnConnectionLease lease;
    if (!lease.connection) return false;
    if (!lease.connection->DeleteSeries(name) || lease.connection->ReplyStatus() != 0) return false;
    // The pool's copy is removed only after the service has deleted the series.
    qnInterestSeriesPool->remove(name);
    return true;
}
