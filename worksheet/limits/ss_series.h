// The Social Security wage series, wage base and cost-of-living series as
// the worksheet layer reads them from the core, and the PIA bend points
// derived from the wage series. Failures come back as negative sentinels,
// never as amounts, so callers test the sign.
#pragma once

#include <cstdint>

namespace qn::worksheet::limits {

// The core answered a non-zero status (group or series missing, year
// outside the data).
inline constexpr double kSeriesMissing = -1.0;
// The core call threw (for example, the core is not bound yet).
inline constexpr double kSeriesCallFailed = -2.0;
// The law year or the bend-point year lies before the first bend points.
inline constexpr double kBendPointYearTooEarly = -3.0;
// A bend-point number other than 1 or 2.
inline constexpr double kBendPointNumberUnknown = -4.0;

// The bend-point rule: the 1979 bend points scaled by the average wage of
// two years before, against the 1977 wage.
inline constexpr double kBendPointBaseWage = 9779.44;
inline constexpr double kFirstBendPoint1979 = 180.0;
inline constexpr double kSecondBendPoint1979 = 1085.0;
inline constexpr std::int32_t kFirstBendPointYear = 1979;

double qnGetSSNAW(std::int32_t lawYear, std::int32_t year, double nawIncrease);
double qnGetSSTaxableWageBase(std::int32_t lawYear, std::int32_t year, double nawIncrease);
double qnGetSSAnnualCOLA(std::int32_t lawYear, std::int32_t year, double cpiIncrease);

// Bend point 1 or 2 of the year, in whole dollars (halves up).
double qnSSBendPoint(std::int32_t lawYear, std::int32_t year, double nawIncrease, std::int32_t bendPointNumber);

}  // namespace qn::worksheet::limits
