#pragma once
// Prepared rate series and cost-of-living schedules built from numbers a
// caller hands in, the query texts that name a rate of a stored interest
// series, and the searches inside a stored series' index and epochs.
//
// A prepared series is a 16-byte head {u32 total size, u32 base, u16 layout,
// u16 timing, u16 segment count, u16 0} followed by qnRateSchedule segments,
// latest first. Builders never change the caller's input arrays.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/rate_schedule.h"
#include "platform/export.h"

inline constexpr std::uint32_t qnPreparedSeriesHeadBytes = 16;
inline constexpr int qnPreparedSeriesMaxInputs = 511;
// What a prepared series built here can take (511 segments).
inline constexpr std::uint32_t qnPreparedSeriesBytes = 16368;
// The rate-record buffer callers of the stored-series lookup give: a head
// and 513 segments. A record is never copied past it.
inline constexpr std::uint32_t qnRateRecordBytes = 16432;
inline constexpr int qnRateRecordMaxSegments = 513;
inline constexpr std::int32_t qnPreparedSeriesBase = 25569;  // 1 January 1970

// Timing conventions of (time, rate) pairs.
inline constexpr std::uint16_t qnTimingSpot = 0;
inline constexpr std::uint16_t qnTimingForward = 65534;
inline constexpr std::uint16_t qnTimingSpotLate = 65535;

// Match rules of a series query; qnRuleNone when no operator was given.
inline constexpr std::int16_t qnRuleEqual = 0, qnRuleAtOrAfter = 1, qnRuleAfter = 2, qnRuleAtOrBefore = -1,
                              qnRuleBefore = -2, qnRuleNone = -99;

// The stored-series searches answer this when no epoch holds the key.
inline constexpr int qnNoSeriesEpoch = 2048;

// The head of a prepared series (little-endian, as stored).
struct qnPreparedSeriesHead {
    std::uint32_t totalBytes;
    std::int32_t base;
    std::uint16_t layout;
    std::uint16_t timing;
    std::uint16_t count;
    std::uint16_t zero;
};
static_assert(sizeof(qnPreparedSeriesHead) == 16);

// Interest: type 1 yearly rates, type 2 (time, rate) pairs whose first time
// carries the timing convention: 0 spot, -1 late spot, -2 forward (65535 and
// 65534 are taken for -1 and -2); any other type: pairs under the spot
// convention. The head keeps the 16-bit code. `out` must hold qnPreparedSeriesBytes. A shift above 0
// re-bases the result at that many years.
QN_EXPORT bool qn_PrepareRateSeries(const double* values, std::uint16_t count, std::uint16_t type, void* out,
                                    double shift);
// The same construction for the series writers, with every rate within
// -0.99 to 0.99.
bool qnBuildRateSeries(std::uint16_t count, std::uint16_t type, double shift, const double* values, void* out);

// Cost of living: type 1 yearly values (yearly rates, a starting index and
// yearly rates, or yearly index values, told apart by count and size), type
// 2 (time, index) pairs. `out` needs room for count + 2 segments.
QN_EXPORT bool qn_PrepareCOLASeries(const double* values, std::uint16_t count, std::uint16_t type,
                                    qnRateSchedule* out, double shift);

// Re-bases a prepared series in place at x > 0 years (discounting measured
// from x); sets its count and, when asked, layout 2. False when the record
// is malformed.
bool qnRebasePreparedSeries(void* series, std::uint32_t capacity, double x, bool setLayout);

// ------------------------------------------------------------ query texts
struct qnSeriesQuery {
    std::u16string name;
    std::int16_t rule = qnRuleNone;
    std::int32_t day = 0, month = 0, year = 0;
    double number = 0.0;  // the years after '@', 0 without
};
bool qnParseSeriesQuery(std::u16string_view text, qnSeriesQuery& query);
// Builds a query text; false on the documented failures.
bool qnMakeSeriesQuery(std::u16string_view text, std::int32_t day, std::int32_t month, std::int32_t year,
                       std::int16_t rule, double number, std::u16string& out);
// The C form: `out` receives the NUL-terminated text; a query text is at
// most qnSeriesQueryUnits units with its 0 (the name is at most 62). Low
// byte 1 on success, 0 on failure.
inline constexpr int qnSeriesQueryUnits = 128;
QN_EXPORT std::int32_t qn_MakeSeriesQuery(const char16_t* text, std::int32_t day, std::int32_t month,
                                          std::int32_t year, std::int16_t rule, double number, char16_t* out);

// ----------------------------------------------- stored-series searching
// A checked view of a series index body. Assign refuses a body shorter than
// its fixed part or its per-epoch table, a zero epoch length or more than
// 2048 epochs.
class qnSeriesIndexView {
public:
    bool Assign(std::span<const std::uint8_t> body);
    std::span<const std::uint8_t> Body() const { return body_; }
    int EpochCount() const { return epochCount_; }
    int EpochLength() const { return epochLength_; }
    std::int32_t FirstKey() const { return I32(8); }
    std::uint64_t Version() const;
    std::int32_t EarliestKey() const { return I32(32); }
    std::int32_t LatestKey() const { return I32(36); }
    // The information block's size, bounded by the body.
    std::uint32_t InformationBytes() const;
    std::int32_t EpochFirst(int e) const { return I32(68 + 8 * e); }
    std::int32_t EpochLast(int e) const { return I32(72 + 8 * e); }
    // The first key of epoch e, in 64 bits: near the top of the key range it
    // may lie beyond what a key can hold.
    std::int64_t EpochBase(int e) const {
        return static_cast<std::int64_t>(FirstKey()) + static_cast<std::int64_t>(e) * epochLength_;
    }

private:
    std::int32_t I32(std::size_t at) const;
    std::span<const std::uint8_t> body_;
    int epochCount_ = 0;
    int epochLength_ = 0;
};

// The epoch that holds the record the rule selects for the key, or
// qnNoSeriesEpoch.
int qnFindSeriesEpoch(const qnSeriesIndexView& index, std::int32_t key, std::int16_t rule);
// The record the rule selects inside epoch e's body, or null. Only records
// that lie wholly inside the body with a size that matches their segment
// count are answered.
const std::uint8_t* qnFindSeriesRecord(const qnSeriesIndexView& index, std::span<const std::uint8_t> epoch, int e,
                                       std::int32_t key, std::int16_t rule);
// Size of a checked record (see qnFindSeriesRecord).
std::uint32_t qnSeriesRecordBytes(const std::uint8_t* record);
