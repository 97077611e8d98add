#include "tables/expression/expression_parser_pool.h"

#include <memory>
#include <mutex>
#include <new>

#include "platform/entry/kept_until_unload.h"
#include "runtime/locks.h"
#include "tables/array_type.h"

namespace {

struct Slot {
    qnSemaphore semaphore{1};
    std::unique_ptr<qnMacroParser> parser;  // touched only by the slot's holder
};

struct Pool {
    qnSemaphore units{qnParserPoolSize};
    Slot slots[qnParserPoolSize];
};

Pool& ThePool() {
    // Kept through an exit: calls on other threads may still hold its parsers.
    static qn::entry::KeptUntilUnload<Pool> pool;
    return *pool;
}

// A new context, or null when it (or one of its arrays) cannot be made.
std::unique_ptr<qnMacroParser> MakeParser() {
    std::unique_ptr<qnMacroParser> p;
    try {
        p = std::make_unique<qnMacroParser>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (p->Error() == qnParseMemory) return nullptr;
    return p;
}

// Takes the first free slot, making its context on first use.
qnMacroParser* TakeSlot(Pool& pool) {
    for (int k = 0; k < qnParserPoolSize; ++k) {
        Slot& slot = pool.slots[k];
        if (!qnSemaphoreAcquire(slot.semaphore, 1, 0)) continue;
        if (!slot.parser) {
            slot.parser = MakeParser();
            if (!slot.parser) {
                qnSemaphoreRelease(slot.semaphore, 1);
                return nullptr;
            }
            slot.parser->SetPoolSlot(k);
        }
        return slot.parser.get();
    }
    return nullptr;
}

}  // namespace

bool qnInitParserPool() {
    Pool& pool = ThePool();
    Slot& first = pool.slots[0];
    if (!qnSemaphoreAcquire(first.semaphore, 1, -1)) return false;
    if (!first.parser) {
        first.parser = MakeParser();
        if (first.parser) first.parser->SetPoolSlot(0);
    }
    const bool made = first.parser != nullptr;
    qnSemaphoreRelease(first.semaphore, 1);
    return made;
}

qnMacroParser* qnAcquireParser() {
    Pool& pool = ThePool();
    if (!qnSemaphoreAcquire(pool.units, 1, -1)) return nullptr;
    qnMacroParser* p = TakeSlot(pool);
    if (p == nullptr) qnSemaphoreRelease(pool.units, 1);
    return p;
}

qnMacroParser* qnTryAcquireParser() {
    Pool& pool = ThePool();
    if (qnSemaphoreAcquire(pool.units, 1, 0)) {
        qnMacroParser* p = TakeSlot(pool);
        if (p != nullptr) return p;
        qnSemaphoreRelease(pool.units, 1);
        qnThrow(qnErrParserPool);
    }
    std::unique_ptr<qnMacroParser> p = MakeParser();
    if (!p) qnThrow(qnErrMemory);
    p->SetPoolSlot(-1);
    return p.release();
}

void qnReleaseParser(qnMacroParser* parser) {
    if (parser == nullptr) return;
    const int k = parser->PoolSlot();
    if (k < 0 || k >= qnParserPoolSize) {
        std::unique_ptr<qnMacroParser> unpooled(parser);  // made for this one caller
        return;
    }
    Pool& pool = ThePool();
    Slot& slot = pool.slots[k];
    if (slot.parser.get() != parser) return;  // not this pool's context
    bool released = false;
    {
        std::lock_guard<std::mutex> lock(slot.semaphore.mutex);
        if (slot.semaphore.count == 0) {
            slot.semaphore.count = 1;
            released = true;
        }
    }
    if (!released) return;  // the slot was free already
    slot.semaphore.wake.notify_all();
    qnSemaphoreRelease(pool.units, 1);
}

void qnDestroyParserPool() {
    Pool& pool = ThePool();
    for (Slot& slot : pool.slots) {
        if (!qnSemaphoreAcquire(slot.semaphore, 1, 0)) continue;
        slot.parser.reset();
        qnSemaphoreRelease(slot.semaphore, 1);
    }
}

std::int32_t qnParserPoolWaiting() { return qnSemaphoreWaiting(ThePool().units); }
std::int32_t qnParserPoolFree() { return qnSemaphoreCount(ThePool().units); }
