#pragma once
// The calling thread's own storage of the add-in and of the C++ runtime's
// exception state, made before a call takes memory.
//
// A library that a program loads with dlopen (the add-in, and the C++
// runtime with it when the program is C) gets its thread-local block on a
// thread's first use of it, from malloc, and the C library ends the process
// when that allocation fails. A thread's first exception uses the runtime's
// block: thrown because memory ran out, it would end the process instead of
// being caught. Every exported entry that can throw inside calls this first
// and answers its failure, having taken nothing, when it is false.

namespace qn::win {

// True when both blocks exist for the calling thread, made now or by an
// earlier call; false, with neither made, when there is no room left for
// them. After the first call on a thread it costs one look-up of a
// per-thread key.
[[nodiscard]] bool PrepareThreadStorage() noexcept;

}  // namespace qn::win
