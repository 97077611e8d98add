/*
 * Answers the 1900-system date functions by converting a serial to day, month and year with dmyOf,
 * working on those parts, and converting back with serialOf from the core header. Those parts are
 * used to step to the first or end of a month, year or plan year, to round to the nearest month or
 * year, to count days and to clamp a day to its month. Core results are narrowed to 32 bits
 * through out. The static_asserts pin the core's mapping at compile time, including the gap left
 * for the phantom 29 February.
 */
#include "runtime/serial_date.h"

#include "runtime/serial_date_core.h"

namespace {

using namespace qn::runtime::detail;

// The cast has no range check: a value beyond 32 bits keeps only its low 32 bits.
constexpr std::int32_t out(i64 v) { return static_cast<std::int32_t>(v); }

// The year of a year-or-serial argument.
constexpr i64 yearOfArgument(std::int32_t x) {
    // Any argument from 1900 to 2557 is taken as a year, so serials in that range cannot be passed
    // here as dates.
    return (x >= 1900 && x <= 2557) ? x : dmyOf(x).y;
}

static_assert(serialOf(1, 1, 1900) == 1);
// 28 February is 59 and 1 March is 61, which leaves 60 for the phantom day.
static_assert(serialOf(28, 2, 1900) == 59);
static_assert(serialOf(1, 3, 1900) == 61);
static_assert(serialOf(31, 12, 9999) == qnMaxSerial);

}  // namespace

std::int32_t qnDateSerial(std::int32_t day, std::int32_t month, std::int32_t year) {
    return out(serialOf(day, month, year));
}

void qnSerialToDMY(std::int32_t serial, std::int32_t* day, std::int32_t* month, std::int32_t* year) {
    const Dmy t = dmyOf(serial);
    if (day) *day = out(t.d);
    if (month) *month = out(t.m);
    if (year) *year = out(t.y);
}

std::int32_t qnYearOf(std::int32_t serial) { return out(dmyOf(serial).y); }
std::int32_t qnMonthOf(std::int32_t serial) { return out(dmyOf(serial).m); }
std::int32_t qnDayOfMonth(std::int32_t serial) { return out(dmyOf(serial).d); }

bool qnIsLeapYearNumber(std::int32_t year) { return leap(year); }
std::int32_t qnMonthLength(std::int32_t month, std::int32_t year) { return out(monthLength(month, year)); }

bool qnIsLeapYear(std::int32_t yearOrSerial) { return leap(yearOfArgument(yearOrSerial)); }

std::int32_t qnDaysInYear(std::int32_t yearOrSerial) { return qnIsLeapYear(yearOrSerial) ? 366 : 365; }

std::int32_t qnFirstOfYear(std::int32_t yearOrSerial) {
    return out(serialOf(1, 1, yearOfArgument(yearOrSerial)));
}

std::int32_t qnFirstOfNextYear(std::int32_t yearOrSerial) {
    return out(serialOf(1, 1, yearOfArgument(yearOrSerial) + 1));
}

std::int32_t qnDaysInMonth(std::int32_t serial) {
    const Dmy t = dmyOf(serial);
    return out(monthLength(t.m, t.y));
}

std::int32_t qnFirstOfMonth(std::int32_t serial) {
    const Dmy t = dmyOf(serial);
    return out(serialOf(1, t.m, t.y));
}

std::int32_t qnFirstOfNextMonth(std::int32_t serial) {
    const Dmy t = dmyOf(serial);
    return out(t.m == 12 ? serialOf(1, 1, t.y + 1) : serialOf(1, t.m + 1, t.y));
}

std::int32_t qnEndOfMonth(std::int32_t serial) { return qnFirstOfNextMonth(serial) - 1; }

std::int32_t qnEndOfNextMonth(std::int32_t serial) {
    const Dmy t = dmyOf(serial);
    // For December the result is 31 January of the next year, and for November it is 31 December.
    // Any other month takes the day before the first of month m + 2: 15 January gives 1 March less
    // one, the last day of February.
    if (t.m == 12) return out(serialOf(31, 1, t.y + 1));
    if (t.m == 11) return out(serialOf(31, 12, t.y));
    return out(serialOf(1, t.m + 2, t.y) - 1);
}

std::int32_t qnCWON(std::int32_t serial) {
    // A first of the month comes back unchanged; 2 May gives 1 June.
    return qnDayOfMonth(serial) == 1 ? serial : qnFirstOfNextMonth(serial);
}

std::int32_t qnNearestMonth(std::int32_t serial) {
    const Dmy t = dmyOf(serial);
    // February rounds up from the 15th, every other month from the 16th.
    const bool up = t.m == 2 ? t.d >= 15 : t.d >= 16;
    if (!up) return out(serialOf(1, t.m, t.y));
    return out(t.m == 12 ? serialOf(1, 1, t.y + 1) : serialOf(1, t.m + 1, t.y));
}

std::int32_t qnNearestYear(std::int32_t serial) {
    const Dmy t = dmyOf(serial);
    // January to June round to 1 January of the same year; July to December round to 1 January of
    // the next year.
    return out(serialOf(1, 1, t.m <= 6 ? t.y : t.y + 1));
}

std::int32_t qnElapsedDaysInMonth(std::int32_t serial) { return qnDayOfMonth(serial) - 1; }

std::int32_t qnRemainingDaysInMonth(std::int32_t serial) {
    // Serial 60 gives 28 - 29 + 1 = 0: February 1900 has 28 days by the rule.
    const Dmy t = dmyOf(serial);
    return out(monthLength(t.m, t.y) - t.d + 1);
}

std::int32_t qnElapsedDaysInYear(std::int32_t serial) {
    // 1 January gives 0. The remaining count below gives 1 for 31 December, so the two always add
    // up to the year's length in serials.
    return out(serial - serialOf(1, 1, dmyOf(serial).y));
}

std::int32_t qnRemainingDaysInYear(std::int32_t serial) {
    return out(serialOf(1, 1, dmyOf(serial).y + 1) - serial);
}

std::int32_t qnFirstOfPlanYear(std::int32_t serial, std::int32_t planStartMonth) {
    const Dmy t = dmyOf(serial);
    // For example, with planStartMonth 7, 15 March 2020 gives 1 July 2019 and 15 August 2020 gives
    // 1 July 2020.
    return out(serialOf(1, planStartMonth, t.m >= planStartMonth ? t.y : t.y - 1));
}

std::int32_t qnFirstOfNextPlanYear(std::int32_t serial, std::int32_t planStartMonth) {
    const Dmy t = dmyOf(serial);
    return out(serialOf(1, planStartMonth, t.m < planStartMonth ? t.y : t.y + 1));
}

std::int32_t qnDaysInPlanYear(std::int32_t serial, std::int32_t planStartMonth) {
    // This is a difference of serials, so a plan year spanning February 1900 counts the phantom
    // day: 1 March minus 1 January 1900 is 60 serials for 59 calendar days.
    return qnFirstOfNextPlanYear(serial, planStartMonth) - qnFirstOfPlanYear(serial, planStartMonth);
}

std::int32_t qnClampDayToMonth(std::int32_t day, std::int32_t month, std::int32_t year) {
    const i64 len = monthLength(month, year);
    // The day is clamped only from above: a day of 0 or below passes through, and serialOf then
    // reaches back into the previous month.
    return day > len ? out(len) : day;
}

std::int32_t qnClampedDateSerial(std::int32_t day, std::int32_t month, std::int32_t year,
                                 std::int32_t* clampedDay) {
    const std::int32_t d = qnClampDayToMonth(day, month, year);
    if (clampedDay) *clampedDay = d;
    return out(serialOf(d, month, year));
}

std::int32_t qnAddYearsMonthsDays(std::int32_t serial, std::int32_t years, std::int32_t months,
                                  std::int32_t days) {
    return out(addYearsMonthsDays(serial, years, months, days));
}

bool qnIsValidSerial(const double* value, std::int32_t* serial) {
    if (!value) return false;
    const double v = *value;
    // Rejects NaN too; the bounds test comes before the conversion so that
    // the truncation never leaves the 32-bit range, and the truncated
    // serial is then held to the one rule.
    if (!(v > -1.0 && v < 2147483648.0)) return false;
    // After the bounds test, truncation lands in 0 to 2^31 - 1. For example, -0.5 gives 0, which
    // qnIsDate rejects, and 1.9 gives 1.
    const auto n = static_cast<std::int32_t>(v);
    if (!qnIsDate(n)) return false;
    if (serial) *serial = n;
    return true;
}
