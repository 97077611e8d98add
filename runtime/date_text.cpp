/*
 * Turns date texts of a few fixed shapes into year-month-day values, formats millisecond instants
 * by a small pattern language, and converts instants to fractional serial dates in which 25569 is
 * 1 January 1970. Day counts go through the platform civil-day conversion, counted from
 * 1970-01-01. Local time is the UTC reading plus the clock's offset. Every split of milliseconds
 * into days uses FloorDiv, so an instant before 1970 lands on the earlier day with a non-negative
 * time of day.
 */
#include "runtime/date_text.h"

#include <cmath>
#include <limits>

#include "platform/win/civil_days.h"
#include "platform/win/clock.h"
#include "runtime/text.h"

// Full names serve the MMMM patterns, and their first three characters serve MMM in both parsing
// and formatting.
const std::array<std::u16string_view, 12> qnMonthNames = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kFileTimeEpoch = 116444736000000000LL;

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Expects m in 1..12, since m indexes the table; qnDateIsValid tests the month before the day, and
// && stops it there for any other month.
int DaysInMonth(std::int64_t y, std::int64_t m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

bool IsDigit(char16_t u) { return u >= u'0' && u <= u'9'; }
bool IsLetter(char16_t u) { return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'); }

// Reads min..max digits at i (greedy); -1 when fewer than min.
std::int32_t Digits(std::u16string_view t, std::size_t& i, int min, int max) {
    std::int32_t value = 0;
    int n = 0;
    while (i < t.size() && n < max && IsDigit(t[i])) {
        value = value * 10 + (t[i] - u'0');
        ++i;
        ++n;
    }
    return n < min ? -1 : value;
}

// Takes the whole run of ASCII letters at i into out; returns false, with i unchanged and out
// empty, when there is no letter at i.
bool Letters(std::u16string_view t, std::size_t& i, std::u16string_view& out) {
    std::size_t start = i;
    while (i < t.size() && IsLetter(t[i])) ++i;
    out = t.substr(start, i - start);
    return i > start;
}

// Consumes exactly the one unit u, as the "/" and " " separators need.
bool Unit(std::u16string_view t, std::size_t& i, char16_t u) {
    if (i >= t.size() || t[i] != u) return false;
    ++i;
    return true;
}

// The token holds ASCII letters only, so upper-casing both sides is ASCII
// upper-casing.
std::int32_t MonthOf(std::u16string_view token, bool fullNames) {
    auto upper = [](char16_t u) { return (u >= u'a' && u <= u'z') ? static_cast<char16_t>(u - 32) : u; };
    for (int m = 0; m < 12; ++m) {
        // Only names of the token's length can match. With fullNames clear the three-letter forms
        // are tried, so "Sept" matches no month.
        std::u16string_view name = fullNames ? qnMonthNames[m] : qnMonthNames[m].substr(0, 3);
        if (name.size() != token.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) same = upper(name[i]) == upper(token[i]);
        if (same) return m + 1;
    }
    // 0 means no month, which qnDateIsValid then rejects.
    return 0;
}

// The value passes through unsigned, so callers pass non-negative fields; the formatter's are,
// since it refuses instants before 1601.
void AppendNumber(std::u16string& out, std::int64_t value, int width) {
    std::u16string digits = qnZeroPadded(static_cast<unsigned>(value), width);
    out.append(digits);
}

}  // namespace

bool qnDateIsValid(const qnDate& d) {
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= DaysInMonth(d.year, d.month);
}

std::int64_t qnDaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) { return qn::win::DaysFromCivil(y, m, d); }

qnDate qnCivilFromDays(std::int64_t z) {
    const qn::win::CivilDay date = qn::win::CivilFromDays(z);
    return {static_cast<std::int32_t>(date.year), static_cast<std::int32_t>(date.month),
            static_cast<std::int32_t>(date.day)};
}

// Example: 1900-03-01 to 1970-01-01 gives 25508. An invalid date on either side also gives 0, the
// same as two equal dates.
std::int32_t qnDaysTo(const qnDate& from, const qnDate& to) {
    if (!qnDateIsValid(from) || !qnDateIsValid(to)) return 0;
    return static_cast<std::int32_t>(qnDaysFromCivil(to.year, to.month, to.day) -
                                     qnDaysFromCivil(from.year, from.month, from.day));
}

namespace {
// Local milliseconds since 1970: the UTC reading plus the offset the clock reports for that
// reading.
std::int64_t LocalMsecsNow() {
    auto& clock = qn::win::CurrentClock();
    std::int64_t utc = clock.UtcMilliseconds();
    return utc + clock.LocalOffsetMilliseconds(utc);
}

// Division rounding toward negative infinity: FloorDiv(-1, 86400000) is -1 where a / b alone gives
// 0, so one millisecond before 1970 falls on 31 December 1969.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

qnDate qnLocalDate() { return qnCivilFromDays(FloorDiv(LocalMsecsNow(), kMsPerDay)); }

qnDate qnDateFromString(std::u16string_view text, std::u16string_view pattern) {
    std::size_t i = 0;
    // The numeric pattern is matched only when given exactly: one or two digits of month and day,
    // "/" between, four digits of year, and nothing after. "12/31/2024" gives 2024-12-31;
    // "12/31/24" fails on the year.
    if (pattern == u"M/d/yyyy") {
        std::int32_t month = Digits(text, i, 1, 2);
        if (month < 0 || !Unit(text, i, u'/')) return {};
        std::int32_t day = Digits(text, i, 1, 2);
        if (day < 0 || !Unit(text, i, u'/')) return {};
        std::int32_t year = Digits(text, i, 4, 4);
        if (year < 0 || i != text.size()) return {};
        qnDate date{year, month, day};
        return qnDateIsValid(date) ? date : qnDate{};
    }
    // Every other pattern is read by shape only. A leading "d " puts the day before the month
    // name, " d " inside puts it between the name and the year, and neither means month and year
    // alone, with day 1. "MMMM" anywhere asks for full month names.
    const bool dayFirst = pattern.starts_with(u"d ");
    const bool dayMiddle = pattern.find(u" d ") != std::u16string_view::npos;
    const bool fullNames = pattern.find(u"MMMM") != std::u16string_view::npos;

    std::int32_t day = 1;
    std::u16string_view monthToken;
    if (dayFirst) {
        day = Digits(text, i, 1, 2);
        if (day < 0 || !Unit(text, i, u' ') || !Letters(text, i, monthToken)) return {};
    } else {
        if (!Letters(text, i, monthToken)) return {};
        if (dayMiddle) {
            if (!Unit(text, i, u' ')) return {};
            day = Digits(text, i, 1, 2);
            if (day < 0) return {};
        }
    }
    // Exactly one space before the year; two spaces fail here.
    if (!Unit(text, i, u' ')) return {};
    std::int32_t year = Digits(text, i, 4, 4);
    if (year < 0 || i != text.size()) return {};
    // Example "Dec 2024" under "MMM yyyy": Letters takes "Dec", the space and 2024 follow, MonthOf
    // gives 12, and day 1 yields 2024-12-01. An unknown name gives month 0, and so the null date.
    qnDate date{year, MonthOf(monthToken, fullNames), day};
    return qnDateIsValid(date) ? date : qnDate{};
}

// The first match wins. "December 2024" fails "MMM yyyy" on the name's length and then matches
// "MMMM yyyy", while "May 2024" already matches the three-letter pattern.
qnDate qnDateFromAnyPattern(std::u16string_view text) {
    std::u16string simple = qnSimplified(text);
    for (auto pattern : qnDatePatterns) {
        qnDate date = qnDateFromString(simple, pattern);
        if (qnDateIsValid(date)) return date;
    }
    return {};
}

std::int64_t qnCurrentMsecs() { return qn::win::CurrentClock().UtcMilliseconds(); }

std::u16string qnDateTimeToString(const qnDateTime& instant, std::u16string_view pattern) {
    std::int64_t ms = instant.msecs;
    // The calendar conversion takes 100-nanosecond counts from 1601 that fit
    // in a signed 64-bit number.
    constexpr std::int64_t kMin = -kFileTimeEpoch / 10000;
    constexpr std::int64_t kMax = (std::numeric_limits<std::int64_t>::max() - kFileTimeEpoch) / 10000;
    // kMin is 1 January 1601 as milliseconds before 1970. kMax keeps ms times 10000, plus the 1601
    // offset, within a signed 64-bit number.
    if (ms < kMin || ms > kMax) return {};
    // The local offset is added only after the first check, and the bounds are tested again
    // because the shift can carry an instant near a limit across it.
    if (!instant.utc) {
        ms += qn::win::CurrentClock().LocalOffsetMilliseconds(ms);
        if (ms < kMin || ms > kMax) return {};
    }
    // Because days is floored, inDay stays in 0..86399999: ms -1 gives day -1 and inDay 86399999,
    // which is 23:59:59.999.
    const std::int64_t days = FloorDiv(ms, kMsPerDay);
    const std::int64_t inDay = ms - days * kMsPerDay;
    const qnDate date = qnCivilFromDays(days);
    const std::int64_t hour = inDay / 3600000, minute = inDay / 60000 % 60, second = inDay / 1000 % 60,
                       milli = inDay % 1000;
    // An "ap" anywhere puts hh on the 12-hour clock: hour 0 shows 12 with "am", and hour 13 shows
    // 01 with "pm".
    const bool twelveHour = pattern.find(u"ap") != std::u16string_view::npos;
    const std::int64_t shownHour = twelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour;

    std::u16string out;
    out.reserve(pattern.size() + 8);
    // At each position longer units are tried before their prefixes (MMM, then MM, then M; dd
    // before d), so each unit is consumed whole. A single h, m or s, and any other unit, is copied
    // as it is.
    for (std::size_t i = 0; i < pattern.size();) {
        std::u16string_view rest = pattern.substr(i);
        if (rest.starts_with(u"yyyy")) { AppendNumber(out, date.year, 4); i += 4; }
        else if (rest.starts_with(u"MMM")) { out.append(qnMonthNames[date.month - 1].substr(0, 3)); i += 3; }
        else if (rest.starts_with(u"MM")) { AppendNumber(out, date.month, 2); i += 2; }
        else if (rest.starts_with(u"dd")) { AppendNumber(out, date.day, 2); i += 2; }
        else if (rest.starts_with(u"hh")) { AppendNumber(out, shownHour, 2); i += 2; }
        else if (rest.starts_with(u"mm")) { AppendNumber(out, minute, 2); i += 2; }
        else if (rest.starts_with(u"ss")) { AppendNumber(out, second, 2); i += 2; }
        else if (rest.starts_with(u"zzz")) { AppendNumber(out, milli, 3); i += 3; }
        else if (rest.starts_with(u"ap")) { out.append(hour < 12 ? u"am" : u"pm"); i += 2; }
        else if (rest.starts_with(u"M")) { AppendNumber(out, date.month, 1); i += 1; }
        else if (rest.starts_with(u"d")) { AppendNumber(out, date.day, 1); i += 1; }
        else { out.push_back(pattern[i]); i += 1; }
    }
    return out;
}

// Division truncates toward zero, but whole days plus the signed fraction give the same sum either
// way: 43200000 gives 25569.5, and -43200000 gives 25568.5.
double qnUnixMsToSerial(std::int64_t ms) {
    return static_cast<double>(ms / kMsPerDay) + 25569.0 + static_cast<double>(ms % kMsPerDay) / 86400000.0;
}

// Anchored at 1 March 1900, serial 61. 1970-01-01 lies 25508 days later, which gives 25569, as in
// qnUnixMsToSerial.
std::int32_t qnTodaySerial() { return qnDaysTo(qnDate{1900, 3, 1}, qnLocalDate()) + 61; }

double qnLocalSerialNow() {
    // One reading of the clock, so that the day and its fraction agree.
    std::int64_t local = LocalMsecsNow();
    // Flooring keeps the fraction in [0, 1) for local times before 1970 as well.
    std::int64_t days = FloorDiv(local, kMsPerDay);
    return static_cast<double>(days + 25569) + static_cast<double>(local - days * kMsPerDay) / 86400000.0;
}

double qnUtcSerialNow() { return qnUnixMsToSerial(qnCurrentMsecs()); }

// Adds the present UTC-minus-local difference: about -0.0833 (two hours, -2/24) in a zone two
// hours ahead.
double qnLocalSerialToUtc(double serial) { return serial + (qnUtcSerialNow() - qnLocalSerialNow()); }

// The opposite shift, by the same present difference.
double qnUtcSerialToLocal(double serial) { return serial + (qnLocalSerialNow() - qnUtcSerialNow()); }
