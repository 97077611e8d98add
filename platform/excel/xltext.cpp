/*
 * Hands each operand-boundary text conversion to the platform's Windows-1252 or UTF routines;
 * Utf16ToAnsi passes '?' as the replacement for what 1252 cannot hold.
 */
#include "platform/excel/xltext.h"

#include "platform/win/code_page_1252.h"
#include "platform/win/utf.h"

namespace qn::excel {

std::u16string AnsiToUtf16(std::string_view text) { return qn::win::Cp1252ToUtf16(text); }

std::string Utf16ToAnsi(std::u16string_view text) { return qn::win::Utf16ToCp1252(text, '?'); }

std::u16string Utf8ToUtf16(std::string_view text) { return qn::win::Utf8ToUtf16(text); }

std::string Utf16ToUtf8(std::u16string_view text) { return qn::win::Utf16ToUtf8(text); }

}  // namespace qn::excel
