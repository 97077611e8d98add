#pragma once
// The header of a data table laid out one employee per row: the field names
// in the first row and, unless the table has none, the field types in the
// second. Individual fields take one column; array fields, named
// "Salary( 1998 to 2015 )", take one column per item.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/xloper.h"

namespace qn::worksheet::utility {

// True when the text, trimmed and lower-cased, names one of the nine types.
bool qnParseFieldType(std::u16string_view text);

struct ExhibitField {
    int column = 0;          // 0-based column of the name
    std::u16string name;     // trimmed; for an array field the text before "("
    bool isArray = false;
    std::int32_t lower = 0;  // array fields: the item bounds
    std::int32_t upper = 0;
    std::int64_t Width() const { return isArray ? std::int64_t{upper} - lower + 1 : 1; }
};

struct ExhibitHeader {
    std::vector<ExhibitField> fields;
    std::int64_t individualCount = 0;
    std::int64_t arrayCount = 0;
    std::int64_t longestArray = 0;
};

// Reads the header of `table` (cols columns). Either the header, or the
// message that says what is wrong with it (the first problem found). A
// bound that is no number throws the toolkit's conversion exception.
struct HeaderReading {
    ExhibitHeader header;
    std::u16string message;  // empty when the header is sound
};
HeaderReading ReadExhibitHeader(const CXlOper& table, int cols, bool checkTypes);

}  // namespace qn::worksheet::utility
