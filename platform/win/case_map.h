#pragma once
// Case mapping of UTF-16 text, one code point at a time (simple, one-to-one
// mappings of Unicode), independent of the process's locale. Surrogate pairs
// are mapped as one code point; a lone surrogate is left as it is. The text
// never changes length.
#include <cstddef>
#include <string>
#include <string_view>

namespace qn::win {

char32_t ToUpper(char32_t c);
char32_t ToLower(char32_t c);

// In place over a buffer of n units; returns n.
std::size_t CharUpperBuff(char16_t* text, std::size_t n);
std::size_t CharLowerBuff(char16_t* text, std::size_t n);

std::u16string UpperCased(std::u16string_view text);
std::u16string LowerCased(std::u16string_view text);

}  // namespace qn::win
