#pragma once
// Dates in the arguments of the annuity and insurance functions: a value
// above 1096 in an age is a date of birth, in a select age a date of
// selection, in a term an end date. Each is turned into years under the
// user's default age or service method. Every answer is checked: false
// means the call is refused.
#include <cstdint>

namespace qn::worksheet::annuity {

// 1096 itself is a number of years.
inline constexpr double kDateThreshold = 1096.0;

inline bool IsDate(double value) { return value > kDateThreshold; }

// The value truncated to a whole serial; false when that is no date
// (1..2958465, the serial-date library's rule).
bool WholeSerial(double value, std::int32_t& serial);

// Age and select age of one life at the valuation date (a valid serial).
bool AgesFromDates(std::int32_t valuationDate, double& age, double& selectAge);

// The select age to use: one less than the reach from the age is the age.
double SelectAgeNear(double age, double selectAge);

// Service years from `from` to the end date `date` (> 1096).
bool YearsTo(std::int32_t from, double date, double& years);

// The day on which `years` of service from the valuation date are reached;
// a negative deferral ended that many years before the valuation date.
bool DeferralEndDate(std::int32_t valuationDate, double years, std::int32_t& date);

}  // namespace qn::worksheet::annuity
