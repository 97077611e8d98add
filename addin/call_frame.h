#pragma once
// The worksheet call frame, written once for both of Excel's interfaces:
// `Xl` is XLOPER12 for the _12 entries and XLOPER for the _4 entries. Every
// entry makes the thread's storage (platform/entry/thread_storage.h), locks
// the worksheet lock, wraps its operands without copying, tells
// the function-wizard extension which function runs, calls the body, and
// turns whatever leaves the body into the value Excel receives.
#include <array>
#include <cstdint>
#include <exception>
#include <mutex>
#include <tuple>
#include <type_traits>

#include "addin/function_row.h"
#include "addin/worksheet_lock.h"
#include "platform/excel/xlapi.h"
#include "platform/toolkit/app.h"
#include "platform/toolkit/convert.h"
#include "platform/toolkit/wizard.h"
#include "platform/toolkit/xloper.h"
#include "platform/entry/thread_storage.h"

namespace qn::addin {

// A text argument as the body receives it, whichever interface called.
using TextArg = CXlStringArg12;

// The options a frame takes from its row, fixed at compile time.
struct FrameOptions {
    bool wizardHook;     // the function has a drop-down list in the wizard
    bool noCalcInWizard; // #N/A while the wizard is open, body not run
    bool shortFrame;     // volatile: no wrappers, no wizard steps
};

constexpr bool HasWizardList(const FunctionRow& row) {
    for (const ArgRow& a : row.args)
        if (a.list && !a.list->items.empty()) return true;
    return false;
}

constexpr FrameOptions OptionsOf(const FunctionRow& row) {
    return {HasWizardList(row), (row.flags & kNoCalcInWizard) != 0, (row.flags & kVolatile) != 0};
}

// ---------------------------------------------------------------------------
// How one body parameter travels: the C type the entry receives for each
// interface, the holder the frame keeps during the call, and the type-text
// letter(s) that C type answers to.

template <class BodyArg>
struct ArgTravel;

template <>
struct ArgTravel<const CXlOper&> {
    template <class Xl> using Entry = const Xl*;
    template <class Xl> using Holder = CXlOper;
    template <class Xl> static CXlOper Hold(const Xl* oper) noexcept { return CXlOper(oper); }
    static const CXlOper& Pass(const CXlOper& held) noexcept { return held; }
    static constexpr std::string_view kLetters12 = "Q";  // U (a reference) travels alike
};

template <class Plain, char... Letter>
struct PlainTravel {
    template <class Xl> using Entry = Plain;
    template <class Xl> using Holder = Plain;
    template <class Xl> static Plain Hold(Plain value) noexcept { return value; }
    static Plain Pass(Plain held) noexcept { return held; }
    static constexpr char kChars[] = {Letter..., '\0'};
    static constexpr std::string_view kLetters12 = kChars;
};

template <> struct ArgTravel<double> : PlainTravel<double, 'B'> {};
template <> struct ArgTravel<std::int32_t> : PlainTravel<std::int32_t, 'J'> {};
template <> struct ArgTravel<short> : PlainTravel<short, 'I'> {};

// A 16-bit boolean on the wire, a bool in the body.
template <>
struct ArgTravel<bool> {
    template <class Xl> using Entry = short;
    template <class Xl> using Holder = bool;
    template <class Xl> static bool Hold(short value) noexcept { return value != 0; }
    static bool Pass(bool held) noexcept { return held; }
    static constexpr std::string_view kLetters12 = "A";
};

template <>
struct ArgTravel<const TextArg&> {
    template <class Xl>
    using Entry = std::conditional_t<std::is_same_v<Xl, XLOPER12>, const char16_t*, const char*>;
    template <class Xl> using Holder = TextArg;
    static TextArg Hold(const char16_t* text) { return TextArg(text); }
    static TextArg Hold(const char* text) { return TextArg(CXlStringArg(text).Wide().c_str()); }
    template <class Xl> static TextArg Hold(Entry<Xl> text) { return Hold(text); }
    static const TextArg& Pass(const TextArg& held) noexcept { return held; }
    static constexpr std::string_view kLetters12 = "C%";
};

// ---------------------------------------------------------------------------
// The two interfaces' ways back to Excel.

template <class Xl>
Xl* Return(CXlOper& result) {
    if constexpr (std::is_same_v<Xl, XLOPER12>) return result.Ret12();
    else return result.Ret4();
}

// An error value in the per-thread return buffer, for the paths on which no
// result operand exists yet.
template <class Xl>
Xl* ReturnError(int code) noexcept {
    try {
        return Return<Xl>(*CXlOper::RetError(code));
    } catch (...) {
        return nullptr;  // Excel shows #NUM! for a null result
    }
}

// Locks the worksheet lock; false when the platform refuses it (nesting
// limit), which the caller turns into #VALUE! rather than letting it reach
// Excel.
inline bool LockWorksheet(std::unique_lock<std::recursive_mutex>& lock) noexcept {
    try {
        lock.lock();
        return true;
    } catch (...) {
        return false;
    }
}

// Makes the result what the row says a failure answers.
inline void SetFailure(CXlOper& result, FailureAnswer answer) noexcept {
    try {
        if (answer == FailureAnswer::False) result.SetBool(false);
        else result.SetError(answer == FailureAnswer::GettingData ? xlerrGettingData : xlerrValue);
    } catch (...) {
        // Setting a scalar allocates nothing; should it fail, Ret12/Ret4
        // answer #VALUE! for a result left without a value.
    }
}

// A toolkit exception through the application's hook; the hook failing
// gives #VALUE!.
inline void SetHookAnswer(CXlOper& result, const CXlRuntimeException& e) noexcept {
    try {
        if (!CXllApp::GetApp()->HandleException(result, e)) result.SetError(xlerrValue);
    } catch (...) {
        SetFailure(result, FailureAnswer::ErrorValue);
    }
}

// A body's result pointer adopted, or the failure turned into the row's
// failure answer. Anything that is not the toolkit's gives #VALUE! under the
// hook as well.
template <class Call>
void RunProtected(CXlOper& result, FailureAnswer answer, Call&& call) noexcept {
    try {
        result.SetReturn(call());
    } catch (const CXlRuntimeException& e) {
        if (answer == FailureAnswer::HookText) SetHookAnswer(result, e);
        else SetFailure(result, answer);
    } catch (...) {
        SetFailure(result, answer == FailureAnswer::HookText ? FailureAnswer::ErrorValue : answer);
    }
}

// Narrow copy of the row's name, for the wizard hook (names are ASCII).
template <const FunctionRow& Row>
struct NarrowName {
    static constexpr auto kText = [] {
        std::array<char, 64> text{};
        for (std::size_t i = 0; i < Row.name.size() && i + 1 < text.size(); ++i)
            text[i] = static_cast<char>(Row.name[i]);
        return text;
    }();
    static_assert(Row.name.size() < 64, "worksheet names are short");
};

// ---------------------------------------------------------------------------
// The frame.

template <const FunctionRow& Row, auto Body>
struct Frame;

template <const FunctionRow& Row, class... BodyArgs, CXlOper* (*Body)(CXlOper&, BodyArgs...)>
struct Frame<Row, Body> {
    static constexpr FrameOptions kOptions = OptionsOf(Row);

    template <class Xl>
    static Xl* Enter(typename ArgTravel<BodyArgs>::template Entry<Xl>... args) noexcept {
        // Without the thread's storage there is no return buffer either:
        // null is the only answer left (Excel shows #NUM! for it).
        if (!qn::entry::EnterThread()) return nullptr;
        std::unique_lock<std::recursive_mutex> lock(qnWorksheetLock(), std::defer_lock);
        if (!LockWorksheet(lock)) return ReturnError<Xl>(xlerrValue);
        try {
            CXlOper result;
            std::tuple<typename ArgTravel<BodyArgs>::template Holder<Xl>...> held{
                ArgTravel<BodyArgs>::template Hold<Xl>(args)...};
            if constexpr (kOptions.wizardHook) CWizardHook::OnFunctionCalled(NarrowName<Row>::kText.data());
            if (kOptions.noCalcInWizard && XlIsInFunctionWizard()) {
                result.SetError(xlerrNA);
            } else {
                RunProtected(result, Row.failure, [&] {
                    return std::apply(
                        [&](auto&... h) { return Body(result, ArgTravel<BodyArgs>::Pass(h)...); }, held);
                });
            }
            return Return<Xl>(result);
        } catch (...) {
            // A wrapper or the return buffer could not be made.
            return ReturnError<Xl>(xlerrValue);
        }
    }
};

// The short frame of a volatile function: its body only computes a number.
template <const FunctionRow& Row, double (*Body)()>
struct Frame<Row, Body> {
    template <class Xl>
    static Xl* Enter() noexcept {
        if (!qn::entry::EnterThread()) return nullptr;
        std::unique_lock<std::recursive_mutex> lock(qnWorksheetLock(), std::defer_lock);
        if (!LockWorksheet(lock)) return ReturnError<Xl>(xlerrValue);
        try {
            CXlOper result;
            result.SetNum(Body());
            return Return<Xl>(result);
        } catch (...) {
            // An unbound core or any other failure: no exception reaches Excel.
            return ReturnError<Xl>(xlerrValue);
        }
    }
};

}  // namespace qn::addin
