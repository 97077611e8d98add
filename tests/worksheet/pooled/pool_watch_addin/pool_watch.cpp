// The add-in plus four exports for the tests that hold pooled blocks while
// worksheet functions run: take and give back a block of a size class, and
// read a class's free blocks and the threads asleep waiting for one.
#include <cstdint>

#include "platform/export.h"
#include "runtime/locks.h"
#include "runtime/memory_pool.h"

QN_EXPORT qnPoolBlock* qnTestPoolTake(std::int32_t sizeClass) {
    if (sizeClass < 0 || sizeClass >= qnPoolClassCount) return nullptr;
    return qnPoolAcquire(qnPoolClassSize(sizeClass), qnPoolWait::never);
}

QN_EXPORT void qnTestPoolGive(qnPoolBlock* block) { qnPoolRelease(block); }

QN_EXPORT std::int32_t qnTestPoolFree(std::int32_t sizeClass) { return qnPoolClassFree(sizeClass); }

QN_EXPORT std::int32_t qnTestPoolWaiting(std::int32_t sizeClass) {
    qnSemaphore* classUnits = qnPoolClassSemaphore(sizeClass);
    return classUnits != nullptr ? qnSemaphoreWaiting(*classUnits) : -1;
}
