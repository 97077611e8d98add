#pragma once
// The text layer: the core keeps text in UTF-16 and meets byte strings at its
// edges (UTF-8 literals and JSON, the ANSI code page, log files). Conversion
// failures throw std::runtime_error; everything else reports through its
// result.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"

// Code pages that callers pass. The "ANSI" code page of this system is
// Windows-1252.
constexpr unsigned qnCodePageAnsi = 0;
constexpr unsigned qnCodePageUtf8 = 65001;
constexpr unsigned qnCodePage1252 = 1252;

// ---------------------------------------------------------------- conversion

// Bytes in the given code page to UTF-16. A null pointer or an empty text
// gives an empty text; otherwise the input up to its NUL is converted.
// Malformed UTF-8 becomes U+FFFD (one per maximal ill-formed subpart).
// Throws std::runtime_error "Text conversion failed" when nothing results
// (an unknown code page).
std::u16string qnToWide(const char* bytes, unsigned codePage);
// The same for a counted byte string (embedded NULs are converted too).
std::u16string qnToWide(std::string_view bytes, unsigned codePage);
std::u16string qnFromUtf8(std::string_view bytes);

// UTF-16 to bytes in the given code page. Empty text gives an empty string.
// Unpaired surrogates become U+FFFD in UTF-8; what Windows-1252 cannot hold
// becomes '?'. Throws std::runtime_error "Text encoding failed" when nothing
// results (an unknown code page).
std::string qnToNarrow(std::u16string_view text, unsigned codePage);

// UTF-8 to UTF-16 and back without the exception (used in hot paths and by
// code that already holds well-formed text).
std::u16string qnUtf8ToUtf16(std::string_view bytes);
std::string qnUtf16ToUtf8(std::u16string_view text);

// ---------------------------------------------------------------- messages

// Replaces every placeholder with the lowest number in the text ("%1",
// "%2" ... "%99"; a second digit always belongs to the placeholder) by the
// argument, in one pass from the left. Higher numbers stay for later calls.
std::u16string qnArg(std::u16string_view text, std::u16string_view argument);
// Several arguments in one pass: the k-th lowest placeholder number of the
// text receives the k-th argument. Inserted text is never scanned again, so a
// "%2" inside an inserted path survives. Use this form whenever an argument
// comes from outside (paths, names, server texts).
std::u16string qnArg(std::u16string_view text, std::initializer_list<std::u16string_view> arguments);
template <class... Rest>
    requires(sizeof...(Rest) >= 1)
std::u16string qnArg(std::u16string_view text, std::u16string_view first, const Rest&... rest) {
    return qnArg(text, {first, std::u16string_view(rest)...});
}
std::u16string qnArgU64(std::u16string_view text, std::uint64_t n);
std::u16string qnArgI64(std::u16string_view text, std::int64_t n);

// n in base 10 or 16 (lower-case hexadecimal digits, no prefix). Base 16
// writes the 32-bit pattern of a negative number.
std::u16string qnIntToText(std::int32_t n, int base);
std::u16string qnNumberToText(std::uint16_t n, int base);
// n in decimal, padded on the left with "0" to width units (never cut).
std::u16string qnZeroPadded(unsigned n, int width);

// "qnExhibit Rows=<rows> Columns=<columns>" and a terminator into the
// caller's buffer, which must hold at least 64 units.
QN_EXPORT void qn_ExhibitSizeStr(std::int32_t rows, std::int32_t columns, char16_t* buffer);

// "Created by <name> on <date>" / "Last saved by <name> on <date>" and a
// terminator. capacity counts units including the terminator; a text that
// would not fit leaves an empty buffer and gives false.
bool qnFormatCreatedBy(char16_t* buffer, std::size_t capacity, std::u16string_view name,
                       std::u16string_view dateText);
bool qnFormatLastSavedBy(char16_t* buffer, std::size_t capacity, std::u16string_view name,
                         std::u16string_view dateText);

// ---------------------------------------------------------------- comparison and editing

// Upper- and lower-cased copies by the simple one-to-one Unicode mappings;
// surrogate pairs are mapped whole, the length never changes.
std::u16string qnUpperCased(std::u16string_view text);
std::u16string qnLowerCased(std::u16string_view text);
char16_t qnUpperUnit(char16_t unit);
char16_t qnLowerUnit(char16_t unit);

// Negative, 0 or positive. caseFlag 1 compares the units as they are; any
// other value compares upper-cased units. A prefix comes first.
int qnCompareText(std::u16string_view a, std::u16string_view b, int caseFlag);
// True when part occurs in text (an empty part always does).
bool qnContainsText(std::u16string_view text, std::u16string_view part, int caseFlag);

// The white-space class of qnSimplified, qnToInt and qnToDouble.
bool qnIsWhiteSpace(char16_t unit);
// Without outer white space, every inner run made one U+0020.
std::u16string qnSimplified(std::u16string_view text);
// The pieces between successive separators, empty pieces kept; an empty
// separator gives the whole text.
std::vector<std::u16string> qnSplit(std::u16string_view text, std::u16string_view separator);
// Replaces every occurrence of before, searching on after the inserted text;
// an empty before leaves the text unchanged.
void qnReplaceAll(std::u16string& text, std::u16string_view before, std::u16string_view after);

// Decimal integer / floating-point number with optional outer white space
// and sign. *ok (when given) is true when at least one character was
// converted, the value is in range and only white space follows; when false
// the result is 0. The decimal point is always '.'.
std::int32_t qnToInt(std::u16string_view text, bool* ok = nullptr);
double qnToDouble(std::u16string_view text, bool* ok = nullptr);

// ---------------------------------------------------------------- names

// The white space of names: U+0009..U+000D, U+0020, U+0085, U+00A0.
constexpr bool qnIsNameSpace(char16_t unit) {
    return (unit >= 9 && unit <= 13) || unit == 32 || unit == 0x85 || unit == 0xA0;
}

// True when a UTF-16 surrogate stands without its partner. Such a unit
// encodes no character: converted for the data service it becomes U+FFFD,
// so an item stored under a name holding one could never be found under
// that name. Stored names are refused for it.
bool qnHasUnpairedSurrogate(std::u16string_view text);

// Longest item name after normalisation, in UTF-16 units.
constexpr std::size_t qnItemNameLimit = 58;

// A name without the blanks at its ends, which are no part of it: spaces,
// tabs, carriage returns and line feeds ("Zq\n" is "Zq"). Every call that
// takes an item's name, to write, read or delete it, trims it so before it
// counts the name's units.
std::u16string_view qnTrimItemName(std::u16string_view name);

// The rule for the name of an item to be stored (a table, scale, series or
// array group), on the worksheet and the C interface alike. Leading and
// trailing spaces, tabs, carriage returns and line feeds are not part of
// the name; what is left must hold 1 to 58 units, at least one ASCII letter,
// no "." (a number in a table expression), none of the characters the table
// expressions use or quote (!"#$%&'()*+,-/:;<=>?@[\]^`{|}), no character
// 0, 26, 27 or 241 to 255, no control character (U+0001 to U+001F, U+007F
// to U+009F) nor line or paragraph separator (U+2028, U+2029), and no half
// of a surrogate pair. The name itself is not changed.
enum class qnItemNameFault : std::uint8_t {
    none,
    empty,
    tooLong,
    unpairedSurrogate,
    period,
    forbiddenCharacter,  // one of the characters listed above; `character` says which
    controlCharacter,    // a control character or separator left inside the name
    noLetter,
};
struct qnItemNameCheck {
    qnItemNameFault fault = qnItemNameFault::none;
    char16_t character = 0;  // the refused character, for forbiddenCharacter
};
qnItemNameCheck qnCheckNewItemName(std::u16string_view name);
inline bool qnIsNewItemName(std::u16string_view name) {
    return qnCheckNewItemName(name).fault == qnItemNameFault::none;
}

// Item-name normalisation: outer white space dropped, inner runs made one
// space, case kept. destination holds at least 59 units. False (and an empty
// destination) when nothing is left or the result exceeds 58 units.
bool qnNormalizeItemName(const char16_t* source, char16_t* destination);
bool qnNormalizeItemName(std::u16string_view source, std::u16string& destination);

// The normalised form under which names are compared and keyed: outer white
// space dropped, inner runs made one space, 'A'..'Z' lowered, nothing else
// changed. No length limit.
std::u16string qnNormalizeName(std::u16string_view name);
// The same into a caller's buffer, without allocating: writes the units and
// a terminator (destination holds qnNormalizedNameLength(name) + 1 units)
// and returns the length.
std::size_t qnNormalizeNameTo(std::u16string_view name, char16_t* destination);
// Length of qnNormalizeName(name) without building it.
std::size_t qnNormalizedNameLength(std::u16string_view name);
// Two names are the same item when their normalised forms are equal.
bool qnSameName(std::u16string_view a, std::u16string_view b);
// The order of two names' normalised forms, unit by unit, a form that ends
// first coming first: negative, 0 or positive. Reads the names once,
// without writing the forms.
int qnCompareNormalizedNames(std::u16string_view a, std::u16string_view b);

// The order of the item directory (the sort test): true when a comes before
// b. Names whose first four units read as an integer come first, larger
// number first, then by the rest of the name ignoring case; all other names
// follow, by the whole name ignoring case. This is a strict weak ordering.
bool qnCompareItemNames(std::u16string_view a, std::u16string_view b);
// The record numbers 1 .. count-1 ordered by qnCompareItemNames on their
// names (record 0 is not listed). Empty for count < 2.
std::vector<std::int32_t> qnSortNameIndex(std::int32_t count,
                                          const std::function<std::u16string_view(std::int32_t)>& nameOf);

// ---------------------------------------------------------------- raw buffers

// Copies up to count units from index and terminates; returns the number
// copied (0 and an empty destination when index is outside or count < 1).
int qnMidText(const char16_t* source, int index, int count, char16_t* destination);
// Copies with the terminator; returns 0.
int qnCopyText(const char16_t* source, char16_t* destination);
std::size_t qnTextLength(const char16_t* text);
void qnCopyBytes(const void* source, void* destination, std::int64_t n);
void qnFillBytes(void* destination, std::uint8_t value, std::int64_t n);
void qnCopyInts(const std::int32_t* source, std::int32_t* destination, std::int64_t n);
