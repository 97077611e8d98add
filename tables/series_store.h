#pragma once
// Stored interest series of the data service: read in pieces (the index
// first, then the epoch that holds a date asked for), kept in the
// interest-series pool, and queried by date and match rule. The writers
// that create series and add or remove their rates live with the data
// service (dataservice/series_writers.h).
#include <cstdint>

#include "platform/export.h"
#include "tables/pools.h"
#include "tables/series_prepare.h"

inline constexpr std::int16_t qnInterestSeriesType = 3803;
inline constexpr std::int32_t qnSeriesMaxKey = 262144;

// A new series holding the index and, when the service sent it, the epoch
// of the key (0: the index only); null on failure. "series-read", up to
// three attempts.
std::unique_ptr<qnStoredSeries> qnFetchInterestSeries(const char16_t* name, std::int32_t key);

// Copies the record the rule selects for the key into `out` (at most
// `capacity` bytes: a larger record is refused); false when there is none.
bool qnGetInterestSeriesRate(const char16_t* name, std::int32_t key, std::int16_t rule, void* out,
                             std::uint32_t capacity);

// A query text ("Treasury  >=  1/15/2020  @  2.5") answered into a rate
// record buffer of qnRateRecordBytes; the years after '@' go to `shift` and
// re-base the record.
QN_EXPORT bool qn_GetRateFromInterestSeries(const char16_t* query, double* shift, void* record);
// The series information block in pooled memory, released with
// qn_ReleasePooledMemoryPtr.
QN_EXPORT bool qn_SeriesInformation(const char16_t* query, void** out);
void* qnGetSeriesInformation(const char16_t* name);
