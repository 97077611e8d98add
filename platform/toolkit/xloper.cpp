#include "platform/toolkit/xloper.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/excel/xltext.h"
#include "platform/toolkit/message.h"

namespace {

constexpr int kMaxString12 = 32767;
constexpr int kMaxString4 = 255;
constexpr int kMaxRows12 = 1048576;
constexpr int kMaxCols12 = 16384;

std::atomic<std::uint64_t> g_autoFrees{0};

XLOPER12 Nil12() noexcept {
    XLOPER12 x;
    std::memset(&x, 0, sizeof x);
    x.xltype = xltypeNil;
    return x;
}

XLOPER Nil4() noexcept {
    XLOPER x;
    std::memset(&x, 0, sizeof x);
    x.xltype = xltypeNil;
    return x;
}

XCHAR* NewString12(std::u16string_view text) {
    auto* s = new XCHAR[text.size() + 1];
    s[0] = static_cast<XCHAR>(text.size());
    if (!text.empty()) std::memcpy(s + 1, text.data(), text.size() * sizeof(XCHAR));
    return s;
}

char* NewString4(std::string_view text) {
    std::size_t n = text.size() > kMaxString4 ? kMaxString4 : text.size();
    auto* s = new char[n + 1];
    s[0] = static_cast<char>(static_cast<unsigned char>(n));
    if (n) std::memcpy(s + 1, text.data(), n);
    return s;
}

std::u16string_view View12(const XCHAR* s) {
    if (!s) return {};
    return {s + 1, static_cast<std::size_t>(s[0])};
}

std::string_view View4(const char* s) {
    if (!s) return {};
    return {s + 1, static_cast<std::size_t>(static_cast<unsigned char>(s[0]))};
}

bool HoldsMemory(std::uint32_t type) {
    type &= xltypeMask;
    return type == xltypeStr || type == xltypeMulti || type == xltypeRef;
}

// Numeric text: optional blanks, sign, digits with at most one point, an
// optional exponent; nothing else (no hex, no "inf").
bool ParseNumber(std::u16string_view text, double& value) {
    std::string s;
    for (char16_t c : text) {
        if (c > 0x7F) return false;
        s.push_back(static_cast<char>(c));
    }
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return false;
    std::size_t e = s.find_last_not_of(" \t");
    s = s.substr(b, e - b + 1);
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') {
            digits = true;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        bool expDigits = false;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) expDigits = true;
        if (!expDigits) return false;
    }
    if (i != s.size()) return false;
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    return std::isfinite(value);
}

std::u16string FormatGeneral(double value) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    return qn::excel::AnsiToUtf16(buf);
}

bool EqualsIgnoreCase(std::u16string_view a, const char* b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char16_t c = a[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != static_cast<unsigned char>(b[i])) return false;
    }
    return true;
}

[[noreturn]] void ThrowConversion(int message) {
    throw CXlConversionException(CXlMessage::FormatA(message, {"value"}));
}

struct ReturnBuffers {
    XLOPER12 r12 = Nil12();
    XLOPER r4 = Nil4();
    ~ReturnBuffers() {
        if (r12.xltype & xlbitDLLFree) qn::toolkit::FreeOwned(r12);
        if (r4.xltype & xlbitDLLFree) qn::toolkit::FreeOwned(r4);
    }
};

ReturnBuffers& Buffers() {
    thread_local ReturnBuffers buffers;
    return buffers;
}

CXlOper& StaticError() {
    thread_local CXlOper error;
    return error;
}

}  // namespace

namespace qn::toolkit {

namespace {
template <class Oper>
void FreeTree(Oper& oper, const Oper& nil) noexcept {
    switch (oper.xltype & xltypeMask) {
        case xltypeStr:
            delete[] oper.val.str;
            break;
        case xltypeMulti: {
            std::int64_t n = static_cast<std::int64_t>(oper.val.array.rows) * oper.val.array.columns;
            for (std::int64_t i = 0; i < n; ++i) FreeTree(oper.val.array.lparray[i], nil);
            delete[] oper.val.array.lparray;
            break;
        }
        case xltypeRef:
            ::operator delete(oper.val.mref.lpmref);
            break;
        default:
            break;
    }
    oper = nil;
}

// n converted copies in a new block; if one copy throws, the ones made are
// freed with the block.
template <class To, class From, class Convert>
To* CopyItems(const From* from, std::int64_t n, const To& nil, Convert convert) {
    auto* items = new To[n];
    for (std::int64_t i = 0; i < n; ++i) items[i] = nil;
    try {
        for (std::int64_t i = 0; i < n; ++i) convert(from[i], items[i]);
    } catch (...) {
        for (std::int64_t i = 0; i < n; ++i) FreeOwned(items[i]);
        delete[] items;
        throw;
    }
    return items;
}

// A reference list sized for `count` areas (the struct holds one), each
// area converted.
template <class MRefTo, class MRefFrom, class Area>
MRefTo* CopyAreas(const MRefFrom* m, std::uint16_t count, Area area) {
    using Ref = std::remove_reference_t<decltype(MRefTo::reftbl[0])>;
    std::size_t bytes = sizeof(MRefTo) + (count ? count - 1 : 0) * sizeof(Ref);
    auto* copy = static_cast<MRefTo*>(::operator new(bytes));
    std::memset(copy, 0, bytes);
    copy->count = count;
    for (std::uint16_t i = 0; i < count; ++i) copy->reftbl[i] = area(m->reftbl[i]);
    return copy;
}
}  // namespace

void FreeOwned(XLOPER12& oper) noexcept { FreeTree(oper, Nil12()); }

void FreeOwned(XLOPER& oper) noexcept { FreeTree(oper, Nil4()); }

void CopyOwned(const XLOPER12& from, XLOPER12& to) {
    XLOPER12 out = Nil12();
    std::uint32_t type = from.xltype & xltypeMask;
    switch (type) {
        case xltypeNum:
        case xltypeBool:
        case xltypeErr:
        case xltypeInt:
        case xltypeMissing:
        case xltypeNil:
        case xltypeSRef:
            out.val = from.val;
            out.xltype = type;
            break;
        case xltypeStr:
            out.val.str = NewString12(View12(from.val.str));
            out.xltype = xltypeStr;
            break;
        case xltypeMulti: {
            RW rows = from.val.array.rows;
            COL cols = from.val.array.columns;
            if (rows <= 0 || cols <= 0 || !from.val.array.lparray) {
                out.val.err = xlerrValue;
                out.xltype = xltypeErr;
                break;
            }
            out.val.array.lparray = CopyItems(from.val.array.lparray, static_cast<std::int64_t>(rows) * cols, Nil12(),
                                              [](const XLOPER12& f, XLOPER12& t) { CopyOwned(f, t); });
            out.val.array.rows = rows;
            out.val.array.columns = cols;
            out.xltype = xltypeMulti;
            break;
        }
        case xltypeRef: {
            const XLMREF12* m = from.val.mref.lpmref;
            out.val.mref.lpmref =
                CopyAreas<XLMREF12>(m, m ? m->count : 0, [](const XLREF12& r) { return r; });
            out.val.mref.idSheet = from.val.mref.idSheet;
            out.xltype = xltypeRef;
            break;
        }
        default:
            out.val.err = xlerrValue;
            out.xltype = xltypeErr;
            break;
    }
    to = out;
}

void CopyOwned(const XLOPER& from, XLOPER12& to) {
    XLOPER12 out = Nil12();
    std::uint32_t type = from.xltype & xltypeMask;
    switch (type) {
        case xltypeNum:
            out.val.num = from.val.num;
            out.xltype = xltypeNum;
            break;
        case xltypeBool:
            out.val.xbool = from.val.xbool ? 1 : 0;
            out.xltype = xltypeBool;
            break;
        case xltypeErr:
            out.val.err = from.val.err;
            out.xltype = xltypeErr;
            break;
        case xltypeInt:
            out.val.w = from.val.w;
            out.xltype = xltypeInt;
            break;
        case xltypeMissing:
        case xltypeNil:
            out.xltype = type;
            break;
        case xltypeStr:
            out.val.str = NewString12(qn::excel::AnsiToUtf16(View4(from.val.str)));
            out.xltype = xltypeStr;
            break;
        case xltypeSRef:
            out.val.sref.count = 1;
            out.val.sref.ref = {from.val.sref.ref.rwFirst, from.val.sref.ref.rwLast,
                                from.val.sref.ref.colFirst, from.val.sref.ref.colLast};
            out.xltype = xltypeSRef;
            break;
        case xltypeMulti: {
            int rows = from.val.array.rows;
            int cols = from.val.array.columns;
            if (rows <= 0 || cols <= 0 || !from.val.array.lparray) {
                out.val.err = xlerrValue;
                out.xltype = xltypeErr;
                break;
            }
            out.val.array.lparray = CopyItems(from.val.array.lparray, static_cast<std::int64_t>(rows) * cols, Nil12(),
                                              [](const XLOPER& f, XLOPER12& t) { CopyOwned(f, t); });
            out.val.array.rows = rows;
            out.val.array.columns = cols;
            out.xltype = xltypeMulti;
            break;
        }
        case xltypeRef: {
            const XLMREF* m = from.val.mref.lpmref;
            out.val.mref.lpmref = CopyAreas<XLMREF12>(m, m ? m->count : 0, [](const XLREF& r) {
                return XLREF12{r.rwFirst, r.rwLast, r.colFirst, r.colLast};
            });
            out.val.mref.idSheet = from.val.mref.idSheet;
            out.xltype = xltypeRef;
            break;
        }
        default:
            out.val.err = xlerrValue;
            out.xltype = xltypeErr;
            break;
    }
    to = out;
}

namespace {
bool FitsRef4(const XLREF12& r) {
    return r.rwFirst >= 0 && r.rwLast <= 0xFFFF && r.colFirst >= 0 && r.colLast <= 0xFF &&
           r.rwFirst <= r.rwLast && r.colFirst <= r.colLast;
}
}  // namespace

void ConvertOwned(const XLOPER12& from, XLOPER& to) {
    XLOPER out = Nil4();
    std::uint32_t type = from.xltype & xltypeMask;
    auto error = [&out](int code) {
        out.val.err = static_cast<std::uint16_t>(code);
        out.xltype = xltypeErr;
    };
    switch (type) {
        case xltypeNum:
            out.val.num = from.val.num;
            out.xltype = xltypeNum;
            break;
        case xltypeBool:
            out.val.xbool = from.val.xbool ? 1 : 0;
            out.xltype = xltypeBool;
            break;
        case xltypeErr:
            error(from.val.err);
            break;
        case xltypeInt:
            if (from.val.w >= std::numeric_limits<std::int16_t>::min() &&
                from.val.w <= std::numeric_limits<std::int16_t>::max()) {
                out.val.w = static_cast<std::int16_t>(from.val.w);
                out.xltype = xltypeInt;
            } else {
                out.val.num = from.val.w;
                out.xltype = xltypeNum;
            }
            break;
        case xltypeMissing:
        case xltypeNil:
            out.xltype = static_cast<std::uint16_t>(type);
            break;
        case xltypeStr:
            out.val.str = NewString4(qn::excel::Utf16ToAnsi(View12(from.val.str)));
            out.xltype = xltypeStr;
            break;
        case xltypeSRef:
            if (!FitsRef4(from.val.sref.ref)) {
                error(xlerrRef);
                break;
            }
            out.val.sref.count = 1;
            out.val.sref.ref = {static_cast<RW4>(from.val.sref.ref.rwFirst),
                                static_cast<RW4>(from.val.sref.ref.rwLast),
                                static_cast<COL4>(from.val.sref.ref.colFirst),
                                static_cast<COL4>(from.val.sref.ref.colLast)};
            out.xltype = xltypeSRef;
            break;
        case xltypeRef: {
            const XLMREF12* m = from.val.mref.lpmref;
            std::uint16_t count = m ? m->count : 0;
            bool fits = true;
            for (std::uint16_t i = 0; i < count; ++i) fits = fits && FitsRef4(m->reftbl[i]);
            if (!fits) {
                error(xlerrRef);
                break;
            }
            out.val.mref.lpmref = CopyAreas<XLMREF>(m, count, [](const XLREF12& r) {
                return XLREF{static_cast<RW4>(r.rwFirst), static_cast<RW4>(r.rwLast), static_cast<COL4>(r.colFirst),
                             static_cast<COL4>(r.colLast)};
            });
            out.val.mref.idSheet = from.val.mref.idSheet;
            out.xltype = xltypeRef;
            break;
        }
        case xltypeMulti: {
            RW rows = from.val.array.rows;
            COL cols = from.val.array.columns;
            if (rows <= 0 || cols <= 0 || rows > 0xFFFF || cols > 0xFFFF || !from.val.array.lparray) {
                error(xlerrNum);
                break;
            }
            out.val.array.lparray = CopyItems(from.val.array.lparray, static_cast<std::int64_t>(rows) * cols, Nil4(),
                                              [](const XLOPER12& f, XLOPER& t) { ConvertOwned(f, t); });
            out.val.array.rows = static_cast<RW4>(rows);
            out.val.array.columns = static_cast<std::uint16_t>(cols);
            out.xltype = xltypeMulti;
            break;
        }
        default:
            error(xlerrValue);
            break;
    }
    to = out;
}

std::uint64_t AutoFreeCount() noexcept { return g_autoFrees.load(); }
void CountAutoFree() noexcept { g_autoFrees.fetch_add(1, std::memory_order_relaxed); }

}  // namespace qn::toolkit

// ---------------------------------------------------------------------------

CXlOper::CXlOper() noexcept : own_(Nil12()) {}

CXlOper::CXlOper(const XLOPER12* oper) noexcept : own_(Nil12()), p12_(oper) {}

CXlOper::CXlOper(const XLOPER* oper) noexcept : own_(Nil12()), p4_(oper) {}

CXlOper::CXlOper(double value) : CXlOper() { SetNum(value); }
CXlOper::CXlOper(std::u16string_view text) : CXlOper() { SetString(text); }
CXlOper::CXlOper(const char* text) : CXlOper() { SetString(text); }

CXlOper::CXlOper(XLOPER12* element, bool writable, ViewTag) noexcept
    : own_(Nil12()), p12_(element), writable_(writable) {}

CXlOper::CXlOper(const XLOPER* element, ViewTag) noexcept : own_(Nil12()), p4_(element) {}

CXlOper::CXlOper(const CXlOper& other) : CXlOper() {
    if (other.p12_) {
        qn::toolkit::CopyOwned(*other.p12_, own_);
    } else if (other.p4_) {
        qn::toolkit::CopyOwned(*other.p4_, own_);
    } else {
        return;
    }
    p12_ = &own_;
    writable_ = true;
}

CXlOper::CXlOper(CXlOper&& other) noexcept : own_(Nil12()) {
    if (other.Owns()) {
        own_ = other.own_;
        p12_ = &own_;
        writable_ = true;
        other.own_ = Nil12();
        other.p12_ = nullptr;
        other.writable_ = false;
    } else {
        // Views and wrappers stay views: nothing is copied.
        p12_ = other.p12_;
        p4_ = other.p4_;
        writable_ = other.writable_;
    }
}

CXlOper& CXlOper::operator=(const CXlOper& other) {
    if (this == &other) return *this;
    XLOPER12 copy = Nil12();
    bool has = true;
    if (other.p12_) {
        qn::toolkit::CopyOwned(*other.p12_, copy);
    } else if (other.p4_) {
        qn::toolkit::CopyOwned(*other.p4_, copy);
    } else {
        has = false;
    }
    if (!has && !(writable_ && !Owns())) {
        Release();
        p12_ = nullptr;
        p4_ = nullptr;
        writable_ = false;
        return *this;
    }
    Slot() = copy;  // an element view receives nil for an unset source
    return *this;
}

CXlOper& CXlOper::operator=(CXlOper&& other) noexcept {
    if (this == &other) return *this;
    if (other.Owns()) {
        XLOPER12 moved = other.own_;
        other.own_ = Nil12();
        other.p12_ = nullptr;
        other.writable_ = false;
        Slot() = moved;
        return *this;
    }
    try {
        *this = static_cast<const CXlOper&>(other);
    } catch (...) {
        // Out of memory while copying: leave the target as #VALUE!.
        Slot().xltype = xltypeErr;
        const_cast<XLOPER12*>(p12_)->val.err = xlerrValue;
    }
    return *this;
}

CXlOper::~CXlOper() {
    if (Owns()) qn::toolkit::FreeOwned(own_);
}

void CXlOper::Release() noexcept {
    if (writable_ && p12_) qn::toolkit::FreeOwned(*const_cast<XLOPER12*>(p12_));
}

XLOPER12& CXlOper::Slot() {
    if (writable_ && p12_) {
        auto* slot = const_cast<XLOPER12*>(p12_);
        qn::toolkit::FreeOwned(*slot);
        return *slot;
    }
    own_ = Nil12();
    p12_ = &own_;
    p4_ = nullptr;
    writable_ = true;
    return own_;
}

std::uint32_t CXlOper::GetType() const noexcept {
    if (p12_) return p12_->xltype & xltypeMask;
    if (p4_) return p4_->xltype & xltypeMask;
    return 0;
}

double CXlOper::GetNum() const {
    std::uint32_t t = GetType();
    if (t == xltypeNum) return p12_ ? p12_->val.num : p4_->val.num;
    if (t == xltypeInt) return p12_ ? p12_->val.w : p4_->val.w;
    if (!IsInitialized()) throw CXlUninitializedOperException();
    throw CXlBadOperTypeException();
}

bool CXlOper::GetBool() const {
    if (GetType() == xltypeBool) return p12_ ? p12_->val.xbool != 0 : p4_->val.xbool != 0;
    if (!IsInitialized()) throw CXlUninitializedOperException();
    throw CXlBadOperTypeException();
}

int CXlOper::GetError() const {
    if (GetType() == xltypeErr) return p12_ ? p12_->val.err : p4_->val.err;
    if (!IsInitialized()) throw CXlUninitializedOperException();
    throw CXlBadOperTypeException();
}

std::u16string CXlOper::GetStringW() const {
    if (GetType() == xltypeStr)
        return p12_ ? std::u16string(View12(p12_->val.str))
                    : qn::excel::AnsiToUtf16(View4(p4_->val.str));
    if (!IsInitialized()) throw CXlUninitializedOperException();
    throw CXlBadOperTypeException();
}

std::string CXlOper::GetStringA() const {
    if (GetType() == xltypeStr)
        return p12_ ? qn::excel::Utf16ToAnsi(View12(p12_->val.str)) : std::string(View4(p4_->val.str));
    if (!IsInitialized()) throw CXlUninitializedOperException();
    throw CXlBadOperTypeException();
}

int CXlOper::GetRows() const {
    if (!IsInitialized()) return 0;
    if (GetType() != xltypeMulti) return 1;
    return p12_ ? p12_->val.array.rows : p4_->val.array.rows;
}

int CXlOper::GetCols() const {
    if (!IsInitialized()) return 0;
    if (GetType() != xltypeMulti) return 1;
    return p12_ ? p12_->val.array.columns : p4_->val.array.columns;
}

CXlOper CXlOper::Cell(int row, int column) {
    if (row < 0 || column < 0 || row >= GetRows() || column >= GetCols()) throw CXlOutOfRangeException();
    if (GetType() != xltypeMulti) {
        if (p4_) return CXlOper(p4_, ViewTag{});
        return CXlOper(const_cast<XLOPER12*>(p12_), writable_, ViewTag{});
    }
    if (p4_) {
        return CXlOper(&p4_->val.array.lparray[static_cast<std::int64_t>(row) * GetCols() + column],
                       ViewTag{});
    }
    XLOPER12* item = &p12_->val.array.lparray[static_cast<std::int64_t>(row) * GetCols() + column];
    return CXlOper(item, writable_, ViewTag{});
}

CXlOper CXlOper::Cell(int row, int column) const {
    CXlOper view = const_cast<CXlOper*>(this)->Cell(row, column);
    view.writable_ = false;
    return view;
}

bool CXlOper::AllocArray(int rows, int columns) { return AllocArray(rows, columns, CXlOper()); }

bool CXlOper::AllocArray(int rows, int columns, const CXlOper& fill) {
    if (rows <= 0 || columns <= 0 || rows > kMaxRows12 || columns > kMaxCols12) return false;
    XLOPER12 element = Nil12();
    if (fill.p12_) {
        qn::toolkit::CopyOwned(*fill.p12_, element);
    } else if (fill.p4_) {
        qn::toolkit::CopyOwned(*fill.p4_, element);
    }
    std::int64_t n = static_cast<std::int64_t>(rows) * columns;
    XLOPER12* items = nullptr;
    try {
        items = new XLOPER12[n];
        for (std::int64_t i = 0; i < n; ++i) items[i] = Nil12();
        for (std::int64_t i = 0; i < n; ++i) qn::toolkit::CopyOwned(element, items[i]);
    } catch (...) {
        if (items) {
            for (std::int64_t i = 0; i < n; ++i) qn::toolkit::FreeOwned(items[i]);
            delete[] items;
        }
        qn::toolkit::FreeOwned(element);
        throw;
    }
    qn::toolkit::FreeOwned(element);
    XLOPER12& slot = Slot();
    slot.val.array.lparray = items;
    slot.val.array.rows = rows;
    slot.val.array.columns = columns;
    slot.xltype = xltypeMulti;
    return true;
}

CXlOper& CXlOper::SetNum(double value) {
    XLOPER12& s = Slot();
    s.val.num = value;
    s.xltype = xltypeNum;
    return *this;
}

CXlOper& CXlOper::SetInt(int value) { return SetNum(value); }

CXlOper& CXlOper::SetBool(bool value) {
    XLOPER12& s = Slot();
    s.val.xbool = value ? 1 : 0;
    s.xltype = xltypeBool;
    return *this;
}

CXlOper& CXlOper::SetError(int errorCode, bool) {
    XLOPER12& s = Slot();
    s.val.err = errorCode;
    s.xltype = xltypeErr;
    return *this;
}

CXlOper& CXlOper::SetString(std::u16string_view text) {
    if (text.size() > static_cast<std::size_t>(kMaxString12)) throw CXlStringTooLongException();
    XCHAR* s = NewString12(text);
    XLOPER12& slot = Slot();
    slot.val.str = s;
    slot.xltype = xltypeStr;
    return *this;
}

CXlOper& CXlOper::SetString(const char16_t* text) {
    return SetString(text ? std::u16string_view(text) : std::u16string_view());
}

CXlOper& CXlOper::SetString(const char* text) {
    return SetStringA(text ? std::string_view(text) : std::string_view());
}

CXlOper& CXlOper::SetStringA(std::string_view text) { return SetString(qn::excel::AnsiToUtf16(text)); }

CXlOper& CXlOper::SetMissing() {
    Slot().xltype = xltypeMissing;
    return *this;
}

CXlOper& CXlOper::SetNil() {
    Slot().xltype = xltypeNil;
    return *this;
}

CXlOper& CXlOper::AssignScalar(const CXlOper& source) {
    switch (source.GetType()) {
        case xltypeNum:
        case xltypeInt:
            return SetNum(source.GetNum());
        case xltypeStr:
            return SetString(source.GetStringW());
        case xltypeBool:
            return SetBool(source.GetBool());
        case xltypeErr:
            return SetError(source.GetError());
        case xltypeNil:
            return SetNil();
        case xltypeMissing:
            return SetMissing();
        case 0:
            throw CXlUninitializedOperException();
        default:
            throw CXlBadOperTypeException();
    }
}

namespace {
// What the conversions share: a one-cell array or a reference that coerces
// to a value converts as that value, an uninitialised operand throws unless
// the caller asked for a flag, and `scalar` reads the other types (false for
// a type it does not take). On failure the flag is cleared or `expected`
// thrown.
template <class T, class Scalar>
T Convert(const CXlOper& oper, bool* ok, T (CXlOper::*again)(bool*) const, int expected, Scalar scalar) {
    T value{};
    bool good = false;
    switch (oper.GetType()) {
        case xltypeMulti:
            if (oper.GetCount() == 1) return (oper.Cell(0, 0).*again)(ok);
            break;
        case xltypeRef:
        case xltypeSRef: {
            CXlOper v = oper.Coerced();
            if (!v.IsRef()) return (v.*again)(ok);
            break;
        }
        case 0:
            if (!ok) throw CXlUninitializedOperException();
            break;
        default:
            good = scalar(value);
            break;
    }
    if (ok) *ok = good;
    if (!good) {
        if (!ok) ThrowConversion(expected);
        return T{};
    }
    return value;
}
}  // namespace

double CXlOper::ToDouble(bool* ok) const {
    return Convert(*this, ok, &CXlOper::ToDouble, CXlMessage::ExpectedNumber, [this](double& value) {
        switch (GetType()) {
            case xltypeNum:
            case xltypeInt:
                value = GetNum();
                return true;
            case xltypeBool:
                value = GetBool() ? 1.0 : 0.0;
                return true;
            case xltypeNil:
                value = 0;
                return true;
            case xltypeStr:
                return ParseNumber(GetStringW(), value);
            default:
                return false;
        }
    });
}

int CXlOper::ToInt(bool* ok) const {
    bool good = true;
    double d = ToDouble(ok ? &good : nullptr);
    double t = std::trunc(d);
    if (good && (t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max())) {
        if (!ok) ThrowConversion(CXlMessage::OutOfRange);
        good = false;
    }
    if (ok) *ok = good;
    return good ? static_cast<int>(t) : 0;
}

bool CXlOper::ToBool(bool* ok) const {
    return Convert(*this, ok, &CXlOper::ToBool, CXlMessage::ExpectedBoolean, [this](bool& value) {
        switch (GetType()) {
            case xltypeBool:
                value = GetBool();
                return true;
            case xltypeNum:
            case xltypeInt:
                value = GetNum() != 0;
                return true;
            case xltypeNil:
                value = false;
                return true;
            case xltypeStr: {
                std::u16string s = GetStringW();
                value = EqualsIgnoreCase(s, "TRUE");
                return value || EqualsIgnoreCase(s, "FALSE");
            }
            default:
                return false;
        }
    });
}

std::u16string CXlOper::ToWString(bool* ok) const {
    return Convert(*this, ok, &CXlOper::ToWString, CXlMessage::ExpectedText, [this](std::u16string& value) {
        switch (GetType()) {
            case xltypeStr:
                value = GetStringW();
                return true;
            case xltypeNum:
            case xltypeInt:
                value = FormatGeneral(GetNum());
                return true;
            case xltypeBool:
                value = GetBool() ? u"TRUE" : u"FALSE";
                return true;
            case xltypeNil:
            case xltypeMissing:
                return true;
            default:
                return false;
        }
    });
}

std::string CXlOper::ToString(bool* ok) const { return qn::excel::Utf16ToAnsi(ToWString(ok)); }

bool CXlOper::TryGetDouble(double& value) const noexcept {
    if (!IsNumber()) return false;
    value = p12_ ? (GetType() == xltypeInt ? p12_->val.w : p12_->val.num)
                 : (GetType() == xltypeInt ? p4_->val.w : p4_->val.num);
    return true;
}

int CXlOper::Excel(int function, int count, const CXlOper* const* operands) {
    if (count < 0 || count > xlMaxOpers12 || (count > 0 && !operands)) return xlretInvCount;
    // Operands of the older interface are copied into the 12 form first.
    std::vector<CXlOper> converted;
    std::vector<LPXLOPER12> list;
    list.reserve(static_cast<std::size_t>(count));
    converted.reserve(static_cast<std::size_t>(count));
    XLOPER12 missing = Nil12();
    missing.xltype = xltypeMissing;
    for (int i = 0; i < count; ++i) {
        const CXlOper* op = operands[i];
        if (!op || !op->IsInitialized()) {
            list.push_back(&missing);
        } else if (op->p12_) {
            list.push_back(const_cast<XLOPER12*>(op->p12_));
        } else {
            converted.emplace_back(*op);
            list.push_back(const_cast<XLOPER12*>(converted.back().p12_));
        }
    }
    XLOPER12 answer = Nil12();
    int rc = Excel12v(function, &answer, count, list.data());
    if (rc != xlretSuccess) {
        SetError(xlerrValue);
        return rc;
    }
    XLOPER12 copy = Nil12();
    try {
        qn::toolkit::CopyOwned(answer, copy);
    } catch (...) {
        Excel12(xlFree, nullptr, 1, &answer);
        throw;
    }
    Excel12(xlFree, nullptr, 1, &answer);
    Slot() = copy;
    return rc;
}

CXlOper CXlOper::Coerced() const {
    if (!IsRef()) return CXlOper(*this);
    CXlOper out;
    out.Excel(xlCoerce, 1, std::array<const CXlOper*, 1>{this}.data());
    return out;
}

void CXlOper::SetReturn(CXlOper* returned) {
    if (returned == nullptr || returned == this) return;
    CXlOper& error = StaticError();
    if (returned == &error) {
        *this = std::move(error);
        return;
    }
    throw CXlIllegalArgumentException(std::string(CXlMessage::GetTextA(CXlMessage::IllegalResult)));
}

CXlOper* CXlOper::RetError(int errorCode) {
    CXlOper& error = StaticError();
    error.SetError(errorCode);
    return &error;
}

LPXLOPER12 CXlOper::Ret12() {
    ReturnBuffers& b = Buffers();
    // A value the host never handed back is released before reuse.
    if (b.r12.xltype & xlbitDLLFree) qn::toolkit::FreeOwned(b.r12);
    b.r12 = Nil12();
    if (!IsInitialized()) SetError(xlerrValue);
    if (Owns()) {
        b.r12 = own_;
        own_ = Nil12();  // this object keeps an owned nil
    } else {
        try {
            if (p12_)
                qn::toolkit::CopyOwned(*p12_, b.r12);
            else
                qn::toolkit::CopyOwned(*p4_, b.r12);
        } catch (...) {
            b.r12.val.err = xlerrValue;
            b.r12.xltype = xltypeErr;
        }
    }
    if (HoldsMemory(b.r12.xltype)) b.r12.xltype |= xlbitDLLFree;
    return &b.r12;
}

LPXLOPER CXlOper::Ret4() {
    ReturnBuffers& b = Buffers();
    if (b.r4.xltype & xlbitDLLFree) qn::toolkit::FreeOwned(b.r4);
    b.r4 = Nil4();
    if (!IsInitialized()) SetError(xlerrValue);
    try {
        if (p12_) {
            qn::toolkit::ConvertOwned(*p12_, b.r4);
        } else {
            XLOPER12 tmp = Nil12();
            qn::toolkit::CopyOwned(*p4_, tmp);
            try {
                qn::toolkit::ConvertOwned(tmp, b.r4);
            } catch (...) {
                qn::toolkit::FreeOwned(tmp);
                throw;
            }
            qn::toolkit::FreeOwned(tmp);
        }
    } catch (...) {
        b.r4 = Nil4();
        b.r4.val.err = xlerrValue;
        b.r4.xltype = xltypeErr;
    }
    if (HoldsMemory(b.r4.xltype)) b.r4.xltype |= xlbitDLLFree;
    return &b.r4;
}
