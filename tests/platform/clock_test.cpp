/*
 * Tests a manual clock that ScopedClock installs for a scope and then replaces with the clock that
 * was current before. While installed, Sleep advances its time at once without waiting, and
 * SYSTEMTIME conversions round-trip milliseconds counted from 1970.
 */
#include "platform/win/clock.h"

#include <gtest/gtest.h>

namespace qn::win {
namespace {

TEST(ClockTest, ManualClockSleepsWithoutWaitingAndScopedInstallRestores) {
    ManualClock manual(0);
    {
        ScopedClock scope(manual);
        const auto before = GetTickCount64();
        // Sleep advances the manual clock by 8000 ms at once, so the tick count, the slept total
        // and UTC time all read 8000.
        Sleep(8000);
        EXPECT_EQ(GetTickCount64() - before, 8000u);
        EXPECT_EQ(manual.SleptMilliseconds(), 8000u);
        EXPECT_EQ(CurrentClock().UtcMilliseconds(), 8000);
    }
    EXPECT_NE(&CurrentClock(), &manual);
}

TEST(ClockTest, SystemTimeRoundTripsKnownInstants) {
    struct Case { std::int64_t ms; int y, m, d, dow, h, mi, s, milli; };
    // wDayOfWeek counts Sunday as 0, so 1970-01-01 is 4. The fourth case adds 3723000 ms = 1 h 2
    // min 3 s. At -1 ms the result is the last millisecond of 1969, so negative times round down.
    const Case cases[] = {
        {0, 1970, 1, 1, 4, 0, 0, 0, 0},
        {951782400000LL, 2000, 2, 29, 2, 0, 0, 0, 0},
        {-2208988800000LL, 1900, 1, 1, 1, 0, 0, 0, 0},
        {1767225600123LL + 3723000, 2026, 1, 1, 4, 1, 2, 3, 123},
        {-1, 1969, 12, 31, 3, 23, 59, 59, 999},
    };
    for (const Case& c : cases) {
        const SYSTEMTIME t = SystemTimeFromMilliseconds(c.ms);
        EXPECT_EQ(t.wYear, c.y) << c.ms;
        EXPECT_EQ(t.wMonth, c.m) << c.ms;
        EXPECT_EQ(t.wDay, c.d) << c.ms;
        EXPECT_EQ(t.wDayOfWeek, c.dow) << c.ms;
        EXPECT_EQ(t.wHour, c.h) << c.ms;
        EXPECT_EQ(t.wMinute, c.mi) << c.ms;
        EXPECT_EQ(t.wSecond, c.s) << c.ms;
        EXPECT_EQ(t.wMilliseconds, c.milli) << c.ms;
        EXPECT_EQ(MillisecondsFromSystemTime(t), c.ms);
    }
}

TEST(ClockTest, LocalTimeAppliesTheClocksOffset) {
    // The second argument offsets local time from UTC: 2 × 3600000 ms puts local time two hours
    // ahead.
    ManualClock manual(0, 2 * 3600000);
    ScopedClock scope(manual);
    SYSTEMTIME local{}, utc{};
    GetLocalTime(&local);
    GetSystemTime(&utc);
    EXPECT_EQ(utc.wHour, 0);
    EXPECT_EQ(local.wHour, 2);
}

}  // namespace
}  // namespace qn::win
