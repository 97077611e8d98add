#pragma once
// Trimming on both ends with the shared in-place helpers (space, tab,
// carriage return and line feed).
#include <string>

#include "worksheet/common/text_helpers.h"

namespace qn::worksheet::utility {

inline void qnTrim(std::u16string& text) {
    ::qnTrimRight(text);
    ::qnTrimLeft(text);
}

}  // namespace qn::worksheet::utility
