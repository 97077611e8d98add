#pragma once
// Values read as text and text read as values, the way the C API's callbacks
// and argument types take them.
#include <string>
#include <string_view>

#include "host/host.h"

namespace qn::host::detail {

// Texts as they are, numbers in the general format, booleans TRUE / FALSE;
// anything else is empty.
std::u16string TextOf(const Value& v);
std::u16string GeneralFormat(double d);
// Decimal numbers between optional blanks; false for anything else.
bool ParseNumber(std::u16string_view s, double& out);
// Worksheet names compare without regard to ASCII case.
bool SameName(std::u16string_view a, std::u16string_view b);
std::u16string LowerAscii(std::u16string_view s);

}  // namespace qn::host::detail
