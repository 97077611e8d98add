#pragma once
// The Windows-1252 code page, the one single-byte code page the system
// speaks. The five bytes the code page leaves unassigned (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 control of the same value and back, as the
// system's conversions do, so that every byte round-trips.
#include <string>
#include <string_view>

namespace qn::win {

// The character a byte stands for.
char16_t Cp1252ToChar(unsigned char byte);
// The byte of a code point, or -1 when the code page has none.
int CharToCp1252(char32_t c);

std::u16string Cp1252ToUtf16(std::string_view bytes);
// Code points the code page cannot hold (lone surrogates included) become
// `replacement`.
std::string Utf16ToCp1252(std::u16string_view text, char replacement = '?');

}  // namespace qn::win
