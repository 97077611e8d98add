#include "runtime/date_function_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include "runtime/age_service.h"
#include "runtime/date_search.h"
#include "runtime/serial_date.h"

namespace {

// Callers outside the library fill tables of their own, so each slot must
// sit at its fixed position.
TEST(DateFunctionTable, SlotOrderIsFixed) {
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, AdvanceDate), 0 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, Age), 1 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, Service), 2 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, CWON), 3 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, DateOfAge), 4 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, DateOfService), 5 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, DateOfAgeService), 6 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, DateOfAgeServicePoints), 7 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, DateOfPoints), 8 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, DaysInMonth), 9 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, FirstOfMonth), 10 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, FirstOfNextMonth), 11 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, NearestMonth), 12 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, DaysInYear), 13 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, FirstOfYear), 14 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, FirstOfNextYear), 15 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, NearestYear), 16 * sizeof(void*));
}

TEST(DateFunctionTable, BuiltInSlotsHoldTheLibraryFunctions) {
    const qnCalendarCallbackTable& t = qnBuiltInCalendarTable;
    EXPECT_EQ(t.AdvanceDate, &qnCheckedAdvanceDate);
    EXPECT_EQ(t.Age, &qnAgeByMethod);
    EXPECT_EQ(t.Service, &qnServiceByMethod);
    EXPECT_EQ(t.CWON, &qnCheckedCWON);
    EXPECT_EQ(t.DateOfAge, &qnCheckedDateOfAge);
    EXPECT_EQ(t.DateOfService, &qnCheckedDateOfService);
    EXPECT_EQ(t.DateOfAgeService, &qnCheckedDateOfAgeService);
    EXPECT_EQ(t.DateOfAgeServicePoints, &qnCheckedDateOfAgeServicePoints);
    EXPECT_EQ(t.DateOfPoints, &qnCheckedDateOfPoints);
    EXPECT_EQ(t.DaysInMonth, &qnCheckedDaysInMonth);
    EXPECT_EQ(t.FirstOfMonth, &qnCheckedFirstOfMonth);
    EXPECT_EQ(t.FirstOfNextMonth, &qnCheckedFirstOfNextMonth);
    EXPECT_EQ(t.NearestMonth, &qnCheckedNearestMonth);
    EXPECT_EQ(t.DaysInYear, &qnCheckedDaysInYear);
    EXPECT_EQ(t.FirstOfYear, &qnCheckedFirstOfYear);
    EXPECT_EQ(t.FirstOfNextYear, &qnCheckedFirstOfNextYear);
    EXPECT_EQ(t.NearestYear, &qnCheckedNearestYear);
}

// The calendar as the documentation gives it, on std::chrono's civil
// calendar: serial 1 is 1 January 1900, 60 the phantom 29 February 1900,
// 61 1 March 1900; a year-or-date of 1900..2557 is a year.
namespace oracle {
using namespace std::chrono;
constexpr std::int32_t kNone = -1;
constexpr std::int64_t kLast = 2958465;

std::int64_t SerialOf(const year_month_day& d) {
    const auto days = sys_days(d).time_since_epoch().count();
    const auto before = sys_days(year{1899} / December / 31).time_since_epoch().count();
    const std::int64_t n = days - before;
    return d <= year{1900} / February / 28 ? n : n + 1;  // the phantom day pushes the rest one on
}
year_month_day DateOf(std::int32_t s) {
    const auto base = s < 60 ? sys_days(year{1899} / December / 31) : sys_days(year{1899} / December / 30);
    return year_month_day(base + days(s));
}
// Day, month, year; serial 60 is 29 February 1900.
struct Dmy {
    int d, m, y;
};
Dmy Parts(std::int32_t s) {
    if (s == 60) return {29, 2, 1900};
    const year_month_day ymd = DateOf(s);
    return {static_cast<int>(unsigned(ymd.day())), static_cast<int>(unsigned(ymd.month())), int(ymd.year())};
}
bool IsDate(std::int64_t s) { return s >= 1 && s <= kLast; }
std::int32_t Answer(std::int64_t s) { return IsDate(s) ? static_cast<std::int32_t>(s) : kNone; }
std::int64_t First(int y, int m) {
    while (m > 12) m -= 12, ++y;
    return SerialOf(year{y} / month(unsigned(m)) / 1);
}
int YearOf(std::int32_t x) { return x >= 1900 && x <= 2557 ? x : Parts(x).y; }

std::int32_t FirstOfMonth(std::int32_t s) { return IsDate(s) ? Answer(First(Parts(s).y, Parts(s).m)) : kNone; }
std::int32_t FirstOfNextMonth(std::int32_t s) { return IsDate(s) ? Answer(First(Parts(s).y, Parts(s).m + 1)) : kNone; }
std::int32_t CWON(std::int32_t s) { return IsDate(s) && Parts(s).d == 1 ? s : FirstOfNextMonth(s); }
std::int32_t NearestMonth(std::int32_t s) {
    if (!IsDate(s)) return kNone;
    const Dmy p = Parts(s);
    const bool next = p.m == 2 ? p.d >= 15 : p.d >= 16;
    return Answer(First(p.y, p.m + (next ? 1 : 0)));
}
std::int32_t NearestYear(std::int32_t s) {
    if (!IsDate(s)) return kNone;
    const Dmy p = Parts(s);
    return Answer(First(p.m <= 6 ? p.y : p.y + 1, 1));
}
std::int32_t DaysInMonth(std::int32_t s) {
    if (!IsDate(s)) return kNone;
    const Dmy p = Parts(s);
    return static_cast<std::int32_t>(unsigned(year_month_day_last(year{p.y} / month(unsigned(p.m)) / last).day()));
}
std::int32_t FirstOfYear(std::int32_t x) { return IsDate(x) ? Answer(First(YearOf(x), 1)) : kNone; }
std::int32_t FirstOfNextYear(std::int32_t x) { return IsDate(x) ? Answer(First(YearOf(x) + 1, 1)) : kNone; }
std::int32_t DaysInYear(std::int32_t x) { return IsDate(x) ? (year{YearOf(x)}.is_leap() ? 366 : 365) : kNone; }
// Years and months move the month (a day past the target month's end is its
// last day); days are then a plain count of serials.
std::int32_t AdvanceDate(std::int32_t s, std::int32_t years, std::int32_t months, std::int32_t days) {
    if (!IsDate(s)) return kNone;
    const Dmy p = Parts(s);
    const std::int64_t index = std::int64_t{p.y} * 12 + (p.m - 1) + std::int64_t{years} * 12 + months;
    const std::int64_t y = index >= 0 ? index / 12 : -((-index + 11) / 12);
    const int m = static_cast<int>(index - y * 12) + 1;
    const auto ym = year{static_cast<int>(y)} / month(unsigned(m));
    const unsigned lastDay = unsigned(year_month_day_last(ym / last).day());
    const unsigned d = std::min(unsigned(p.d), lastDay);
    return Answer(SerialOf(ym / day(d)) + days);
}
}  // namespace oracle

// Every calendar slot of the library's table answers -1 for an argument
// that is no date and for an answer that would be none, and otherwise the
// calendar's answer: random serials at both ends of the range and beyond.
TEST(DateFunctionTable, CalendarSlotsHoldArgumentsAndAnswersToTheDates) {
    const qnCalendarCallbackTable& t = qnBuiltInCalendarTable;
    std::mt19937 rng(20261216);
    const auto near = [&](std::int32_t from, std::int32_t to) {
        return std::uniform_int_distribution<std::int32_t>(from, to)(rng);
    };
    std::vector<std::int32_t> serials = {std::numeric_limits<std::int32_t>::min(), -1000000, -1, 0, 1, 59, 60, 61,
                                         2958435, 2958465, 2958466, 3000000, std::numeric_limits<std::int32_t>::max()};
    for (int i = 0; i < 1500; ++i) {
        serials.push_back(near(-40, 800));
        serials.push_back(near(2957800, 2958500));
        serials.push_back(near(1880, 2580));  // around the years read as years
    }
    using Slot = std::int32_t (*)(std::int32_t);
    const struct {
        const char* name;
        Slot slot;
        std::int32_t (*expected)(std::int32_t);
    } slots[] = {
        {"CWON", t.CWON, oracle::CWON},
        {"FirstOfMonth", t.FirstOfMonth, oracle::FirstOfMonth},
        {"FirstOfNextMonth", t.FirstOfNextMonth, oracle::FirstOfNextMonth},
        {"NearestMonth", t.NearestMonth, oracle::NearestMonth},
        {"NearestYear", t.NearestYear, oracle::NearestYear},
        {"DaysInMonth", t.DaysInMonth, oracle::DaysInMonth},
        {"DaysInYear", t.DaysInYear, oracle::DaysInYear},
        {"FirstOfYear", t.FirstOfYear, oracle::FirstOfYear},
        {"FirstOfNextYear", t.FirstOfNextYear, oracle::FirstOfNextYear},
    };
    for (const std::int32_t s : serials)
        for (const auto& f : slots) ASSERT_EQ(f.slot(s), f.expected(s)) << f.name << " " << s;

    // Moves of every size: small ones at the ends, whole-calendar ones, and
    // moves far past any date, which must not wrap back into the range.
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    for (int i = 0; i < 20000; ++i) {
        const std::int32_t s = serials[std::uniform_int_distribution<std::size_t>(0, serials.size() - 1)(rng)];
        const std::int32_t years = near(-8200, 8200) / (i % 3 == 0 ? 1 : 1000);
        const std::int32_t months = near(-30, 30), days = near(-400, 400);
        ASSERT_EQ(t.AdvanceDate(s, years, months, days), oracle::AdvanceDate(s, years, months, days))
            << s << " " << years << " " << months << " " << days;
    }
    EXPECT_EQ(t.AdvanceDate(1, 0, 0, -1), -1);
    EXPECT_EQ(t.AdvanceDate(2958465, 0, 0, 1), -1);
    EXPECT_EQ(t.AdvanceDate(2958465, 0, 0, 0), 2958465);
    // 11,759,200 years are 29,398 cycles of 400 years, 4,294,959,606 days:
    // 7,690 days short of 2^32, so a 32-bit serial would wrap back into the
    // range, to 7,690 days before the date.
    EXPECT_EQ(t.AdvanceDate(45658, 11759200, 0, 0), -1);
    EXPECT_EQ(t.AdvanceDate(45658, 0, 11759200 * 12, 0), -1);
    EXPECT_EQ(t.AdvanceDate(45658, -11759200, 0, 0), -1);
    for (const std::int32_t move : {big, -big, 178956971, -178956971, 357913942})
        for (const std::int32_t s : {1, 45658, 2958465}) {
            EXPECT_EQ(t.AdvanceDate(s, move, 0, 0), -1) << s << " years " << move;
            EXPECT_EQ(t.AdvanceDate(s, 0, move, 0), -1) << s << " months " << move;
            EXPECT_EQ(t.AdvanceDate(s, 0, 0, move), -1) << s << " days " << move;
        }
}

// The searches answer -1 for a start that is no date, and for a target
// first reached after 1 January 2500 (219148), the searches' "never".
TEST(DateFunctionTable, SearchSlotsHoldStartsAndAnswersToTheDates) {
    const qnCalendarCallbackTable& t = qnBuiltInCalendarTable;
    for (const std::int32_t start : {0, -1, 2958466, 3000000}) {
        EXPECT_EQ(t.DateOfAge(start, 0, 1), -1) << start;
        EXPECT_EQ(t.DateOfService(start, 0, 1), -1) << start;
        EXPECT_EQ(t.DateOfAgeService(start, 36678, 0, 0, 1, 1), -1) << start;
        EXPECT_EQ(t.DateOfAgeService(21990, start, 0, 0, 1, 1), -1) << start;
        EXPECT_EQ(t.DateOfPoints(start, 36678, 0, 0, 90), -1) << start;
        EXPECT_EQ(t.DateOfPoints(21990, start, 0, 0, 90), -1) << start;
        EXPECT_EQ(t.DateOfAgeServicePoints(start, 36678, 0, 0, 65, 10, 90), -1) << start;
        EXPECT_EQ(t.DateOfAgeServicePoints(21990, start, 0, 0, 65, 10, 90), -1) << start;
    }
    // Born 15 March 1960, hired 1 June 2000: 9999 points are reached in the
    // seventh millennium, 85 in 2022.
    EXPECT_EQ(t.DateOfPoints(21990, 36678, 0, 0, 9999), -1);
    EXPECT_EQ(t.DateOfAgeServicePoints(21990, 36678, 0, 0, 9999, 9999, 9999), -1);
    EXPECT_EQ(t.DateOfAgeServicePoints(21990, 36678, 0, 0, 9999, 0, 9999), -1);
    EXPECT_EQ(t.DateOfAgeServicePoints(21990, 36678, 3, 3, 9999, 0, 85), 44858);
    // Age 540 from 1 January 1960 is 1 January 2500 itself; a day later is never.
    EXPECT_EQ(t.DateOfAge(21916, 0, 540), 219148);
    EXPECT_EQ(t.DateOfAge(21916, 0, 540 + 1.0 / 366), -1);
    EXPECT_EQ(t.DateOfService(21916, 0, 540 + 1.0 / 366), -1);
}

TEST(DateFunctionTable, CallsThroughTheBuiltInTable) {
    const qnCalendarCallbackTable& t = qnBuiltInCalendarTable;
    // Year-or-serial slots: 2024 is a year, 45000 the serial of 15 March 2023.
    EXPECT_EQ(t.DaysInYear(2024), 366);
    EXPECT_EQ(t.DaysInYear(45000), 365);
    EXPECT_EQ(t.FirstOfYear(2024), qnDateSerial(1, 1, 2024));
    EXPECT_EQ(t.FirstOfYear(45000), qnDateSerial(1, 1, 2023));
    EXPECT_EQ(t.FirstOfNextYear(2024), qnDateSerial(1, 1, 2025));
    EXPECT_EQ(t.FirstOfNextYear(45000), qnDateSerial(1, 1, 2024));
    // Age and Service give -1.0 for a code outside their kind.
    const std::int32_t birth = qnDateSerial(15, 6, 1960), asOf = qnDateSerial(1, 1, 2021);
    EXPECT_EQ(t.Age(birth, asOf, 8), -1.0);
    EXPECT_EQ(t.Service(birth, asOf, 14), -1.0);
    EXPECT_EQ(t.Service(birth, asOf, 8), 60.0);
    EXPECT_EQ(t.DateOfAge(birth, 4, 65.0), qnDateSerial(15, 12, 2024));
}

}  // namespace
