// Small helpers for writing the reference's Markdown.
#pragma once

#include <string>
#include <string_view>

#include "runtime/text.h"

namespace qn::worksheet::docgen {

// UTF-8 text safe inside a table cell: "|" escaped, line breaks as blanks,
// runs of blanks kept as the rows write them.
inline std::string Cell(std::u16string_view text) {
    std::string out;
    for (char c : ::qnUtf16ToUtf8(text)) {
        if (c == '|') out += "\\|";
        else if (c == '\n' || c == '\r') out += ' ';
        else out += c;
    }
    return out;
}

inline std::string Code(std::u16string_view text) { return "`" + Cell(text) + "`"; }

// A number as the rows write it: "-1" with a true minus sign for reading.
inline std::string Number(long value) {
    return value < 0 ? "\u2212" + std::to_string(-value) : std::to_string(value);
}

}  // namespace qn::worksheet::docgen
