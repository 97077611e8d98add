#pragma once
// The library's end: objects that calls use, kept through an exit and
// released by an unload, and the steps that differ between the two ends.
// Every such object and step of the library decides here, through
// AtLibraryEnd, and nowhere else.
//
// A process may call exit() while other threads are still inside calls. The
// exit runs the static destructors of every library at once, and an object
// that a running call uses (a pool, its lock, a name table, a logger) would
// be destroyed under it. Such an object is held in a KeptUntilUnload: the
// exit leaves it alone, and the system takes its memory with the process.
// An unload (dlclose), which the caller makes only when no call is running,
// destroys it as a static destructor would, so that a library unloaded and
// loaded again keeps nothing of the last load.
//
// How the two are told apart. The library's finaliser (a function in its
// .fini_array) runs in both: a dlclose runs it before the library's static
// destructors; an exit runs the finalisers at its end, after the static
// destructors of a library loaded with dlopen but before those of a library
// loaded with the program (which the C library runs from the finaliser's
// own step). So the first call into the library (WatchForExit, from the
// thread's first entry) also registers an exit handler: registered after
// the program started, an exit runs it before every finaliser and it marks
// the exit; a dlclose runs it after the finaliser, which it then leaves
// alone. A process that exits without ever calling in destroys the objects
// as before, no call being able to use them.
#include <memory>
#include <utility>

namespace qn::entry {

namespace detail {
// True once the library is being unloaded; false during an exit. Asked only
// through AtLibraryEnd below.
bool LibraryUnloading() noexcept;
}  // namespace detail

// Registers the exit watch once per process; a call's first entry on each
// thread asks for it (cold path). Without memory for it, a later first
// entry tries again.
void WatchForExit() noexcept;

// The one rule of the library's end, which everything that ends differently
// at an exit and at an unload follows: `unload` runs when the library is
// unloaded (no call is running then), `exit` when the process exits (calls
// on other threads may still be running, and nothing they use may go).
template <class Unload, class Exit>
void AtLibraryEnd(Unload&& unload, Exit&& exit) noexcept {
    if (detail::LibraryUnloading()) std::forward<Unload>(unload)();
    else std::forward<Exit>(exit)();
}

using EndStep = void (*)() noexcept;

// A static object whose destruction runs `atUnload` at an unload and
// `atExit` at an exit (either may be null: nothing then).
class AtEnd {
public:
    constexpr AtEnd(EndStep atUnload, EndStep atExit) noexcept : atUnload_(atUnload), atExit_(atExit) {}
    ~AtEnd() {
        AtLibraryEnd([this] { if (atUnload_ != nullptr) atUnload_(); },
                     [this] { if (atExit_ != nullptr) atExit_(); });
    }
    AtEnd(const AtEnd&) = delete;
    AtEnd& operator=(const AtEnd&) = delete;

private:
    EndStep atUnload_;
    EndStep atExit_;
};

// Registers `step` to run when the library is unloaded, before every static
// object built so far is destroyed (for a step that needs them); an exit
// skips it. False, with nothing registered, when there is no memory for it.
[[nodiscard]] bool RunAtUnload(EndStep step) noexcept;

template <class T>
class KeptUntilUnload {
public:
    // Constant-initialised when T's constructor is constexpr, so that no
    // other static's initialiser can meet it unbuilt.
    template <class... Args>
    constexpr explicit KeptUntilUnload(Args&&... args) : value_(std::forward<Args>(args)...) {}
    ~KeptUntilUnload() {
        AtLibraryEnd([this] { std::destroy_at(&value_); }, [] {});
    }
    KeptUntilUnload(const KeptUntilUnload&) = delete;
    KeptUntilUnload& operator=(const KeptUntilUnload&) = delete;

    constexpr T& get() noexcept { return value_; }
    constexpr T& operator*() noexcept { return value_; }
    constexpr T* operator->() noexcept { return &value_; }

private:
    union {
        T value_;
    };
};

}  // namespace qn::entry
