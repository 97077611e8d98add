#pragma once
// Compact JSON text of a result document, appended to a response as the
// library's own compact dump (no ASCII escaping, strict UTF-8) would write
// it, with the numbers written by our faster printer.
#include <string>
#include <string_view>

#include "valuation/request/readers.h"

namespace zrval::projection {

// True when text is printable ASCII other than '"' and '\\', which JSON
// text holds as it is; any other text goes to the library, which escapes it
// and checks its UTF-8.
bool is_plain(std::string_view text);

// Appends value's compact text to out. Throws what the library's dump throws
// (invalid UTF-8 in a string).
void append_json(std::string& out, const json& value);

// Appends the text of a string value (quoted, escaped as the library does).
void append_json_text(std::string& out, const std::string& text);

// Appends an object member's name: ',' unless it is the first, the name's
// text and ':'.
void append_member_name(std::string& out, bool first, const std::string& name);

} // namespace zrval::projection
