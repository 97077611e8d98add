/*
 * Measures the time between two serial dates in years under the numbered age and service
 * conventions. elapsed() maps each method code onto one of four base measures: anniversary,
 * monthiversary, calendar-year or calendar-month fraction. It may also apply a rounded, truncated
 * or first-of-month-snapped form of one. Every exported function calls the same helpers, so the
 * dispatcher and the named entry points agree. The thousand-hour rule counts whole plan years
 * between plan-year starts and credits each end span by hours. No state is kept between calls.
 */
#include "runtime/age_service.h"

#include <cmath>

#include "runtime/calc_constants.h"
#include "runtime/serial_date_core.h"

namespace {

using namespace qn::runtime::detail;

using qn::runtime::kRoundingHalf;
using qn::runtime::kWholeMonthReach;

// Service method 13 runs the thousand-hour rule with plan years starting on
// 1 January (the anchor's year does not matter), 1000 hours for a year of
// service out of 2080 worked hours a year, and never flags a close span.
constexpr std::int32_t kThousandHourAnchor = 32874;  // 1 January 1990
constexpr std::int32_t kThousandHourNeeded = 1000;
constexpr std::int32_t kThousandHourPerYear = 2080;

// Indexed by method code, so the order must follow qnAgeMethod; qnAgeMethodName checks the index
// first.
constexpr const char* kAgeNames[qnAgeMethodCount] = {
    "Elapsed days",         "Elapsed months",   "Calendar elapsed days", "Calendar elapsed months",
    "Age nearest birthday", "Age last birthday", "Age nearest month",    "Age last month",
};

// Indexed by service method code, in qnServiceMethod order; qnServiceMethodName checks the index
// first.
constexpr const char* kServiceNames[qnServiceMethodCount] = {
    "Elapsed days",          "Elapsed months",          "Calendar elapsed days",
    "Calendar elapsed months", "Whole years",           "Whole months",
    "Round years",           "Round months",            "Calendar whole years",
    "Calendar whole months", "Calendar round years",    "Calendar round months",
    "Coincident with or next months", "Thousand hour rule",
};

// Toward zero; std::trunc rather than an integer cast so that no input,
// however far outside the calendar, converts out of range.
inline double truncate(double v) { return std::trunc(v); }

// Anniversary of a start date in year y: a 29 February start falls on
// 1 March in years without that day (1900 included, whose phantom leap day
// is no anniversary).
inline i64 anniversary(const Dmy& start, i64 y) {
    if (start.d == 29 && start.m == 2 && !leap(y)) return serialOf(1, 3, y);
    return serialOf(start.d, start.m, y);
}

// Whole years to the last anniversary on or before to, plus the fraction of the anniversary year
// that holds to. From 15 March 2000 to 15 September 2001 this gives 1 + 184/365. Reversed, the
// pair gives -2 + 182/366 (about -1.503), which is not quite the negation.
inline double anniversaryYears(i64 from, i64 to) {
    if (from == to) return 0.0;
    const Dmy a = dmyOf(from);
    const Dmy b = dmyOf(to);
    const i64 g = anniversary(a, b.y);
    i64 p, n, yp;
    // to falls before this year's anniversary, so the enclosing anniversaries are last year's and
    // this year's.
    if (to < g) {
        p = anniversary(a, b.y - 1);
        n = g;
        yp = b.y - 1;
    } else {
        p = g;
        n = anniversary(a, b.y + 1);
        yp = b.y;
    }
    return static_cast<double>(yp - a.y) + static_cast<double>(to - p) / static_cast<double>(n - p);
}

// Monthiversary of a start day in month (m, y): the day clamped to the month.
inline i64 monthiversary(i64 day, i64 m, i64 y) {
    const i64 len = monthLength(m, y);
    return serialOf(day > len ? len : day, m, y);
}

// Same scheme by month: months to the last monthiversary plus the fraction of the current month
// span, all over 12. From 31 January 2001 the February monthiversary clamps to 28 February, so 28
// February 2001 gives (0/31 + 1)/12 = 1/12.
inline double monthiversaryYears(i64 from, i64 to) {
    if (from == to) return 0.0;
    const Dmy a = dmyOf(from);
    const Dmy b = dmyOf(to);
    const i64 g = monthiversary(a.d, b.m, b.y);
    i64 p, n, mp, yp;
    if (to < g) {
        // January wraps back to December of the year before.
        mp = b.m == 1 ? 12 : b.m - 1;
        yp = b.m == 1 ? b.y - 1 : b.y;
        p = monthiversary(a.d, mp, yp);
        n = g;
    } else {
        p = g;
        mp = b.m;
        yp = b.y;
        n = b.m == 12 ? monthiversary(a.d, 1, b.y + 1) : monthiversary(a.d, b.m + 1, b.y);
    }
    return (static_cast<double>(to - p) / static_cast<double>(n - p) + static_cast<double>(mp - a.m)) / 12.0 +
           static_cast<double>(yp - a.y);
}

inline double yearLength(i64 y) { return leap(y) ? 366.0 : 365.0; }

// Splits at calendar-year boundaries and weights each day by its own year's length. 1 July 2001 to
// 1 March 2003 gives 1 + 59/365 + 184/365.
inline double calendarYearFraction(i64 from, i64 to) {
    if (from == to) return 0.0;
    const i64 y1 = dmyOf(from).y;
    const i64 y2 = dmyOf(to).y;
    if (y1 == y2) return static_cast<double>(to - from) / yearLength(y1);
    return static_cast<double>(y2 - y1 - 1) + static_cast<double>(to - serialOf(1, 1, y2)) / yearLength(y2) +
           static_cast<double>(serialOf(1, 1, y1 + 1) - from) / yearLength(y1);
}

// Each calendar month counts 1/12, and a partial month counts by its own length. 16 January to 10
// March 2001 gives 16/372 + 9/372 + 1/12.
inline double calendarMonthFraction(i64 from, i64 to) {
    if (from == to) return 0.0;
    const Dmy a = dmyOf(from);
    const Dmy b = dmyOf(to);
    const double lenA = 12.0 * static_cast<double>(monthLength(a.m, a.y));
    if (a.m == b.m && a.y == b.y) return static_cast<double>(to - from) / lenA;
    const i64 m1n = a.m == 12 ? 1 : a.m + 1;
    const i64 y1n = a.m == 12 ? a.y + 1 : a.y;
    const double first = a.d == 1 ? 1.0 / 12.0 : static_cast<double>(serialOf(1, m1n, y1n) - from) / lenA;
    const double last = static_cast<double>(to - serialOf(1, b.m, b.y)) /
                        (12.0 * static_cast<double>(monthLength(b.m, b.y)));
    const double between = static_cast<double>((b.y - y1n) * 12 + b.m - m1n) / 12.0;
    return first + last + between;
}

// Rounds half away from zero: kRoundingHalf is added in the direction of the span's sign, then the
// value is truncated toward zero.
inline double yearsRounded(i64 from, i64 to) {
    const double a = anniversaryYears(from, to);
    return truncate(to < from ? a - kRoundingHalf : a + kRoundingHalf);
}

inline double yearsTruncated(i64 from, i64 to) { return truncate(anniversaryYears(from, to)); }

// Rounds the month count rather than the years. Twelve times the monthiversary years is shifted
// away from zero and truncated, so the result is whole months expressed in years.
inline double monthsRounded(i64 from, i64 to) {
    const double b = 12.0 * monthiversaryYears(from, to);
    return truncate(to < from ? b - kRoundingHalf : b + kRoundingHalf) / 12.0;
}

// Like monthsRounded, but shifted only by kWholeMonthReach before truncation.
inline double monthsTruncated(i64 from, i64 to) {
    const double b = 12.0 * monthiversaryYears(from, to);
    return truncate(to < from ? b - kWholeMonthReach : b + kWholeMonthReach) / 12.0;
}

inline bool isFirstOfJanuary(const Dmy& t) { return t.d == 1 && t.m == 1; }

// Counts complete calendar years. From 1 January 2000 to any day of 2003 gives 3; from 2 January
// 2000 gives only 2, because the start year is partial. Backward, the partial year sits at to and
// the count is negative: 2003 back to 2 January 2000 gives -2.
inline double calendarWholeYears(i64 from, i64 to) {
    if (from == to) return 0.0;
    const Dmy a = dmyOf(from);
    const Dmy b = dmyOf(to);
    if (from <= to) return static_cast<double>(b.y - a.y - (isFirstOfJanuary(a) ? 0 : 1));
    return static_cast<double>(b.y - a.y + (isFirstOfJanuary(b) ? 0 : 1));
}

inline i64 firstOfMonth(i64 s) {
    const Dmy t = dmyOf(s);
    return serialOf(1, t.m, t.y);
}

inline i64 firstOfNextMonth(const Dmy& t) {
    return t.m == 12 ? serialOf(1, 1, t.y + 1) : serialOf(1, t.m + 1, t.y);
}

// The date itself when it is the first of a month, otherwise the first of the next month.
inline i64 cwon(i64 s) {
    const Dmy t = dmyOf(s);
    return t.d == 1 ? s : firstOfNextMonth(t);
}

// Rounds to the nearest first of month. From the 16th on (the 15th in February) it goes up to next
// month; before that, down to this month's first.
inline i64 nearestMonth(i64 s) {
    const Dmy t = dmyOf(s);
    const bool up = t.m == 2 ? t.d >= 15 : t.d >= 16;
    return up ? firstOfNextMonth(t) : serialOf(1, t.m, t.y);
}

// January to June round to 1 January of the same year; July onward round to 1 January of the next
// year.
inline i64 nearestYear(i64 s) {
    const Dmy t = dmyOf(s);
    return serialOf(1, 1, t.m <= 6 ? t.y : t.y + 1);
}

// Counts calendar months from the first month start at or after the earlier date to the month
// start of the later one. 10 January to 5 April counts February and March, giving 2/12.
inline double calendarWholeMonths(i64 from, i64 to) {
    if (from == to) return 0.0;
    i64 s, e;
    if (from <= to) {
        s = cwon(from);
        e = firstOfMonth(to);
    } else {
        s = firstOfMonth(from);
        e = cwon(to);
    }
    const Dmy ts = dmyOf(s);
    const Dmy te = dmyOf(e);
    return static_cast<double>((te.y - ts.y) * 12 + te.m - ts.m) / 12.0;
}

// Age and service share the measure functions but number them differently. Code 4, for example, is
// rounded years for age and truncated years for service.
inline double elapsed(i64 from, i64 to, std::int32_t method, bool isAge) {
    if (isAge) {
        switch (method) {
        case qnAgeElapsedDays: return anniversaryYears(from, to);
        case qnAgeElapsedMonths: return monthiversaryYears(from, to);
        case qnAgeCalendarElapsedDays: return calendarYearFraction(from, to);
        case qnAgeCalendarElapsedMonths: return calendarMonthFraction(from, to);
        case qnAgeNearestBirthday: return yearsRounded(from, to);
        case qnAgeLastBirthday: return yearsTruncated(from, to);
        case qnAgeNearestMonth: return monthsRounded(from, to);
        case qnAgeLastMonth: return monthsTruncated(from, to);
        default: return -1.0;
        }
    }
    switch (method) {
    case qnServiceElapsedDays: return anniversaryYears(from, to);
    case qnServiceElapsedMonths: return monthiversaryYears(from, to);
    case qnServiceCalendarElapsedDays: return calendarYearFraction(from, to);
    case qnServiceCalendarElapsedMonths: return calendarMonthFraction(from, to);
    case qnServiceWholeYears: return yearsTruncated(from, to);
    case qnServiceWholeMonths: return monthsTruncated(from, to);
    case qnServiceRoundYears: return yearsRounded(from, to);
    case qnServiceRoundMonths: return monthsRounded(from, to);
    case qnServiceCalendarWholeYears: return calendarWholeYears(from, to);
    case qnServiceCalendarWholeMonths: return calendarWholeMonths(from, to);
    // Both ends snap to 1 January, so the month fraction comes out in whole years. 1 January 2000
    // to 1 January 2003 gives 1/12 + 35/12 = 3.
    case qnServiceCalendarRoundYears: return calendarMonthFraction(nearestYear(from), nearestYear(to));
    case qnServiceCalendarRoundMonths: return calendarMonthFraction(nearestMonth(from), nearestMonth(to));
    case qnServiceCoincidentOrNextMonths: return calendarMonthFraction(cwon(from), cwon(to));
    case qnServiceThousandHourRule:
        // Every public entry takes 32-bit serials, so these narrowing casts give back the caller's
        // own values.
        return qnThousandHourService(static_cast<std::int32_t>(from), static_cast<std::int32_t>(to),
                                     kThousandHourAnchor, false, 0, kThousandHourNeeded, kThousandHourPerYear);
    default: return -1.0;
    }
}

}  // namespace

const char* qnAgeMethodName(std::int32_t method) {
    return qnIsValidMethod(method, true) ? kAgeNames[method] : nullptr;
}

const char* qnServiceMethodName(std::int32_t method) {
    return qnIsValidMethod(method, false) ? kServiceNames[method] : nullptr;
}

double qnElapsedByMethod(std::int32_t from, std::int32_t to, std::int32_t method, bool isAge) {
    return elapsed(from, to, method, isAge);
}

double qnAgeByMethod(std::int32_t birth, std::int32_t asOf, std::int32_t method) {
    return elapsed(birth, asOf, method, true);
}

double qnServiceByMethod(std::int32_t hire, std::int32_t asOf, std::int32_t method) {
    return elapsed(hire, asOf, method, false);
}

double qnThousandHourService(std::int32_t from, std::int32_t to, std::int32_t anchor, bool flagIfClose,
                             std::int32_t closeHours, std::int32_t hoursNeeded, std::int32_t hoursPerYear) {
    // Equal dates credit nothing and hold no span that could be flagged.
    if (from == to) return 0.0;
    const Dmy an = dmyOf(anchor);
    const Dmy a = dmyOf(from);
    const Dmy b = dmyOf(to);
    // Month and day compared as one key; a plan year starts each year on the
    // anchor's (month, day), 29 February becoming 1 March in other years.
    const i64 key = an.m * 100 + an.d;
    const i64 keyFrom = a.m * 100 + a.d;
    const i64 keyTo = b.m * 100 + b.d;
    // start is the first plan-year start on or after from, and end is the last one on or before
    // to. Take anchor 1 January and the span 1 July 2000 to 1 October 2003: start is 1 January
    // 2001 and end is 1 January 2003, giving 2 years. Add 1 for 184/365 × 2080 ≈ 1048 hours and 1
    // for 273/365 × 2080 ≈ 1556 hours, giving 4.
    const i64 start = keyFrom == key ? from : serialOf(an.d, an.m, keyFrom < key ? a.y : a.y + 1);
    const i64 end = keyTo == key ? to : serialOf(an.d, an.m, keyTo > key ? b.y : b.y - 1);

    const double perYear = static_cast<double>(hoursPerYear);
    const double needed = static_cast<double>(hoursNeeded);
    const auto hours = [perYear](i64 x, i64 y) { return anniversaryYears(x, y) * perYear; };
    const auto close = [&](double h) { return flagIfClose && static_cast<double>(closeHours) <= h && h < needed; };

    // No plan-year start lies inside the span, so the whole span is one partial period. 1 March to
    // 1 November 2001 gives 245/365 × 2080 ≈ 1396 hours, and so 1 year.
    if (end < start) {
        const double h = hours(from, to);
        if (close(h)) return -3000.0;
        return h >= needed ? 1.0 : 0.0;
    }
    double credited = static_cast<double>(dmyOf(end).y - dmyOf(start).y);
    const double first = hours(from, start);
    // The first span is tested before the last, so when both are close only -1000 is reported.
    if (close(first)) return -1000.0;
    if (first >= needed) credited += 1.0;
    const double last = hours(end, to);
    if (close(last)) return -2000.0;
    if (last >= needed) credited += 1.0;
    return credited;
}

// Thin entry points, each calling the same helper as its dispatcher case so both routes give equal
// results.
double qnAnniversaryYears(std::int32_t from, std::int32_t to) { return anniversaryYears(from, to); }
double qnMonthiversaryYears(std::int32_t from, std::int32_t to) { return monthiversaryYears(from, to); }
double qnCalendarYearFraction(std::int32_t from, std::int32_t to) { return calendarYearFraction(from, to); }
double qnCalendarMonthFraction(std::int32_t from, std::int32_t to) { return calendarMonthFraction(from, to); }
double qnYearsRounded(std::int32_t from, std::int32_t to) { return yearsRounded(from, to); }
double qnYearsTruncated(std::int32_t from, std::int32_t to) { return yearsTruncated(from, to); }
double qnMonthsRounded(std::int32_t from, std::int32_t to) { return monthsRounded(from, to); }
double qnMonthsTruncated(std::int32_t from, std::int32_t to) { return monthsTruncated(from, to); }
double qnCalendarWholeYears(std::int32_t from, std::int32_t to) { return calendarWholeYears(from, to); }
double qnCalendarWholeMonths(std::int32_t from, std::int32_t to) { return calendarWholeMonths(from, to); }
double qnCalendarRoundYears(std::int32_t from, std::int32_t to) {
    return calendarMonthFraction(nearestYear(from), nearestYear(to));
}
double qnCalendarRoundMonths(std::int32_t from, std::int32_t to) {
    return calendarMonthFraction(nearestMonth(from), nearestMonth(to));
}
double qnCoincidentOrNextMonths(std::int32_t from, std::int32_t to) {
    return calendarMonthFraction(cwon(from), cwon(to));
}

// Same as yearsRounded with a literal 0.5 in place of kRoundingHalf.
double qnYearsRoundedHalf(std::int32_t from, std::int32_t to) {
    const double a = anniversaryYears(from, to);
    return truncate(to < from ? a - 0.5 : a + 0.5);
}
