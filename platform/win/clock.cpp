#include "platform/win/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace qn::win {

namespace {
SystemClock g_systemClock;
std::atomic<Clock*> g_clock{&g_systemClock};

// Days from 1970-01-01 to y-m-d (proleptic Gregorian), Howard Hinnant's form.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
}  // namespace

std::uint64_t SystemClock::TickCount64() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::Sleep(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::int64_t SystemClock::UtcMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::LocalOffsetMilliseconds(std::int64_t utcMilliseconds) {
    std::time_t seconds = static_cast<std::time_t>(utcMilliseconds / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return static_cast<std::int64_t>(local.tm_gmtoff) * 1000;
}

Clock& CurrentClock() { return *g_clock.load(std::memory_order_acquire); }

void SetClock(Clock* clock) {
    g_clock.store(clock ? clock : &g_systemClock, std::memory_order_release);
}

SYSTEMTIME SystemTimeFromMilliseconds(std::int64_t milliseconds) {
    std::int64_t days = milliseconds / 86400000;
    std::int64_t rest = milliseconds % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    // Civil date from days since 1970-01-01.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);

    SYSTEMTIME t{};
    t.wYear = static_cast<std::uint16_t>(y);
    t.wMonth = static_cast<std::uint16_t>(m);
    t.wDay = static_cast<std::uint16_t>(d);
    t.wDayOfWeek = static_cast<std::uint16_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    t.wHour = static_cast<std::uint16_t>(rest / 3600000);
    t.wMinute = static_cast<std::uint16_t>(rest / 60000 % 60);
    t.wSecond = static_cast<std::uint16_t>(rest / 1000 % 60);
    t.wMilliseconds = static_cast<std::uint16_t>(rest % 1000);
    return t;
}

std::int64_t MillisecondsFromSystemTime(const SYSTEMTIME& t) {
    return DaysFromCivil(t.wYear, t.wMonth, t.wDay) * 86400000 + t.wHour * 3600000LL +
           t.wMinute * 60000LL + t.wSecond * 1000LL + t.wMilliseconds;
}

void GetSystemTime(SYSTEMTIME* time) {
    *time = SystemTimeFromMilliseconds(CurrentClock().UtcMilliseconds());
}

void GetLocalTime(SYSTEMTIME* time) {
    Clock& clock = CurrentClock();
    const std::int64_t utc = clock.UtcMilliseconds();
    *time = SystemTimeFromMilliseconds(utc + clock.LocalOffsetMilliseconds(utc));
}

}  // namespace qn::win
