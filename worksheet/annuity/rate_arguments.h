#pragma once
// Interest and cost-of-living arguments of the annuity and insurance
// functions, turned into the rate schedules the core's calculations take: a
// number, the query text of a stored interest series, a one-column array of
// yearly values or a two-column array of (time, value) rows, each array
// optionally headed by an "@" row that moves the time origin N years on.
#include <cstdint>

#include "platform/toolkit/xloper.h"
#include "runtime/calc_constants.h"
#include "runtime/rate_schedule.h"
#include "tables/series_prepare.h"

namespace qn::worksheet::annuity {

// Which shapes the two arguments have.
enum RateCase : std::int16_t {
    kRateRefused = -1,     // unusable interest or cost-of-living argument
    kRateTooLow = -2,      // a number rate below -0.999999999999
    kFlatRateFlatCola = 0,
    kSeriesRateFlatCola = 1,
    kFlatRateColaArray = 2,
    kSeriesRateColaArray = 3,
};

// Reader statuses: 0 success, otherwise the reason.
enum RateStatus : std::int16_t {
    kRateOk = 0,
    kRateTooManyRows = -2,      // interest over 511 rows; COLA outside 1..2411; header without data
    kRateBadTiming = -3,        // first time of a (time, rate) array not a whole -2, -1 or 0
    kRateTimesNotRising = -4,
    kRateTooManyColumns = -5,
    kRatePrepareFailed = -6,    // the core refused the entries
    kRateBadHeader = -7,        // a header text not beginning with "@"
    kRateShiftOutOfRange = -8,  // an "@" shift that is not a number of 0..kMaxRateShift years
    kRateNoSeries = -9,         // a stored-series query the core cannot answer
    kRateDateWithoutValuation = -10,  // a COLA date with no valuation date to measure it from
};

inline constexpr double kLifeRateHorizon = 300.0;
inline constexpr int kMaxInterestRows = 511;
inline constexpr int kMaxColaRows = 2411;
// Largest "@" shift in years; a stored-series query caps its own at 999.
inline constexpr double kMaxRateShift = 1000.0;

// Room for what the readers write.
inline constexpr int kInterestSeriesBytes = qnRateRecordBytes;  // a head and 513 segments
inline constexpr int kColaSegments = 2414;

struct alignas(8) PreparedInterest {
    unsigned char bytes[kInterestSeriesBytes];
    // The schedule behind the 16-byte head.
    const qnRateSchedule* Schedule() const { return reinterpret_cast<const qnRateSchedule*>(bytes + 16); }
};

// The case the two arguments make; writes the numbers it finds.
RateCase qnClassifyRateArgs(const CXlOper& interest, const CXlOper& cola, double& flatRate, double& flatCola);

// One interest segment {0, rate, 1, 0}.
void qnSetScalarRate(double rate, qnRateSchedule* out);
// A cost-of-living number: within -0.25..0.25 a yearly increase from year 1
// (two segments, one when 0); otherwise a constant factor (two segments).
void qnSetScalarCola(double cola, qnRateSchedule* out);

// An interest text or array, read up to `horizon` years (plus any shift).
RateStatus qnReadRateArg(const CXlOper& interest, PreparedInterest& out, double horizon);
// A cost-of-living array, read up to `horizon` years; dates in a time
// column are measured from `valuationDate` (0.0: none, and such dates are
// refused). A one-column array's years read as its whole column reads
// (rates, a starting factor then rates, or factors), however few of them
// the horizon keeps. `out` needs kColaSegments segments.
RateStatus qnReadColaArg(const CXlOper& cola, qnRateSchedule* out, double horizon, double valuationDate);

}  // namespace qn::worksheet::annuity
