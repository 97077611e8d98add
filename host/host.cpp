#include "host/host.h"

#include <dlfcn.h>
#include <ffi.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>

#include "platform/excel/xlapi.h"
#include "platform/excel/xltext.h"
#include "platform/win/clock.h"

namespace qn::host {

namespace {

using Kind = Value::Kind;

// ---------------------------------------------------------------------------
// Entry points of the add-in.
struct AddInEntries {
    void (*setExcel12)(EXCEL12PROC) = nullptr;
    void (*setExcel4)(EXCEL4PROC) = nullptr;
    int (*autoOpen)() = nullptr;
    int (*autoClose)() = nullptr;
    int (*autoAdd)() = nullptr;
    int (*autoRemove)() = nullptr;
    void (*autoFree12)(LPXLOPER12) = nullptr;
    void (*autoFree)(LPXLOPER) = nullptr;
    LPXLOPER12 (*managerInfo12)(LPXLOPER12) = nullptr;
    LPXLOPER (*managerInfo)(LPXLOPER) = nullptr;
    int (*attach)() = nullptr;
    int (*detach)() = nullptr;
    void (*setWizard)(int) = nullptr;
    int (*wizardFunction)(char*, int) = nullptr;
    const char16_t* (*argumentList)(const char16_t*, int, char16_t*, char16_t*) = nullptr;
    int (*pump)() = nullptr;
    void (*setClock)(void*) = nullptr;
};

// One argument or result letter of a type text.
struct Letter {
    char code = 0;
    bool wide = false;  // "%" after C or D
};

struct Signature {
    Letter result;
    std::vector<Letter> args;
    bool threadSafe = false;
    bool isVolatile = false;
    bool macroEquivalent = false;
    std::string problem;  // non-empty: cannot be called
};

Signature ParseTypeText(std::u16string_view text) {
    Signature s;
    std::vector<Letter> letters;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'$') {
            s.threadSafe = true;
        } else if (c == u'!') {
            s.isVolatile = true;
        } else if (c == u'#') {
            s.macroEquivalent = true;
        } else if (c == u'%') {
            if (letters.empty() || (letters.back().code != 'C' && letters.back().code != 'D')) {
                s.problem = "misplaced % in type text";
                return s;
            }
            letters.back().wide = true;
        } else if (c >= u'1' && c <= u'9') {
            s.problem = "results returned in place are not supported";
            return s;
        } else if (std::strchr("ABCDEHIJLMNPQRU", static_cast<char>(c)) && c < 0x80) {
            letters.push_back(Letter{static_cast<char>(c), false});
        } else {
            s.problem = "unsupported type letter '" + std::string(1, static_cast<char>(c & 0x7F)) + "'";
            return s;
        }
    }
    if (letters.empty()) {
        s.problem = "empty type text";
        return s;
    }
    s.result = letters.front();
    s.args.assign(letters.begin() + 1, letters.end());
    return s;
}

ffi_type* FfiType(const Letter& l) {
    switch (l.code) {
        case 'A':
        case 'I': return &ffi_type_sint16;
        case 'H': return &ffi_type_uint16;
        case 'J': return &ffi_type_sint32;
        case 'B': return &ffi_type_double;
        default: return &ffi_type_pointer;
    }
}

struct Entry {
    Registration reg;
    void* fn = nullptr;
    Signature sig;
    std::once_flag prepared;
    bool ready = false;
    ffi_cif cif;
    std::vector<ffi_type*> types;
};

std::u16string Lower(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}

// Names compare without regard to ASCII case; no copy on the call path.
bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Host memory lent to the add-in as answers (freed through xlFree).
std::atomic<std::int64_t> g_outstanding{0};

XCHAR* NewStr12(std::u16string_view s) {
    std::size_t n = s.size() > 32767 ? 32767 : s.size();
    auto* p = new XCHAR[n + 1];
    p[0] = static_cast<XCHAR>(n);
    if (n) std::memcpy(p + 1, s.data(), n * sizeof(XCHAR));
    return p;
}

char* NewStr4(std::string_view s) {
    std::size_t n = s.size() > 255 ? 255 : s.size();
    auto* p = new char[n + 1];
    p[0] = static_cast<char>(static_cast<unsigned char>(n));
    if (n) std::memcpy(p + 1, s.data(), n);
    return p;
}

// The two interfaces share one shape; only the text encoding and the field
// widths differ.
XCHAR* NewStr(const std::u16string& s, const XLOPER12&) { return NewStr12(s); }
char* NewStr(const std::u16string& s, const XLOPER&) { return NewStr4(qn::excel::Utf16ToAnsi(s)); }

template <class Oper>
void FillScalar(const Value& v, Oper& x) {
    using Ref = decltype(x.val.sref.ref);
    using Row = decltype(Ref::rwFirst);
    using Col = decltype(Ref::colFirst);
    std::memset(&x, 0, sizeof x);
    switch (v.kind) {
        case Kind::Num: x.xltype = xltypeNum; x.val.num = v.num; break;
        case Kind::Str: x.xltype = xltypeStr; x.val.str = NewStr(v.str, x); break;
        case Kind::Bool: x.xltype = xltypeBool; x.val.xbool = v.boolean; break;
        case Kind::Err: x.xltype = xltypeErr; x.val.err = static_cast<decltype(x.val.err)>(v.err); break;
        case Kind::Missing: x.xltype = xltypeMissing; break;
        case Kind::Nil: x.xltype = xltypeNil; break;
        case Kind::Ref:
            if (v.sheet != 0) {
                // Another sheet than the caller's: a reference with its sheet.
                using MRef = std::remove_pointer_t<decltype(x.val.mref.lpmref)>;
                auto* m = static_cast<MRef*>(::operator new(sizeof(MRef)));
                m->count = 1;
                m->reftbl[0] = {static_cast<Row>(v.rowFirst), static_cast<Row>(v.rowLast),
                                static_cast<Col>(v.colFirst), static_cast<Col>(v.colLast)};
                x.xltype = xltypeRef;
                x.val.mref.lpmref = m;
                x.val.mref.idSheet = SheetId(v.sheet);
                break;
            }
            x.xltype = xltypeSRef;
            x.val.sref.count = 1;
            x.val.sref.ref = {static_cast<Row>(v.rowFirst), static_cast<Row>(v.rowLast),
                              static_cast<Col>(v.colFirst), static_cast<Col>(v.colLast)};
            break;
        case Kind::Multi: {
            using Rows = decltype(x.val.array.rows);
            using Cols = decltype(x.val.array.columns);
            std::size_t n = v.items.size();
            // A shape the interface cannot carry would be truncated, and the
            // count freed later would no longer match the block allocated.
            if (v.rows <= 0 || v.cols <= 0 || n != static_cast<std::size_t>(v.rows) * static_cast<std::size_t>(v.cols) ||
                static_cast<std::uint64_t>(v.rows) > std::numeric_limits<Rows>::max() ||
                static_cast<std::uint64_t>(v.cols) > std::numeric_limits<Cols>::max()) {
                x.xltype = xltypeErr;
                x.val.err = xlerrValue;
                break;
            }
            x.xltype = xltypeMulti;
            x.val.array.rows = static_cast<Rows>(v.rows);
            x.val.array.columns = static_cast<Cols>(v.cols);
            x.val.array.lparray = new Oper[n];
            for (std::size_t i = 0; i < n; ++i) FillScalar(v.items[i], x.val.array.lparray[i]);
            break;
        }
    }
}


template <class Oper>
void FreeHost(Oper& x) {
    switch (x.xltype & xltypeMask) {
        case xltypeStr: delete[] x.val.str; break;
        case xltypeMulti: {
            std::int64_t n = static_cast<std::int64_t>(x.val.array.rows) * x.val.array.columns;
            for (std::int64_t i = 0; i < n; ++i) FreeHost(x.val.array.lparray[i]);
            delete[] x.val.array.lparray;
            break;
        }
        case xltypeRef: ::operator delete(x.val.mref.lpmref); break;
        default: break;
    }
    x.xltype = xltypeNil;
}


bool HoldsMemory(std::uint32_t type) {
    type &= xltypeMask;
    return type == xltypeStr || type == xltypeMulti || type == xltypeRef;
}

// Reading operands the add-in hands us (its own memory: only read it).
Value TextValue(const XLOPER12& x) {
    return Value::Text(std::u16string_view(x.val.str + 1, static_cast<std::size_t>(x.val.str[0])));
}
Value TextValue(const XLOPER& x) {
    return Value::Text(qn::excel::AnsiToUtf16(
        std::string_view(x.val.str + 1, static_cast<unsigned char>(x.val.str[0]))));
}

template <class Oper>
Value FromOper(const Oper& x, int depth = 0) {
    switch (x.xltype & xltypeMask) {
        case xltypeNum: return Value::Number(x.val.num);
        case xltypeInt: return Value::Number(x.val.w);
        case xltypeStr:
            if (!x.val.str) return Value::Error(xlerrValue);
            return TextValue(x);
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
            if (!m || m->count < 1) return Value::Error(xlerrRef);
            const auto& r = m->reftbl[0];
            Value ref = Value::Reference(r.rwFirst, r.colFirst, r.rwLast, r.colLast);
            ref.sheet = SheetOfId(x.val.mref.idSheet);
            return ref;
        }
        case xltypeMulti: {
            const std::int64_t rows = x.val.array.rows;
            const std::int64_t cols = x.val.array.columns;
            if (depth > 0 || rows <= 0 || cols <= 0 || !x.val.array.lparray || rows * cols > 16 * 1024 * 1024)
                return Value::Error(xlerrValue);
            std::vector<Value> items;
            items.reserve(static_cast<std::size_t>(rows * cols));
            for (std::int64_t i = 0; i < rows * cols; ++i) items.push_back(FromOper(x.val.array.lparray[i], depth + 1));
            return Value::Array(static_cast<int>(rows), static_cast<int>(cols), std::move(items));
        }
        default: return Value::Error(xlerrValue);
    }
}


bool ParseNumber(std::u16string_view s, double& out) {
    std::string t = qn::excel::Utf16ToUtf8(s);
    std::size_t b = t.find_first_not_of(' ');
    if (b == std::string::npos) return false;
    t = t.substr(b, t.find_last_not_of(' ') - b + 1);
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size() && std::isfinite(out);
}

std::u16string General(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15G", d);
    return qn::excel::AnsiToUtf16(buf);
}

std::u16string ColumnName(int col) {
    std::u16string s;
    for (int c = col + 1; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<char16_t>(u'A' + (c - 1) % 26));
    return s;
}

std::u16string Address(int row, int col) {
    return u"$" + ColumnName(col) + u"$" + qn::excel::AnsiToUtf16(std::to_string(row + 1));
}

thread_local int t_callerRow = 0;
thread_local int t_callerCol = 0;
// The calling range's far corner: an array formula spans the whole range.
thread_local int t_callerRowLast = 0;
thread_local int t_callerColLast = 0;
// False while a command or macro runs: such calls come from no cell.
thread_local bool t_callerInCells = true;

}  // namespace

// ---------------------------------------------------------------------------

struct Host::Impl {
    mutable std::mutex mutex;  // state below
    void* handle = nullptr;
    std::string path;
    AddInEntries e;
    int excelVersion = 16;
    bool alertAnswer = true;
    bool opened = false;
    double nextId = 1001;
    std::vector<std::shared_ptr<Entry>> entries;
    std::map<std::pair<int, int>, Value> cells;
    std::map<std::pair<int, int>, std::u16string> notes;
    std::vector<Alert> alerts;
    std::vector<OnTimeEntry> onTime;
    Workbook workbook;
    std::mutex mainOnly;  // calls of functions that are not thread-safe
    std::thread::id mainThread;
    std::atomic<std::uint64_t> autoFrees{0};

    Value ResolveRef(const Value& ref) const;
    int Dispatch(int xlfn, const std::vector<Value>& args, Value& result);
    int Register(const std::vector<Value>& args, Value& result, bool older);
    std::shared_ptr<Entry> FindEntry(std::u16string_view name) const;
    CallResult CallEntry(Entry& entry, const std::vector<Value>& args);
};

namespace {
std::atomic<Host::Impl*> g_impl{nullptr};

template <class Oper>
int Callback(int xlfn, int count, Oper** opers, Oper* result) {
    Host::Impl* impl = g_impl.load();
    if (!impl) return xlretFailed;
    if (count < 0 || (count > 0 && !opers)) return xlretInvCount;
    try {
        if (xlfn == xlFree) {
            for (int i = 0; i < count; ++i) {
                if (opers[i] && (opers[i]->xltype & xlbitXLFree)) {
                    FreeHost(*opers[i]);
                    g_outstanding.fetch_sub(1);
                }
            }
            return xlretSuccess;
        }
        std::vector<Value> args;
        args.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            args.push_back(opers[i] ? FromOper(*opers[i]) : Value::MissingArg());
        Value answer;
        // A registration records which interface made it.
        constexpr bool older = std::is_same_v<Oper, XLOPER>;
        int rc = older && xlfn == xlfRegister ? impl->Register(args, answer, true)
                                              : impl->Dispatch(xlfn, args, answer);
        if (rc == xlretSuccess && result) {
            FillScalar(answer, *result);
            if (HoldsMemory(result->xltype)) {
                result->xltype |= xlbitXLFree;
                g_outstanding.fetch_add(1);
            }
        }
        return rc;
    } catch (...) {
        return xlretFailed;
    }
}

int Callback12(int xlfn, int count, LPXLOPER12* opers, LPXLOPER12 result) {
    return Callback(xlfn, count, opers, result);
}
int Callback4(int xlfn, int count, LPXLOPER* opers, LPXLOPER result) { return Callback(xlfn, count, opers, result); }

const Value& Arg(const std::vector<Value>& args, std::size_t i) {
    static const Value missing = Value::MissingArg();
    return i < args.size() ? args[i] : missing;
}

std::u16string TextOf(const Value& v) {
    switch (v.kind) {
        case Kind::Str: return v.str;
        case Kind::Num: return General(v.num);
        case Kind::Bool: return v.boolean ? u"TRUE" : u"FALSE";
        default: return {};
    }
}
}  // namespace

Value Host::Impl::ResolveRef(const Value& ref) const {
    if (ref.kind != Kind::Ref) return ref;
    if (ref.sheet != 0) return Value::Error(xlerrRef);  // values live on the first sheet only
    int rows = ref.rowLast - ref.rowFirst + 1;
    int cols = ref.colLast - ref.colFirst + 1;
    if (rows <= 0 || cols <= 0 || static_cast<std::int64_t>(rows) * cols > 1 << 20) return Value::Error(xlerrRef);
    auto cell = [&](int r, int c) {
        auto it = cells.find({r, c});
        return it == cells.end() ? Value::Empty() : it->second;
    };
    if (rows == 1 && cols == 1) return cell(ref.rowFirst, ref.colFirst);
    std::vector<Value> items;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) items.push_back(cell(ref.rowFirst + r, ref.colFirst + c));
    return Value::Array(rows, cols, std::move(items));
}

int Host::Impl::Register(const std::vector<Value>& args, Value& result, bool older) {
    Registration reg;
    reg.module = TextOf(Arg(args, 0));
    reg.procedure = TextOf(Arg(args, 1));
    reg.typeText = TextOf(Arg(args, 2));
    reg.functionText = TextOf(Arg(args, 3));
    reg.argumentText = TextOf(Arg(args, 4));
    reg.macroType = Arg(args, 5).kind == Kind::Num ? static_cast<int>(Arg(args, 5).num) : 1;
    reg.category = TextOf(Arg(args, 6));
    reg.shortcut = TextOf(Arg(args, 7));
    reg.helpTopic = TextOf(Arg(args, 8));
    reg.description = TextOf(Arg(args, 9));
    for (std::size_t i = 10; i < args.size(); ++i) reg.argumentHelps.push_back(TextOf(args[i]));
    reg.olderInterface = older;

    auto entry = std::make_shared<Entry>();
    std::lock_guard<std::mutex> lock(mutex);
    std::string procedure = qn::excel::Utf16ToUtf8(reg.procedure);
    entry->fn = handle && !procedure.empty() ? dlsym(handle, procedure.c_str()) : nullptr;
    if (!entry->fn || reg.typeText.empty()) {
        // Excel answers #VALUE! for a procedure it cannot find.
        result = Value::Error(xlerrValue);
        return xlretSuccess;
    }
    entry->sig = ParseTypeText(reg.typeText);
    reg.id = nextId++;
    entry->reg = reg;
    // A name registered again replaces the earlier registration.
    if (!reg.functionText.empty()) {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (SameName((*it)->reg.functionText, reg.functionText)) {
                entries.erase(it);
                break;
            }
        }
    }
    entries.push_back(entry);
    result = Value::Number(reg.id);
    return xlretSuccess;
}

int Host::Impl::Dispatch(int xlfn, const std::vector<Value>& args, Value& result) {
    switch (xlfn) {
        case xlfRegister:
            return Register(args, result, false);
        case xlfUnregister: {
            std::lock_guard<std::mutex> lock(mutex);
            const Value& key = Arg(args, 0);
            const std::u16string name = key.kind == Kind::Num ? std::u16string() : TextOf(key);
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                bool match = key.kind == Kind::Num ? (*it)->reg.id == key.num
                                                   : SameName((*it)->reg.functionText, name);
                if (match) {
                    entries.erase(it);
                    result = Value::Boolean(true);
                    return xlretSuccess;
                }
            }
            result = Value::Boolean(false);
            return xlretSuccess;
        }
        case xlGetName: {
            std::lock_guard<std::mutex> lock(mutex);
            result = Value::Text(std::string_view(path));
            return xlretSuccess;
        }
        case xlfGetWorkspace: {
            const Value& type = Arg(args, 0);
            if (type.kind == Kind::Num && type.num == 2) {
                std::lock_guard<std::mutex> lock(mutex);
                result = Value::Text(std::string_view(std::to_string(excelVersion) + ".0"));
            } else if (type.kind == Kind::Num && type.num == 1) {
                result = Value::Text(std::string_view("Linux"));
            } else {
                result = Value::Error(xlerrValue);
            }
            return xlretSuccess;
        }
        case xlfCaller:
            result = t_callerInCells ? Value::Reference(t_callerRow, t_callerCol, t_callerRowLast, t_callerColLast)
                                     : Value::Error(xlerrRef);
            return xlretSuccess;
        case xlfNow:
            result = Value::Number(SerialNow());
            return xlretSuccess;
        case xlSheetNm: {
            const Value& ref = Arg(args, 0);
            if (ref.kind != Kind::Ref) return xlretInvXloper;
            std::lock_guard<std::mutex> lock(mutex);
            result = Value::Text(SheetNameText(workbook, ref.sheet));
            return xlretSuccess;
        }
        case xlCoerce: {
            Value v;
            {
                std::lock_guard<std::mutex> lock(mutex);
                v = ResolveRef(Arg(args, 0));
            }
            const Value& type = Arg(args, 1);
            if (type.kind == Kind::Num && v.kind != Kind::Multi) {
                auto mask = static_cast<std::uint32_t>(type.num);
                bool fits = (v.kind == Kind::Num && (mask & xltypeNum)) || (v.kind == Kind::Str && (mask & xltypeStr)) ||
                            (v.kind == Kind::Bool && (mask & xltypeBool)) || (v.kind == Kind::Err && (mask & xltypeErr)) ||
                            (v.kind == Kind::Nil && (mask & xltypeNil));
                if (!fits) {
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
                        return xlretUncalced;
                    }
                }
            }
            result = v;
            return xlretSuccess;
        }
        case xlfGetCell: {
            const Value& type = Arg(args, 0);
            Value ref = Arg(args, 1);
            if (ref.kind == Kind::Missing) ref = Value::Reference(t_callerRow, t_callerCol, t_callerRow, t_callerCol);
            if (type.kind != Kind::Num || ref.kind != Kind::Ref) {
                result = Value::Error(xlerrValue);
                return xlretSuccess;
            }
            std::lock_guard<std::mutex> lock(mutex);
            Value first = ResolveRef(Value::Reference(ref.rowFirst, ref.colFirst, ref.rowFirst, ref.colFirst));
            switch (static_cast<int>(type.num)) {
                case 1: result = Value::Text(Address(ref.rowFirst, ref.colFirst)); break;
                case 2: result = Value::Number(ref.rowFirst + 1); break;
                case 3: result = Value::Number(ref.colFirst + 1); break;
                case 5: result = first; break;
                case 6: result = Value::Text(TextOf(first)); break;
                case 7: result = Value::Text(std::u16string_view(u"General")); break;
                default: result = Value::Error(xlerrValue); break;
            }
            return xlretSuccess;
        }
        case xlfCell: {
            std::u16string info = Lower(TextOf(Arg(args, 0)));
            Value ref = Arg(args, 1);
            if (ref.kind == Kind::Missing) ref = Value::Reference(t_callerRow, t_callerCol, t_callerRow, t_callerCol);
            if (ref.kind != Kind::Ref) {
                result = Value::Error(xlerrValue);
                return xlretSuccess;
            }
            std::lock_guard<std::mutex> lock(mutex);
            Value first = ResolveRef(Value::Reference(ref.rowFirst, ref.colFirst, ref.rowFirst, ref.colFirst));
            if (info == u"address") result = Value::Text(Address(ref.rowFirst, ref.colFirst));
            else if (info == u"row") result = Value::Number(ref.rowFirst + 1);
            else if (info == u"col") result = Value::Number(ref.colFirst + 1);
            else if (info == u"contents") result = first;
            else if (info == u"type")
                result = Value::Text(std::u16string_view(first.kind == Kind::Nil ? u"b" : first.kind == Kind::Str ? u"l" : u"v"));
            else if (info == u"filename") {
                std::u16string dir = qn::excel::Utf8ToUtf16(path);
                std::size_t slash = dir.find_last_of(u'/');
                dir = slash == std::u16string::npos ? u"" : dir.substr(0, slash + 1);
                result = Value::Text(CellFileName(workbook, dir, ref.sheet));
            } else result = Value::Error(xlerrValue);
            return xlretSuccess;
        }
        case xlfGetNote: {
            Value ref = Arg(args, 0);
            if (ref.kind == Kind::Missing) ref = Value::Reference(t_callerRow, t_callerCol, t_callerRow, t_callerCol);
            if (ref.kind != Kind::Ref) {
                result = Value::Error(xlerrValue);
                return xlretSuccess;
            }
            std::lock_guard<std::mutex> lock(mutex);
            auto it = notes.find({ref.rowFirst, ref.colFirst});
            std::u16string note = it == notes.end() ? u"" : it->second;
            const Value& start = Arg(args, 1);
            const Value& count = Arg(args, 2);
            // Positions past any note are clamped before the conversion,
            // which would overflow for a huge number.
            constexpr double kFar = 1e9;
            std::size_t from =
                start.kind == Kind::Num && start.num >= 1 ? static_cast<std::size_t>(std::min(start.num, kFar)) - 1 : 0;
            std::size_t len = count.kind == Kind::Num && count.num >= 0 ? static_cast<std::size_t>(std::min(count.num, kFar))
                                                                         : std::u16string::npos;
            result = Value::Text(from < note.size() ? note.substr(from, len) : u"");
            return xlretSuccess;
        }
        case xlcNote: {
            Value ref = Arg(args, 1);
            if (ref.kind == Kind::Missing) ref = Value::Reference(t_callerRow, t_callerCol, t_callerRow, t_callerCol);
            if (ref.kind != Kind::Ref) {
                result = Value::Error(xlerrValue);
                return xlretSuccess;
            }
            std::lock_guard<std::mutex> lock(mutex);
            std::u16string text = TextOf(Arg(args, 0));
            if (text.empty())
                notes.erase({ref.rowFirst, ref.colFirst});
            else
                notes[{ref.rowFirst, ref.colFirst}] = text;
            result = Value::Boolean(true);
            return xlretSuccess;
        }
        case xlcOnTime: {
            const Value& time = Arg(args, 0);
            std::u16string macro = TextOf(Arg(args, 1));
            const Value& latest = Arg(args, 2);
            const Value& insert = Arg(args, 3);
            if (time.kind != Kind::Num || macro.empty()) {
                result = Value::Error(xlerrValue);
                return xlretSuccess;
            }
            bool schedule = insert.kind != Kind::Bool || insert.boolean;
            std::lock_guard<std::mutex> lock(mutex);
            if (schedule) {
                onTime.push_back(OnTimeEntry{time.num, macro, latest.kind == Kind::Num ? latest.num : 0});
                result = Value::Boolean(true);
                return xlretSuccess;
            }
            for (auto it = onTime.begin(); it != onTime.end(); ++it) {
                if (it->time == time.num && SameName(it->macro, macro)) {
                    onTime.erase(it);
                    result = Value::Boolean(true);
                    return xlretSuccess;
                }
            }
            // Excel reports a cancellation of nothing as an error value.
            result = Value::Error(xlerrValue);
            return xlretSuccess;
        }
        case xlcAlert: {
            Alert a;
            a.text = TextOf(Arg(args, 0));
            a.type = Arg(args, 1).kind == Kind::Num ? static_cast<int>(Arg(args, 1).num) : 2;
            std::lock_guard<std::mutex> lock(mutex);
            alerts.push_back(a);
            result = Value::Boolean(a.type == 1 ? alertAnswer : true);
            return xlretSuccess;
        }
        default:
            return xlretInvXlfn;
    }
}

std::shared_ptr<Entry> Host::Impl::FindEntry(std::u16string_view name) const {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& entry : entries)
        if (SameName(entry->reg.functionText, name)) return entry;
    return nullptr;
}

namespace {

// Storage of one call's arguments; lives until the entry returned.
struct Arena {
    std::deque<std::u16string> wide;
    std::deque<std::string> narrow;
    std::deque<XLOPER12> opers12;
    std::deque<XLOPER> opers4;
    std::deque<double> doubles;
    std::deque<std::int32_t> ints;
    std::deque<std::int16_t> shorts;
    std::deque<void*> pointers;
    ~Arena() {
        for (auto& x : opers12) FreeHost(x);
        for (auto& x : opers4) FreeHost(x);
    }
};

// A refusal: Excel puts this value in the cell without calling the function.
struct Refusal {
    Value value;
};

double NumberFor(const Value& v) {
    double d = 0;
    switch (v.kind) {
        case Kind::Num: return v.num;
        case Kind::Bool: return v.boolean ? 1 : 0;
        case Kind::Missing:
        case Kind::Nil: return 0;
        case Kind::Str:
            if (ParseNumber(v.str, d)) return d;
            throw Refusal{Value::Error(xlerrValue)};
        default: throw Refusal{Value::Error(xlerrValue)};
    }
}

template <class I>
I IntegerFor(const Value& v) {
    double d = std::trunc(NumberFor(v));
    if (d < static_cast<double>(std::numeric_limits<I>::min()) ||
        d > static_cast<double>(std::numeric_limits<I>::max()))
        throw Refusal{Value::Error(xlerrNum)};
    return static_cast<I>(d);
}

bool BoolFor(const Value& v) {
    switch (v.kind) {
        case Kind::Bool: return v.boolean;
        case Kind::Num: return v.num != 0;
        case Kind::Missing:
        case Kind::Nil: return false;
        case Kind::Str:
            if (SameName(v.str, u"true")) return true;
            if (SameName(v.str, u"false")) return false;
            throw Refusal{Value::Error(xlerrValue)};
        default: throw Refusal{Value::Error(xlerrValue)};
    }
}

bool FitsOlder(const Value& v) {
    if (v.kind == Kind::Str) return qn::excel::Utf16ToAnsi(v.str).size() <= 255;
    if (v.kind == Kind::Multi) {
        if (v.rows > 0xFFFF || v.cols > 0xFFFF) return false;
        for (const auto& item : v.items)
            if (!FitsOlder(item)) return false;
    }
    if (v.kind == Kind::Ref) return v.rowLast <= 0xFFFF && v.colLast <= 0xFF;
    return true;
}

// A cell holds at most 32767 characters; Excel passes nothing longer.
bool FitsNewer(const Value& v) {
    if (v.kind == Kind::Str) return v.str.size() <= 32767;
    if (v.kind == Kind::Multi)
        for (const auto& item : v.items)
            if (!FitsNewer(item)) return false;
    return true;
}

}  // namespace

CallResult Host::Impl::CallEntry(Entry& entry, const std::vector<Value>& rawArgs) {
    CallResult out;
    const Signature& sig = entry.sig;
    if (!sig.problem.empty()) {
        out.problem = sig.problem;
        out.value = Value::Error(xlerrValue);
        return out;
    }
    if (rawArgs.size() > sig.args.size()) {
        out.problem = "too many arguments (" + std::to_string(sig.args.size()) + " registered)";
        out.value = Value::Error(xlerrValue);
        return out;
    }
    std::call_once(entry.prepared, [&entry] {
        for (const Letter& l : entry.sig.args) entry.types.push_back(FfiType(l));
        entry.ready = ffi_prep_cif(&entry.cif, FFI_DEFAULT_ABI, static_cast<unsigned>(entry.types.size()),
                                   FfiType(entry.sig.result), entry.types.data()) == FFI_OK;
    });
    if (!entry.ready) {
        out.problem = "cannot prepare the call";
        out.value = Value::Error(xlerrValue);
        return out;
    }

    Arena arena;
    std::vector<void*> values(sig.args.size());
    try {
        for (std::size_t i = 0; i < sig.args.size(); ++i) {
            const Letter& l = sig.args[i];
            Value v = i < rawArgs.size() ? rawArgs[i] : Value::MissingArg();
            bool passesRefs = l.code == 'R' || l.code == 'U';
            if (v.kind == Kind::Ref && !passesRefs) {
                std::lock_guard<std::mutex> lock(mutex);
                v = ResolveRef(v);
            }
            bool scalarLetter = std::strchr("ABCDEHIJLMN", l.code) != nullptr;
            if (scalarLetter) {
                if (v.kind == Kind::Multi) {
                    if (v.items.size() != 1) throw Refusal{Value::Error(xlerrValue)};
                    Value first = v.items[0];
                    v = first;
                }
                if (v.kind == Kind::Err) throw Refusal{v};  // errors pass straight to the cell
            }
            switch (l.code) {
                case 'B':
                    arena.doubles.push_back(NumberFor(v));
                    values[i] = &arena.doubles.back();
                    break;
                case 'E':
                    arena.doubles.push_back(NumberFor(v));
                    arena.pointers.push_back(&arena.doubles.back());
                    values[i] = &arena.pointers.back();
                    break;
                case 'A':
                    arena.shorts.push_back(BoolFor(v) ? 1 : 0);
                    values[i] = &arena.shorts.back();
                    break;
                case 'I':
                    arena.shorts.push_back(IntegerFor<std::int16_t>(v));
                    values[i] = &arena.shorts.back();
                    break;
                case 'H':
                    arena.shorts.push_back(static_cast<std::int16_t>(IntegerFor<std::uint16_t>(v)));
                    values[i] = &arena.shorts.back();
                    break;
                case 'J':
                    arena.ints.push_back(IntegerFor<std::int32_t>(v));
                    values[i] = &arena.ints.back();
                    break;
                case 'L':
                    arena.ints.push_back(IntegerFor<std::int32_t>(v));
                    arena.pointers.push_back(&arena.ints.back());
                    values[i] = &arena.pointers.back();
                    break;
                case 'M':
                case 'N':
                    arena.shorts.push_back(IntegerFor<std::int16_t>(v));
                    arena.pointers.push_back(&arena.shorts.back());
                    values[i] = &arena.pointers.back();
                    break;
                case 'C':
                case 'D': {
                    std::u16string text = TextOf(v);
                    if (l.wide) {
                        if (text.size() > 32767) throw Refusal{Value::Error(xlerrValue)};
                        if (l.code == 'D') text.insert(text.begin(), static_cast<char16_t>(text.size()));
                        arena.wide.push_back(std::move(text));
                        arena.pointers.push_back(arena.wide.back().data());
                    } else {
                        std::string ansi = qn::excel::Utf16ToAnsi(text);
                        if (ansi.size() > 255) throw Refusal{Value::Error(xlerrValue)};
                        if (l.code == 'D') ansi.insert(ansi.begin(), static_cast<char>(ansi.size()));
                        arena.narrow.push_back(std::move(ansi));
                        arena.pointers.push_back(arena.narrow.back().data());
                    }
                    values[i] = &arena.pointers.back();
                    break;
                }
                case 'P':
                case 'R': {
                    if (!FitsOlder(v)) throw Refusal{Value::Error(xlerrValue)};
                    arena.opers4.emplace_back();
                    FillScalar(v, arena.opers4.back());
                    arena.pointers.push_back(&arena.opers4.back());
                    values[i] = &arena.pointers.back();
                    break;
                }
                case 'Q':
                case 'U': {
                    if (!FitsNewer(v)) throw Refusal{Value::Error(xlerrValue)};
                    arena.opers12.emplace_back();
                    FillScalar(v, arena.opers12.back());
                    arena.pointers.push_back(&arena.opers12.back());
                    values[i] = &arena.pointers.back();
                    break;
                }
                default:
                    out.problem = "unsupported argument type";
                    out.value = Value::Error(xlerrValue);
                    return out;
            }
        }
    } catch (const Refusal& r) {
        out.value = r.value;
        return out;
    }

    union {
        ffi_arg integer;
        double number;
        void* pointer;
    } rv;
    std::memset(&rv, 0, sizeof rv);
    {
        // Excel runs functions that are not thread-safe on its main thread
        // only; the host serialises them instead.
        std::unique_lock<std::mutex> serial(mainOnly, std::defer_lock);
        if (!sig.threadSafe) serial.lock();
        ffi_call(&entry.cif, FFI_FN(entry.fn), &rv, values.data());
    }
    out.called = true;

    switch (sig.result.code) {
        case 'B': out.value = std::isfinite(rv.number) ? Value::Number(rv.number) : Value::Error(xlerrNum); break;
        case 'A': out.value = Value::Boolean(static_cast<std::int16_t>(rv.integer) != 0); break;
        case 'I': out.value = Value::Number(static_cast<std::int16_t>(rv.integer)); break;
        case 'H': out.value = Value::Number(static_cast<std::uint16_t>(rv.integer)); break;
        case 'J': out.value = Value::Number(static_cast<std::int32_t>(rv.integer)); break;
        case 'E':
        case 'L':
        case 'M':
        case 'N':
            if (!rv.pointer) {
                out.value = Value::Error(xlerrNum);
            } else if (sig.result.code == 'E') {
                out.value = Value::Number(*static_cast<double*>(rv.pointer));
            } else if (sig.result.code == 'L') {
                out.value = Value::Number(*static_cast<std::int32_t*>(rv.pointer));
            } else {
                out.value = Value::Number(*static_cast<std::int16_t*>(rv.pointer));
            }
            break;
        case 'C':
        case 'D':
            if (!rv.pointer) {
                out.value = Value::Error(xlerrNum);
            } else if (sig.result.wide) {
                auto* s = static_cast<const char16_t*>(rv.pointer);
                out.value = sig.result.code == 'D' ? Value::Text(std::u16string_view(s + 1, s[0]))
                                                   : Value::Text(std::u16string_view(s));
            } else {
                auto* s = static_cast<const char*>(rv.pointer);
                out.value = Value::Text(qn::excel::AnsiToUtf16(
                    sig.result.code == 'D' ? std::string_view(s + 1, static_cast<unsigned char>(s[0]))
                                           : std::string_view(s)));
            }
            break;
        case 'P':
        case 'R':
        case 'Q':
        case 'U': {
            out.resultAddress = rv.pointer;
            if (!rv.pointer) {
                out.value = Value::Error(xlerrNum);
                break;
            }
            // Read the answer, then hand it back if the add-in asked to free it.
            auto take = [&](auto* x, auto autoFree) {
                out.value = FromOper(*x);
                out.dllFree = (x->xltype & xlbitDLLFree) != 0;
                if (out.dllFree && autoFree) {
                    autoFree(x);
                    autoFrees.fetch_add(1);
                }
            };
            if (sig.result.code == 'P' || sig.result.code == 'R')
                take(static_cast<LPXLOPER>(rv.pointer), e.autoFree);
            else
                take(static_cast<LPXLOPER12>(rv.pointer), e.autoFree12);
            if (out.value.kind == Kind::Ref) {
                std::lock_guard<std::mutex> lock(mutex);
                out.value = ResolveRef(out.value);
            }
            if (out.value.kind == Kind::Missing) out.value = Value::Empty();
            break;
        }
        default:
            out.value = Value::Error(xlerrValue);
            break;
    }
    return out;
}

// ---------------------------------------------------------------------------

Host::Host() : impl_(std::make_unique<Impl>()) {}

Host::~Host() { Unload(); }

void Host::SetExcelVersion(int version) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->excelVersion = version;
}

void Host::SetAlertAnswer(bool ok) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->alertAnswer = ok;
}

void Host::ShareClock(qn::win::Clock* clock) {
    if (impl_->e.setClock) impl_->e.setClock(clock);
}

bool Host::Load(const std::string& path, std::string* problem) {
    auto fail = [problem](std::string why) {
        if (problem) *problem = std::move(why);
        return false;
    };
    if (impl_->handle) return fail("an add-in is already loaded");
    Impl* expected = nullptr;
    if (!g_impl.compare_exchange_strong(expected, impl_.get())) return fail("another host is active in this process");
    char resolved[PATH_MAX];
    std::string full = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    dlerror();
    void* handle = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        g_impl.store(nullptr);
        const char* why = dlerror();
        return fail(why ? why : "cannot load");
    }
    AddInEntries e;
    auto sym = [handle](const char* name) { return dlsym(handle, name); };
    e.setExcel12 = reinterpret_cast<void (*)(EXCEL12PROC)>(sym("SetExcel12EntryPt"));
    e.setExcel4 = reinterpret_cast<void (*)(EXCEL4PROC)>(sym("QnSetExcel4EntryPt"));
    e.autoOpen = reinterpret_cast<int (*)()>(sym("xlAutoOpen"));
    e.autoClose = reinterpret_cast<int (*)()>(sym("xlAutoClose"));
    e.autoAdd = reinterpret_cast<int (*)()>(sym("xlAutoAdd"));
    e.autoRemove = reinterpret_cast<int (*)()>(sym("xlAutoRemove"));
    e.autoFree12 = reinterpret_cast<void (*)(LPXLOPER12)>(sym("xlAutoFree12"));
    e.autoFree = reinterpret_cast<void (*)(LPXLOPER)>(sym("xlAutoFree"));
    e.managerInfo12 = reinterpret_cast<LPXLOPER12 (*)(LPXLOPER12)>(sym("xlAddInManagerInfo12"));
    e.managerInfo = reinterpret_cast<LPXLOPER (*)(LPXLOPER)>(sym("xlAddInManagerInfo"));
    e.attach = reinterpret_cast<int (*)()>(sym("QnHostAttach"));
    e.detach = reinterpret_cast<int (*)()>(sym("QnHostDetach"));
    e.setWizard = reinterpret_cast<void (*)(int)>(sym("QnHostSetFunctionWizard"));
    e.wizardFunction = reinterpret_cast<int (*)(char*, int)>(sym("QnHostWizardFunction"));
    e.argumentList = reinterpret_cast<const char16_t* (*)(const char16_t*, int, char16_t*, char16_t*)>(
        sym("QnHostArgumentList"));
    e.pump = reinterpret_cast<int (*)()>(sym("QnHostPumpMessages"));
    e.setClock = reinterpret_cast<void (*)(void*)>(sym("QnHostSetClock"));
    if (!e.autoOpen) {
        dlclose(handle);
        g_impl.store(nullptr);
        return fail("not an add-in: xlAutoOpen is not exported");
    }
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->handle = handle;
        impl_->path = full;
        impl_->e = e;
        impl_->mainThread = std::this_thread::get_id();
    }
    // Process attach first, then the entry points, as Excel's loader does.
    if (e.attach && !e.attach()) {
        Unload();
        return fail("the add-in refused to attach");
    }
    if (e.setExcel12) e.setExcel12(&Callback12);
    if (e.setExcel4) e.setExcel4(&Callback4);
    return true;
}

bool Host::IsLoaded() const { return impl_->handle != nullptr; }

int Host::Open() {
    if (!impl_->handle) return 0;
    impl_->mainThread = std::this_thread::get_id();
    int r = impl_->e.autoOpen();
    impl_->opened = r != 0;
    return r;
}

int Host::Close() {
    if (!impl_->handle || !impl_->e.autoClose) return 0;
    int r = impl_->e.autoClose();
    impl_->opened = false;
    return r;
}

int Host::Add() { return impl_->handle && impl_->e.autoAdd ? impl_->e.autoAdd() : 0; }
int Host::Remove() { return impl_->handle && impl_->e.autoRemove ? impl_->e.autoRemove() : 0; }

void Host::Unload() {
    if (!impl_->handle) return;
    if (impl_->opened) Close();
    if (impl_->e.detach) impl_->e.detach();
    if (impl_->e.setClock) impl_->e.setClock(nullptr);
    if (impl_->e.setExcel12) impl_->e.setExcel12(nullptr);
    if (impl_->e.setExcel4) impl_->e.setExcel4(nullptr);
    void* handle = nullptr;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        handle = impl_->handle;
        impl_->handle = nullptr;
        impl_->e = AddInEntries{};
        impl_->entries.clear();
        impl_->onTime.clear();
    }
    dlclose(handle);
    Impl* self = impl_.get();
    g_impl.compare_exchange_strong(self, nullptr);
}

Value Host::AddInManagerInfo(bool olderInterface) {
    if (olderInterface) {
        if (!impl_->e.managerInfo) return Value::Error(xlerrValue);
        XLOPER action{};
        action.xltype = xltypeNum;
        action.val.num = 1;
        LPXLOPER r = impl_->e.managerInfo(&action);
        if (!r) return Value::Error(xlerrValue);
        Value v = FromOper(*r);
        if ((r->xltype & xlbitDLLFree) && impl_->e.autoFree) impl_->e.autoFree(r);
        return v;
    }
    if (!impl_->e.managerInfo12) return Value::Error(xlerrValue);
    XLOPER12 action{};
    action.xltype = xltypeNum;
    action.val.num = 1;
    LPXLOPER12 r = impl_->e.managerInfo12(&action);
    if (!r) return Value::Error(xlerrValue);
    Value v = FromOper(*r);
    if ((r->xltype & xlbitDLLFree) && impl_->e.autoFree12) impl_->e.autoFree12(r);
    return v;
}

const std::string& Host::XllPath() const { return impl_->path; }

std::vector<Registration> Host::Registrations() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    std::vector<Registration> out;
    for (const auto& e : impl_->entries) out.push_back(e->reg);
    return out;
}

std::optional<Registration> Host::Find(std::u16string_view functionText) const {
    auto e = impl_->FindEntry(functionText);
    if (!e) return std::nullopt;
    return e->reg;
}

CallResult Host::Call(std::u16string_view functionText, const std::vector<Value>& args) {
    auto e = impl_->FindEntry(functionText);
    if (!e) {
        CallResult r;
        r.value = Value::Error(xlerrName);
        r.problem = "no function of that name is registered";
        return r;
    }
    return impl_->CallEntry(*e, args);
}

CallResult Host::Call(std::string_view functionTextUtf8, const std::vector<Value>& args) {
    return Call(std::u16string_view(qn::excel::Utf8ToUtf16(functionTextUtf8)), args);
}

void Host::SetCaller(int row, int col) { SetCallerRange(row, col, row, col); }


void Host::SetCallerRange(int rowFirst, int colFirst, int rowLast, int colLast) {
    t_callerRow = rowFirst;
    t_callerCol = colFirst;
    t_callerRowLast = rowLast;
    t_callerColLast = colLast;
    t_callerInCells = true;
}

void Host::SetCallerOutsideCells() { t_callerInCells = false; }

void Host::SetWorkbook(Workbook book) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->workbook = std::move(book);
}

Workbook Host::GetWorkbook() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->workbook;
}

int Host::Pump() {
    int ran = impl_->handle && impl_->e.pump ? impl_->e.pump() : 0;
    const double now = SerialNow();
    std::vector<OnTimeEntry> due;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        auto& list = impl_->onTime;
        for (auto it = list.begin(); it != list.end();) {
            if (it->time <= now) {
                due.push_back(*it);
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
    // A command run by ON.TIME is called from no cell.
    const bool inCells = t_callerInCells;
    t_callerInCells = false;
    for (const auto& d : due) {
        Call(std::u16string_view(d.macro), {});
        ++ran;
    }
    t_callerInCells = inCells;
    return ran;
}

int Host::RunFor(std::uint64_t milliseconds, std::uint32_t step) {
    if (step == 0) step = 1;
    int ran = Pump();
    for (std::uint64_t passed = 0; passed < milliseconds; passed += step) {
        qn::win::Sleep(step);
        ran += Pump();
    }
    return ran;
}

std::vector<OnTimeEntry> Host::PendingOnTime() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->onTime;
}

void Host::SetFunctionWizard(bool open) {
    if (impl_->e.setWizard) impl_->e.setWizard(open ? 1 : 0);
}

std::string Host::WizardFunction() const {
    if (!impl_->e.wizardFunction) return {};
    char buffer[256];
    impl_->e.wizardFunction(buffer, sizeof buffer);
    return buffer;
}

std::optional<ArgumentList> Host::GetArgumentList(std::u16string_view functionText, int position) const {
    if (!impl_->e.argumentList) return std::nullopt;
    std::u16string name(functionText);
    ArgumentList list;
    const char16_t* text = impl_->e.argumentList(name.c_str(), position, &list.valueSeparator, &list.itemSeparator);
    if (!text) return std::nullopt;
    list.text = text;
    return list;
}

void Host::SetCell(int row, int col, Value value) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->cells[{row, col}] = std::move(value);
}

Value Host::GetCell(int row, int col) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = impl_->cells.find({row, col});
    return it == impl_->cells.end() ? Value::Empty() : it->second;
}

std::u16string Host::GetNote(int row, int col) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = impl_->notes.find({row, col});
    return it == impl_->notes.end() ? u"" : it->second;
}

void Host::SetNote(int row, int col, std::u16string note) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->notes[{row, col}] = std::move(note);
}

std::vector<Alert> Host::Alerts() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->alerts;
}

std::uint64_t Host::AutoFreeCalls() const { return impl_->autoFrees.load(); }

std::int64_t Host::OutstandingHostAllocations() const { return g_outstanding.load(); }

}  // namespace qn::host
