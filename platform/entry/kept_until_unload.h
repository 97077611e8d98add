#pragma once
// Process-wide objects that calls use: kept through an exit, released by an
// unload.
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

// True once the library is being unloaded; false during an exit.
bool LibraryUnloading() noexcept;
// Registers the exit watch once per process; a call's first entry on each
// thread asks for it (cold path). Without memory for it, a later first
// entry tries again.
void WatchForExit() noexcept;

template <class T>
class KeptUntilUnload {
public:
    // Constant-initialised when T's constructor is constexpr, so that no
    // other static's initialiser can meet it unbuilt.
    template <class... Args>
    constexpr explicit KeptUntilUnload(Args&&... args) : value_(std::forward<Args>(args)...) {}
    ~KeptUntilUnload() {
        if (LibraryUnloading()) std::destroy_at(&value_);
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
