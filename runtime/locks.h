#pragma once
// The two primitives behind every lock of the core: a recursive timed mutex
// with a millisecond timeout, wrapped for the objects the pools hand out, and
// a counting semaphore that bounds the memory pool and the parser pool.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Locks `mutex`: ms < 0 waits without limit, 0 is a single try, otherwise
// tries until ms milliseconds from now on the steady clock. True when held.
bool qnLockTimed(std::recursive_timed_mutex& mutex, std::int32_t ms);
bool qnLockTimed(std::timed_mutex& mutex, std::int32_t ms);

// A counting semaphore: a mutex, a condition variable and a count of free
// units. The count is read and changed only under the mutex.
struct qnSemaphore {
    explicit qnSemaphore(std::int32_t startCount = 0) : count(startCount) {}
    qnSemaphore(const qnSemaphore&) = delete;
    qnSemaphore& operator=(const qnSemaphore&) = delete;

    std::mutex mutex;
    std::condition_variable wake;
    std::int32_t count;
    // Threads asleep in an acquire right now (diagnostics and tests).
    std::int32_t waiting = 0;
};

// Takes n units: ms < 0 waits without limit, otherwise waits at most ms
// milliseconds for the count to reach n. True when taken; on failure the
// count is unchanged.
bool qnSemaphoreAcquire(qnSemaphore& semaphore, std::int32_t n, std::int32_t ms);
// Adds n units and wakes every waiter (each re-tests its own n).
void qnSemaphoreRelease(qnSemaphore& semaphore, std::int32_t n);
// With the semaphore's mutex held through `held`: waits until the count is at
// least n or the deadline passes (ms <= 0: one test, no wait).
bool qnSemaphoreWaitUntil(qnSemaphore& semaphore, std::unique_lock<std::mutex>& held, std::int32_t n,
                          std::int32_t ms);
// The count and the number of sleeping waiters, read under the mutex.
std::int32_t qnSemaphoreCount(qnSemaphore& semaphore);
std::int32_t qnSemaphoreWaiting(qnSemaphore& semaphore);

// A count that many threads change at once, spread over cache lines (one per
// group of threads) so that they do not queue for one line. Each thread
// always counts on its own line; the total is exact when no thread changes
// the count meanwhile, and a line never falls below what its threads added
// unless one thread lets go of what another took.
class qnSpreadCount {
public:
    static constexpr int kLines = 8;
    // Sequentially consistent, so that a thread that adds and then reads
    // another variable pairs with one that writes it and then reads the total.
    void add(std::int32_t n) { addOn(threadLine(), n); }
    // add on a line the caller read with threadLine (saves reading it again).
    void addOn(int line, std::int32_t n) { lines_[line].n.fetch_add(n, std::memory_order_seq_cst); }
    std::int32_t total() const {
        std::int32_t sum = 0;
        for (const Line& line : lines_) sum += line.n.load(std::memory_order_seq_cst);
        return sum;
    }
    // The calling thread's line.
    static int threadLine();

private:
    struct alignas(64) Line {
        std::atomic<std::int32_t> n{0};
    };
    Line lines_[kLines];
};

// Base of every object that a pool owns and hands out locked. A lookup locks
// the object for the calling thread; the caller unlocks it once per lookup.
//
// An object that never changes once it is pooled (a built table) is held
// shared: any number of threads hold it at once, each counted as a reader,
// and lock, tryLock and unlock only count. Deletion still waits for the
// last reader. Every other object is held by one thread at a time through its
// recursive timed mutex.
class qnLockedObject {
public:
    enum class Holding { exclusive, shared };

    explicit qnLockedObject(std::int32_t objectKind = 0, Holding holding = Holding::exclusive)
        : kind(objectKind), shared_(holding == Holding::shared) {}
    virtual ~qnLockedObject() = default;
    qnLockedObject(const qnLockedObject&) = delete;
    qnLockedObject& operator=(const qnLockedObject&) = delete;

    // Blocks until the calling thread holds the object (recursively when it
    // held it already). A shared object is held at once.
    void lock() {
        if (shared_)
            readers_.add(1);
        else
            lockAlone();
    }
    // qnLockTimed on the object's mutex; true when held (recursively for the
    // thread that holds it already). A shared object is held at once: no
    // thread ever holds it alone while it can be found.
    bool tryLock(std::int32_t ms) {
        if (!shared_) return tryLockAlone(ms);
        readers_.add(1);
        return true;
    }
    // Releases one level. The last reader's release may let a deletion go at
    // once, so nothing of a shared object is touched after it; what the
    // reader read happens before the deletion that sees the count fall.
    void unlock() {
        if (shared_)
            readers_.add(-1);
        else
            unlockAlone();
    }

    // Takes the object only when no thread, the calling one included, holds
    // it and no lookup is about to wait for it: the test that deletion must
    // pass. A plain zero-wait try succeeds for the holder itself. On success
    // the caller holds exactly one level. For a shared object the caller must
    // make sure that no new reader can come meanwhile (the object tables
    // call it under their lock once no lookup is passing by).
    bool tryLockSole();
    // Levels held at the moment (by whichever thread holds it; for a shared
    // object, by all its readers together).
    std::int32_t holdDepth() const { return shared_ ? readers_.total() : holds_.load(std::memory_order_acquire); }
    // Lookups waiting for the object outside their table's lock right now.
    std::int32_t waitingLookups() const { return pins_.load(std::memory_order_acquire); }
    bool sharedByReaders() const { return shared_; }

    std::recursive_timed_mutex mutex;
    // Compared by the kind filter of object-table lookups.
    std::int32_t kind;

private:
    friend class qnObjectTable;
    void lockAlone();
    bool tryLockAlone(std::int32_t ms);
    void unlockAlone();

    const bool shared_;
    // Levels held: changed only by the holder while it holds the mutex.
    std::atomic<std::int32_t> holds_{0};
    // Readers of a shared object.
    qnSpreadCount readers_;
    // Lookups that found the object and are about to wait for it without
    // their table's lock; changed under the table's lock.
    std::atomic<std::int32_t> pins_{0};
};
