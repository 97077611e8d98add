#include "runtime/locks.h"

#include <pthread.h>

#include <chrono>
#include <cstdint>

namespace {

using SteadyClock = std::chrono::steady_clock;

// now + ms, saturating at the largest representable time point.
SteadyClock::time_point DeadlineAfter(std::int32_t ms) {
    const auto now = SteadyClock::now();
    if (ms <= 0) return now;
    const auto wait = std::chrono::duration_cast<SteadyClock::duration>(std::chrono::milliseconds(ms));
    if (now > SteadyClock::time_point::max() - wait) return SteadyClock::time_point::max();
    return now + wait;
}

template <class Mutex>
bool LockTimed(Mutex& mutex, std::int32_t ms) {
    if (ms < 0) {
        mutex.lock();
        return true;
    }
    if (ms == 0) return mutex.try_lock();
    return mutex.try_lock_until(DeadlineAfter(ms));
}

}  // namespace

bool qnLockTimed(std::recursive_timed_mutex& mutex, std::int32_t ms) { return LockTimed(mutex, ms); }
bool qnLockTimed(std::timed_mutex& mutex, std::int32_t ms) { return LockTimed(mutex, ms); }

bool qnSemaphoreWaitUntil(qnSemaphore& semaphore, std::unique_lock<std::mutex>& held, std::int32_t n,
                          std::int32_t ms) {
    if (semaphore.count >= n) return true;  // no wait: the clock is not read
    const auto deadline = DeadlineAfter(ms);
    while (semaphore.count < n) {
        const auto now = SteadyClock::now();
        if (now >= deadline) return semaphore.count >= n;
        // Remaining time rounded up to whole milliseconds, at most a day per wait.
        auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        if (remaining > std::chrono::milliseconds(86400000)) remaining = std::chrono::milliseconds(86400000);
        ++semaphore.waiting;
        semaphore.wake.wait_for(held, remaining);
        --semaphore.waiting;
    }
    return true;
}

bool qnSemaphoreAcquire(qnSemaphore& semaphore, std::int32_t n, std::int32_t ms) {
    std::unique_lock<std::mutex> held(semaphore.mutex);
    if (ms < 0) {
        while (semaphore.count < n) {
            ++semaphore.waiting;
            semaphore.wake.wait(held);
            --semaphore.waiting;
        }
    } else if (!qnSemaphoreWaitUntil(semaphore, held, n, ms)) {
        return false;
    }
    semaphore.count -= n;
    return true;
}

void qnSemaphoreRelease(qnSemaphore& semaphore, std::int32_t n) {
    {
        std::lock_guard<std::mutex> held(semaphore.mutex);
        semaphore.count += n;
    }
    semaphore.wake.notify_all();
}

std::int32_t qnSemaphoreCount(qnSemaphore& semaphore) {
    std::lock_guard<std::mutex> held(semaphore.mutex);
    return semaphore.count;
}

std::int32_t qnSemaphoreWaiting(qnSemaphore& semaphore) {
    std::lock_guard<std::mutex> held(semaphore.mutex);
    return semaphore.waiting;
}

int qnSpreadCount::threadLine() {
    // From the thread's identity, which stays the same for its life and
    // takes no storage: the descriptor's address, its bits mixed so that
    // threads whose stacks lie a fixed stride apart spread over the lines.
    const auto self = static_cast<std::uint64_t>(pthread_self());
    return static_cast<int>((self * 0x9E3779B97F4A7C15ULL) >> 61) % kLines;
}

void qnLockedObject::lockAlone() {
    mutex.lock();
    holds_.fetch_add(1, std::memory_order_acq_rel);
}

bool qnLockedObject::tryLockAlone(std::int32_t ms) {
    if (!qnLockTimed(mutex, ms)) return false;
    holds_.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

void qnLockedObject::unlockAlone() {
    holds_.fetch_sub(1, std::memory_order_acq_rel);
    mutex.unlock();
}

bool qnLockedObject::tryLockSole() {
    if (shared_) {
        // No new reader can come meanwhile (see the header), so a zero total
        // stays zero.
        if (pins_.load(std::memory_order_acquire) != 0 || readers_.total() != 0) return false;
        readers_.add(1);
        return true;
    }
    if (!mutex.try_lock()) return false;
    // Having the mutex, only this thread can change the depth: a non-zero
    // depth means this thread held the object already.
    if (holds_.load(std::memory_order_acquire) != 0 || pins_.load(std::memory_order_acquire) != 0) {
        mutex.unlock();
        return false;
    }
    holds_.store(1, std::memory_order_release);
    return true;
}
