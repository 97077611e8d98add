#pragma once
// One replaceable clock for everything that waits or reads the time:
// retries, deadlines, cooldowns, timers and time stamps. Tests install a
// ManualClock so that waits take no real time.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace qn::win {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes backwards.
    virtual std::uint64_t TickCount64() = 0;
    virtual void Sleep(std::uint32_t milliseconds) = 0;
    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t UtcMilliseconds() = 0;
    // Local time minus UTC, in milliseconds, at the given UTC instant.
    virtual std::int64_t LocalOffsetMilliseconds(std::int64_t utcMilliseconds) = 0;
};

// The clock of the machine.
class SystemClock final : public Clock {
public:
    std::uint64_t TickCount64() override;
    void Sleep(std::uint32_t milliseconds) override;
    std::int64_t UtcMilliseconds() override;
    std::int64_t LocalOffsetMilliseconds(std::int64_t utcMilliseconds) override;
};

// A clock that only moves when told to. Sleep advances it at once.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t utcMilliseconds = 1767225600000LL /* 2026-01-01 */,
                         std::int64_t localOffsetMilliseconds = 0)
        : utc_(utcMilliseconds), offset_(localOffsetMilliseconds) {}
    std::uint64_t TickCount64() override { return ticks_.load(); }
    void Sleep(std::uint32_t milliseconds) override { Advance(milliseconds); }
    std::int64_t UtcMilliseconds() override { return utc_.load(); }
    std::int64_t LocalOffsetMilliseconds(std::int64_t) override { return offset_.load(); }

    void Advance(std::uint64_t milliseconds) {
        ticks_ += milliseconds;
        utc_ += static_cast<std::int64_t>(milliseconds);
        sleptMilliseconds_ += milliseconds;
    }
    void SetUtc(std::int64_t utcMilliseconds) { utc_ = utcMilliseconds; }
    void SetLocalOffset(std::int64_t milliseconds) { offset_ = milliseconds; }
    // Total time that Sleep and Advance have moved the clock.
    std::uint64_t SleptMilliseconds() const { return sleptMilliseconds_.load(); }

private:
    std::atomic<std::uint64_t> ticks_{1000};
    std::atomic<std::int64_t> utc_;
    std::atomic<std::int64_t> offset_;
    std::atomic<std::uint64_t> sleptMilliseconds_{0};
};

// The clock in force; the system clock unless a test replaced it.
Clock& CurrentClock();
// Installs a clock (nullptr restores the system clock). The caller keeps
// ownership and must keep it alive while installed.
void SetClock(Clock* clock);

// Installs a clock for the life of a scope.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) { SetClock(&clock); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

// The Windows-shaped entry points the system's code calls.
inline std::uint64_t GetTickCount64() { return CurrentClock().TickCount64(); }
inline void Sleep(std::uint32_t milliseconds) { CurrentClock().Sleep(milliseconds); }

struct SYSTEMTIME {
    std::uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
// Broken-down time from milliseconds since 1970 (proleptic Gregorian).
SYSTEMTIME SystemTimeFromMilliseconds(std::int64_t milliseconds);
std::int64_t MillisecondsFromSystemTime(const SYSTEMTIME& time);
void GetSystemTime(SYSTEMTIME* time);  // UTC
void GetLocalTime(SYSTEMTIME* time);   // local

}  // namespace qn::win
