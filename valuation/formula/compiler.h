#pragma once
// State of one formula compilation and the token operations that every layer
// of the compiler reads the source with.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "valuation/formula/lexer.h"
#include "valuation/formula/program.h"
#include "valuation/formula/schema.h"
#include "valuation/formula/value.h"

namespace zrval::formula {

inline constexpr std::size_t max_source_bytes = 65536;

// One node of an expression tree; nodes live in the compiler's list and refer
// to each other by index.
struct expression_node {
    opcode code = opcode::push_constant;
    value_type type = value_type::integer_type;
    source_position position;
    std::int32_t operand = 0;
    value constant;
    std::string name;
    std::vector<std::int32_t> children; // operands in source order
    std::int32_t height = 1;
};

class compiler {
public:
    // Checks the source size ("Limit" / "Source exceeds 64 KiB"), tokenizes
    // it and takes the schema over as the program's fields and tables.
    compiler(std::string_view source, schema&& definitions, value_type return_type);

    const token& current_token() const { return tokens[cursor]; }
    // The current token, lower-cased, equals text (which callers pass in
    // lower case); the cursor stays.
    bool next_is(std::string_view text) const;
    // Takes the current token when next_is(text); else "Syntax" /
    // "Expected '<text>'" at the current token.
    const token& expect(std::string_view text);
    // Takes an identifier and returns it lower-cased; else "Syntax" /
    // "Identifier required" at the current token.
    std::string expect_identifier();
    // Moves to the next token, staying on the end token.
    void advance();

    std::vector<token> tokens;
    std::size_t cursor = 0; // never past the end token
    formula::program program;
    std::vector<expression_node> nodes;
    std::map<std::string, std::int32_t, std::less<>> field_index; // lower-cased symbol
    std::map<std::string, std::int32_t, std::less<>> table_index; // lower-cased symbol
    std::map<std::string, std::int32_t, std::less<>> locals;      // lower-cased name to slot
    std::vector<bool> assigned;                                    // by slot
    std::set<std::int32_t> read;                                   // slots read somewhere
    std::int32_t block_depth = 0;
    std::int32_t expression_depth = 0;
};

} // namespace zrval::formula
