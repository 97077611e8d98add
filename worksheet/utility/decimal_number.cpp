#include "worksheet/utility/decimal_number.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <system_error>

namespace qn::worksheet::utility {
namespace {

// The white space a C library skips around a number.
constexpr bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Length of the decimal number at the start of `s`, 0 when there is none.
std::size_t DecimalLength(std::u16string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) ++j;
        std::size_t expDigits = 0;
        while (j < s.size() && IsDigit(s[j])) ++j, ++expDigits;
        if (expDigits > 0) i = j;  // "1e" reads as 1 followed by "e"
    }
    return i;
}

}  // namespace

std::optional<double> ReadDecimalNumber(std::u16string_view text) {
    std::size_t b = 0;
    while (b < text.size() && IsSpace(text[b])) ++b;
    std::size_t e = text.size();
    while (e > b && IsSpace(text[e - 1])) --e;
    const std::u16string_view s = text.substr(b, e - b);
    const std::size_t length = DecimalLength(s);
    if (length == 0 || length != s.size()) return std::nullopt;
    // The conversion reads ASCII; a leading "+" is the only form it refuses.
    std::string ascii;
    ascii.reserve(s.size());
    for (char16_t c : s.substr(s[0] == u'+' ? 1 : 0)) ascii.push_back(static_cast<char>(c));
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace qn::worksheet::utility
