#pragma once
// The start-up dispatcher: a hidden message-only window on Excel's main
// thread with a 500 ms timer. Each tick tries the worksheet lock and, when
// no calculation holds it, runs what is due while holding it: the start-up
// task (whose first run binds the core) and the pool flush.
#include <functional>

namespace qn::addin {

using StartupTask = std::function<bool()>;
using FlushCallback = std::function<void()>;

// Throws std::runtime_error when the window or the timer cannot be made.
// When the dispatcher already runs, both callables are dropped.
void qnStartDispatcher(StartupTask task, FlushCallback flush);
// Never throws; a second call finds nothing to do.
void qnStopDispatcher() noexcept;
// One tick (the timer's work); exposed for the tests.
void qnDispatcherTick();

// Asks for a pool flush. A request made before the core is ready is kept
// and runs at the first free tick after the core becomes ready.
void qnRequestFlush() noexcept;

struct DispatcherState {
    bool running;
    bool startupDue;
    bool flushDue;
    bool coreReady;
    bool initializationFailed;
};
DispatcherState qnDispatcherState();

// True once the start-up task has bound the core.
bool qnCoreReady() noexcept;

}  // namespace qn::addin
