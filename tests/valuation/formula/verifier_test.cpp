// Hand-built bytecode: what the verifier accepts and what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/valuation/formula/failure_matchers.h"
#include "tests/valuation/formula/formula_fixture.h"
#include "valuation/formula/verifier.h"

using namespace zrval::formula;
using formula_test::fails_with;

namespace {

constexpr value_type I = value_type::integer_type, D = value_type::double_type, B = value_type::bool_type,
                     T = value_type::date_type;

// Instructions are numbered into their position's column, so a failure's
// position names the instruction concerned.
instruction op(opcode code, std::int32_t operand = 0, value_type type = I, std::string name = {}) {
    instruction i;
    i.code = code;
    i.operand = operand;
    i.type = type;
    i.name = std::move(name);
    return i;
}
instruction constant(value v) {
    instruction i = op(opcode::push_constant, 0, v.type);
    i.constant = v;
    return i;
}
instruction ret(value_type type) { return op(opcode::return_value, 0, type, "return"); }

program make(std::vector<instruction> code, value_type returns = I, std::vector<value_type> locals = {}) {
    program p = formula_test::compile_test("return 1;"); // brings the fixture's fields and tables
    p.instructions = std::move(code);
    for (std::size_t i = 0; i < p.instructions.size(); ++i)
        p.instructions[i].position = source_position{1, static_cast<std::int32_t>(i + 1)};
    p.return_type = returns;
    p.local_types = std::move(locals);
    return p;
}

const value one = make_integer_value(1);
const value truth = make_bool_value(true);

struct refused {
    const char* what;
    program code;
    const char* category;
    const char* message;
    int column; // line 1; 1 also stands for "no position"
};

TEST(FormulaVerifier, RefusesInvalidPrograms) {
    const std::vector<refused> cases = {
        {"empty", make({}), "Bytecode", "Invalid program size", 1},
        {"too many slots", make({constant(one), ret(I)}, I, std::vector<value_type>(129, I)), "Bytecode",
         "Invalid program size", 1},
        {"jump to itself", make({op(opcode::jump, 0), ret(I)}), "Bytecode", "Invalid or backward jump", 1},
        {"backward jump", make({constant(one), ret(I), op(opcode::jump, 1)}), "Bytecode", "Invalid or backward jump",
         3},
        {"jump past the end", make({op(opcode::jump, 4), constant(one), ret(I)}), "Bytecode",
         "Invalid or backward jump", 1},
        {"reachable jump to the end", make({op(opcode::jump, 1), op(opcode::jump, 2)}), "Bytecode",
         "Reachable path has no return", 1},
        {"no return", make({constant(one)}), "Bytecode", "Reachable path has no return", 1},
        {"return skipped by a branch", make({constant(truth), op(opcode::jump_if_false, 4, B), constant(one), ret(I)}),
         "Bytecode", "Reachable path has no return", 1},
        {"stack underflow", make({op(opcode::add), ret(I)}), "Bytecode", "Stack underflow", 1},
        {"underflow on the left operand", make({constant(one), op(opcode::add), ret(I)}), "Bytecode",
         "Stack underflow", 2},
        {"wrong type for the return", make({constant(truth), ret(I)}), "Bytecode", "Invalid stack type", 2},
        {"incompatible stacks at a merge",
         make({constant(truth), op(opcode::jump_if_false, 4, B), constant(one), op(opcode::jump, 5),
               constant(make_double_value(1)), ret(D)},
              D),
         "Bytecode", "Incompatible stacks at branch", 1},
        {"type mismatch on one path only",
         make({constant(truth), op(opcode::jump_if_false, 5, B), constant(one), op(opcode::store_local, 0, I, "x"),
               op(opcode::jump, 7), constant(make_double_value(2)), op(opcode::store_local, 0, I, "x"),
               op(opcode::load_local, 0, I, "x"), ret(I)},
              I, {I}),
         "Bytecode", "Invalid stack type", 7},
        {"local read before any store", make({op(opcode::load_local, 0, I, "x"), ret(I)}, I, {I}), "Bytecode",
         "Uninitialized local", 1},
        {"local assigned on one branch only",
         make({constant(truth), op(opcode::jump_if_false, 4, B), constant(one), op(opcode::store_local, 0, I, "x"),
               op(opcode::load_local, 0, I, "x"), ret(I)},
              I, {I}),
         "Bytecode", "Uninitialized local", 1},
        {"slot out of range", make({constant(one), op(opcode::store_local, 1, I, "x"), constant(one), ret(I)}, I, {I}),
         "Bytecode", "Invalid local slot", 1},
        {"store of the wrong type", make({constant(truth), op(opcode::store_local, 0, I, "x"), constant(one), ret(I)},
                                         I, {I}),
         "Bytecode", "Invalid stack type", 2},
        {"constant of another type", make({op(opcode::push_constant, 0, D), ret(D)}, D), "Bytecode",
         "Invalid constant", 1},
        {"field out of range", make({op(opcode::load_field, 6, D), ret(D)}, D), "Bytecode", "Invalid field", 1},
        {"table out of range", make({op(opcode::table_lookup, 2, D), ret(D)}, D), "Bytecode", "Invalid table", 1},
        {"lookup key of the wrong type", make({constant(one), op(opcode::table_lookup, 0, D), ret(D)}, D), "Bytecode",
         "Stack underflow", 2}, // the first axis key is missing under the one given
        {"negation of a Bool", make({constant(truth), op(opcode::negate, 0, B), ret(B)}, B), "Bytecode",
         "Invalid negation", 1},
        {"operands of two types", make({constant(one), constant(make_double_value(1)), op(opcode::add), ret(I)}),
         "Bytecode", "Operand type mismatch", 1},
        {"integer division", make({constant(one), constant(one), op(opcode::divide), ret(I)}), "Bytecode",
         "Invalid numeric instruction", 1},
        {"Bool ordering", make({constant(truth), constant(truth), op(opcode::less), ret(B)}, B), "Bytecode",
         "Invalid Bool ordering", 1},
        {"service typed Integer",
         make({constant(make_date_value(2000, 1, 1)), constant(make_date_value(2001, 1, 1)),
               op(opcode::invoke_builtin, 2, I, "service"), ret(I)}),
         "Bytecode", "Invalid date helper", 1},
        {"ismissing as a call", make({constant(one), op(opcode::invoke_builtin, 1, B, "ismissing"), ret(B)}, B),
         "Bytecode", "Unknown function", 1},
        {"round with its arguments swapped",
         make({constant(one), constant(make_double_value(1)), op(opcode::invoke_builtin, 2, D, "round"), ret(D)}, D),
         "Bytecode", "Invalid stack type", 3},
        {"date with two arguments", make({constant(one), constant(one), op(opcode::invoke_builtin, 2, T, "date"), ret(T)},
                                         T),
         "Bytecode", "Invalid Date signature", 1},
        {"value left under the result", make({constant(one), constant(one), ret(I)}), "Bytecode",
         "Stack not empty at return", 1},
        {"unknown opcode on an empty stack", make({op(static_cast<opcode>(23)), ret(I)}), "Bytecode",
         "Stack underflow", 1},
        {"unknown opcode", make({constant(one), constant(one), op(static_cast<opcode>(99)), ret(I)}), "Bytecode",
         "Unknown opcode", 1},
    };
    for (const refused& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(fails_with([&] { verify_program(c.code); }, c.category, c.message, 1, c.column));
    }
}

TEST(FormulaVerifier, AcceptsWellFormedPaths) {
    // Both branches assign the local; the merge keeps it assigned.
    EXPECT_NO_THROW(verify_program(
        make({constant(truth), op(opcode::jump_if_false, 5, B), constant(one), op(opcode::store_local, 0, I, "x"),
              op(opcode::jump, 7), constant(one), op(opcode::store_local, 0, I, "x"), op(opcode::load_local, 0, I, "x"),
              ret(I)},
             I, {I})));
    // Unreachable code is never examined, even a jump to the end.
    EXPECT_NO_THROW(verify_program(make({constant(one), ret(I), op(opcode::jump, 3)})));
    // Bool equality and Date ordering are allowed.
    EXPECT_NO_THROW(verify_program(make({constant(truth), constant(truth), op(opcode::equal, 0, B), ret(B)}, B)));
    const value day = make_date_value(2020, 1, 1);
    EXPECT_NO_THROW(verify_program(make({constant(day), constant(day), op(opcode::less, 0, B), ret(B)}, B)));
    // Limits that pass: 128 slots, 16384 instructions.
    EXPECT_NO_THROW(verify_program(make({constant(one), ret(I)}, I, std::vector<value_type>(128, I))));
    std::vector<instruction> longest(max_instructions - 2, op(opcode::jump, 0));
    for (std::size_t i = 0; i < longest.size(); ++i) longest[i].operand = static_cast<std::int32_t>(i + 1);
    longest.push_back(constant(one));
    longest.push_back(ret(I));
    EXPECT_NO_THROW(verify_program(make(longest)));
    longest.insert(longest.begin(), op(opcode::jump, 1));
    EXPECT_TRUE(fails_with([&] { verify_program(make(longest)); }, "Bytecode", "Invalid program size"));
}

TEST(FormulaVerifier, StackDepthLimit) {
    const auto pushes = [](int count) {
        std::vector<instruction> code(static_cast<std::size_t>(count), constant(make_bool_value(true)));
        for (int i = 1; i < count; ++i) code.push_back(op(opcode::equal, 0, B));
        code.push_back(ret(B));
        return make(code, B);
    };
    EXPECT_NO_THROW(verify_program(pushes(256)));
    EXPECT_TRUE(fails_with([&] { verify_program(pushes(257)); }, "Limit", "Evaluation stack exceeds 256", 1, 257));
}

} // namespace
