// Statements, blocks and locals: declarations, returns, ifs and assignments,
// with definite assignment, unreachable code and missing returns checked
// while the code is emitted.
#include <string>
#include <utility>
#include <vector>

#include "valuation/formula/builtins.h"
#include "valuation/formula/compiler.h"
#include "valuation/formula/verifier.h"

namespace zrval::formula {

namespace {

// Decides whether the prologue of declarations continues. Declarations are accepted only before
// the first statement.
bool is_type_keyword(const compiler& c) {
    return c.next_is("double") || c.next_is("integer") || c.next_is("date") || c.next_is("bool");
}

bool is_reserved_local_word(const std::string& name) {
    for (const char* word : {"ee", "current", "qn", "if", "else", "return", "true", "false", "double", "integer", "bool"})
        if (name == word) return true;
    return false;
}

// The end of input is a token with empty text.
bool is_end(const token& t) { return t.text.empty(); }

} // namespace

// Slots are numbered in declaration order from 0. local_types, local_names and assigned stay
// index-aligned by slot. An initializer goes through store_local, which marks the slot as
// assigned.
program compiler::compile_program() {
    while (is_type_keyword(*this)) {
        const source_position declared_at = current_token().position;
        const value_type type = parse_type_keyword(current_token().text);
        advance();
        std::string name = expect_identifier();
        if (locals.count(name) || table_index.count(name) || builtin_function_names().count(name) ||
            is_reserved_local_word(name))
            throw Failure("Collision", "Reserved or duplicate local name: " + name, declared_at);
        // The limit is checked before a slot is created, so at most 128 locals exist.
        if (locals.size() >= max_locals) throw Failure("Limit", "Too many locals", declared_at);

        const auto slot = static_cast<std::int32_t>(locals.size());
        locals.emplace(name, slot);
        program.local_types.push_back(type);
        program.local_names.push_back(name);
        assigned.push_back(false);

        if (next_is("=")) {
            advance();
            store_local(slot, coerce(parse_expression(1), type), declared_at);
        }
        expect(";");
    }

    // A body with no statements fails here, at the end token.
    if (is_end(current_token()))
        throw Failure("MissingReturn", "Every reachable path must return", current_token().position);
    bool returns = false;
    // Once a top-level statement returns on all its paths, any further statement is Unreachable.
    // For example "return 1; x = 2;" fails at x.
    while (!is_end(current_token())) {
        if (returns) throw Failure("Unreachable", "Unreachable statement", current_token().position);
        returns = parse_statement();
    }
    if (!returns) throw Failure("MissingReturn", "Every reachable path must return", current_token().position);

    // Slots never added to read get a warning, always placed at 1:1. Warnings are collected before
    // verify_program runs.
    for (std::size_t slot = 0; slot < program.local_names.size(); ++slot) {
        if (read.count(static_cast<std::int32_t>(slot))) continue;
        program.diagnostics.push_back(
            diagnostic{"Warning", "UnusedLocal", "Local is never read: " + program.local_names[slot], 1, 1});
    }

    verify_program(program);
    return std::move(program);
}

// The depth is raised before the check, so the 33rd nested block throws. The result is true once
// any statement in the block returns on all its paths; an empty block gives false.
bool compiler::parse_block() {
    expect("{");
    ++block_depth;
    if (block_depth > max_block_depth)
        throw Failure("Limit", "Block nesting exceeds 32", current_token().position);
    bool returns = false;
    for (;;) {
        if (next_is("}")) {
            advance();
            --block_depth;
            return returns;
        }
        if (is_end(current_token()))
            throw Failure("Syntax", "Missing closing brace", current_token().position);
        if (returns) throw Failure("Unreachable", "Unreachable statement", current_token().position);
        if (parse_statement()) returns = true;
    }
}

bool compiler::parse_statement() {
    const source_position position = current_token().position;

    // The expression is coerced to the program's return type before its code is generated and
    // return_value follows.
    if (next_is("return")) {
        advance();
        const std::int32_t result = coerce(parse_expression(1), program.return_type);
        expect(";");
        generate(result);
        instruction ret;
        ret.code = opcode::return_value;
        ret.name = "return";
        ret.position = position;
        ret.type = program.return_type;
        emit(std::move(ret));
        return true;
    }

    // Emitted layout: condition, jump_if_false, then-block, jump, optional else-block. For
    // example, with the condition at 0..2, the test at 3, the then-block at 4..6 and the jump at
    // 7, the test is patched to 8. With an else-block at 8..10, the jump is patched to 11.
    if (next_is("if")) {
        advance();
        expect("(");
        const std::int32_t condition = parse_expression(1);
        require_type(condition, value_type::bool_type);
        expect(")");
        generate(condition);
        instruction test;
        test.code = opcode::jump_if_false;
        test.name = "if";
        test.position = position;
        test.type = value_type::bool_type;
        const std::size_t j1 = emit(std::move(test));

        // The else path starts from the flags before the then-block, since the then-block's
        // assignments do not happen on that path.
        const std::vector<bool> before = assigned;
        const bool then_returns = parse_block();
        const std::vector<bool> after_then = assigned;

        instruction skip;
        skip.code = opcode::jump;
        skip.position = position;
        skip.type = value_type::integer_type;
        const std::size_t j2 = emit(std::move(skip));
        program.instructions[j1].operand = static_cast<std::int32_t>(program.instructions.size());

        assigned = before;
        bool else_returns = false;
        if (next_is("else")) {
            advance();
            else_returns = parse_block();
        }
        // Flags come from the paths that continue after the statement.
        for (std::size_t slot = 0; slot < assigned.size(); ++slot) {
            // If then returns, only the else path continues, so its flags stand, and the reverse
            // holds for else. Otherwise a slot stays assigned only if both paths assign it.
            // Without else, after_else equals before.
            const bool after_else = assigned[slot];
            if (then_returns)
                assigned[slot] = after_else;
            else if (else_returns)
                assigned[slot] = after_then[slot];
            else
                assigned[slot] = after_then[slot] && after_else;
        }
        program.instructions[j2].operand = static_cast<std::int32_t>(program.instructions.size());
        // An if without else never counts as returning.
        return then_returns && else_returns;
    }

    // Any other statement must be an assignment "name = expression;" to a declared local, coerced
    // to that local's type.
    const std::string name = expect_identifier();
    const auto local = locals.find(name);
    if (local == locals.end())
        throw Failure("Assignment", "Only declared locals can be assigned: " + name, position);
    const std::int32_t slot = local->second;
    expect("=");
    const std::int32_t assigned_value =
        coerce(parse_expression(1), program.local_types[static_cast<std::size_t>(slot)]);
    expect(";");
    store_local(slot, assigned_value, position);
    return false;
}

// The flag is set wherever the store is emitted, including inside a branch. parse_statement merges
// the branch flags afterwards.
void compiler::store_local(std::int32_t slot, std::int32_t value_node, source_position position) {
    generate(value_node);
    const auto index = static_cast<std::size_t>(slot);
    instruction store;
    store.code = opcode::store_local;
    store.operand = slot;
    store.name = program.local_names[index];
    store.position = position;
    store.type = program.local_types[index];
    emit(std::move(store));
    assigned[index] = true;
}

} // namespace zrval::formula
