/*
 * Implements the text layer: UTF-8 and Windows-1252 conversion to and from UTF-16, placeholder
 * substitution, number formatting and parsing, case-folded comparison, the item-name rules, name
 * normalisation and directory order, and raw buffer copies. Small helpers in the anonymous
 * namespaces are shared: UpperOf and LowerOf serve the unit-level case functions and
 * qnCompareText, NumberBody serves both number readers, PlaceholderAt serves both passes of qnArg,
 * and KeyOf with KeyBefore serves both the pairwise test and the index sort. No state lives
 * between calls, so the functions need no call order.
 */
#include "runtime/text.h"
// The C header's prototypes must match the definitions below.
#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

#include "platform/entry/entry.h"
#include "platform/win/case_map.h"
#include "platform/win/code_page_1252.h"
#include "platform/win/utf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// Both are [[noreturn]], so the callers that branch to them need no return statement on that path.
[[noreturn]] void ConversionFailed() { throw std::runtime_error("Text conversion failed"); }
[[noreturn]] void EncodingFailed() { throw std::runtime_error("Text encoding failed"); }

// qnCodePageAnsi and qnCodePage1252 both take the Windows-1252 path below; every other code page
// is refused.
bool IsKnownCodePage(unsigned codePage) {
    return codePage == qnCodePageAnsi || codePage == qnCodePageUtf8 || codePage == qnCodePage1252;
}

// ---- case mapping: the platform's Unicode mapping, with an ASCII fast path

bool IsSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// Units below 0x80 are mapped by arithmetic without the platform. A lone surrogate, or a mapping
// that leaves the BMP or lands on a surrogate, keeps the original unit, so the result is always
// exactly one unit.
char16_t UpperOf(char16_t u) {
    if (u < 0x80) return (u >= u'a' && u <= u'z') ? static_cast<char16_t>(u - 32) : u;
    if (IsSurrogate(u)) return u;
    char32_t m = qn::win::ToUpper(u);
    return (m < 0x10000 && !IsSurrogate(static_cast<char16_t>(m))) ? static_cast<char16_t>(m) : u;
}

// The lower-case mirror of UpperOf, with the same rule that the result is always one unit.
char16_t LowerOf(char16_t u) {
    if (u < 0x80) return (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u + 32) : u;
    if (IsSurrogate(u)) return u;
    char32_t m = qn::win::ToLower(u);
    return (m < 0x10000 && !IsSurrogate(static_cast<char16_t>(m))) ? static_cast<char16_t>(m) : u;
}

// Decides whether qnCompareText must fall back to whole-string mapping.
bool HasSurrogate(std::u16string_view text) {
    for (char16_t u : text)
        if (IsSurrogate(u)) return true;
    return false;
}

// ---- placeholders

// The placeholder number at i ("%" then 1..9, and a second digit when one
// follows), with its length; 0 when there is none.
int PlaceholderAt(std::u16string_view text, std::size_t i, std::size_t& length) {
    // A placeholder needs at least two units, so a '%' at the last position never counts.
    if (text[i] != u'%' || i + 1 >= text.size()) return 0;
    char16_t d1 = text[i + 1];
    if (d1 < u'1' || d1 > u'9') return 0;
    int n = d1 - u'0';
    length = 2;
    // A second digit is always taken: "%12" is placeholder 12, never placeholder 1 followed by
    // "2". The largest number is therefore 99, which fits the 100-entry tables in qnArg.
    if (i + 2 < text.size() && text[i + 2] >= u'0' && text[i + 2] <= u'9') {
        n = n * 10 + (text[i + 2] - u'0');
        length = 3;
    }
    return n;
}

}  // namespace

// ---------------------------------------------------------------- conversion

std::u16string qnUtf8ToUtf16(std::string_view bytes) {
    std::u16string out;
    // Each input byte gives at most one UTF-16 unit (two, three or four bytes give one or two
    // units), so this reserve is never exceeded.
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size(), i = 0;
    while (i < n) {
        unsigned char b = s[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // Expected length and the valid range of the second byte; anything
        // else is replaced by U+FFFD, one per maximal ill-formed subpart.
        int len = 0;
        // lo and hi narrow only the second byte: 0xE0 and 0xF0 raise lo to refuse overlong forms,
        // 0xED lowers hi to refuse encoded surrogates, and 0xF4 lowers hi to stop above U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t c = 0;
        // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF match no branch and leave len at 0.
        if (b >= 0xC2 && b <= 0xDF) { len = 2; c = b & 0x1F; }
        else if (b == 0xE0) { len = 3; c = b & 0x0F; lo = 0xA0; }
        else if (b >= 0xE1 && b <= 0xEC) { len = 3; c = b & 0x0F; }
        else if (b == 0xED) { len = 3; c = b & 0x0F; hi = 0x9F; }
        else if (b >= 0xEE && b <= 0xEF) { len = 3; c = b & 0x0F; }
        else if (b == 0xF0) { len = 4; c = b & 0x07; lo = 0x90; }
        else if (b >= 0xF1 && b <= 0xF3) { len = 4; c = b & 0x07; }
        else if (b == 0xF4) { len = 4; c = b & 0x07; hi = 0x8F; }
        // A stray continuation byte or an invalid lead byte gives one U+FFFD and consumes only
        // itself.
        if (len == 0) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        // Example: E2 28 A1 fails at the second byte, so one U+FFFD is written and decoding
        // resumes at 0x28, giving "(", then A1 alone gives another U+FFFD. A truncated tail such
        // as E2 82 at the end gives a single U+FFFD.
        for (int k = 1; k < len; ++k, ++j) {
            unsigned char lower = k == 1 ? lo : 0x80, upper = k == 1 ? hi : 0xBF;
            if (j >= n || s[j] < lower || s[j] > upper) {
                ok = false;
                break;
            }
            // Payload bits are shifted in six at a time. For E2 82 AC: c starts at 2, becomes 130,
            // then 8364 (U+20AC).
            c = (c << 6) | (s[j] & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            i = j;  // resume at the byte that broke the sequence
            continue;
        }
        qn::win::AppendUtf16(out, c);
        i = j;
    }
    return out;
}

// Unpaired surrogates become U+FFFD, as the platform layer writes them.
std::string qnUtf16ToUtf8(std::u16string_view text) { return qn::win::Utf16ToUtf8(text); }

std::u16string qnToWide(std::string_view bytes, unsigned codePage) {
    // Empty input returns before the code page is checked, so an unknown code page with empty
    // input does not throw.
    if (bytes.empty()) return {};
    if (!IsKnownCodePage(codePage)) ConversionFailed();
    // Only UTF-8 goes through the decoder above; both remaining known code pages go through the
    // 1252 table.
    if (codePage == qnCodePageUtf8) return qnUtf8ToUtf16(bytes);
    return qn::win::Cp1252ToUtf16(bytes);
}

// The string_view built from the pointer stops at the first NUL, unlike the counted overload.
std::u16string qnToWide(const char* bytes, unsigned codePage) {
    if (bytes == nullptr) return {};
    return qnToWide(std::string_view(bytes), codePage);
}

std::u16string qnFromUtf8(std::string_view bytes) { return qnToWide(bytes, qnCodePageUtf8); }

std::string qnToNarrow(std::u16string_view text, unsigned codePage) {
    // As in qnToWide, empty text is returned before the code page is checked.
    if (text.empty()) return {};
    if (!IsKnownCodePage(codePage)) EncodingFailed();
    if (codePage == qnCodePageUtf8) return qnUtf16ToUtf8(text);
    // An unpaired surrogate has no 1252 byte either: it becomes '?'.
    return qn::win::Utf16ToCp1252(text);
}

// ---------------------------------------------------------------- messages

std::u16string qnArg(std::u16string_view text, std::u16string_view argument) {
    // A one-element list: the lowest placeholder number present gets the argument and higher
    // numbers are left in the text.
    return qnArg(text, {argument});
}

std::u16string qnArg(std::u16string_view text, std::initializer_list<std::u16string_view> arguments) {
    // Which placeholder numbers occur, so that the k-th lowest gets the k-th
    // argument.
    bool present[100] = {};
    bool any = false;
    // First pass: only records which numbers occur. Entry 0 is never set because PlaceholderAt
    // returns 0 for no placeholder.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        std::size_t len = 0;
        if (int n = PlaceholderAt(text, i, len)) {
            present[n] = true;
            any = true;
        }
    }
    // Text without placeholders, or a call without arguments, comes back unchanged.
    if (!any || arguments.size() == 0) return std::u16string(text);
    const std::u16string_view* argumentOf[100] = {};
    std::size_t k = 0;
    // Arguments go to the present numbers in rising order. Example: "%3 of %1" with {"a","b"}
    // gives %1 "a" and %3 "b", so "b of a". Extra arguments are ignored and numbers beyond the
    // arguments stay null.
    for (int n = 1; n < 100 && k < arguments.size(); ++n)
        if (present[n]) argumentOf[n] = arguments.begin() + k++;

    std::u16string out;
    out.reserve(text.size() + 16);
    // Second pass: output is built from the original text only, so a "%2" inside an inserted
    // argument is copied as it stands.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 0;
        int n = PlaceholderAt(text, i, len);
        // A placeholder with no argument is copied unit by unit, so it survives for a later call.
        if (n != 0 && argumentOf[n] != nullptr) {
            out.append(*argumentOf[n]);
            i += len;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

std::u16string qnArgU64(std::u16string_view text, std::uint64_t n) {
    char digits[24];
    // 24 chars hold the 20 digits of the largest 64-bit value (or 19 digits and a sign); each
    // ASCII char is widened to one UTF-16 unit.
    auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    return qnArg(text, std::u16string(digits, end));
}

std::u16string qnArgI64(std::u16string_view text, std::int64_t n) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    return qnArg(text, std::u16string(digits, end));
}

// Any base other than 16 gives decimal.
std::u16string qnIntToText(std::int32_t n, int base) {
    char digits[40];
    // The cast to uint32_t makes a negative value print as its bit pattern: -1 gives "ffffffff".
    char* end = base == 16 ? std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(n), 16).ptr
                           : std::to_chars(digits, digits + sizeof digits, n, 10).ptr;
    return std::u16string(digits, end);
}

// As in qnIntToText, any base other than 16 falls back to 10.
std::u16string qnNumberToText(std::uint16_t n, int base) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, n, base == 16 ? 16 : 10).ptr;
    return std::u16string(digits, end);
}

std::u16string qnZeroPadded(unsigned n, int width) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    std::u16string out;
    auto len = static_cast<int>(end - digits);
    // Padding is only added, never cut: 7 at width 3 gives "007", while 1234 at width 2 gives
    // "1234".
    if (width > len) out.assign(static_cast<std::size_t>(width - len), u'0');
    out.append(digits, end);
    return out;
}

namespace {
// Without memory the buffer holds an empty text.
constexpr auto kNoExhibitSize = [](std::int32_t, std::int32_t, char16_t* buffer) noexcept {
    if (buffer != nullptr) buffer[0] = u'\0';
};
}  // namespace

// The inner call fills %1 with rows and leaves %2, which the outer call then fills with columns,
// because %2 is then the lowest number left.
QN_C_EXPORT(qn_ExhibitSizeStr, kNoExhibitSize)(std::int32_t rows, std::int32_t columns, char16_t* buffer) {
    if (buffer == nullptr) return;
    std::u16string text = qnArgI64(qnArgI64(u"qnExhibit Rows=%1 Columns=%2", rows), columns);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
}

namespace {
// Shared by the two exported formats, which differ only in lead.
bool FormatBy(char16_t* buffer, std::size_t capacity, std::u16string_view lead, std::u16string_view name,
              std::u16string_view dateText) {
    if (buffer == nullptr || capacity == 0) return false;
    // 4 is the length of " on ". Example: an 11-unit lead, a 3-unit name and a 10-unit date give
    // 28 units, so the capacity must be at least 29 for the terminator.
    std::size_t total = lead.size() + name.size() + 4 + dateText.size();
    if (total + 1 > capacity) {
        buffer[0] = u'\0';
        return false;
    }
    char16_t* p = buffer;
    p = std::copy(lead.begin(), lead.end(), p);
    p = std::copy(name.begin(), name.end(), p);
    std::u16string_view on = u" on ";
    p = std::copy(on.begin(), on.end(), p);
    p = std::copy(dateText.begin(), dateText.end(), p);
    *p = u'\0';
    return true;
}
}  // namespace

bool qnFormatCreatedBy(char16_t* buffer, std::size_t capacity, std::u16string_view name,
                       std::u16string_view dateText) {
    return FormatBy(buffer, capacity, u"Created by ", name, dateText);
}

bool qnFormatLastSavedBy(char16_t* buffer, std::size_t capacity, std::u16string_view name,
                         std::u16string_view dateText) {
    return FormatBy(buffer, capacity, u"Last saved by ", name, dateText);
}

// ---------------------------------------------------------------- comparison and editing

char16_t qnUpperUnit(char16_t unit) { return UpperOf(unit); }
char16_t qnLowerUnit(char16_t unit) { return LowerOf(unit); }

std::u16string qnUpperCased(std::u16string_view text) { return qn::win::UpperCased(text); }

std::u16string qnLowerCased(std::u16string_view text) { return qn::win::LowerCased(text); }

// caseFlag 1 compares raw unit values, so upper-case ASCII sorts before lower-case.
int qnCompareText(std::u16string_view a, std::u16string_view b, int caseFlag) {
    // Surrogate pairs are mapped whole, which needs mapped copies.
    if (caseFlag != 1 && (HasSurrogate(a) || HasSurrogate(b)))
        return qnCompareText(qnUpperCased(a), qnUpperCased(b), 1);
    // Without surrogates each unit is upper-cased by itself, avoiding the two copies.
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char16_t x = a[i], y = b[i];
        if (caseFlag != 1) {
            x = UpperOf(x);
            y = UpperOf(y);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter comes first.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Any caseFlag other than 1 compares upper-cased copies of both texts.
bool qnContainsText(std::u16string_view text, std::u16string_view part, int caseFlag) {
    if (part.empty()) return true;
    if (caseFlag == 1) return text.find(part) != std::u16string_view::npos;
    return qnUpperCased(text).find(qnUpperCased(part)) != std::u16string::npos;
}

// A wider class than qnIsNameSpace: it adds the U+2000 block, the line and paragraph separators
// and the other wide spaces.
bool qnIsWhiteSpace(char16_t u) {
    return (u >= 9 && u <= 13) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F ||
           u == 0x3000;
}

std::u16string qnSimplified(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (char16_t u : text) {
        if (qnIsWhiteSpace(u)) {
            // A space is only owed once something has been written, so leading white space is
            // dropped. Trailing white space never writes anything, since the space is written only
            // before the next kept unit. "  a \t b  " gives "a b".
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out.push_back(u' ');
        pendingSpace = false;
        out.push_back(u);
    }
    return out;
}

std::vector<std::u16string> qnSplit(std::u16string_view text, std::u16string_view separator) {
    std::vector<std::u16string> pieces;
    // An empty separator would match everywhere, so the whole text is returned as one piece.
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        if (at == std::u16string_view::npos) break;
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    // The piece after the last separator is always added, so "a,,b" split on "," gives "a", "",
    // "b" and an empty text gives one empty piece.
    pieces.emplace_back(text.substr(start));
    return pieces;
}

void qnReplaceAll(std::u16string& text, std::u16string_view before, std::u16string_view after) {
    if (before.empty()) return;
    std::size_t at = 0;
    while ((at = text.find(before, at)) != std::u16string::npos) {
        text.replace(at, before.size(), after);
        // The search continues after the inserted text, so replacing "a" by "aa" ends instead of
        // growing forever.
        at += after.size();
    }
}

namespace {
// Longer texts are refused rather than read, which keeps the body on the stack.
constexpr std::size_t kNumberBodyLimit = 512;

// The ASCII body of a number between outer white space, copied into body
// (no allocation) with a sign taken off the front; false when empty, longer
// than the limit or not ASCII.
bool NumberBody(std::u16string_view text, char (&body)[kNumberBodyLimit], std::string_view& digits,
                bool& negative) {
    std::size_t b = 0, e = text.size();
    while (b < e && qnIsWhiteSpace(text[b])) ++b;
    while (e > b && qnIsWhiteSpace(text[e - 1])) --e;
    // Outer white space is trimmed with the wider qnIsWhiteSpace class before the ASCII test, so a
    // trailing U+3000 is accepted.
    if (b == e || e - b > kNumberBodyLimit) return false;
    for (std::size_t i = b; i < e; ++i) {
        if (text[i] >= 0x80) return false;
        body[i - b] = static_cast<char>(text[i]);
    }
    digits = std::string_view(body, e - b);
    // Only one sign is taken off; a second sign is left for the callers to refuse.
    negative = digits.front() == '-';
    if (negative || digits.front() == '+') digits.remove_prefix(1);
    return true;
}
}  // namespace

// "  -42 " gives -42 with *ok true. "- 5", "+-5" and "12a" give 0 with *ok false.
std::int32_t qnToInt(std::u16string_view text, bool* ok) {
    if (ok) *ok = false;
    char body[kNumberBodyLimit];
    std::string_view digits;
    bool negative = false;
    if (!NumberBody(text, body, digits, negative)) return 0;
    // from_chars on an unsigned type would not take a sign anyway; this check also rejects a body
    // that held only a sign.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return 0;
    // Read as a magnitude so that the lowest 32-bit value is in range.
    std::uint64_t magnitude = 0;
    const char* end = digits.data() + digits.size();
    auto [next, ec] = std::from_chars(digits.data(), end, magnitude);
    // The whole body must be consumed, and a value too large even for 64 bits sets ec and lands
    // here too.
    if (ec != std::errc() || next != end) return 0;
    // The negative limit is one larger, so "-2147483648" passes as magnitude 2147483648 and is
    // negated in 64 bits before narrowing to the lowest int32 value.
    std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
    if (magnitude > limit) return 0;
    if (ok) *ok = true;
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                    : static_cast<std::int32_t>(magnitude);
}

double qnToDouble(std::u16string_view text, bool* ok) {
    if (ok) *ok = false;
    char body[kNumberBodyLimit];
    std::string_view digits;
    bool negative = false;
    if (!NumberBody(text, body, digits, negative)) return 0.0;
    // Rejects a doubled sign such as "--1", which NumberBody leaves behind.
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return 0.0;
    const char* p = digits.data();
    const char* end = p + digits.size();
    double value = 0.0;
    // Hexadecimal forms ("0x1.8p3") are read as the C library reads them.
    const bool hex = end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && p[2] != '-' && p[2] != '+';
    if (hex) p += 2;
    auto [next, ec] = std::from_chars(p, end, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (ec != std::errc() || next != end) return 0.0;
    if (ok) *ok = true;
    return negative ? -value : value;
}

// ---------------------------------------------------------------- names

bool qnHasUnpairedSurrogate(std::u16string_view text) {
    // Surrogates split into high (0xD800..0xDBFF) and low (0xDC00..0xDFFF) halves.
    const auto high = [](char16_t u) { return u >= 0xD800 && u <= 0xDBFF; };
    const auto low = [](char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a high unit directly followed by a low unit forms a pair; any other surrogate is
        // unpaired, so a low unit followed by a high one gives true.
        if (high(text[i]) && i + 1 < text.size() && low(text[i + 1])) {
            ++i;  // a whole pair
            continue;
        }
        if (IsSurrogate(text[i])) return true;
    }
    return false;
}

namespace {
// A narrower class than qnIsNameSpace: vertical tab, form feed, U+0085 and U+00A0 are not trimmed
// from an item name.
bool IsOuterBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
// Only ASCII letters satisfy the at-least-one-letter rule of qnCheckNewItemName.
bool IsNameAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
// Characters no stored name may hold whatever else holds: the table
// expressions' operators and quoting characters, 0, 26, 27 and 241 to 255.
bool IsForbiddenInName(char16_t c) {
    if (c == 0 || c == 26 || c == 27) return true;
    if (c >= 241 && c <= 255) return true;
    return std::u16string_view(u"!\"#$%&'()*+,-/:;<=>?@[\\]^`{|}").find(c) != std::u16string_view::npos;
}
// Control characters (C0 and C1 with DEL) and the line and paragraph
// separators: a name holding one shows as something else in a cell, a list
// or a log line, or is folded into a blank by the service.
bool IsControlOrSeparator(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }
}  // namespace

// Returns a view into name, so it must not outlive the caller's text.
std::u16string_view qnTrimItemName(std::u16string_view name) {
    std::size_t first = 0, end = name.size();
    while (first < end && IsOuterBlank(name[first])) ++first;
    while (end > first && IsOuterBlank(name[end - 1])) --end;
    return name.substr(first, end - first);
}

// Checks run in a fixed order, so a name with several faults reports the first: empty, too long,
// unpaired surrogate, then a per-unit scan.
qnItemNameCheck qnCheckNewItemName(std::u16string_view name) {
    const std::u16string_view trimmed = qnTrimItemName(name);
    if (trimmed.empty()) return {qnItemNameFault::empty};
    // The length counts trimmed units before any inner runs of blanks are collapsed.
    if (trimmed.size() > qnItemNameLimit) return {qnItemNameFault::tooLong};
    if (qnHasUnpairedSurrogate(trimmed)) return {qnItemNameFault::unpairedSurrogate};
    bool letter = false;
    for (char16_t c : trimmed) {
        // The period is reported before the general forbidden set is consulted.
        if (c == u'.') return {qnItemNameFault::period, c};
        if (IsForbiddenInName(c)) return {qnItemNameFault::forbiddenCharacter, c};
        if (IsControlOrSeparator(c)) return {qnItemNameFault::controlCharacter, c};
        if (IsNameAsciiLetter(c)) letter = true;
    }
    if (!letter) return {qnItemNameFault::noLetter};
    return {};
}

// Collapses blanks like qnSimplified but with the narrower qnIsNameSpace class, and stops at the
// first NUL unit.
bool qnNormalizeItemName(std::u16string_view source, std::u16string& destination) {
    destination.clear();
    bool pendingSpace = false;
    for (char16_t u : source) {
        if (u == 0) break;
        if (qnIsNameSpace(u)) {
            pendingSpace = !destination.empty();
            continue;
        }
        if (pendingSpace) destination.push_back(u' ');
        pendingSpace = false;
        destination.push_back(u);
        // Checked after each unit, so a name is given up as soon as it passes 58 units, without
        // reading further.
        if (destination.size() > qnItemNameLimit) {
            destination.clear();
            return false;
        }
    }
    return !destination.empty();
}

bool qnNormalizeItemName(const char16_t* source, char16_t* destination) {
    if (destination == nullptr) return false;
    // Emptied before any other check, so every false result leaves an empty buffer.
    destination[0] = u'\0';
    if (source == nullptr) return false;
    std::u16string name;
    if (!qnNormalizeItemName(std::u16string_view(source), name)) return false;
    std::copy(name.begin(), name.end(), destination);
    destination[name.size()] = u'\0';
    return true;
}

// Produces the same units as qnNormalizeItemName with only 'A'..'Z' lowered, and with no limit, no
// NUL stop and no check on the buffer size.
std::size_t qnNormalizeNameTo(std::u16string_view name, char16_t* destination) {
    std::size_t length = 0;
    bool pendingSpace = false;
    for (char16_t u : name) {
        if (qnIsNameSpace(u)) {
            pendingSpace = length != 0;
            continue;
        }
        if (pendingSpace) destination[length++] = u' ';
        pendingSpace = false;
        // Only ASCII upper-case letters are lowered; every other unit is written unchanged.
        destination[length++] = (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u + 32) : u;
    }
    destination[length] = u'\0';
    return length;
}

std::u16string qnNormalizeName(std::u16string_view name) {
    std::u16string out(qnNormalizedNameLength(name), u'\0');
    qnNormalizeNameTo(name, out.data());  // writes the terminator into the string's own slot
    return out;
}

// This loop must follow the same blank rules as qnNormalizeNameTo, or qnNormalizeName would size
// its string wrongly for the units written into it.
std::size_t qnNormalizedNameLength(std::u16string_view name) {
    std::size_t length = 0;
    bool pendingSpace = false;
    for (char16_t u : name) {
        if (qnIsNameSpace(u)) {
            pendingSpace = length != 0;
            continue;
        }
        // A kept unit after a blank run costs two units, the space and itself: "  a  b " gives 3.
        length += pendingSpace ? 2 : 1;
        pendingSpace = false;
    }
    return length;
}

bool qnSameName(std::u16string_view a, std::u16string_view b) { return qnNormalizeName(a) == qnNormalizeName(b); }

namespace {
// The next unit of a name's normalised form from `at` on, as
// qnNormalizeNameTo writes it, past the name's leading blanks: a run of
// blanks is one space, or the end (-1) when nothing follows it.
std::int32_t NextNormalizedUnit(std::u16string_view name, std::size_t& at) {
    // The result is int32_t, so -1 for the end sorts below every unit.
    if (at == name.size()) return -1;
    if (!qnIsNameSpace(name[at])) {
        const char16_t u = name[at++];
        return (u >= u'A' && u <= u'Z') ? u + 32 : u;
    }
    while (at != name.size() && qnIsNameSpace(name[at])) ++at;
    // A blank run at the end of the name gives the end rather than a space, matching the dropped
    // trailing blanks of the written form.
    return at == name.size() ? -1 : u' ';
}
// Leading blanks must be skipped once before the first call to NextNormalizedUnit, which would
// otherwise turn them into a space.
std::size_t PastLeadingBlanks(std::u16string_view name) {
    std::size_t at = 0;
    while (at != name.size() && qnIsNameSpace(name[at])) ++at;
    return at;
}
}  // namespace

int qnCompareNormalizedNames(std::u16string_view a, std::u16string_view b) {
    std::size_t i = PastLeadingBlanks(a), j = PastLeadingBlanks(b);
    for (;;) {
        // Equal units that are not blanks normalise alike.
        while (i != a.size() && j != b.size() && a[i] == b[j] && !qnIsNameSpace(a[i])) {
            ++i;
            ++j;
        }
        const std::int32_t l = NextNormalizedUnit(a, i), r = NextNormalizedUnit(b, j);
        if (l != r) return l < r ? -1 : 1;
        // Both ends reached together means the forms are equal.
        if (l < 0) return 0;
    }
}

namespace {
// The sort key of an item name: whether its first four units read as an
// integer, that integer, and the upper-cased text that decides ties (the
// rest after four units for numbered names, the whole name otherwise).
struct ItemNameKey {
    bool numbered = false;
    std::int32_t number = 0;
    std::u16string text;
};

// The integer is read with qnToInt, so outer white space and a sign are accepted: "0012Q3" gives
// 12 with the rest "Q3", "42" gives 42 with an empty rest, and "12ab" is not numbered.
ItemNameKey KeyOf(std::u16string_view name) {
    ItemNameKey key;
    key.number = qnToInt(name.substr(0, std::min<std::size_t>(4, name.size())), &key.numbered);
    key.text = qnUpperCased(key.numbered ? name.substr(std::min<std::size_t>(4, name.size())) : name);
    return key;
}

// Numbered names form one block ahead of all others, so that the order is
// transitive even when numbered and other names mix; within each block the
// order is the directory's documented one.
bool KeyBefore(const ItemNameKey& a, const ItemNameKey& b) {
    // A numbered name comes before every name that is not numbered.
    if (a.numbered != b.numbered) return a.numbered;
    // Among numbered names, the larger number comes first.
    if (a.numbered && a.number != b.number) return a.number > b.number;
    // Both texts are already upper-cased, so an exact comparison orders them ignoring case.
    return qnCompareText(a.text, b.text, 1) < 0;
}
}  // namespace

bool qnCompareItemNames(std::u16string_view a, std::u16string_view b) { return KeyBefore(KeyOf(a), KeyOf(b)); }

// nameOf is called once for each record from 1 to count-1, and every key is built before sorting.
std::vector<std::int32_t> qnSortNameIndex(std::int32_t count,
                                          const std::function<std::u16string_view(std::int32_t)>& nameOf) {
    std::vector<std::int32_t> order;
    if (count < 2) return order;
    // The key vector is indexed by record number; slot 0 stays default and is never read.
    std::vector<ItemNameKey> keys(static_cast<std::size_t>(count));
    order.reserve(static_cast<std::size_t>(count - 1));
    for (std::int32_t i = 1; i < count; ++i) {
        keys[static_cast<std::size_t>(i)] = KeyOf(nameOf(i));
        order.push_back(i);
    }
    // std::sort is not stable, so records whose keys compare equal may come out in any order.
    std::sort(order.begin(), order.end(), [&keys](std::int32_t i, std::int32_t j) {
        return KeyBefore(keys[static_cast<std::size_t>(i)], keys[static_cast<std::size_t>(j)]);
    });
    return order;
}

// ---------------------------------------------------------------- raw buffers

std::size_t qnTextLength(const char16_t* text) {
    // A null pointer counts as length 0.
    std::size_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

// Example: "hello" with index 3 and count 10 copies min(10, 5 - 3) = 2 units, giving "lo".
int qnMidText(const char16_t* source, int index, int count, char16_t* destination) {
    if (destination == nullptr) return 0;
    destination[0] = u'\0';
    if (source == nullptr || index < 0 || count < 1) return 0;
    std::size_t length = qnTextLength(source);
    // An index at or past the end gives an empty destination and 0, never an error.
    if (static_cast<std::size_t>(index) >= length) return 0;
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), length - static_cast<std::size_t>(index));
    std::copy(source + index, source + index + n, destination);
    destination[n] = u'\0';
    return static_cast<int>(n);
}

// A null source gives an empty destination because its length counts as 0.
int qnCopyText(const char16_t* source, char16_t* destination) {
    if (destination == nullptr) return 0;
    std::size_t n = qnTextLength(source);
    if (n) std::copy(source, source + n, destination);
    destination[n] = u'\0';
    // The result is 0 whether or not anything was copied.
    return 0;
}

// memmove allows the ranges to overlap, and zero or negative counts do nothing.
void qnCopyBytes(const void* source, void* destination, std::int64_t n) {
    if (n >= 1) std::memmove(destination, source, static_cast<std::size_t>(n));
}

void qnFillBytes(void* destination, std::uint8_t value, std::int64_t n) {
    if (n > 0) std::memset(destination, value, static_cast<std::size_t>(n));
}

// n counts 32-bit values, so n times 4 bytes are moved, with overlap allowed as in qnCopyBytes.
void qnCopyInts(const std::int32_t* source, std::int32_t* destination, std::int64_t n) {
    if (n >= 1) std::memmove(destination, source, static_cast<std::size_t>(n) * sizeof(std::int32_t));
}
