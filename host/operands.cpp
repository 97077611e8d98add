/*
 * Converts between the host's Value and the C API operand Oper<I> for both interfaces, Interface4
 * with ANSI text and Interface12 with UTF-16 text. FillOperand builds an operand in memory it
 * allocates itself: counted strings, element blocks for arrays and one-area tables for references
 * to another sheet. FreeOperand gives each back by the operand's type tag, and HoldsMemory names
 * those same three types. ReadOperand only reads an operand and copies it into a Value, accepting
 * one array level. FitsInterface lets a caller test a value against the interface's limits before
 * filling.
 */
#include "host/operands.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "host/workbook.h"
#include "platform/excel/counted_string.h"
#include "platform/excel/xltext.h"

namespace qn::host::detail {

using qn::excel::Interface12;
using qn::excel::Interface4;
using Kind = Value::Kind;

// if constexpr picks the branch at compile time, so each interface instantiates only its own
// conversion.
template <class I>
InterfaceText<I> TextIn(std::u16string_view text) {
    if constexpr (std::is_same_v<I, Interface4>)
        return qn::excel::Utf16ToAnsi(text);
    else
        return std::u16string(text);
}

template <class I>
std::u16string Utf16From(std::basic_string_view<typename I::Char> text) {
    if constexpr (std::is_same_v<I, Interface4>)
        return qn::excel::AnsiToUtf16(text);
    else
        return std::u16string(text);
}

namespace {

// Units the text takes in interface I.
template <class I>
std::size_t UnitsIn(std::u16string_view text) {
    // The converted text is measured because FitsInterface compares it with kMaxString, which
    // counts the interface's own units.
    if constexpr (std::is_same_v<I, Interface4>)
        return qn::excel::Utf16ToAnsi(text).size();
    else
        return text.size();
}

template <class I>
typename I::Char* NewString(std::u16string_view text) {
    return qn::excel::NewCountedString<I>(TextIn<I>(text));
}

template <class I>
qn::excel::BasicRef<I> AreaOf(const Value& v) {
    using Row = typename I::Row;
    using Col = typename I::Col;
    // These casts narrow without checking; only FitsInterface's Ref case compares rowLast and
    // colLast with the Row and Col limits.
    return {static_cast<Row>(v.rowFirst), static_cast<Row>(v.rowLast), static_cast<Col>(v.colFirst),
            static_cast<Col>(v.colLast)};
}

// A reference to another sheet than the caller's carries its sheet.
template <class I>
void FillReference(const Value& v, Oper<I>& x) {
    // Sheet 0 gives the single-area SRef form, which allocates nothing, so FreeOperand's default
    // case has nothing to release for it.
    if (v.sheet == 0) {
        x.xltype = xltypeSRef;
        x.val.sref.count = 1;
        x.val.sref.ref = AreaOf<I>(v);
        return;
    }
    using MRef = qn::excel::BasicMRef<I>;
    // Raw storage for one MRef with count 1 is enough for reftbl[0]; FreeOperand's xltypeRef case
    // returns it with ::operator delete.
    auto* m = static_cast<MRef*>(::operator new(sizeof(MRef)));
    m->count = 1;
    m->reftbl[0] = AreaOf<I>(v);
    x.xltype = xltypeRef;
    x.val.mref.lpmref = m;
    // ReadOperandAt maps the id back to a host sheet with SheetOfId.
    x.val.mref.idSheet = SheetId(v.sheet);
}

template <class I>
bool FitsShape(const Value& v) {
    using Rows = typename I::ArrayRows;
    using Cols = typename I::ArrayCols;
    return static_cast<std::int64_t>(v.rows) <= std::numeric_limits<Rows>::max() &&
           static_cast<std::int64_t>(v.cols) <= std::numeric_limits<Cols>::max();
}

template <class I>
void FillArray(const Value& v, Oper<I>& x) {
    const std::size_t n = v.items.size();
    // A shape the interface cannot carry would be truncated, and the count
    // freed later would no longer match the block allocated.
    if (v.rows <= 0 || v.cols <= 0 || n != static_cast<std::size_t>(v.rows) * static_cast<std::size_t>(v.cols) ||
        !FitsShape<I>(v)) {
        x.xltype = xltypeErr;
        x.val.err = xlerrValue;
        return;
    }
    x.xltype = xltypeMulti;
    x.val.array.rows = static_cast<typename I::ArrayRows>(v.rows);
    x.val.array.columns = static_cast<typename I::ArrayCols>(v.cols);
    // FreeOperand recomputes rows times columns to free this block, so it relies on the count
    // checked above.
    x.val.array.lparray = new Oper<I>[n];
    for (std::size_t i = 0; i < n; ++i) FillOperand(v.items[i], x.val.array.lparray[i]);
}

template <class I>
Value ReadOperandAt(const Oper<I>& x, int depth);

template <class I>
Value ReadArray(const Oper<I>& x, int depth) {
    const std::int64_t rows = x.val.array.rows;
    const std::int64_t cols = x.val.array.columns;
    // Widened to 64 bits so rows times cols cannot overflow; a nested array (depth above 0) is
    // refused, and at most 16,777,216 cells are read, so 1,048,576 rows by 16 columns pass and 17
    // columns do not.
    if (depth > 0 || rows <= 0 || cols <= 0 || !x.val.array.lparray || rows * cols > 16 * 1024 * 1024)
        return Value::Error(xlerrValue);
    std::vector<Value> items;
    items.reserve(static_cast<std::size_t>(rows * cols));
    for (std::int64_t i = 0; i < rows * cols; ++i) items.push_back(ReadOperandAt(x.val.array.lparray[i], depth + 1));
    return Value::Array(static_cast<int>(rows), static_cast<int>(cols), std::move(items));
}

template <class I>
Value ReadOperandAt(const Oper<I>& x, int depth) {
    // Bits outside xltypeMask are cleared, so a flagged operand still reads by its base type.
    switch (x.xltype & xltypeMask) {
        case xltypeNum: return Value::Number(x.val.num);
        case xltypeInt: return Value::Number(x.val.w);
        case xltypeStr:
            // A null string pointer reads as #VALUE! rather than being viewed.
            if (!x.val.str) return Value::Error(xlerrValue);
            return Value::Text(Utf16From<I>(qn::excel::ViewCounted<I>(x.val.str)));
        case xltypeBool: return Value::Boolean(x.val.xbool != 0);
        case xltypeErr: return Value::Error(x.val.err);
        case xltypeMissing: return Value::MissingArg();
        case xltypeNil: return Value::Empty();
        case xltypeSRef: {
            const auto& r = x.val.sref.ref;
            return Value::Reference(r.rwFirst, r.colFirst, r.rwLast, r.colLast);
        }
        case xltypeRef: {
            const auto* m = x.val.mref.lpmref;
            // A missing or empty table reads as #REF!; only the first area of a table is read.
            if (!m || m->count < 1) return Value::Error(xlerrRef);
            const auto& r = m->reftbl[0];
            Value ref = Value::Reference(r.rwFirst, r.colFirst, r.rwLast, r.colLast);
            ref.sheet = SheetOfId(x.val.mref.idSheet);
            return ref;
        }
        case xltypeMulti: return ReadArray(x, depth);
        default: return Value::Error(xlerrValue);
    }
}

}  // namespace

template <class I>
bool FitsInterface(const Value& v) {
    switch (v.kind) {
        // The text is measured after conversion, so for Interface4 the ANSI length decides.
        case Kind::Str: return UnitsIn<I>(v.str) <= static_cast<std::size_t>(I::kMaxString);
        case Kind::Multi:
            return FitsShape<I>(v) &&
                   std::all_of(v.items.begin(), v.items.end(), [](const Value& item) { return FitsInterface<I>(item); });
        case Kind::Ref:
            return static_cast<std::int64_t>(v.rowLast) <= std::numeric_limits<typename I::Row>::max() &&
                   static_cast<std::int64_t>(v.colLast) <= std::numeric_limits<typename I::Col>::max();
        default: return true;
    }
}

template <class I>
void FillOperand(const Value& v, Oper<I>& x) {
    // Zeroing first leaves any field the chosen case does not set at zero; an operand that already
    // holds memory must be freed beforehand, since it is overwritten.
    std::memset(&x, 0, sizeof x);
    switch (v.kind) {
        case Kind::Num: x.xltype = xltypeNum; x.val.num = v.num; break;
        case Kind::Str: x.xltype = xltypeStr; x.val.str = NewString<I>(v.str); break;
        case Kind::Bool: x.xltype = xltypeBool; x.val.xbool = v.boolean; break;
        case Kind::Err: x.xltype = xltypeErr; x.val.err = static_cast<typename I::Err>(v.err); break;
        case Kind::Missing: x.xltype = xltypeMissing; break;
        case Kind::Nil: x.xltype = xltypeNil; break;
        case Kind::Ref: FillReference(v, x); break;
        case Kind::Multi: FillArray(v, x); break;
    }
}

template <class I>
void FreeOperand(Oper<I>& x) noexcept {
    switch (x.xltype & xltypeMask) {
        // Array elements are freed before their block, each by the same rules.
        case xltypeStr: delete[] x.val.str; break;
        case xltypeMulti: {
            const std::int64_t n = static_cast<std::int64_t>(x.val.array.rows) * x.val.array.columns;
            for (std::int64_t i = 0; i < n; ++i) FreeOperand(x.val.array.lparray[i]);
            delete[] x.val.array.lparray;
            break;
        }
        case xltypeRef: ::operator delete(x.val.mref.lpmref); break;
        default: break;
    }
    // Resetting the type to Nil makes a second FreeOperand on the same operand do nothing.
    x.xltype = xltypeNil;
}

template <class I>
Value ReadOperand(const Oper<I>& x) {
    return ReadOperandAt(x, 0);
}

// These three are exactly the types whose memory FreeOperand releases.
bool HoldsMemory(std::uint32_t type) {
    type &= xltypeMask;
    return type == xltypeStr || type == xltypeMulti || type == xltypeRef;
}

// Explicit instantiations let the templates stay in this file while both interfaces link against
// them.
#define QN_HOST_OPERANDS_FOR(I)                                                   \
    template InterfaceText<I> TextIn<I>(std::u16string_view);                     \
    template std::u16string Utf16From<I>(std::basic_string_view<I::Char>);        \
    template bool FitsInterface<I>(const Value&);                                 \
    template void FillOperand<I>(const Value&, Oper<I>&);                         \
    template void FreeOperand<I>(Oper<I>&) noexcept;                              \
    template Value ReadOperand<I>(const Oper<I>&);
QN_HOST_OPERANDS_FOR(Interface4)
QN_HOST_OPERANDS_FOR(Interface12)
#undef QN_HOST_OPERANDS_FOR

}  // namespace qn::host::detail
