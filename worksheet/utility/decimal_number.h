#pragma once
// Reading a piece of text as a number the way worksheet users mean it: a
// finite decimal number in the "C" locale (optional sign, digits with an
// optional decimal point, an optional exponent), surrounded by nothing but
// white space. Hexadecimal forms, "inf", "infinity" and "nan" in any case,
// and values out of the double range are no numbers: they stay text.
#include <optional>
#include <string_view>

namespace qn::worksheet::utility {

std::optional<double> ReadDecimalNumber(std::u16string_view text);

}  // namespace qn::worksheet::utility
