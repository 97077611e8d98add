#pragma once
// Serial dates of the spreadsheet's 1900 date system.
//
// A serial is a signed 32-bit day number: 1 is 1 January 1900, 60 stands for
// the phantom 29 February 1900 that the spreadsheet keeps, 61 is 1 March 1900
// and 2958465 (31 December 9999) is the largest valid serial. 0 is
// 31 December 1899; serials below 1 count back through the proleptic
// Gregorian calendar and occur as intermediate results of the date searches.
//
// Every operation here is a pure function of its integer arguments: no
// state, no allocation, no failure other than the values documented.
// Arithmetic runs in 64 bits inside, so arguments far outside the calendar
// give meaningless but well-defined results rather than overflow.
#include <cstdint>

// Largest valid serial: 31 December 9999.
inline constexpr std::int32_t qnMaxSerial = 2958465;
// Serial of the phantom 29 February 1900.
inline constexpr std::int32_t qnPhantomLeapDay = 60;

// The one rule for what is a date: a serial from 1 (1 January 1900) to
// 2958465 (31 December 9999). Every function that reads a date argument or
// answers a date holds it to this rule; serials outside it are intermediate
// results only.
constexpr bool qnIsDate(std::int32_t serial) { return serial >= 1 && serial <= qnMaxSerial; }

// Serial of (day, month, year). (29, 2, 1900) gives 60. Days enter linearly
// (day 0 is the last day of the previous month); months 0..14 are accepted
// (13 and 14 are January and February of the next year, 0 December of the
// previous one) and negative months reach back into earlier years.
std::int32_t qnDateSerial(std::int32_t day, std::int32_t month, std::int32_t year);

// Day, month and year of a serial; 60 gives 29 February 1900. Null
// out-parameters are skipped.
void qnSerialToDMY(std::int32_t serial, std::int32_t* day, std::int32_t* month, std::int32_t* year);
std::int32_t qnYearOf(std::int32_t serial);
std::int32_t qnMonthOf(std::int32_t serial);
std::int32_t qnDayOfMonth(std::int32_t serial);

// Gregorian leap rule on a plain calendar year (1900 is not a leap year).
bool qnIsLeapYearNumber(std::int32_t year);
// Length of a month of a year, the leap rule applied to the year itself.
std::int32_t qnMonthLength(std::int32_t month, std::int32_t year);

// The next four read their argument as a calendar year when it lies in
// 1900..2557 and as a serial date otherwise (serial 60 counts as 1900).
bool qnIsLeapYear(std::int32_t yearOrSerial);
std::int32_t qnDaysInYear(std::int32_t yearOrSerial);
std::int32_t qnFirstOfYear(std::int32_t yearOrSerial);
std::int32_t qnFirstOfNextYear(std::int32_t yearOrSerial);

std::int32_t qnDaysInMonth(std::int32_t serial);
std::int32_t qnFirstOfMonth(std::int32_t serial);
std::int32_t qnFirstOfNextMonth(std::int32_t serial);
std::int32_t qnEndOfMonth(std::int32_t serial);
std::int32_t qnEndOfNextMonth(std::int32_t serial);
// First of the month coincident with or next following the date.
std::int32_t qnCWON(std::int32_t serial);
std::int32_t qnNearestMonth(std::int32_t serial);
std::int32_t qnNearestYear(std::int32_t serial);

std::int32_t qnElapsedDaysInMonth(std::int32_t serial);
std::int32_t qnRemainingDaysInMonth(std::int32_t serial);
std::int32_t qnElapsedDaysInYear(std::int32_t serial);
std::int32_t qnRemainingDaysInYear(std::int32_t serial);

// Plan years starting on the first of planStartMonth (1..12). The date is
// always read as a serial here.
std::int32_t qnFirstOfPlanYear(std::int32_t serial, std::int32_t planStartMonth);
std::int32_t qnFirstOfNextPlanYear(std::int32_t serial, std::int32_t planStartMonth);
std::int32_t qnDaysInPlanYear(std::int32_t serial, std::int32_t planStartMonth);

// Day clamped to the length of the month (31 April is 30, 30 February 28 or 29).
std::int32_t qnClampDayToMonth(std::int32_t day, std::int32_t month, std::int32_t year);
// Serial of the clamped date; the clamped day goes to clampedDay when given.
std::int32_t qnClampedDateSerial(std::int32_t day, std::int32_t month, std::int32_t year,
                                 std::int32_t* clampedDay);

// Moves the date by years and months (a day above 28 clamped to the target
// month's length), then adds days as a plain count.
std::int32_t qnAddYearsMonthsDays(std::int32_t serial, std::int32_t years, std::int32_t months,
                                  std::int32_t days);

// True, with the serial in *serial, when *value truncated toward zero is a
// date (qnIsDate). Fractions of a day are dropped. Null pointers, NaN and
// values outside the 32-bit range are invalid.
bool qnIsValidSerial(const double* value, std::int32_t* serial);
