#include "platform/win/clock.h"

#include "platform/entry/kept_until_unload.h"
#include "platform/win/civil_days.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace qn::win {

namespace {
// Kept through an exit: calls on other threads may still read the time.
entry::KeptUntilUnload<SystemClock> keptSystemClock;
constinit SystemClock& g_systemClock = keptSystemClock.get();
std::atomic<Clock*> g_clock{&keptSystemClock.get()};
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
    const CivilDay date = CivilFromDays(days);

    SYSTEMTIME t{};
    t.wYear = static_cast<std::uint16_t>(date.year);
    t.wMonth = static_cast<std::uint16_t>(date.month);
    t.wDay = static_cast<std::uint16_t>(date.day);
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
