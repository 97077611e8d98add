#pragma once
// Schema texts (the fields and lookup tables a formula is compiled against)
// and evaluation-context texts (input values by identity).
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "valuation/formula/value.h"

namespace zrval::formula {

inline constexpr std::size_t max_schema_text_bytes = 16000000;
inline constexpr std::size_t max_schema_fields = 1024;
inline constexpr std::size_t max_schema_tables = 64;
inline constexpr std::size_t max_table_cells = 100000;
inline constexpr std::size_t max_identity_bytes = 160;
inline constexpr std::size_t max_context_text_bytes = 1000000;

struct field_definition {
    std::string identity; // key of the input, exact case
    std::string symbol;   // as written in the schema (EE.Salary, current.age)
    value_type type = value_type::double_type;
    bool required = false;
};

struct table_axis {
    bool positional = false; // keys are 0, 1, 2, ...
    value_type key_type = value_type::integer_type;
    std::vector<value> keys; // strictly ascending
};

struct table_definition {
    std::string identity;
    std::string symbol; // as written
    value_type type = value_type::double_type;
    bool fallback_allowed = false; // boundary "Fallback" rather than "Error"
    value fallback;
    std::vector<table_axis> axes;  // one or two
    std::vector<value> cells;      // row-major, last axis fastest
};

struct schema {
    std::vector<field_definition> fields;
    std::vector<table_definition> tables;
};

// Reads a whole schema text; throws Failure (always at 1:1) at the first
// problem and returns nothing partial.
schema parse_schema(std::string_view text);

bool is_valid_identity(std::string_view text);
bool is_valid_symbol(std::string_view text);

// Pieces between delimiters, empty ones kept; an empty text is one empty piece.
std::vector<std::string> split_text(std::string_view text, char delimiter);

// Ordering of two values of one type (double payloads for Doubles).
bool key_less(const value& a, const value& b);

// Input value texts of an evaluation context, by identity. A line with an
// empty value text is kept (it stands for an absent input).
using context_map = std::map<std::string, std::string, std::less<>>;

// Reads an evaluation-context text: "Limit" / "Context too large" above
// 1000000 bytes; "Context" / "Invalid or duplicate input" for a line that is
// not identity TAB value or repeats an identity. Empty lines are skipped.
context_map parse_context(std::string_view text);

} // namespace zrval::formula
