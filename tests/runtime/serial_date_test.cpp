/*
 * Tests the serial day calendar. Serial 1 is 1 January 1900 and serial 60 is a phantom 29 February
 * 1900. The tests cover conversion between day, month and year and a serial, queries derived from
 * a serial (month, year and plan year), date arithmetic with clamping, and validation of
 * floating-point serials. Several queries take either a year or a serial, and the cases fix which
 * reading applies at each value shown. The helper D puts its arguments in year-month-day order so
 * that expected values read naturally.
 */
#include "runtime/serial_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// qnDateSerial takes day, month, year; D takes year, month, day and forwards them reordered.
std::int32_t D(std::int32_t y, std::int32_t m, std::int32_t d) { return qnDateSerial(d, m, y); }

// One calendar day together with the serial it must convert to and from.
struct DmyCase {
    std::int32_t d, m, y, serial;
};

TEST(SerialDate, KnownSerialsConvertBothWays) {
    // Serial 60 is the phantom 29 February, so 1 March 1900 is 61. Serial 0 decodes to 31 December
    // 1899 and the top serial 2958465 to 31 December 9999.
    const DmyCase cases[] = {
        {29, 2, 1900, 60}, {28, 2, 1900, 59},   {1, 3, 1900, 61},       {1, 1, 1900, 1},
        {31, 12, 1899, 0}, {31, 12, 9999, 2958465}, {1, 1, 2000, 36526}, {15, 3, 2023, 45000},
        {1, 1, 1990, 32874},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(qnDateSerial(c.d, c.m, c.y), c.serial);
        std::int32_t d = 0, m = 0, y = 0;
        // Decoding must give back the same day, month and year, and each single-field accessor
        // must agree with it.
        qnSerialToDMY(c.serial, &d, &m, &y);
        EXPECT_EQ(d, c.d);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(qnYearOf(c.serial), c.y);
        EXPECT_EQ(qnMonthOf(c.serial), c.m);
        EXPECT_EQ(qnDayOfMonth(c.serial), c.d);
    }
}

// Out-of-range days overflow as if February 1900 had 28 days. Day 30 is two days past 28 February,
// so 2 March (62), and day 0 of March is 59, not 60. Months carry into years: month −13 of 2020 is
// thirteen months before December 2019, so November 2018.
TEST(SerialDate, DaysAndMonthsEnterLinearly) {
    EXPECT_EQ(qnDateSerial(30, 2, 1900), 62);
    EXPECT_EQ(qnDateSerial(0, 3, 1900), 59);
    EXPECT_EQ(qnDateSerial(32, 1, 2020), D(2020, 2, 1));
    EXPECT_EQ(qnDateSerial(0, 1, 2020), D(2019, 12, 31));
    EXPECT_EQ(qnDateSerial(15, 13, 2020), D(2021, 1, 15));
    EXPECT_EQ(qnDateSerial(15, 14, 2020), D(2021, 2, 15));
    EXPECT_EQ(qnDateSerial(15, 0, 2020), D(2019, 12, 15));
    EXPECT_EQ(qnDateSerial(15, -1, 2020), D(2019, 11, 15));
    EXPECT_EQ(qnDateSerial(15, -13, 2020), D(2018, 11, 15));
}

// Every valid serial maps to a real calendar day and back, and successive
// serials are successive days (the phantom 29 February 1900 aside).
TEST(SerialDate, EveryValidSerialRoundTrips) {
    // Starts from serial 0 (31 December 1899), so serial 1 must be its successor.
    std::int32_t pd = 31, pm = 12, py = 1899;
    for (std::int32_t s = 1; s <= qnMaxSerial; ++s) {
        std::int32_t d, m, y;
        qnSerialToDMY(s, &d, &m, &y);
        ASSERT_EQ(qnDateSerial(d, m, y), s) << s;
        ASSERT_TRUE(m >= 1 && m <= 12) << s;
        // Serial 60 decodes to 29 February 1900, which is longer than qnMonthLength allows for
        // 1900.
        if (s != qnPhantomLeapDay) {
            ASSERT_TRUE(d >= 1 && d <= qnMonthLength(m, y)) << s;
        }
        // A successor is either the next day in the same month, or day 1 of the following month or
        // year after a day of at least 28. Serial 60 passes as 29 after 28, and 61 passes as 1
        // March after 29.
        const bool nextDay = (d == pd + 1 && m == pm && y == py) ||
                             (d == 1 && pd >= 28 && ((m == pm + 1 && y == py) || (m == 1 && pm == 12 && y == py + 1)));
        ASSERT_TRUE(nextDay) << s;
        pd = d;
        pm = m;
        py = y;
    }
    // The loop stops at qnMaxSerial, which must fall in 9999.
    EXPECT_EQ(py, 9999);
}

TEST(SerialDate, YearOrSerialArguments) {
    EXPECT_TRUE(qnIsLeapYear(2000));
    EXPECT_FALSE(qnIsLeapYear(1900));
    EXPECT_FALSE(qnIsLeapYear(2100));
    EXPECT_TRUE(qnIsLeapYear(36526));   // a serial in 2000
    EXPECT_FALSE(qnIsLeapYear(2560));   // a serial in 1907, not the year 2560
    EXPECT_FALSE(qnIsLeapYear(60));     // the phantom day counts as 1900
    EXPECT_EQ(qnDaysInYear(2024), 366);
    EXPECT_EQ(qnDaysInYear(45000), 365);  // 15 March 2023
    EXPECT_EQ(qnFirstOfYear(1900), 1);
    // 367 is 1 January 1901. The year 1900 spans 366 serials because of the phantom day, even
    // though qnIsLeapYear(1900) is false.
    EXPECT_EQ(qnFirstOfNextYear(1900), 367);
    EXPECT_EQ(qnFirstOfYear(60), 1);
    EXPECT_EQ(qnFirstOfNextYear(60), 367);
    EXPECT_EQ(qnFirstOfYear(2557), D(2557, 1, 1));
    EXPECT_EQ(qnFirstOfYear(2559), D(1907, 1, 1));  // 2559 is a serial: 2 January 1907
}

// Every February 1900 serial, phantom 60 included, reports a 28-day month whose last serial is 60
// rather than 59.
TEST(SerialDate, FebruaryOf1900HasTwentyEightDaysButEndsOnSixty) {
    for (std::int32_t s : {32, 45, 59, 60}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(qnDaysInMonth(s), 28);
        EXPECT_EQ(qnEndOfMonth(s), 60);
    }
    // Serials of dates in 2560 (a leap year) and 4703 (not a leap year) check the ordinary leap
    // rule through serial arguments.
    const std::int32_t feb2560 = D(2560, 2, 15);
    const std::int32_t feb4703 = D(4703, 2, 15);
    EXPECT_EQ(qnDaysInMonth(feb2560), 29);
    EXPECT_EQ(qnDaysInYear(feb2560), 366);
    EXPECT_EQ(qnDaysInMonth(feb4703), 28);
    EXPECT_EQ(qnDaysInYear(feb4703), 365);
}

// Serial 60 is treated as day 29 of a 28-day month, so 28 days have elapsed and none remain, while
// 59 still has one remaining. Elapsed 59 plus remaining 307 makes 366, the span of 1900 in
// serials.
TEST(SerialDate, PhantomLeapDayInEveryCalendarQuestion) {
    EXPECT_EQ(qnFirstOfMonth(60), 32);
    EXPECT_EQ(qnFirstOfNextMonth(60), 61);
    EXPECT_EQ(qnEndOfNextMonth(60), 91);
    EXPECT_EQ(qnCWON(60), 61);
    EXPECT_EQ(qnNearestMonth(60), 61);
    EXPECT_EQ(qnNearestYear(60), 1);
    EXPECT_EQ(qnElapsedDaysInMonth(60), 28);
    EXPECT_EQ(qnRemainingDaysInMonth(60), 0);
    EXPECT_EQ(qnRemainingDaysInMonth(59), 1);
    EXPECT_EQ(qnElapsedDaysInYear(60), 59);
    EXPECT_EQ(qnRemainingDaysInYear(60), 307);
}

struct MapCase {
    std::int32_t from, expected;
};

// Nearest month moves to the next first-of-month from day 15 of a 28-day February and from day 16
// of a 30-day April; nearest year switches on 1 July.
TEST(SerialDate, MonthAndYearBoundaries) {
    const MapCase nearestMonth[] = {
        {D(2021, 2, 14), D(2021, 2, 1)}, {D(2021, 2, 15), D(2021, 3, 1)}, {D(2021, 4, 15), D(2021, 4, 1)},
        {D(2021, 4, 16), D(2021, 5, 1)}, {D(2021, 12, 16), D(2022, 1, 1)},
    };
    for (const auto& c : nearestMonth) EXPECT_EQ(qnNearestMonth(c.from), c.expected) << c.from;
    EXPECT_EQ(qnNearestYear(D(2021, 6, 30)), D(2021, 1, 1));
    EXPECT_EQ(qnNearestYear(D(2021, 7, 1)), D(2022, 1, 1));
    EXPECT_EQ(qnCWON(D(2021, 5, 1)), D(2021, 5, 1));
    EXPECT_EQ(qnCWON(D(2021, 12, 2)), D(2022, 1, 1));
    EXPECT_EQ(qnEndOfNextMonth(D(2021, 12, 5)), D(2022, 1, 31));
    EXPECT_EQ(qnEndOfNextMonth(D(2021, 11, 5)), D(2021, 12, 31));
    EXPECT_EQ(qnEndOfNextMonth(D(2024, 1, 31)), D(2024, 2, 29));
    // 1 March 2024 is day 61 of a leap year, so 60 days have elapsed. Remaining counts include the
    // day itself: 31 December leaves 1, and 10 February 2024 leaves 29 − 10 + 1 = 20.
    EXPECT_EQ(qnElapsedDaysInYear(D(2024, 3, 1)), 60);
    EXPECT_EQ(qnRemainingDaysInYear(D(2024, 12, 31)), 1);
    EXPECT_EQ(qnRemainingDaysInMonth(D(2024, 2, 10)), 20);
}

TEST(SerialDate, PlanYearsReadTheirArgumentAsADate) {
    // With plan years starting in month 6, 14 March 1905 belongs to the plan year that began 1
    // June 1904.
    const std::int32_t s1900 = 1900;  // 14 March 1905, not the year 1900
    EXPECT_EQ(s1900, D(1905, 3, 14));
    EXPECT_EQ(qnFirstOfPlanYear(s1900, 6), D(1904, 6, 1));
    EXPECT_EQ(qnFirstOfNextPlanYear(s1900, 6), D(1905, 6, 1));
    EXPECT_EQ(qnFirstOfPlanYear(D(2021, 6, 1), 6), D(2021, 6, 1));
    EXPECT_EQ(qnFirstOfNextPlanYear(D(2021, 6, 1), 6), D(2022, 6, 1));
    // The plan year from 1 July 2023 contains 29 February 2024, so it has 366 days.
    EXPECT_EQ(qnDaysInPlanYear(D(2023, 9, 1), 7), 366);
}

TEST(SerialDate, ClampingDays) {
    EXPECT_EQ(qnClampDayToMonth(31, 4, 2021), 30);
    EXPECT_EQ(qnClampDayToMonth(30, 2, 2024), 29);
    // Clamping uses the 28-day February of 1900, never the phantom 29.
    EXPECT_EQ(qnClampDayToMonth(29, 2, 1900), 28);
    EXPECT_EQ(qnClampDayToMonth(15, 2, 2021), 15);
    std::int32_t day = 0;
    EXPECT_EQ(qnClampedDateSerial(31, 2, 2021, &day), D(2021, 2, 28));
    EXPECT_EQ(day, 28);
}

struct AddCase {
    std::int32_t serial, years, months, days, expected;
};

// The day is clamped in the month reached after adding years and months, then days are added. For
// example, 10 May 2020 minus a year plus 14 months is 10 July 2020, and minus 10 days gives 30
// June. The phantom 60 keeps day 29 until clamped: adding nothing gives 59, one month gives 29
// March (89), and twelve months gives 28 February 1901.
TEST(SerialDate, AddYearsMonthsDays) {
    const AddCase cases[] = {
        {D(2020, 1, 31), 0, 1, 0, D(2020, 2, 29)},
        {D(2021, 3, 15), 0, -13, 0, D(2020, 2, 15)},
        {D(2021, 3, 31), 0, 1, 0, D(2021, 4, 30)},
        {D(2020, 2, 29), 1, 0, 0, D(2021, 2, 28)},
        {D(2020, 5, 10), -1, 14, -10, D(2020, 6, 30)},
        {D(2020, 1, 15), 0, -1, 0, D(2019, 12, 15)},
        {60, 0, 0, 0, 59},
        {60, 0, 1, 0, 89},
        {60, 0, 12, 0, D(1901, 2, 28)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(qnAddYearsMonthsDays(c.serial, c.years, c.months, c.days), c.expected);
    }
}

// Valid values are finite and lie in [1, 2958466), with the fraction dropped. A rejected value
// leaves the out-parameter untouched, checked with the −7 seed, and a null value pointer is
// rejected.
TEST(SerialDate, ValidSerials) {
    struct Case {
        double value;
        bool valid;
        std::int32_t serial;
    } cases[] = {
        {0.99, false, 0},       {1.0, true, 1},
        {2958466.0, false, 0},  {2958465.9, true, 2958465},
        {-0.5, false, 0},       {45000.75, true, 45000},
        {std::numeric_limits<double>::quiet_NaN(), false, 0},
        {1e300, false, 0},      {-1e300, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::int32_t out = -7;
        EXPECT_EQ(qnIsValidSerial(&c.value, &out), c.valid);
        EXPECT_EQ(out, c.valid ? c.serial : -7);
    }
    std::int32_t out = 0;
    EXPECT_FALSE(qnIsValidSerial(nullptr, &out));
}

}  // namespace
