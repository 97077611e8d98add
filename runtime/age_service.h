#pragma once
// Age and service methods: the conventions by which pension plans measure
// the time between two serial dates, as numbered codes, and the one
// dispatcher through which every age and service figure is computed.
//
// Results are doubles in years. When `to` precedes `from` the measures give
// negative durations; equal dates always give 0.
#include <cstdint>

// Age method codes 0..7.
enum qnAgeMethod : std::int32_t {
    qnAgeElapsedDays = 0,
    qnAgeElapsedMonths = 1,
    qnAgeCalendarElapsedDays = 2,
    qnAgeCalendarElapsedMonths = 3,
    qnAgeNearestBirthday = 4,
    qnAgeLastBirthday = 5,
    qnAgeNearestMonth = 6,
    qnAgeLastMonth = 7,
};

// Service method codes 0..13.
enum qnServiceMethod : std::int32_t {
    qnServiceElapsedDays = 0,
    qnServiceElapsedMonths = 1,
    qnServiceCalendarElapsedDays = 2,
    qnServiceCalendarElapsedMonths = 3,
    qnServiceWholeYears = 4,
    qnServiceWholeMonths = 5,
    qnServiceRoundYears = 6,
    qnServiceRoundMonths = 7,
    qnServiceCalendarWholeYears = 8,
    qnServiceCalendarWholeMonths = 9,
    qnServiceCalendarRoundYears = 10,
    qnServiceCalendarRoundMonths = 11,
    qnServiceCoincidentOrNextMonths = 12,
    qnServiceThousandHourRule = 13,
};

inline constexpr std::int32_t qnAgeMethodCount = 8;
inline constexpr std::int32_t qnServiceMethodCount = 14;

// True when the code is a method of its kind (age 0..7, service 0..13).
constexpr bool qnIsValidMethod(std::int32_t method, bool isAge) {
    return method >= 0 && method < (isAge ? qnAgeMethodCount : qnServiceMethodCount);
}

// Display text of a method as the worksheet argument lists show it, or
// null for a code outside the range of its kind.
const char* qnAgeMethodName(std::int32_t method);
const char* qnServiceMethodName(std::int32_t method);

// The dispatcher. A method code outside the range of its kind gives -1.0,
// which callers must tell apart from a genuine negative duration by checking
// the code first (qnIsValidMethod).
double qnElapsedByMethod(std::int32_t from, std::int32_t to, std::int32_t method, bool isAge);
double qnAgeByMethod(std::int32_t birth, std::int32_t asOf, std::int32_t method);
double qnServiceByMethod(std::int32_t hire, std::int32_t asOf, std::int32_t method);

// Years of service credited by the thousand-hour rule: whole plan years
// (starting each year on the anchor's day and month) between the first and
// last plan-year starts, plus one for each partial span at either end whose
// hours (anniversary years times hoursPerYear) reach hoursNeeded. With
// flagIfClose set, a span with closeHours <= hours < hoursNeeded is reported
// instead: -1000 the first span, -2000 the last, -3000 a span that holds no
// plan-year start.
double qnThousandHourService(std::int32_t from, std::int32_t to, std::int32_t anchor, bool flagIfClose,
                             std::int32_t closeHours, std::int32_t hoursNeeded, std::int32_t hoursPerYear);

// The four base measures and the derived ones, one function each. The
// dispatcher gives the same results.
double qnAnniversaryYears(std::int32_t from, std::int32_t to);      // elapsed days
double qnMonthiversaryYears(std::int32_t from, std::int32_t to);    // elapsed months
double qnCalendarYearFraction(std::int32_t from, std::int32_t to);  // calendar elapsed days
double qnCalendarMonthFraction(std::int32_t from, std::int32_t to); // calendar elapsed months
double qnYearsRounded(std::int32_t from, std::int32_t to);
double qnYearsTruncated(std::int32_t from, std::int32_t to);
double qnMonthsRounded(std::int32_t from, std::int32_t to);
double qnMonthsTruncated(std::int32_t from, std::int32_t to);
double qnCalendarWholeYears(std::int32_t from, std::int32_t to);
double qnCalendarWholeMonths(std::int32_t from, std::int32_t to);
double qnCalendarRoundYears(std::int32_t from, std::int32_t to);
double qnCalendarRoundMonths(std::int32_t from, std::int32_t to);
double qnCoincidentOrNextMonths(std::int32_t from, std::int32_t to);
// Years rounded with an exact half (no guard against representation error).
double qnYearsRoundedHalf(std::int32_t from, std::int32_t to);
