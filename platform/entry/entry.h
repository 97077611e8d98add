#pragma once
// The one way into the add-in: what every exported function does first.
//
// Every function the library exports is an entry made here: a C export
// (QN_C_EXPORT below) or a worksheet entry (QN_WORKSHEET_FUNCTION, whose
// call frame does the same). An entry
//   1. makes the calling thread's storage (platform/entry/thread_storage.h)
//      and answers its failure, having taken nothing, when there is no
//      memory for it;
//   2. runs the body and answers its failure for anything the body throws
//      (std::bad_alloc when memory runs out, or any other exception): no
//      C++ exception leaves the library.
// The exported symbol itself is a jump to the entry, so there is no other
// way to export a function: scripts/check_entries.py fails the tests when
// an exported function of Quennex.xll is anything but such a jump.
//
// How to export a C function
//   Declare it in include/quennex.h (or, for an XLL entry point, in
//   platform/toolkit/entries.h), then define it with its failure answer in
//   place of the return type and the name:
//
//       QN_C_EXPORT(qn_ax, qnFailureValue)
//       (double Age, std::int16_t PPY, ...) {
//           ...
//       }
//
//   The parameters must be the declaration's (the build fails otherwise).
//   The failure answer is a value of the return type, or a callable taking
//   the function's arguments (for instance to clear an output buffer);
//   qn::entry::kNoAnswer for a function that returns nothing. The build
//   fails, too, when the return type cannot hold the answer as it is (a
//   constant out of its range, a double for an integer, anything but 0 or
//   false for a bool, a value for a function that returns nothing): the
//   answer is never narrowed into something else.
#include <type_traits>
#include <utility>

#include "platform/entry/thread_storage.h"

#if !defined(__x86_64__)
#error "exported entries are written for x86-64"
#endif

namespace qn::entry {

// The failure of an entry that returns nothing.
inline constexpr auto kNoAnswer = [](auto&&...) noexcept {};

template <class Function>
struct Signature;
template <class R, class... A>
struct Signature<R (*)(A...)> {
    using Type = R(A...);
    using Result = R;
};

// The function type and the result type of a declared export.
template <class Pointer>
using FunctionOf = typename Signature<Pointer>::Type;
template <class Pointer>
using ResultOf = typename Signature<Pointer>::Result;

// Whether an export returning R can answer Failure::kAnswer for arguments
// A... without narrowing it: a value converts to R as a braced initialiser
// would take it (a constant that R holds exactly), a callable's result type
// converts so as well; a function returning nothing takes only a callable.
template <class R, class Result>
constexpr bool ResultHolds() {
    if constexpr (std::is_void_v<R>) return true;
    else if constexpr (std::is_void_v<Result>) return false;
    else return requires(Result (&make)()) { R{make()}; };
}

template <class R, class Failure, class... A>
constexpr bool FailureFits() {
    using Answer = std::remove_cvref_t<decltype(Failure::kAnswer)>;
    if constexpr (std::is_invocable_v<const Answer&, A&...>) {
        return ResultHolds<R, std::invoke_result_t<const Answer&, A&...>>();
    } else if constexpr (std::is_invocable_v<const Answer&>) {
        return ResultHolds<R, std::invoke_result_t<const Answer&>>();
    } else if constexpr (std::is_void_v<R>) {
        return false;
    } else {
        return requires { R{Failure::kAnswer}; };
    }
}

// The failure answer for the arguments of the call.
template <class R, class Failure, class... A>
R AnswerFailure(const Failure& failure, A&... args) noexcept {
    if constexpr (std::is_invocable_v<const Failure&, A&...>) {
        return static_cast<R>(failure(args...));
    } else if constexpr (std::is_invocable_v<const Failure&>) {
        return static_cast<R>(failure());
    } else {
        return static_cast<R>(failure);
    }
}

template <auto Body, class Failure>
struct Entry;

// Failure::kAnswer is the export's failure answer.
template <class R, class... A, R (*Body)(A...), class Failure>
struct Entry<Body, Failure> {
    static_assert(FailureFits<R, Failure, A...>(),
                  "the export's failure answer does not fit its return type (see QN_C_EXPORT)");
    static R Call(A... args) noexcept {
        if (!EnterThread()) return AnswerFailure<R>(Failure::kAnswer, args...);
        try {
            return Body(args...);
        } catch (...) {
            return AnswerFailure<R>(Failure::kAnswer, args...);
        }
    }
    static constexpr R (*kCall)(A...) = &Call;
};

}  // namespace qn::entry

// One exported symbol: a jump through the entry's address, so the symbol
// has exactly the entry's C signature whatever its arguments.
#define QN_ENTRY_TRAMPOLINE(entry, operand) \
    ".pushsection .text\n"                  \
    ".globl " entry "\n"                    \
    ".type " entry ", @function\n"          \
    ".p2align 4\n" entry ":\n"              \
    "jmp *" operand "\n"                    \
    ".size " entry ", .-" entry "\n"        \
    ".popsection\n"

// A C export `name`, declared before with C linkage, answering `failure`
// when the thread's storage cannot be made or its body throws. Followed by
// the parameter list and the body.
#define QN_C_EXPORT(name, failure)                                                                          \
    static ::qn::entry::FunctionOf<decltype(&::name)> qn_export_body_##name;                                \
    struct qn_export_failure_##name {                                                                       \
        static constexpr auto kAnswer = failure;                                                             \
    };                                                                                                      \
    [[gnu::used]] static void qn_export_entry_##name() {                                                    \
        using QnEntry = ::qn::entry::Entry<&qn_export_body_##name, qn_export_failure_##name>;               \
        __asm__ volatile(QN_ENTRY_TRAMPOLINE(#name, "%0") : : "m"(QnEntry::kCall));                         \
    }                                                                                                       \
    static ::qn::entry::ResultOf<decltype(&::name)> qn_export_body_##name
