#pragma once
// UTF-8 / UTF-16 / UTF-32 conversions for the platform layer (names from the
// environment, the password database, the resolver). Malformed input is
// replaced by U+FFFD rather than rejected: these texts come from the
// operating system, not from a caller who must be told about bad data.
#include <cstddef>
#include <string>
#include <string_view>

namespace qn::win {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// The code point at text[i] and the number of units it takes (1 or 2). A
// lone surrogate is returned as itself with length 1.
char32_t DecodeUtf16At(std::u16string_view text, std::size_t i, std::size_t* units);
// Appends the UTF-16 form of a code point (U+FFFD for values that are not
// scalar values).
void AppendUtf16(std::u16string& out, char32_t c);

}  // namespace qn::win
