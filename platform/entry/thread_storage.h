#pragma once
// The calling thread's storage: what every exported entry makes first
// (platform/entry/entry.h), and the only per-thread state the add-in keeps.
//
// What it guarantees
//  - The add-in has no thread-local variables of its own but one pointer,
//    in the initial-exec model: the C library places it with the thread
//    when the thread is made (for a thread made before a dlopen, when the
//    library is loaded), never lazily, so reaching it never allocates and
//    cannot end the process. scripts/check_entries.py fails the build's
//    tests when the library holds any other thread-local storage.
//  - The pointer leads to the thread's block, taken from malloc on the
//    thread's first call and given back when the thread exits, or when the
//    library is unloaded (every thread's block then). A thread may end
//    while the library unloads: what gives its block back when it ends
//    lives in a library of its own that is never unloaded
//    (thread_ends/thread_ends.h), and each block goes back once. EnterThread
//    makes it; when there is no memory for it, EnterThread is false having
//    taken nothing, and the entry answers its failure.
//  - Every piece of per-thread state is a PerThread<T> slot of that block:
//    a value of a word or less lives in the slot itself, anything larger is
//    made from the heap on its first use, where running out of memory is a
//    std::bad_alloc that the entry catches. No thread-local object with a
//    destructor exists, so the C library never needs memory to register
//    one (it ends the process when it cannot).
//  - The C++ runtime's per-thread exception state, which a thread's first
//    exception uses, exists before EnterThread is true: the first exception
//    thrown because memory ran out is caught like any other.
//
// What it cannot guarantee
//  - The C++ runtime's exception state belongs to libstdc++. When that
//    library was loaded with the program (every C++ program; a C program
//    linked with the add-in or with libstdc++), its state is placed with
//    each thread and never made lazily. When a C program loads the add-in
//    with dlopen and brings libstdc++ only with it, the C library makes the
//    state lazily on a thread's first exception and ends the process when
//    that allocation fails. EnterThread then makes it at once, after taking
//    and giving back room for it, so that a thread short of memory answers
//    its failure instead; but an allocation refused right after that check
//    still ends the process, and nothing in the add-in can prevent it.
//  - A thread made before the add-in was loaded has its C library records
//    of the new library brought up to date on its first use of the
//    runtime's state; the C library grows them only when more than a dozen
//    libraries with thread-local storage were loaded after the thread.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace qn::entry {

namespace detail {

// The most slots: the add-in uses about a dozen; a slot past this many
// ends the load (a programming error that every test meets).
inline constexpr std::size_t kSlots = 32;

struct ThreadBlock {
    // A slot holds its value (a word or less) or the address of its object.
    alignas(std::uint64_t) unsigned char slots[kSlots][sizeof(std::uint64_t)];
    // Every thread's block is in one list, so that the unload gives back
    // the blocks of threads that outlive the library.
    ThreadBlock* previous;
    ThreadBlock* next;
};

// The calling thread's block, or null before its first call.
extern __thread ThreadBlock* tBlock __attribute__((tls_model("initial-exec")));

// The thread's block made now: false, with nothing taken, when there is no
// memory for it or for the runtime's exception state.
[[gnu::cold]] bool MakeBlock() noexcept;
// The calling thread's block, made now if need be; null when it cannot be.
inline ThreadBlock* Block() noexcept {
    ThreadBlock* block = tBlock;
    return block != nullptr || MakeBlock() ? tBlock : nullptr;
}

// The start of an unload, before anything of the library goes: no thread
// that ends gives its block back from here on (the unload gives back every
// block itself), and those giving theirs back now have done so on return.
void StopThreadEnds() noexcept;

// Slot registration, while the library loads: the slot's index, and how
// the thread's object in it is destroyed (null for a value in place).
std::size_t RegisterSlot(void (*destroy)(void*)) noexcept;

}  // namespace detail

// The calling thread's block, made on its first call: false when there is
// no memory left for it. Every exported entry calls this first (through
// QN_C_EXPORT or the worksheet frame); after the first call on a thread it
// reads one pointer.
[[nodiscard]] inline bool EnterThread() noexcept { return detail::Block() != nullptr; }

// One piece of per-thread state: a T for each thread that uses it, value-
// initialised on first use. Declare it at namespace scope (its slot is
// taken while the library loads).
template <class T>
class PerThread {
public:
    PerThread() noexcept : index_(detail::RegisterSlot(kInPlace ? nullptr : &Destroy)) {}
    PerThread(const PerThread&) = delete;
    PerThread& operator=(const PerThread&) = delete;

    // The calling thread's T; std::bad_alloc when it cannot be made.
    T& Get() {
        if (T* value = Find()) return *value;
        throw std::bad_alloc();
    }

    // The calling thread's T, or null when it cannot be made.
    T* Find() noexcept {
        detail::ThreadBlock* block = detail::Block();
        if (block == nullptr) return nullptr;
        unsigned char* slot = block->slots[index_];
        // A block is cleared when made: a value in place starts as zero,
        // which is its value-initialised state.
        if constexpr (kInPlace) {
            return std::launder(reinterpret_cast<T*>(slot));
        } else {
            T** object = std::launder(reinterpret_cast<T**>(slot));
            if (*object == nullptr) {
                try {
                    *object = new T();
                } catch (...) {
                    return nullptr;
                }
            }
            return *object;
        }
    }

private:
    // Values whose all-zero bytes are their value-initialised state.
    static constexpr bool kInPlace = sizeof(T) <= sizeof(std::uint64_t) && alignof(T) <= alignof(std::uint64_t) &&
                                     std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> &&
                                     (std::is_arithmetic_v<T> || std::is_pointer_v<T> || std::is_enum_v<T>);
    static void Destroy(void* object) { delete static_cast<T*>(object); }

    const std::size_t index_;
};

}  // namespace qn::entry
