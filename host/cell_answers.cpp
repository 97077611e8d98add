// What the add-in asks about cells: their values (xlCoerce), sheet names,
// GET.CELL and CELL, and cell notes.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "host/answers.h"
#include "host/caller.h"
#include "host/value_text.h"
#include "host/workbook.h"
#include "platform/excel/xlapi.h"
#include "platform/excel/xltext.h"

namespace qn::host::detail {

using Kind = Value::Kind;

namespace {

std::u16string ColumnName(int col) {
    std::u16string s;
    for (int c = col + 1; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<char16_t>(u'A' + (c - 1) % 26));
    return s;
}

std::u16string Address(int row, int col) {
    return u"$" + ColumnName(col) + u"$" + qn::excel::AnsiToUtf16(std::to_string(row + 1));
}

// A reference argument; a missing one means the calling cell. Null for any
// other value (the answer is then #VALUE!).
std::optional<Value> CellReference(const Value& arg) {
    if (arg.kind == Kind::Ref) return arg;
    if (arg.kind != Kind::Missing) return std::nullopt;
    const CallerCells& c = ThisThreadCaller();
    return Value::Reference(c.rowFirst, c.colFirst, c.rowFirst, c.colFirst);
}

int Answered(Value& result, Value v) {
    result = std::move(v);
    return xlretSuccess;
}

// The value of a reference's first cell (the caller holds the lock).
Value FirstCell(const Host::Impl& host, const Value& ref) {
    return host.ResolveRef(Value::Reference(ref.rowFirst, ref.colFirst, ref.rowFirst, ref.colFirst));
}

// Converts a scalar to one of the types in `mask`; false when none takes it.
bool CoerceTo(Value& v, std::uint32_t mask) {
    const bool fits = (v.kind == Kind::Num && (mask & xltypeNum)) || (v.kind == Kind::Str && (mask & xltypeStr)) ||
                      (v.kind == Kind::Bool && (mask & xltypeBool)) || (v.kind == Kind::Err && (mask & xltypeErr)) ||
                      (v.kind == Kind::Nil && (mask & xltypeNil));
    if (fits) return true;
    double d = 0;
    if ((mask & xltypeNum) && v.kind == Kind::Bool) {
        v = Value::Number(v.boolean ? 1 : 0);
    } else if ((mask & xltypeNum) && v.kind == Kind::Nil) {
        v = Value::Number(0);
    } else if ((mask & xltypeNum) && v.kind == Kind::Str && ParseNumber(v.str, d)) {
        v = Value::Number(d);
    } else if ((mask & xltypeStr) && (v.kind == Kind::Num || v.kind == Kind::Bool || v.kind == Kind::Nil)) {
        v = Value::Text(TextOf(v));
    } else {
        return false;
    }
    return true;
}

// The folder CELL("filename") names: the add-in's, unless the workbook has one.
std::u16string AddInFolder(const std::string& path) {
    std::u16string dir = qn::excel::Utf8ToUtf16(path);
    const std::size_t slash = dir.find_last_of(u'/');
    return slash == std::u16string::npos ? u"" : dir.substr(0, slash + 1);
}

}  // namespace

int AnswerSheetName(Host::Impl& host, const HostCall& call, Value& result) {
    const Value& ref = call.Arg(0);
    if (ref.kind != Kind::Ref) return xlretInvXloper;
    std::lock_guard<std::mutex> lock(host.mutex);
    result = Value::Text(SheetNameText(host.workbook, ref.sheet));
    return xlretSuccess;
}

// xlCoerce(reference or value, optional type mask).
int AnswerCoerce(Host::Impl& host, const HostCall& call, Value& result) {
    Value v = host.ResolveRefLocked(call.Arg(0));
    const Value& type = call.Arg(1);
    if (type.kind == Kind::Num && v.kind != Kind::Multi && !CoerceTo(v, static_cast<std::uint32_t>(type.num)))
        return xlretUncalced;
    result = v;
    return xlretSuccess;
}

// GET.CELL(type, reference): 1 address, 2 row, 3 column, 5 value, 6 the
// value as text, 7 the number format.
int AnswerGetCell(Host::Impl& host, const HostCall& call, Value& result) {
    const Value& type = call.Arg(0);
    const std::optional<Value> ref = CellReference(call.Arg(1));
    if (type.kind != Kind::Num || !ref) return Answered(result, Value::Error(xlerrValue));
    std::lock_guard<std::mutex> lock(host.mutex);
    const Value first = FirstCell(host, *ref);
    switch (static_cast<int>(type.num)) {
        case 1: return Answered(result, Value::Text(Address(ref->rowFirst, ref->colFirst)));
        case 2: return Answered(result, Value::Number(ref->rowFirst + 1));
        case 3: return Answered(result, Value::Number(ref->colFirst + 1));
        case 5: return Answered(result, first);
        case 6: return Answered(result, Value::Text(TextOf(first)));
        case 7: return Answered(result, Value::Text(std::u16string_view(u"General")));
        default: return Answered(result, Value::Error(xlerrValue));
    }
}

// CELL(info, reference) for the kinds of information the add-in asks.
int AnswerCell(Host::Impl& host, const HostCall& call, Value& result) {
    const std::u16string info = LowerAscii(TextOf(call.Arg(0)));
    const std::optional<Value> ref = CellReference(call.Arg(1));
    if (!ref) return Answered(result, Value::Error(xlerrValue));
    std::lock_guard<std::mutex> lock(host.mutex);
    const Value first = FirstCell(host, *ref);
    if (info == u"address") return Answered(result, Value::Text(Address(ref->rowFirst, ref->colFirst)));
    if (info == u"row") return Answered(result, Value::Number(ref->rowFirst + 1));
    if (info == u"col") return Answered(result, Value::Number(ref->colFirst + 1));
    if (info == u"contents") return Answered(result, first);
    if (info == u"type")
        return Answered(result, Value::Text(std::u16string_view(first.kind == Kind::Nil   ? u"b"
                                                                : first.kind == Kind::Str ? u"l"
                                                                                          : u"v")));
    if (info == u"filename")
        return Answered(result, Value::Text(CellFileName(host.workbook, AddInFolder(host.path), ref->sheet)));
    return Answered(result, Value::Error(xlerrValue));
}

// GET.NOTE(reference, start, count): part of a cell's note.
int AnswerGetNote(Host::Impl& host, const HostCall& call, Value& result) {
    const std::optional<Value> ref = CellReference(call.Arg(0));
    if (!ref) return Answered(result, Value::Error(xlerrValue));
    std::lock_guard<std::mutex> lock(host.mutex);
    auto it = host.notes.find({ref->rowFirst, ref->colFirst});
    const std::u16string note = it == host.notes.end() ? u"" : it->second;
    const Value& start = call.Arg(1);
    const Value& count = call.Arg(2);
    // Positions past any note are clamped before the conversion, which would
    // overflow for a huge number.
    constexpr double kFar = 1e9;
    const std::size_t from =
        start.kind == Kind::Num && start.num >= 1 ? static_cast<std::size_t>(std::min(start.num, kFar)) - 1 : 0;
    const std::size_t len = count.kind == Kind::Num && count.num >= 0
                                ? static_cast<std::size_t>(std::min(count.num, kFar))
                                : std::u16string::npos;
    return Answered(result, Value::Text(from < note.size() ? note.substr(from, len) : u""));
}

// NOTE(text, reference): an empty text removes the note.
int AnswerNote(Host::Impl& host, const HostCall& call, Value& result) {
    const std::optional<Value> ref = CellReference(call.Arg(1));
    if (!ref) return Answered(result, Value::Error(xlerrValue));
    std::lock_guard<std::mutex> lock(host.mutex);
    const std::u16string text = TextOf(call.Arg(0));
    if (text.empty())
        host.notes.erase({ref->rowFirst, ref->colFirst});
    else
        host.notes[{ref->rowFirst, ref->colFirst}] = text;
    return Answered(result, Value::Boolean(true));
}

}  // namespace qn::host::detail
