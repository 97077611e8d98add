#pragma once
// A lexer of our own for the well-formed request texts that make up nearly
// all traffic. It drives request_builder with the same events in the same
// order as the JSON library's parser would, builds the same values, and
// gives up on anything else (malformed text, a lone surrogate escape, a
// number whose double overflows or rounds to zero, a refusal of the guard)
// so that the caller parses the whole text again with the library, whose
// values and error texts stay the only ones.
#include <optional>
#include <string_view>

#include "valuation/request/readers.h"

namespace zrval::projection {

// The parsed tree, or nothing when the text needs the library's parse.
std::optional<json> lex_plain_request(std::string_view text);

} // namespace zrval::projection
