#pragma once
// The digest behind qnUniqueID: each cell fed is its running item number
// followed by its bytes by kind (little-endian throughout, texts as UTF-16
// units), so that equal inputs always give equal identifiers and the kind
// of a value counts (the number 5 is not the text "5").
#include <cstdint>

#include "platform/toolkit/xloper.h"
#include "runtime/worksheet_support.h"

namespace qn::worksheet::utility {

// Feeds one cell and counts it.
void qnUniqueIDAccumulate(std::uint32_t& itemCount, bool caseSensitive, const CXlOper& cell,
                          qnSha1Context& context);

// Feeds an argument: nothing when missing, one cell for a single value or
// empty cell, else every cell row by row.
void qnUniqueIDFeedArgument(std::uint32_t& itemCount, bool caseSensitive, const CXlOper& argument,
                            qnSha1Context& context);

// The digest folded to 64 bits: high word H1 xor H3, low word H0 xor H2 xor
// H4 (after a successful qnSha1Result).
std::uint64_t qnUniqueIDFold(const qnSha1Context& context);

}  // namespace qn::worksheet::utility
