// The size of the range a worksheet function is entered over.
#pragma once

#include <optional>

namespace qn::worksheet::limits {

struct CallerSize {
    int rows;
    int columns;
};

// Rows and columns of the calling range; nothing when the call does not come
// from cells (a macro or VBA).
std::optional<CallerSize> CallerDims();

}  // namespace qn::worksheet::limits
