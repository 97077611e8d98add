#pragma once
// The moment this add-in was built, as 14 digits yyyyMMddhhmmss (24-hour
// clock), fixed by the compiler.
#include <string_view>

namespace qn::worksheet::utility {

std::u16string_view BuildStamp();

}  // namespace qn::worksheet::utility
