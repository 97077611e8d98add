#pragma once
// The core's entry points as the worksheet functions reach them: a table of
// addresses that the binder fills at start-up by looking up this module's
// own exports by name, exactly as an outside program loads the C interface.
// Until a field is bound it holds a stand-in that throws, so a call that
// arrives before (or after a failed) binding becomes #VALUE! in the frame
// instead of a jump through an empty slot.
#include <atomic>
#include <cstdint>

#include "runtime/rate_schedule.h"
#include "runtime/memory_pool.h"
#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace qn::addin {

// Thrown by an entry point that is not bound.
struct CoreNotBound {};

template <class Fn>
struct Unbound;

template <class R, class... A>
struct Unbound<R (*)(A...)> {
    [[noreturn]] static R Call(A...) { throw CoreNotBound{}; }
    static constexpr R (*kStub)(A...) = &Call;
};

template <class Fn>
bool IsBound(Fn field) noexcept {
    return field != nullptr && field != Unbound<Fn>::kStub;
}

struct EntryPointTable {
    decltype(&::qn_SetupDLL) qn_SetupDLL = nullptr;
    void* module = nullptr;  // this module's handle once bound
#define QN_ENTRY_POINT(name) decltype(&::name) name = Unbound<decltype(&::name)>::kStub;
#include "addin/entry_point_list.h"
#undef QN_ENTRY_POINT
};

extern EntryPointTable qnEntryPointTable;

// Age and service methods that stand for -1 in the worksheet functions: 3
// until the binder reads the logged-in user's defaults.
extern std::atomic<std::int32_t> DefaultAgeMethod;
extern std::atomic<std::int32_t> DefaultServiceMethod;

// The export name of a fixed index 1..157 (null for 119 and outside).
const char* qnLibraryExportName(std::int32_t index) noexcept;

// Runs the core's shutdown export at most once.
void qnRunShutdownHook() noexcept;

// The handle of the module holding the add-in, or null.
void* qnOwnModuleHandle() noexcept;

// Every field back to unbound (tests and a failed start).
void qnResetEntryPoints() noexcept;

}  // namespace qn::addin
