/*
 * Tests the lock helpers of runtime/locks.h. qnLockedObject nests for its exclusive holder and
 * admits many readers in shared mode, and tryLockSole succeeds only once no level is held.
 * qnLockTimed takes a recursive timed mutex with a wait in which -1 means no limit. The semaphore
 * helpers take a count only whole and let one waiter through for each unit released. Tries meant
 * to come from someone other than the holder run through std::async so that they happen on another
 * thread.
 */
#include "runtime/locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

// Spins (yielding) until the condition holds; the test's own time limit
// bounds it.
template <class F>
void WaitFor(F condition) {
    while (!condition()) std::this_thread::yield();
}

// The object is left unlocked at the end, so the sole hold taken by the other thread is given back
// there.
TEST(Locks, ZeroWaitTryIsRecursiveForTheHolderOnly) {
    qnLockedObject object;
    object.lock();
    EXPECT_TRUE(object.tryLock(0));  // the holder again
    EXPECT_EQ(object.holdDepth(), 2);
    EXPECT_FALSE(object.tryLockSole());  // but not for deletion
    // One unlock still leaves depth 1 held by this thread, so the second try on another thread
    // fails too.
    EXPECT_FALSE(std::async(std::launch::async, [&] { return object.tryLock(0); }).get());
    object.unlock();
    EXPECT_FALSE(std::async(std::launch::async, [&] { return object.tryLock(0); }).get());
    object.unlock();
    EXPECT_EQ(object.holdDepth(), 0);
    EXPECT_TRUE(std::async(std::launch::async, [&] {
                    const bool sole = object.tryLockSole();
                    if (sole) object.unlock();
                    return sole;
                }).get());
}

TEST(Locks, ASharedObjectHasManyReadersAndNoDeleterWhileRead) {
    // In shared mode, a zero-wait lock from a second thread is expected to succeed while the first
    // still holds, so depth counts readers across threads.
    qnLockedObject object(0, qnLockedObject::Holding::shared);
    object.lock();
    // Another thread reads at once, even with a zero wait.
    EXPECT_TRUE(std::async(std::launch::async, [&] { return object.tryLock(0); }).get());
    EXPECT_EQ(object.holdDepth(), 2);
    EXPECT_FALSE(object.tryLockSole());
    object.unlock();
    EXPECT_FALSE(std::async(std::launch::async, [&] { return object.tryLockSole(); }).get());
    // Hold levels are counted, not owned per thread, so this thread releases the level taken by
    // the async task that has already ended.
    object.unlock();  // the other reader's level, let go for it
    EXPECT_TRUE(object.tryLockSole());
    // A sole hold counts as one level and needs its own unlock.
    EXPECT_EQ(object.holdDepth(), 1);
    object.unlock();
}

TEST(Locks, TimedLockWaitsForTheHolder) {
    std::recursive_timed_mutex mutex;
    mutex.lock();
    std::atomic<bool> started{false};
    auto waiter = std::async(std::launch::async, [&] {
        started = true;
        const bool held = qnLockTimed(mutex, -1);  // without limit
        if (held) mutex.unlock();
        return held;
    });
    WaitFor([&] { return started.load(); });
    // This try runs on another thread, because the recursive mutex would let this thread take it
    // again.
    EXPECT_FALSE(std::async(std::launch::async, [&] { return qnLockTimed(mutex, 5); }).get());
    mutex.unlock();
    // get also waits for the task, which took the mutex only after the unlock above.
    EXPECT_TRUE(waiter.get());
}

TEST(Semaphore, FailedAcquireLeavesTheCount) {
    qnSemaphore semaphore(1);
    // Neither a zero nor a short wait takes part of a request larger than the count; the count
    // stays 1.
    EXPECT_FALSE(qnSemaphoreAcquire(semaphore, 2, 0));
    EXPECT_FALSE(qnSemaphoreAcquire(semaphore, 2, 3));
    EXPECT_EQ(qnSemaphoreCount(semaphore), 1);
    EXPECT_TRUE(qnSemaphoreAcquire(semaphore, 1, 0));
    EXPECT_EQ(qnSemaphoreCount(semaphore), 0);
    qnSemaphoreRelease(semaphore, 3);
    EXPECT_TRUE(qnSemaphoreAcquire(semaphore, 3, -1));
}

TEST(Semaphore, OneReleaseLetsOneOfTwoWaitersThrough) {
    qnSemaphore semaphore(0);
    std::atomic<int> through{0};
    auto wait = [&] {
        qnSemaphoreAcquire(semaphore, 1, -1);
        ++through;
    };
    std::thread a(wait), b(wait);
    // Both threads must be asleep before the release, so the release has two waiters to choose
    // from.
    WaitFor([&] { return qnSemaphoreWaiting(semaphore) == 2; });
    qnSemaphoreRelease(semaphore, 1);
    WaitFor([&] { return through.load() == 1; });
    // The other is asleep again on the semaphore, not through.
    WaitFor([&] { return qnSemaphoreWaiting(semaphore) == 1; });
    EXPECT_EQ(through.load(), 1);
    qnSemaphoreRelease(semaphore, 1);
    a.join();
    b.join();
    EXPECT_EQ(through.load(), 2);
    // A count of 0 shows that each released unit went to a waiter.
    EXPECT_EQ(qnSemaphoreCount(semaphore), 0);
}

}  // namespace
