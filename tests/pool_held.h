#pragma once
// Tests of calls that take pooled memory of their own while every block of
// the size is held: every block of a class taken, then the call made on a
// helper thread (the blocks held apart from it) or on the holding thread
// itself, and watched until it answers or waits on the class. A call that
// waits is found at once (the class counts a waiter) instead of hanging
// the test; the held blocks are then given back, which lets it end.
//
// The pool is this program's own (InProcessPool) or, through a Pool type
// with the same four functions, the pool of a library the test loaded.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "runtime/locks.h"
#include "runtime/memory_pool.h"

namespace qn::testing {

// The pool linked into the test program.
struct InProcessPool {
    static qnPoolBlock* Take(int sizeClass) { return qnPoolAcquire(qnPoolClassSize(sizeClass), qnPoolWait::never); }
    static void Give(qnPoolBlock* block) { qnPoolRelease(block); }
    static std::int32_t Free(int sizeClass) { return qnPoolClassFree(sizeClass); }
    // Threads asleep waiting for a block of the class; -1 before the pool exists.
    static std::int32_t Waiting(int sizeClass) {
        qnSemaphore* classUnits = qnPoolClassSemaphore(sizeClass);
        return classUnits != nullptr ? qnSemaphoreWaiting(*classUnits) : -1;
    }
};

// Every block of one class, held until the scope ends: the ones free now
// taken (unless takeFree is false), the others adopted.
template <class Pool = InProcessPool>
class PoolClassHeld {
public:
    explicit PoolClassHeld(int sizeClass, bool takeFree = true) : sizeClass_(sizeClass) {
        if (takeFree) TakeFree();
    }
    // Takes every block of the class that is free now.
    void TakeFree() {
        while (qnPoolBlock* block = Pool::Take(sizeClass_)) blocks_.push_back(block);
    }
    ~PoolClassHeld() { Release(); }
    // A block of the class that the caller took some other way, held and
    // given back with the others.
    void Adopt(qnPoolBlock* block) { blocks_.push_back(block); }
    PoolClassHeld(const PoolClassHeld&) = delete;
    PoolClassHeld& operator=(const PoolClassHeld&) = delete;
    void Release() {
        for (qnPoolBlock* block : blocks_) Pool::Give(block);
        blocks_.clear();
    }
    bool All() const { return Pool::Free(sizeClass_) == 0; }

private:
    int sizeClass_;
    std::vector<qnPoolBlock*> blocks_;
};

// Runs call() on a thread while `held` holds its class: true when the call
// answered without waiting on the class. Its answer goes to *answer (a
// call that waited answers once the blocks are given back).
template <class R, class F, class Pool>
bool AnswersWithoutWaiting(PoolClassHeld<Pool>& held, int sizeClass, F call, R* answer) {
    if (Pool::Waiting(sizeClass) != 0 || !held.All()) return false;
    std::atomic<bool> finished{false};
    std::thread caller([&] {
        *answer = call();
        finished = true;
    });
    while (!finished.load() && Pool::Waiting(sizeClass) == 0) std::this_thread::yield();
    const bool answered = finished.load();
    held.Release();  // a waiting call takes a block and ends
    caller.join();
    return answered;
}

// Runs call() on a thread while `held` holds its class and keeps holding
// it: true when the call was seen waiting on the class and then answered
// with every block still held, its wait having run out. A call that waits
// on past 30 seconds is let go by giving the blocks back (false).
template <class R, class F, class Pool>
bool AnswersWhenItsWaitRunsOut(PoolClassHeld<Pool>& held, int sizeClass, F call, R* answer) {
    if (Pool::Waiting(sizeClass) != 0 || !held.All()) return false;
    std::atomic<bool> finished{false};
    std::thread caller([&] {
        *answer = call();
        finished = true;
    });
    bool waited = false;
    const auto letGo = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!finished.load() && std::chrono::steady_clock::now() < letGo) {
        waited = waited || Pool::Waiting(sizeClass) != 0;
        std::this_thread::yield();
    }
    const bool ranOut = finished.load() && held.All();
    if (!ranOut) held.Release();
    caller.join();
    return waited && ranOut;
}

// The same with the blocks held by the calling thread itself: a thread
// makes the hold (`fill`, given the empty hold of the class; by default it
// takes every free block), then makes the call. A call that waits would
// wait for itself there; the watching thread gives the blocks back for it
// instead, and the answer is false.
template <class Pool = InProcessPool, class R, class F, class Fill>
bool AnswersWithoutWaitingOnItsOwnHold(int sizeClass, F call, R* answer, Fill fill) {
    if (Pool::Waiting(sizeClass) != 0) return false;
    std::atomic<PoolClassHeld<Pool>*> holding{nullptr};
    std::atomic<bool> finished{false}, allHeld{false};
    std::thread caller([&] {
        PoolClassHeld<Pool> held(sizeClass, false);
        fill(held);
        allHeld = held.All();
        holding = &held;
        if (allHeld) *answer = call();
        finished = true;
        while (holding.load() != nullptr) std::this_thread::yield();  // the watcher is done with it
    });
    while (holding.load() == nullptr) std::this_thread::yield();
    while (!finished.load() && Pool::Waiting(sizeClass) == 0) std::this_thread::yield();
    const bool answered = finished.load();
    if (!answered) holding.load()->Release();  // the call sleeps: nothing else touches the blocks now
    while (!finished.load()) std::this_thread::yield();
    holding = nullptr;
    caller.join();
    return answered && allHeld.load();
}

template <class Pool = InProcessPool, class R, class F>
bool AnswersWithoutWaitingOnItsOwnHold(int sizeClass, F call, R* answer) {
    return AnswersWithoutWaitingOnItsOwnHold<Pool>(sizeClass, call, answer,
                                                   [](PoolClassHeld<Pool>& held) { held.TakeFree(); });
}

}  // namespace qn::testing
