/*
 * Keeps spreadsheet operands in memory the toolkit owns and moves them between the host's two
 * interfaces, the 12 form and the older narrow one. CopyOwned deep-copies an operand into either
 * form, recoding text and checking the narrow form's limits, and FreeOwned gives the memory back.
 * Arrays live in one block behind a small header whose bound lets a free skip elements that hold
 * nothing. CXlOper either owns an XLOPER12 in own_ or views an operand of either form or one array
 * element, and most writes go through Slot, which frees the old value first. Results reach the
 * host through per-thread buffers flagged xlbitDLLFree, or through a per-thread error object.
 */
#include "platform/entry/thread_storage.h"
#include "platform/toolkit/xloper.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/excel/counted_string.h"
#include "platform/excel/xltext.h"
#include "platform/toolkit/message.h"

namespace {

using qn::excel::BasicMRef;
using qn::excel::BasicOper;
using qn::excel::BasicRef;
using qn::excel::Interface12;
using qn::excel::Interface4;
using qn::excel::NewCountedString;
using qn::excel::ViewCounted;

// Largest row and column counts FitsArray accepts for an array that AllocArray builds.
constexpr int kMaxRows12 = 1048576;
constexpr int kMaxCols12 = 16384;

// Counter that CountAutoFree raises with a relaxed add and AutoFreeCount reads; it orders nothing,
// it only counts.
std::atomic<std::uint64_t> g_autoFrees{0};

// Zeroes the whole union before setting the type, so no bytes of an earlier value survive; this is
// the reset state that every free and every fresh copy starts from.
template <class I>
BasicOper<I> Nil() noexcept {
    BasicOper<I> x;
    std::memset(&x, 0, sizeof x);
    x.xltype = xltypeNil;
    return x;
}

// Text of either interface in the unit of interface To.
template <class To, class Char>
std::basic_string<typename To::Char> Recode(std::basic_string_view<Char> text) {
    if constexpr (std::is_same_v<typename To::Char, Char>) {
        return std::basic_string<Char>(text);
    } else if constexpr (std::is_same_v<Char, char>) {
        return qn::excel::AnsiToUtf16(text);
    } else {
        return qn::excel::Utf16ToAnsi(text);
    }
}

// Reads the counted string of either interface as UTF-16, recoding only when the source is the
// narrow form.
template <class I>
std::u16string Utf16Of(const BasicOper<I>& x) {
    return Recode<Interface12>(ViewCounted<I>(x.val.str));
}

template <class I>
std::string AnsiOf(const BasicOper<I>& x) {
    return Recode<Interface4>(ViewCounted<I>(x.val.str));
}

// Looks at the type bits only, so xlbitDLLFree and other flags do not hide the type. Unlike
// OwnsMemory it does not exclude the shared empty text; FreeOwned skips that text later.
bool HoldsMemory(std::uint32_t type) {
    type &= xltypeMask;
    return type == xltypeStr || type == xltypeMulti || type == xltypeRef;
}

// Numeric text: optional blanks, sign, digits with at most one point, an
// optional exponent; nothing else (no hex, no "inf").
bool ParseNumber(std::u16string_view text, double& value) {
    // Characters above 0x7F reject the whole text, so only ASCII reaches strtod.
    std::string s;
    for (char16_t c : qn::toolkit::TrimNumberBlanks(text)) {
        if (c > 0x7F) return false;
        s.push_back(static_cast<char>(c));
    }
    std::size_t i = 0;
    // On empty text s[0] is the string's terminating null, so the sign test fails and the !digits
    // test below rejects the text.
    if (s[i] == '+' || s[i] == '-') ++i;
    bool digits = false, point = false;
    // A second point ends the scan and then fails the i != s.size() test: "1.2.3" stops at index 3
    // of 5. ".5" and "5." pass, because a digit on either side is enough.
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
    // An exponent mark needs at least one digit after its optional sign, so "1e" and "1e+" are
    // rejected.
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
    // Text that overflows, such as "1e999", passes the shape tests but strtod gives infinity,
    // which fails here.
    return std::isfinite(value);
}

// %.15G keeps 15 significant digits and drops trailing zeros: 0.1+0.2 gives "0.3", and 1e20 gives
// "1E+20", because exponents of 15 or more take the E form.
std::u16string FormatGeneral(double value) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    return qn::excel::AnsiToUtf16(buf);
}

// Only a-z in a are folded to upper case, so b must be upper-case ASCII; any other unit of a must
// match b exactly.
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

// Formats the given message with the single argument "value" and throws it as a conversion
// failure.
[[noreturn]] void ThrowConversion(int message) {
    throw CXlConversionException(CXlMessage::FormatA(message, {"value"}));
}

// The per-thread return buffer of one interface; a value the host never
// handed back is released with the thread.
template <class I>
struct ReturnBuffer {
    // Starts as nil, so a thread that never returns a value frees nothing.
    BasicOper<I> oper = Nil<I>();
    ~ReturnBuffer() {
        if (oper.xltype & xlbitDLLFree) qn::toolkit::FreeOwned(oper);
    }
};

// One buffer per interface and per thread: the pointer RetAs returns stays valid until the same
// thread's next RetAs of the same interface.
template <class I>
qn::entry::PerThread<ReturnBuffer<I>> g_returnBuffer;

// The calling thread's buffer; std::bad_alloc when it cannot be made.
template <class I>
BasicOper<I>& ReturnSlot() {
    return g_returnBuffer<I>.Get().oper;
}

// The per-thread object that RetError fills and SetReturn recognises by its address.
qn::entry::PerThread<CXlOper> g_error;

CXlOper& StaticError() { return g_error.Get(); }

}  // namespace

namespace qn::toolkit {

// Only spaces and tabs are trimmed: u"  12\t" becomes u"12", and text that is empty or all blanks
// becomes an empty view.
std::u16string_view TrimNumberBlanks(std::u16string_view text) noexcept {
    constexpr std::u16string_view kBlanks = u" \t";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::u16string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A counted string whose count unit is 0; its address, not its content, marks an owned empty
// string.
XCHAR gSharedEmptyText12[1] = {0};

namespace {
// Copies into the older interface keep to its limits; copies into the 12
// interface always fit.
template <class To>
constexpr bool kNarrow = std::is_same_v<To, Interface4>;

// The empty text that every owned empty string shares, never written and
// never freed: the blank cells of a result array (an exhibit's, a range's)
// are often most of it, and a string of their own would cost an allocation
// per cell.
template <class I>
typename I::Char* SharedEmptyText() noexcept {
    // OwnsMemory and FreeOwned compare against this address, so this array is never written or
    // passed to delete[].
    static typename I::Char empty[1] = {0};
    return empty;
}
// The 12 form's is visible to the inline writers of the header.
template <>
XCHAR* SharedEmptyText<Interface12>() noexcept {
    return gSharedEmptyText12;
}

// True when freeing the value would give memory back.
template <class I>
bool OwnsMemory(const BasicOper<I>& x) noexcept {
    // Multi arrays and multi-area references always hold a block; a single-area reference keeps
    // its area inline and holds none.
    const std::uint32_t type = x.xltype & xltypeMask;
    if (type == xltypeStr) return x.val.str != SharedEmptyText<I>();
    return (type & (xltypeMulti | xltypeRef)) != 0;
}

// Frees the first n elements (those up to the header's bound) and the block.
template <class I>
void FreeItems(BasicOper<I>* items, std::int64_t n) noexcept;

// The elements of an array the toolkit owns follow a small header in one
// block. The header bounds where a free must look: no element at or past
// `ownedEnd` holds memory, so handing back a result array of numbers and
// shared blanks does not visit its elements. Whatever may put memory into
// an element moves the bound past it: a copy, an owning fill, a writable
// view of the element.
struct alignas(std::max_align_t) ElementsHeader {
    // One past the highest element index that may hold memory; 0 means no element needs a visit
    // when the block is freed.
    std::int64_t ownedEnd = 0;
};

// The header starts with ownedEnd 0 and the elements are left unset, so callers fill them before
// the block is read or freed; the block is freed only through DeleteElements or FreeItems, never
// with delete[].
template <class I>
BasicOper<I>* NewElements(std::int64_t n) {
    void* block = ::operator new(sizeof(ElementsHeader) + static_cast<std::size_t>(n) * sizeof(BasicOper<I>));
    auto* header = new (block) ElementsHeader;
    return reinterpret_cast<BasicOper<I>*>(header + 1);
}

// Steps back one header from the first element, which is only meaningful for a pointer that
// NewElements returned.
template <class I>
ElementsHeader& HeaderOf(BasicOper<I>* items) noexcept {
    return reinterpret_cast<ElementsHeader*>(items)[-1];
}

template <class I>
void DeleteElements(BasicOper<I>* items) noexcept {
    ::operator delete(&HeaderOf(items));
}

// The bound only grows: with ownedEnd 3, index 7 raises it to 8, while index 1 leaves it at 3.
template <class I>
void MayOwnUpTo(BasicOper<I>* items, std::int64_t index) noexcept {
    ElementsHeader& header = HeaderOf(items);
    header.ownedEnd = std::max(header.ownedEnd, index + 1);
}

// n converted copies in a new block; if one copy throws, the ones made are
// freed with the block.
template <class To, class From>
BasicOper<To>* CopyItems(const BasicOper<From>* from, std::int64_t n) {
    auto* items = NewElements<To>(n);
    // Nil elements first, so a free after a throw reads defined types.
    std::fill(items, items + n, Nil<To>());
    // Copies of numbers and blanks past the last owning one need no visit
    // when they are freed.
    std::int64_t& ownedEnd = HeaderOf(items).ownedEnd;
    try {
        for (std::int64_t i = 0; i < n; ++i) {
            CopyOwned(from[i], items[i]);
            // CopyOwned writes its target only on success, so after a throw at i the element
            // items[i] is still nil and the current bound covers exactly the copies made. For
            // [num, str, num, num] the bound ends at 2.
            if (OwnsMemory(items[i])) ownedEnd = i + 1;
        }
    } catch (...) {
        FreeItems(items, n);
        throw;
    }
    return items;
}

// Copies into the 12 form always pass. For the narrow form, an area must be non-empty, must not
// start below zero, and must end within the narrow Row and Col types.
template <class To, class From>
bool FitsArea(const BasicRef<From>& r) {
    if constexpr (!kNarrow<To>) {
        return true;
    } else {
        using Row = typename To::Row;
        using Col = typename To::Col;
        return r.rwFirst >= 0 && r.rwLast <= std::numeric_limits<Row>::max() && r.colFirst >= 0 &&
               r.colLast <= std::numeric_limits<Col>::max() && r.rwFirst <= r.rwLast && r.colFirst <= r.colLast;
    }
}

// Casts without checking; callers that narrow check FitsArea first.
template <class To, class From>
BasicRef<To> AreaOf(const BasicRef<From>& r) {
    using Row = typename To::Row;
    using Col = typename To::Col;
    return {static_cast<Row>(r.rwFirst), static_cast<Row>(r.rwLast), static_cast<Col>(r.colFirst),
            static_cast<Col>(r.colLast)};
}

// A reference list sized for its areas (the struct holds one); null when an
// area does not fit the target interface.
template <class To, class From>
BasicMRef<To>* CopyAreas(const BasicMRef<From>* m) {
    // A null list is treated as zero areas.
    const std::uint16_t count = m ? m->count : 0;
    for (std::uint16_t i = 0; i < count; ++i)
        if (!FitsArea<To>(m->reftbl[i])) return nullptr;
    // The struct already holds one area, so only count-1 more are added: 3 areas take the struct
    // plus 2 extra areas, and 0 areas still take the bare struct.
    const std::size_t bytes = sizeof(BasicMRef<To>) + (count ? count - 1 : 0) * sizeof(BasicRef<To>);
    auto* copy = static_cast<BasicMRef<To>*>(::operator new(bytes));
    std::memset(copy, 0, bytes);
    copy->count = count;
    for (std::uint16_t i = 0; i < count; ++i) copy->reftbl[i] = AreaOf<To>(m->reftbl[i]);
    return copy;
}

template <class To>
void SetError(BasicOper<To>& out, int code) {
    out.val.err = static_cast<typename To::Err>(code);
    out.xltype = xltypeErr;
}

// An integer stays an integer when it fits the target's Int type; otherwise it becomes a number of
// the same value.
template <class To, class From>
void CopyInt(const BasicOper<From>& from, BasicOper<To>& out) {
    using Int = typename To::Int;
    if (from.val.w >= std::numeric_limits<Int>::min() && from.val.w <= std::numeric_limits<Int>::max()) {
        out.val.w = static_cast<Int>(from.val.w);
        out.xltype = xltypeInt;
    } else {
        out.val.num = from.val.w;
        out.xltype = xltypeNum;
    }
}

// Empty text never allocates; it takes the shared empty text, which FreeOwned skips.
template <class I>
typename I::Char* NewOwnedText(qn::excel::CountedView<I> text) {
    return text.empty() ? SharedEmptyText<I>() : NewCountedString<I>(text);
}

// Text of the same interface copies its units; otherwise it is recoded first, so the count comes
// from the recoded length.
template <class To, class From>
void CopyText(const BasicOper<From>& from, BasicOper<To>& out) {
    if constexpr (std::is_same_v<To, From>)
        out.val.str = NewOwnedText<To>(ViewCounted<From>(from.val.str));
    else
        out.val.str = NewOwnedText<To>(Recode<To>(ViewCounted<From>(from.val.str)));
    out.xltype = xltypeStr;
}

// A malformed array is #VALUE!; one beyond the target's limits #NUM!.
template <class To, class From>
void CopyArray(const BasicOper<From>& from, BasicOper<To>& out) {
    const auto rows = from.val.array.rows;
    const auto cols = from.val.array.columns;
    // Zero or negative sizes and a null element pointer cannot be copied and give #VALUE!.
    if (rows <= 0 || cols <= 0 || !from.val.array.lparray) return SetError(out, xlerrValue);
    // Both sizes are positive here, so the casts to unsigned keep their values.
    if (static_cast<std::uint64_t>(rows) > std::numeric_limits<typename To::ArrayRows>::max() ||
        static_cast<std::uint64_t>(cols) > std::numeric_limits<typename To::ArrayCols>::max())
        return SetError(out, xlerrNum);
    // The product is taken in 64 bits, so rows times columns cannot overflow int; sizes and type
    // are set only after CopyItems returns, so a throw leaves out as nil.
    out.val.array.lparray = CopyItems<To>(from.val.array.lparray, static_cast<std::int64_t>(rows) * cols);
    out.val.array.rows = static_cast<typename To::ArrayRows>(rows);
    out.val.array.columns = static_cast<typename To::ArrayCols>(cols);
    out.xltype = xltypeMulti;
}

template <class To, class From>
void CopyReference(const BasicOper<From>& from, BasicOper<To>& out) {
    // A single area that fails FitsArea becomes #REF!, and so does a multi-area list when any one
    // of its areas fails.
    if ((from.xltype & xltypeMask) == xltypeSRef) {
        if (!FitsArea<To>(from.val.sref.ref)) return SetError(out, xlerrRef);
        out.val.sref.count = 1;
        out.val.sref.ref = AreaOf<To>(from.val.sref.ref);
        out.xltype = xltypeSRef;
        return;
    }
    out.val.mref.lpmref = CopyAreas<To>(from.val.mref.lpmref);
    if (!out.val.mref.lpmref) return SetError(out, xlerrRef);
    // The sheet id is copied unchanged; only the areas are converted.
    out.val.mref.idSheet = from.val.mref.idSheet;
    out.xltype = xltypeRef;
}
}  // namespace

template <class I>
void FreeOwned(BasicOper<I>& oper) noexcept {
    switch (oper.xltype & xltypeMask) {
        case xltypeStr:
            if (oper.val.str != SharedEmptyText<I>()) delete[] oper.val.str;
            break;
        case xltypeMulti: {
            const std::int64_t n = static_cast<std::int64_t>(oper.val.array.rows) * oper.val.array.columns;
            // A null element pointer is skipped, so a nil-filled multi with no block frees
            // nothing.
            if (oper.val.array.lparray != nullptr) FreeItems(oper.val.array.lparray, n);
            break;
        }
        case xltypeRef:
            ::operator delete(oper.val.mref.lpmref);
            break;
        default:
            break;
    }
    oper = Nil<I>();
}

namespace {
template <class I>
void FreeItems(BasicOper<I>* items, std::int64_t n) noexcept {
    // Most elements of a result array (numbers, shared blanks) own nothing,
    // and none past the header's bound does.
    const std::int64_t end = std::min(n, HeaderOf(items).ownedEnd);
    for (std::int64_t i = 0; i < end; ++i)
        if (OwnsMemory(items[i])) FreeOwned(items[i]);
    DeleteElements(items);
}
}  // namespace

template <class To, class From>
void CopyOwned(const BasicOper<From>& from, BasicOper<To>& to) {
    BasicOper<To> out = Nil<To>();
    const std::uint32_t type = from.xltype & xltypeMask;
    switch (type) {
        case xltypeNum:
            out.val.num = from.val.num;
            out.xltype = xltypeNum;
            break;
        case xltypeBool:
            // Any non-zero boolean becomes exactly 1.
            out.val.xbool = from.val.xbool ? 1 : 0;
            out.xltype = xltypeBool;
            break;
        case xltypeErr:
            SetError(out, from.val.err);
            break;
        case xltypeInt:
            CopyInt(from, out);
            break;
        case xltypeMissing:
        case xltypeNil:
            out.xltype = static_cast<typename To::Type>(type);
            break;
        case xltypeStr:
            CopyText(from, out);
            break;
        case xltypeSRef:
        case xltypeRef:
            CopyReference(from, out);
            break;
        case xltypeMulti:
            CopyArray(from, out);
            break;
        // A type the switch does not know becomes #VALUE! instead of being copied by its bits.
        default:
            SetError(out, xlerrValue);
            break;
    }
    to = out;
}

// The two frees and the four copy directions (12 or narrow into 12 or narrow) are compiled here
// for the header's users.
template void FreeOwned(XLOPER12&) noexcept;
template void FreeOwned(XLOPER&) noexcept;
template void CopyOwned(const XLOPER12&, XLOPER12&);
template void CopyOwned(const XLOPER&, XLOPER12&);
template void CopyOwned(const XLOPER12&, XLOPER&);
template void CopyOwned(const XLOPER&, XLOPER&);

std::uint64_t AutoFreeCount() noexcept { return g_autoFrees.load(); }
void CountAutoFree() noexcept { g_autoFrees.fetch_add(1, std::memory_order_relaxed); }

}  // namespace qn::toolkit

// ---------------------------------------------------------------------------

CXlOper::CXlOper() noexcept : own_(Nil<Interface12>()) {}

// Wraps a host operand read-only; nothing is copied, so the operand must outlive this object and
// its views.
CXlOper::CXlOper(const XLOPER12* oper) noexcept : own_(Nil<Interface12>()), p12_(oper) {}

CXlOper::CXlOper(const XLOPER* oper) noexcept : own_(Nil<Interface12>()), p4_(oper) {}

// Each value constructor starts unset and then sets, so the result owns its value.
CXlOper::CXlOper(double value) : CXlOper() { SetNum(value); }
CXlOper::CXlOper(std::u16string_view text) : CXlOper() { SetString(text); }
CXlOper::CXlOper(const char* text) : CXlOper() { SetString(text); }

// An element view; `writable` decides whether setters write into the element or detach into an
// owned value.
CXlOper::CXlOper(XLOPER12* element, bool writable, ViewTag) noexcept
    : own_(Nil<Interface12>()), p12_(element), writable_(writable) {}

// A view into the narrow form is always read-only: writes through Slot detach it into an owned 12
// value.
CXlOper::CXlOper(const XLOPER* element, ViewTag) noexcept : own_(Nil<Interface12>()), p4_(element) {}

// A deep copy in the 12 form whatever the source's form, so the copy always owns and can write; an
// unset source gives an unset copy.
CXlOper::CXlOper(const CXlOper& other) : CXlOper() {
    if (!other.IsInitialized()) return;
    other.Read([this](const auto& x) { qn::toolkit::CopyOwned(x, own_); });
    p12_ = &own_;
    writable_ = true;
}

// An owned value moves by its bits and the source is left unset; nothing is freed twice because
// the source's own_ becomes nil.
CXlOper::CXlOper(CXlOper&& other) noexcept : own_(Nil<Interface12>()) {
    if (other.Owns()) {
        own_ = other.own_;
        p12_ = &own_;
        writable_ = true;
        other.own_ = Nil<Interface12>();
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
    // An unset source leaves this object unset and frees what it owned. A writable element view
    // instead receives nil below, because the array slot must keep a defined value.
    if (!other.IsInitialized() && !(writable_ && !Owns())) {
        Release();
        p12_ = nullptr;
        p4_ = nullptr;
        writable_ = false;
        return *this;
    }
    // The copy is built before Slot frees the current value, so a source that views this object's
    // own storage is read while still live, and a failed copy leaves this object unchanged.
    XLOPER12 copy = Nil<Interface12>();
    if (other.IsInitialized()) other.Read([&copy](const auto& x) { qn::toolkit::CopyOwned(x, copy); });
    Slot() = copy;  // an element view receives nil for an unset source
    return *this;
}

CXlOper& CXlOper::operator=(CXlOper&& other) noexcept {
    if (this == &other) return *this;
    // An owned source moves in by its bits; Slot frees this object's old value first, or writes
    // into the element this object views.
    if (other.Owns()) {
        XLOPER12 moved = other.own_;
        other.own_ = Nil<Interface12>();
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

// Only an owned value is freed; views and wrappers leave their target alone.
CXlOper::~CXlOper() {
    if (Owns()) qn::toolkit::FreeOwned(own_);
}

void CXlOper::Release() noexcept {
    // Frees through any writable pointer, so for a writable element view this resets the array
    // element itself to nil.
    if (writable_ && p12_) qn::toolkit::FreeOwned(*const_cast<XLOPER12*>(p12_));
}

// Writable targets (the owned value or a writable element) are freed and handed back for the
// caller to fill. A read-only view or an unset object instead becomes owned, so a write never
// reaches memory the object may not change.
XLOPER12& CXlOper::Slot() {
    if (writable_ && p12_) {
        auto* slot = const_cast<XLOPER12*>(p12_);
        qn::toolkit::FreeOwned(*slot);
        return *slot;
    }
    own_ = Nil<Interface12>();
    p12_ = &own_;
    p4_ = nullptr;
    writable_ = true;
    return own_;
}

std::uint32_t CXlOper::GetType() const noexcept {
    // 0 means unset; the mask drops xlbitDLLFree and other flags from the reported type.
    if (!IsInitialized()) return 0;
    return Read([](const auto& x) -> std::uint32_t { return x.xltype & xltypeMask; });
}

// An integer comes back widened to double; an unset operand and a wrong type throw different
// exceptions.
double CXlOper::GetNum() const {
    const std::uint32_t t = GetType();
    if (t == xltypeNum || t == xltypeInt)
        return Read([t](const auto& x) -> double { return t == xltypeInt ? x.val.w : x.val.num; });
    if (!IsInitialized()) throw CXlUninitializedOperException();
    throw CXlBadOperTypeException();
}

bool CXlOper::GetBool() const {
    if (GetType() == xltypeBool) return Read([](const auto& x) { return x.val.xbool != 0; });
    if (!IsInitialized()) throw CXlUninitializedOperException();
    throw CXlBadOperTypeException();
}

int CXlOper::GetError() const {
    if (GetType() == xltypeErr) return Read([](const auto& x) -> int { return x.val.err; });
    if (!IsInitialized()) throw CXlUninitializedOperException();
    throw CXlBadOperTypeException();
}

std::u16string CXlOper::GetStringW() const {
    if (GetType() == xltypeStr) return Read([](const auto& x) { return Utf16Of(x); });
    if (!IsInitialized()) throw CXlUninitializedOperException();
    throw CXlBadOperTypeException();
}

std::string CXlOper::GetStringA() const {
    if (GetType() == xltypeStr) return Read([](const auto& x) { return AnsiOf(x); });
    if (!IsInitialized()) throw CXlUninitializedOperException();
    throw CXlBadOperTypeException();
}

int CXlOper::GetRows() const {
    // An unset operand counts 0 rows and any scalar counts 1, so a scalar can be read as a
    // one-by-one array.
    if (!IsInitialized()) return 0;
    if (GetType() != xltypeMulti) return 1;
    return Read([](const auto& x) -> int { return x.val.array.rows; });
}

int CXlOper::GetCols() const {
    if (!IsInitialized()) return 0;
    if (GetType() != xltypeMulti) return 1;
    return Read([](const auto& x) -> int { return x.val.array.columns; });
}

CXlOper CXlOper::View(int row, int column, bool writable) const {
    // For a scalar only (0, 0) passes this check, and the view covers the whole operand.
    if (row < 0 || column < 0 || row >= GetRows() || column >= GetCols()) throw CXlOutOfRangeException();
    if (GetType() != xltypeMulti) {
        if (p4_) return CXlOper(p4_, ViewTag{});
        return CXlOper(const_cast<XLOPER12*>(p12_), writable, ViewTag{});
    }
    // Elements are stored row after row: with 3 columns, (2, 1) is element 7.
    const std::int64_t at = static_cast<std::int64_t>(row) * GetCols() + column;
    if (p4_) return CXlOper(&p4_->val.array.lparray[at], ViewTag{});
    XLOPER12* items = p12_->val.array.lparray;
    // A writable view may leave memory in the element: freeing looks there.
    if (writable) qn::toolkit::MayOwnUpTo(items, at);
    return CXlOper(items + at, writable, ViewTag{});
}

// A view from a mutable object is writable only when this object is.
CXlOper CXlOper::Cell(int row, int column) { return View(row, column, writable_); }

CXlOper CXlOper::Cell(int row, int column) const { return View(row, column, false); }

// An unset fill leaves every element nil.
bool CXlOper::AllocArray(int rows, int columns) { return AllocArray(rows, columns, CXlOper()); }

bool CXlOper::AllocArray(int rows, int columns, const CXlOper& fill) {
    return AllocArray(rows, columns, fill, CXlNumberRows{});
}

namespace {
// A rowCount of 0 means there is no number block. Otherwise the block must lie inside the array
// (rows 10 and firstRow 8 allow at most 2 rows) and each row of values must hold at least
// `columns` doubles.
bool FitsArray(int rows, int columns, const CXlNumberRows& numbers) {
    if (rows <= 0 || columns <= 0 || rows > kMaxRows12 || columns > kMaxCols12) return false;
    if (numbers.rowCount == 0) return true;
    return numbers.firstRow >= 0 && numbers.rowCount > 0 && numbers.rowCount <= rows - numbers.firstRow &&
           numbers.values != nullptr && numbers.stride >= columns;
}

// Writes the block of numbers into its rows of `items`; a -0 of the block
// (a zero payment times a negative factor) is written as 0, as a sheet shows it.
void PutNumberRows(XLOPER12* items, int columns, const CXlNumberRows& numbers) noexcept {
    // Built once with a zeroed union, so each element is a plain copy with only the number
    // changed.
    static const XLOPER12 kNumber = [] {
        XLOPER12 x = Nil<Interface12>();
        x.xltype = xltypeNum;
        return x;
    }();
    // The block's rows are contiguous in the array, so one pointer walks all rowCount times
    // columns elements.
    XLOPER12* out = items + static_cast<std::int64_t>(numbers.firstRow) * columns;
    for (int k = 0; k < numbers.rowCount; ++k) {
        const double* row = numbers.values + k * numbers.stride;
        for (int j = 0; j < columns; ++j, ++out) {
            *out = kNumber;
            out->val.num = row[j] + 0.0;  // -0 is written as 0
        }
    }
}
}  // namespace

bool CXlOper::AllocArray(int rows, int columns, const CXlOper& fill, const CXlNumberRows& numbers) {
    if (!FitsArray(rows, columns, numbers)) return false;
    XLOPER12 element = Nil<Interface12>();
    // The fill is converted to the 12 form once and then copied into the cells.
    if (fill.IsInitialized()) fill.Read([&element](const auto& x) { qn::toolkit::CopyOwned(x, element); });
    const std::int64_t n = static_cast<std::int64_t>(rows) * columns;
    // With 4 rows, 3 columns, firstRow 1 and rowCount 2, the block is elements 3 to 8, and the
    // fill covers 0 to 2 and 9 to 11. With rowCount 0 the block is empty and the fill covers
    // everything.
    const std::int64_t blockBegin = static_cast<std::int64_t>(numbers.firstRow) * columns;
    const std::int64_t blockEnd = blockBegin + static_cast<std::int64_t>(numbers.rowCount) * columns;
    XLOPER12* items = nullptr;
    try {
        items = qn::toolkit::NewElements<Interface12>(n);
        if (!qn::toolkit::OwnsMemory(element)) {
            // Every other element the same plain value: copied, not built.
            std::fill(items, items + blockBegin, element);
            PutNumberRows(items, columns, numbers);
            std::fill(items + blockEnd, items + n, element);
        } else {
            // Nil first and the bound at n, so a throw partway frees exactly the fill copies made,
            // wherever they sit.
            std::fill(items, items + n, Nil<Interface12>());
            qn::toolkit::HeaderOf(items).ownedEnd = n;
            PutNumberRows(items, columns, numbers);
            for (std::int64_t i = 0; i < n; ++i)
                if (i < blockBegin || i >= blockEnd) qn::toolkit::CopyOwned(element, items[i]);
        }
    } catch (...) {
        if (items) qn::toolkit::FreeItems(items, n);
        qn::toolkit::FreeOwned(element);
        throw;
    }
    // Each cell holds its own copy, so the converted fill is freed in both paths.
    qn::toolkit::FreeOwned(element);
    // Slot runs only after the array is complete, so a refusal or a throw leaves the old value in
    // place.
    XLOPER12& slot = Slot();
    slot.val.array.lparray = items;
    slot.val.array.rows = rows;
    slot.val.array.columns = columns;
    slot.xltype = xltypeMulti;
    return true;
}

CXlOper& CXlOper::SetCellNumSlow(int row, int column, double value) {
    // Views and non-array values go through Cell, which checks the range; for a scalar, (0, 0)
    // replaces the whole value.
    if (!Owns() || (own_.xltype & xltypeMask) != xltypeMulti) {
        Cell(row, column).SetNum(value);
        return *this;
    }
    const auto& array = own_.val.array;
    if (row < 0 || column < 0 || row >= array.rows || column >= array.columns) throw CXlOutOfRangeException();
    XLOPER12& element = array.lparray[static_cast<std::int64_t>(row) * array.columns + column];
    // A number owns nothing, so the header's bound does not need to grow here.
    if (qn::toolkit::OwnsMemory(element)) qn::toolkit::FreeOwned(element);
    element.val.num = value;
    element.xltype = xltypeNum;
    return *this;
}

CXlOper& CXlOper::SetNum(double value) {
    XLOPER12& s = Slot();
    s.val.num = value;
    s.xltype = xltypeNum;
    return *this;
}

// Integers are stored as numbers, never as xltypeInt.
CXlOper& CXlOper::SetInt(int value) { return SetNum(value); }

CXlOper& CXlOper::SetBool(bool value) {
    XLOPER12& s = Slot();
    s.val.xbool = value ? 1 : 0;
    s.xltype = xltypeBool;
    return *this;
}

// The flag argument is not used.
CXlOper& CXlOper::SetError(int errorCode, bool) {
    XLOPER12& s = Slot();
    s.val.err = errorCode;
    s.xltype = xltypeErr;
    return *this;
}

CXlOper& CXlOper::SetString(std::u16string_view text) {
    // The limit is counted in UTF-16 units; a longer text throws before anything changes.
    if (text.size() > static_cast<std::size_t>(Interface12::kMaxString)) throw CXlStringTooLongException();
    // The text is allocated before Slot frees the old value, so a failed allocation keeps the old
    // value.
    XCHAR* s = qn::toolkit::NewOwnedText<Interface12>(text);
    XLOPER12& slot = Slot();
    slot.val.str = s;
    slot.xltype = xltypeStr;
    return *this;
}

// A null pointer sets empty text.
CXlOper& CXlOper::SetString(const char16_t* text) {
    return SetString(text ? std::u16string_view(text) : std::u16string_view());
}

CXlOper& CXlOper::SetString(const char* text) {
    return SetStringA(text ? std::string_view(text) : std::string_view());
}

// The length limit applies to the UTF-16 text after conversion.
CXlOper& CXlOper::SetStringA(std::string_view text) { return SetString(qn::excel::AnsiToUtf16(text)); }

CXlOper& CXlOper::SetMissing() {
    Slot().xltype = xltypeMissing;
    return *this;
}

CXlOper& CXlOper::SetNil() {
    Slot().xltype = xltypeNil;
    return *this;
}

// Only scalar types are accepted: an integer becomes a number, arrays and references throw the
// wrong-type exception, and an unset source throws the uninitialised exception.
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
            // A one-cell array converts as its only element, through the same conversion.
            if (oper.GetCount() == 1) return (oper.Cell(0, 0).*again)(ok);
            break;
        case xltypeRef:
        case xltypeSRef: {
            // The host coerces the reference. A failed coercion gives #VALUE!, which the
            // conversion then rejects like any error value.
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
        // With a flag the failure returns a default value; without one it throws the expected-type
        // message.
        if (!ok) ThrowConversion(expected);
        return T{};
    }
    return value;
}
}  // namespace

double CXlOper::ToDouble(bool* ok) const {
    // Nil reads as 0, a boolean as 1 or 0, and text through ParseNumber: u" -1.5e3 " gives -1500.
    // Missing values and error values fail.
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
    // Truncates toward zero: -2.7 gives -2. A whole value outside int, such as 3e9, fails as out
    // of range.
    double t = std::trunc(d);
    // Written so that NaN fails the test too: it has no whole value.
    if (good && !(t >= std::numeric_limits<int>::min() && t <= std::numeric_limits<int>::max())) {
        if (!ok) ThrowConversion(CXlMessage::OutOfRange);
        good = false;
    }
    if (ok) *ok = good;
    return good ? static_cast<int>(t) : 0;
}

bool CXlOper::ToBool(bool* ok) const {
    // Numbers are true when non-zero. Text must be TRUE or FALSE in any case, so "yes" fails.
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
    // Nil and missing values give empty text, numbers use FormatGeneral (1e20 gives "1E+20"), and
    // error values fail.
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

// The ok flag is set by ToWString; the narrowing to ANSI cannot fail here.
std::string CXlOper::ToString(bool* ok) const { return qn::excel::Utf16ToAnsi(ToWString(ok)); }

// Never throws: anything that is not a number reports false and leaves value unchanged.
bool CXlOper::TryGetDouble(double& value) const noexcept {
    if (!IsNumber()) return false;
    const bool isInt = GetType() == xltypeInt;
    value = Read([isInt](const auto& x) -> double { return isInt ? x.val.w : x.val.num; });
    return true;
}

int CXlOper::Excel(int function, int count, const CXlOper* const* operands) {
    // A bad count or a missing operand list returns xlretInvCount without changing this object.
    if (count < 0 || count > xlMaxOpers12 || (count > 0 && !operands)) return xlretInvCount;
    // Operands of the older interface are copied into the 12 form first.
    std::vector<CXlOper> converted;
    // `converted` is reserved up front, so emplace_back never reallocates, and the pointers
    // already pushed into `list` stay valid.
    std::vector<LPXLOPER12> list;
    list.reserve(static_cast<std::size_t>(count));
    converted.reserve(static_cast<std::size_t>(count));
    XLOPER12 missing = Nil<Interface12>();
    missing.xltype = xltypeMissing;
    for (int i = 0; i < count; ++i) {
        const CXlOper* op = operands[i];
        // A null or unset operand is passed as a missing argument.
        if (!op || !op->IsInitialized()) {
            list.push_back(&missing);
        } else if (op->p12_) {
            list.push_back(const_cast<XLOPER12*>(op->p12_));
        } else {
            converted.emplace_back(*op);
            list.push_back(const_cast<XLOPER12*>(converted.back().p12_));
        }
    }
    XLOPER12 answer = Nil<Interface12>();
    int rc = Excel12v(function, &answer, count, list.data());
    // On a host failure this object becomes #VALUE! and the host's code is returned.
    if (rc != xlretSuccess) {
        SetError(xlerrValue);
        return rc;
    }
    XLOPER12 copy = Nil<Interface12>();
    // The host's answer is copied into memory the toolkit owns, and then returned to the host with
    // xlFree in both paths.
    try {
        qn::toolkit::CopyOwned(answer, copy);
    } catch (...) {
        Excel12(xlFree, nullptr, 1, &answer);
        throw;
    }
    Excel12(xlFree, nullptr, 1, &answer);
    // Slot runs only after the call, so an operand that views this object was read before the old
    // value is freed.
    Slot() = copy;
    return rc;
}

CXlOper CXlOper::Coerced() const {
    // Values that are not references are copied; references go to the host, and a failed coercion
    // gives #VALUE!.
    if (!IsRef()) return CXlOper(*this);
    CXlOper out;
    out.Excel(xlCoerce, 1, std::array<const CXlOper*, 1>{this}.data());
    return out;
}

void CXlOper::SetReturn(CXlOper* returned) {
    // Null and this object mean nothing to do. Only the thread's error object is taken, moved in;
    // any other pointer throws.
    if (returned == nullptr || returned == this) return;
    CXlOper& error = StaticError();
    if (returned == &error) {
        *this = std::move(error);
        return;
    }
    throw CXlIllegalArgumentException(std::string(CXlMessage::GetTextA(CXlMessage::IllegalResult)));
}

// Every call on one thread refills the same object, so the pointer stays valid but the code
// changes on the next call.
CXlOper* CXlOper::RetError(int errorCode) {
    CXlOper& error = StaticError();
    error.SetError(errorCode);
    return &error;
}

template <class I>
BasicOper<I>* CXlOper::RetAs() {
    BasicOper<I>& slot = ReturnSlot<I>();
    // A value the host never handed back is released before reuse.
    if (slot.xltype & xlbitDLLFree) qn::toolkit::FreeOwned(slot);
    slot = Nil<I>();
    // An unset object is set to #VALUE! first, which changes this object as well.
    if (!IsInitialized()) SetError(xlerrValue);
    bool moved = false;
    if constexpr (std::is_same_v<I, Interface12>) {
        // An owned 12 value moves into the buffer without a copy.
        if (Owns()) {
            slot = own_;
            own_ = Nil<I>();  // this object keeps an owned nil
            moved = true;
        }
    }
    if (!moved) {
        try {
            // Narrow results and views are copied, so an array or area beyond the narrow limits
            // becomes #NUM! or #REF!. Out of memory gives #VALUE!.
            Read([&slot](const auto& x) { qn::toolkit::CopyOwned(x, slot); });
        } catch (...) {
            slot = Nil<I>();
            slot.val.err = xlerrValue;
            slot.xltype = xltypeErr;
        }
    }
    // The flag tells the host to hand the value back for freeing; a value still flagged is freed
    // by the next RetAs on this thread or when the thread ends.
    if (HoldsMemory(slot.xltype)) slot.xltype |= xlbitDLLFree;
    return &slot;
}

LPXLOPER12 CXlOper::Ret12() { return RetAs<Interface12>(); }

LPXLOPER CXlOper::Ret4() { return RetAs<Interface4>(); }
