#pragma once
// Tests of calls that take pooled memory of their own while every block of
// the size is held: every block of a class taken, then the call made on a
// helper thread and watched until it answers or waits on the class. A call
// that waits is found at once (the class counts a waiter) instead of
// hanging the test; the held blocks are then given back, which lets it end.
#include <atomic>
#include <thread>
#include <vector>

#include "runtime/locks.h"
#include "runtime/memory_pool.h"

namespace qn::testing {

// Every block of one class, held until the scope ends: the ones free now
// taken (unless takeFree is false), the others adopted.
class PoolClassHeld {
public:
    explicit PoolClassHeld(int sizeClass, bool takeFree = true) : sizeClass_(sizeClass) {
        while (takeFree)
            if (qnPoolBlock* block = qnPoolAcquire(qnPoolClassSize(sizeClass), false))
                blocks_.push_back(block);
            else
                break;
    }
    ~PoolClassHeld() { Release(); }
    // A block of the class that the caller took some other way, held and
    // given back with the others.
    void Adopt(qnPoolBlock* block) { blocks_.push_back(block); }
    PoolClassHeld(const PoolClassHeld&) = delete;
    PoolClassHeld& operator=(const PoolClassHeld&) = delete;
    void Release() {
        for (qnPoolBlock* block : blocks_) qnPoolRelease(block);
        blocks_.clear();
    }
    bool All() const { return qnPoolClassFree(sizeClass_) == 0; }

private:
    int sizeClass_;
    std::vector<qnPoolBlock*> blocks_;
};

// Runs call() on a thread while `held` holds its class: true when the call
// answered without waiting on the class. Its answer goes to *answer.
template <class R, class F>
bool AnswersWithoutWaiting(PoolClassHeld& held, int sizeClass, F call, R* answer) {
    qnSemaphore* classUnits = qnPoolClassSemaphore(sizeClass);
    if (classUnits == nullptr || !held.All()) return false;
    std::atomic<bool> finished{false};
    std::thread caller([&] {
        *answer = call();
        finished = true;
    });
    while (!finished.load() && qnSemaphoreWaiting(*classUnits) == 0) std::this_thread::yield();
    const bool answered = finished.load();
    held.Release();  // a waiting call takes a block and ends
    caller.join();
    return answered;
}

}  // namespace qn::testing
