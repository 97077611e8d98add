#pragma once
// Calendar dates of the proleptic Gregorian calendar, years 1 to 9999, their
// ISO text form "YYYY-MM-DD", day numbers counted from 1970-01-01, month
// arithmetic with end-of-month clamping and the month conventions by which
// ages and service are measured in years.
#include <cstdint>
#include <string>
#include <string_view>

namespace zrval::projection {

struct civil_date {
    std::int32_t year = 1970;
    std::int32_t month = 1;
    std::int32_t day = 1;
};

inline bool operator==(const civil_date& a, const civil_date& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

bool is_leap_year(std::int32_t year);

// 28..31 for a month 1..12; any other month is "Invalid Gregorian date.".
std::int32_t days_in_month(std::int32_t year, std::int32_t month);

// Returns the date when valid, else throws "Invalid Gregorian date.".
const civil_date& check_gregorian_date(const civil_date& date);

// Days from 1970-01-01 (day 0), negative before it.
std::int32_t days_from_civil(const civil_date& date);

// The date of a day number; the day must lie within years 1..9999.
civil_date civil_from_days(std::int32_t day_number);

civil_date parse_iso_date(std::string_view text);
std::string format_iso_date(const civil_date& date);

// The date moved by n months; the day is clamped to the result month.
civil_date add_months(const civil_date& date, std::int32_t months);

// The first of the date's month, or of the next month when the date lies past
// the rolling point (day 2 and later; with nearest, day 16 and later, or day
// 15 and later in February).
civil_date month_start(const civil_date& date, bool nearest);

// Whole months from start to end, counted with end-of-month clamping.
std::int32_t months_between(const civil_date& start, const civil_date& end);

// Years from start to end under one of the conventions "CompletedMonths",
// "NextMonth", "NearestMonth" and "QNCalendarMonths".
double age_service_between(const civil_date& start, const civil_date& end, std::string_view convention);

} // namespace zrval::projection
