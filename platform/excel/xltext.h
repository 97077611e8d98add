#pragma once
// Text conversions at the operand boundary: the older interface carries
// strings in the ANSI code page (Windows-1252), the 12 interface in UTF-16.
#include <string>
#include <string_view>

namespace qn::excel {

// Windows-1252 bytes to UTF-16 (every byte maps; the five unassigned bytes
// map to the C1 controls of the same value).
std::u16string AnsiToUtf16(std::string_view text);
// UTF-16 to Windows-1252; what 1252 cannot hold becomes '?'.
std::string Utf16ToAnsi(std::u16string_view text);
// UTF-8 to UTF-16 and back; malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace qn::excel
