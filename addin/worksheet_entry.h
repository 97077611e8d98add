#pragma once
// How to add a worksheet function
// --------------------------------
// 1. Write its row (a constexpr qn::addin::FunctionRow, e.g. kAxRow) with its
//    family under worksheet/<family>/.
// 2. Write its body with the frame's signature:
//        CXlOper* axImpl(CXlOper& result, const CXlOper& Age, short PPY, ...);
//    one parameter per row argument, in order: `const CXlOper&` for Value,
//    Reference, Group and any argument the row turns into an operand (array,
//    empty-missing flags); double, std::int32_t, short or bool for Double,
//    Int, Short Int and Boolean; `const qn::addin::TextArg&` for String. Fill
//    `result` (an error by its name: result.SetError(xlerrValue)) and
//    return &result. A body has no catch-all: what a failure answers
//    (#VALUE!, FALSE, ...) is the row's `failure`, applied by the frame. The core
//    is reached only through qnEntryPointTable (addin/entry_points.h). A
//    volatile row (kVolatile) takes the short frame: its body is
//    `double Body()`.
// 3. Add ONE line at the end of the body's file (at namespace scope, outside
//    any namespace), naming row and body in full:
//        QN_WORKSHEET_FUNCTION(ax, qn::worksheet::annuity::kAxRow,
//                              qn::worksheet::annuity::axImpl)
//    It exports ax_12, and ax_4 unless the row has the _12 entry only, both
//    running the one call frame (addin/call_frame.h) with the options the
//    row gives. It fails to compile when the entry name is not the row's
//    name (Excel would find no entry and drop the function) or the row's
//    type text does not match the body's signature.
// 4. List the row in its family's k<Family>Rows (every listed row is offered
//    to Excel) and add a first call to examples/worksheet-calls.txt. The
//    export list (addin/exports.map) already takes every <Name>_12 and
//    <Name>_4.
#include <array>
#include <string_view>

#include "addin/call_frame.h"
#include "addin/function_row.h"
#include "addin/type_text.h"
#include "platform/entry/entry.h"

namespace qn::addin {

// The XLOPER12 argument letters the row asks for, a reference (U) counted as
// an operand (Q): both reach the entry as an operand pointer.
constexpr FixedText RowArgumentLetters(const FunctionRow& row) {
    FixedText t;
    for (const ArgRow& a : row.args) {
        std::string_view letters = TypeLetters(a, true);
        t.Append(letters == "U" ? std::string_view("Q") : letters);
    }
    return t;
}

template <class Body>
struct BodySignature;

template <class... BodyArgs>
struct BodySignature<CXlOper* (*)(CXlOper&, BodyArgs...)> {
    static constexpr bool kShort = false;
    static constexpr FixedText Letters() {
        FixedText t;
        (t.Append(ArgTravel<BodyArgs>::kLetters12), ...);
        return t;
    }
};

template <>
struct BodySignature<double (*)()> {
    static constexpr bool kShort = true;
    static constexpr FixedText Letters() { return {}; }
};

template <const FunctionRow& Row, auto Body>
constexpr bool SignatureMatches() {
    using Signature = BodySignature<decltype(Body)>;
    return Signature::kShort == ((Row.flags & kVolatile) != 0) &&
           Signature::Letters().View() == RowArgumentLetters(Row).View();
}

// The entry line's name against the row's: an entry exported under another
// name leaves the row's registration without a procedure.
constexpr bool IsRowName(const FunctionRow& row, std::u16string_view entryName) { return row.name == entryName; }

template <const FunctionRow& Row, auto Body>
struct EntryPair {
    using F = Frame<Row, Body>;
    static constexpr auto k12 = &F::template Enter<XLOPER12>;
    static constexpr auto k4 = &F::template Enter<XLOPER>;
    static constexpr bool kHas4 = Row.entryForms == kEntryBoth;
};

}  // namespace qn::addin

// The function's entries: jumps through the frames' addresses
// (QN_ENTRY_TRAMPOLINE, platform/entry/entry.h), the way in that every
// export of the add-in takes.
#define QN_WORKSHEET_FUNCTION(name, row, body)                                                          \
    static_assert(::qn::addin::IsRowName(row, u"" #name),                                               \
                  #name ": the entry name is not the row's name");                                      \
    static_assert(::qn::addin::SignatureMatches<row, body>(),                                           \
                  #name ": the row's type text does not match the body's signature");                   \
    [[gnu::used]] static void qn_worksheet_entries_##name() {                                           \
        using Pair = ::qn::addin::EntryPair<row, body>;                                                 \
        __asm__ volatile(QN_ENTRY_TRAMPOLINE(#name "_12", "%0") ".if %c2\n" QN_ENTRY_TRAMPOLINE(        \
                             #name "_4", "%1") ".endif\n"                                               \
                         :                                                                              \
                         : "m"(Pair::k12), "m"(Pair::k4), "i"(Pair::kHas4 ? 1 : 0));                    \
    }
