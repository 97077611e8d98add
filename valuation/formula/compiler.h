#pragma once
// State of one formula compilation and the token operations that every layer
// of the compiler reads the source with.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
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
inline constexpr std::size_t max_expression_nodes = 4096;
inline constexpr std::int32_t max_node_height = 128;
inline constexpr std::int32_t max_expression_depth = 32;
inline constexpr std::int32_t max_block_depth = 32;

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
    // The same over a schema shared with other programs, which is only read.
    compiler(std::string_view source, std::shared_ptr<const schema> definitions, value_type return_type);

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

    // Statement layer. compile_program reads the whole formula, adds the
    // unused-local warnings, verifies the code and hands the program over.
    formula::program compile_program();
    // Both return true when the block or statement always returns.
    bool parse_block();
    bool parse_statement();

    // Expression layer: node indices into nodes. parse_expression reads
    // operators of at least the given precedence (1 for a whole expression).
    std::int32_t parse_expression(std::int32_t lowest_precedence);
    std::int32_t parse_unary();
    std::int32_t parse_prefix_operator(const source_position& position);
    std::int32_t parse_number_literal(const source_position& position);
    std::int32_t parse_bool_literal(const source_position& position);
    std::int32_t parse_call(const std::string& name, const source_position& position);
    value_type builtin_result_type(const std::string& name, std::vector<std::int32_t>& arguments,
                                   const source_position& position);
    std::int32_t parse_table_lookup(const std::string& name, const source_position& position);
    std::int32_t parse_name_reference(const std::string& name, const source_position& position);
    // The node itself, or an integer_to_double node over an Integer node
    // when Double is wanted; else "Type" / "Expected X, found Y".
    std::int32_t coerce(std::int32_t node, value_type wanted);
    // "Type" / "Expected X" unless the node has exactly that type.
    void require_type(std::int32_t node, value_type wanted) const;
    // Appends a node after checking the node count and height limits.
    std::int32_t add_node(expression_node node);

    // Code generation: appends one instruction (returns its index) or the
    // post-order code of an expression tree.
    std::size_t emit(instruction code);
    void generate(std::int32_t node);
    // The code of the value node, then the store into the local's slot,
    // which counts as assigned from here on.
    void store_local(std::int32_t slot, std::int32_t value_node, source_position position);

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
