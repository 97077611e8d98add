#include "valuation/kernels/civil_date.h"

#include <stdexcept>

#include "runtime/civil_days.h"

namespace zrval::projection {

namespace {

constexpr std::int32_t kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days from 1970-01-01 of a date already checked.
std::int32_t day_number(const civil_date& date) {
    return static_cast<std::int32_t>(qn::runtime::DaysFromCivil(date.year, date.month, date.day));
}

void require_not_before(const civil_date& start, const civil_date& end) {
    check_gregorian_date(start);
    check_gregorian_date(end);
    if (day_number(end) < day_number(start)) {
        throw std::invalid_argument("End date precedes start date.");
    }
}

// Whole months from start to end, both checked and in order: every date
// between them is valid, so nothing is checked again.
std::int32_t months_between_checked(const civil_date& start, const civil_date& end) {
    const std::int32_t u = (end.year - start.year) * 12 + (end.month - start.month);
    const std::int32_t t = start.year * 12 + (start.month - 1) + u;
    civil_date s;
    s.year = t / 12;
    s.month = t % 12 + 1;
    const std::int32_t length = days_in_month(s.year, s.month);
    s.day = start.day < length ? start.day : length;
    return day_number(end) < day_number(s) ? u - 1 : u;
}

// Whole-month index of the month a date lies in.
std::int32_t month_index(const civil_date& date) {
    return date.year * 12 + date.month;
}

} // namespace

bool is_leap_year(std::int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int32_t days_in_month(std::int32_t year, std::int32_t month) {
    if (month < 1 || month > 12) throw std::invalid_argument("Invalid Gregorian date.");
    if (month == 2 && is_leap_year(year)) return 29;
    return kMonthLengths[month - 1];
}

const civil_date& check_gregorian_date(const civil_date& date) {
    if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > 31 || date.day > days_in_month(date.year, date.month)) {
        throw std::invalid_argument("Invalid Gregorian date.");
    }
    return date;
}

std::int32_t days_from_civil(const civil_date& date) {
    check_gregorian_date(date);
    return day_number(date);
}

civil_date civil_from_days(std::int32_t day_number) {
    // 0001-01-01 is -719162 and 9999-12-31 is 2932896.
    if (day_number < -719162 || day_number > 2932896) {
        throw std::invalid_argument("Invalid Gregorian date.");
    }
    const qn::runtime::CivilDay day = qn::runtime::CivilFromDays(day_number);
    civil_date date;
    date.year = static_cast<std::int32_t>(day.year);
    date.month = static_cast<std::int32_t>(day.month);
    date.day = static_cast<std::int32_t>(day.day);
    return date;
}

civil_date parse_iso_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        throw std::invalid_argument("Date must be YYYY-MM-DD.");
    }
    std::int32_t digits[8];
    std::size_t k = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 4 || i == 7) continue;
        const char c = text[i];
        if (c < '0' || c > '9') throw std::invalid_argument("Invalid date digits.");
        digits[k++] = c - '0';
    }
    civil_date date;
    date.year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    date.month = digits[4] * 10 + digits[5];
    date.day = digits[6] * 10 + digits[7];
    return check_gregorian_date(date);
}

std::string format_iso_date(const civil_date& date) {
    check_gregorian_date(date);
    // Digits placed directly: a checked date has a four-digit year.
    char buffer[10] = {static_cast<char>('0' + date.year / 1000),
                       static_cast<char>('0' + date.year / 100 % 10),
                       static_cast<char>('0' + date.year / 10 % 10),
                       static_cast<char>('0' + date.year % 10),
                       '-',
                       static_cast<char>('0' + date.month / 10),
                       static_cast<char>('0' + date.month % 10),
                       '-',
                       static_cast<char>('0' + date.day / 10),
                       static_cast<char>('0' + date.day % 10)};
    return std::string(buffer, 10);
}

civil_date add_months(const civil_date& date, std::int32_t months) {
    check_gregorian_date(date);
    if (months < -120000 || months > 120000) throw std::invalid_argument("Month offset out of range.");
    const std::int32_t t = date.year * 12 + (date.month - 1) + months;
    if (t < 12 || t > 119999) throw std::invalid_argument("Date arithmetic out of range.");
    civil_date result;
    result.year = t / 12;
    result.month = t % 12 + 1;
    const std::int32_t length = days_in_month(result.year, result.month);
    result.day = date.day < length ? date.day : length;
    return result;
}

civil_date month_start(const civil_date& date, bool nearest) {
    check_gregorian_date(date);
    bool next;
    if (nearest) {
        next = date.day >= (date.month == 2 ? 15 : 16);
    } else {
        next = date.day >= 2;
    }
    civil_date first{date.year, date.month, 1};
    return next ? add_months(first, 1) : first;
}

std::int32_t months_between(const civil_date& start, const civil_date& end) {
    require_not_before(start, end);
    return months_between_checked(start, end);
}

double age_service_between(const civil_date& start, const civil_date& end, std::string_view convention) {
    require_not_before(start, end);
    if (convention == "CompletedMonths") {
        return static_cast<double>(months_between_checked(start, end)) / 12.0;
    }
    if (convention == "NextMonth" || convention == "NearestMonth") {
        const bool nearest = convention == "NearestMonth";
        const civil_date a = month_start(start, nearest);
        const civil_date b = month_start(end, nearest);
        return static_cast<double>(month_index(b) - month_index(a)) / 12.0;
    }
    if (convention == "QNCalendarMonths") {
        const auto f = [](const civil_date& d) {
            return static_cast<double>(d.year * 12 + (d.month - 1)) +
                   static_cast<double>(d.day - 1) / static_cast<double>(days_in_month(d.year, d.month));
        };
        return (f(end) - f(start)) / 12.0;
    }
    throw std::invalid_argument("Unknown age/service convention.");
}

} // namespace zrval::projection
