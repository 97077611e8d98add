#include "platform/entry/kept_until_unload.h"

#include "platform/entry/thread_storage.h"

#include <atomic>

extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* library);
extern "C" void* __dso_handle;

namespace {

// The library's finaliser has run: it marks an unload, but an exit runs it
// too (after or, for a library loaded with the program, before the static
// destructors).
std::atomic<bool> finalised{false};
// The exit's handlers reached the watch registered at the first call.
std::atomic<bool> exiting{false};
std::atomic<bool> watching{false};

// At an unload it is the first of the library's ends: threads that end from
// here on no longer give back their storage through the library's code.
__attribute__((destructor)) void MarkFinalised() {
    finalised.store(true, std::memory_order_release);
    qn::entry::AtLibraryEnd(&qn::entry::detail::StopThreadEnds, [] {});
}

// An unload runs the library's exit handlers after its finaliser; an exit
// runs this one before any finaliser.
void MarkExiting(void*) {
    if (!finalised.load(std::memory_order_acquire)) exiting.store(true, std::memory_order_release);
}

}  // namespace

namespace qn::entry {

bool detail::LibraryUnloading() noexcept {
    return finalised.load(std::memory_order_acquire) && !exiting.load(std::memory_order_acquire);
}

void WatchForExit() noexcept {
    if (watching.load(std::memory_order_acquire)) return;
    bool expected = false;
    if (!watching.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return;
    // No memory for the handler: a later thread's first call tries again.
    if (__cxa_atexit(MarkExiting, nullptr, &__dso_handle) != 0) watching.store(false, std::memory_order_release);
}

namespace {
// Registered with the library's own exit handlers: an unload runs them
// after the finaliser, in the reverse order of their registration, before
// the static destructors registered earlier.
void RunUnloadStep(void* step) {
    AtLibraryEnd(reinterpret_cast<EndStep>(step), [] {});
}
}  // namespace

bool RunAtUnload(EndStep step) noexcept {
    return __cxa_atexit(RunUnloadStep, reinterpret_cast<void*>(step), &__dso_handle) == 0;
}

}  // namespace qn::entry
