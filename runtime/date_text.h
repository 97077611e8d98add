#pragma once
// Calendar dates typed as text ("12/31/2024", "Dec 2024", "31 December
// 2024") and instants in milliseconds since 1970 UTC, with their parser,
// formatter and the current time (read through the replaceable clock).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Year, month, day; 0/0/0 is the null date.
struct qnDate {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    friend bool operator==(const qnDate&, const qnDate&) = default;
};

// Milliseconds since 1970-01-01 00:00 UTC; utc set formats in UTC, clear in
// the local time zone.
struct qnDateTime {
    std::int64_t msecs = 0;
    bool utc = false;
};

// The English month names, shared by parser and formatter.
extern const std::array<std::u16string_view, 12> qnMonthNames;

// The date display patterns, in the order in which date texts are tried.
constexpr std::array<std::u16string_view, 7> qnDatePatterns = {
    u"M/d/yyyy", u"MMM yyyy", u"MMMM yyyy", u"MMMM d yyyy", u"MMM d yyyy", u"d MMM yyyy", u"d MMMM yyyy"};

// 1 <= year <= 9999, 1 <= month <= 12, day within the Gregorian month.
bool qnDateIsValid(const qnDate& date);
// Days since 1970-01-01 in the proleptic Gregorian calendar.
std::int64_t qnDaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day);
// The date of a day count since 1970-01-01.
qnDate qnCivilFromDays(std::int64_t days);
// Days from one date to another; 0 when either is invalid.
std::int32_t qnDaysTo(const qnDate& from, const qnDate& to);
// Today in local time.
qnDate qnLocalDate();

// The date a text gives under a pattern (one of qnDatePatterns, or any
// pattern of the same shape); the null date when the text does not match the
// whole pattern or gives no valid date. Month names match ignoring case.
qnDate qnDateFromString(std::u16string_view text, std::u16string_view pattern);
// Simplifies the text and tries qnDatePatterns in order; the first valid
// date, else the null date.
qnDate qnDateFromAnyPattern(std::u16string_view text);

// Milliseconds since 1970 UTC, now.
std::int64_t qnCurrentMsecs();
// The instant under a pattern: yyyy, MMM, MM, dd, hh, mm, ss, zzz, ap, M, d
// (tried in that order at each position; other units are copied). "ap"
// anywhere switches hours to the 12-hour clock. Empty when the instant lies
// outside what the calendar conversion accepts (before 1601).
std::u16string qnDateTimeToString(const qnDateTime& instant, std::u16string_view pattern);

// Serial date of an instant: whole days plus the fraction of the day, the
// remainder taking the sign of ms. 25569 is 1 January 1970.
double qnUnixMsToSerial(std::int64_t ms);
// Today's local date as a serial date.
std::int32_t qnTodaySerial();
// Local and UTC date-time now as fractional serial dates.
double qnLocalSerialNow();
double qnUtcSerialNow();
// Shift of a fractional serial date between local time and UTC, at the
// current offset.
double qnLocalSerialToUtc(double serial);
double qnUtcSerialToLocal(double serial);
