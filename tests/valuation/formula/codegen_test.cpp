// Instruction sequences the compiler emits, and the compile result document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/valuation/formula/formula_fixture.h"

using namespace zrval::formula;
using formula_test::compile_test;

namespace {

// One instruction as the test expects it: opcode, operand, the name carried for lowered fields,
// locals, operators and builtins, and the result type.
struct expected_instruction {
    opcode code;
    std::int32_t operand;
    const char* name;
    value_type type;
};

// The size is asserted first, so a mismatch stops here before the loop can index past either
// vector.
void expect_code(const program& code, const std::vector<expected_instruction>& expected) {
    ASSERT_EQ(code.instructions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("instruction " + std::to_string(i));
        EXPECT_EQ(code.instructions[i].code, expected[i].code);
        EXPECT_EQ(code.instructions[i].operand, expected[i].operand);
        EXPECT_EQ(code.instructions[i].name, expected[i].name);
        EXPECT_EQ(code.instructions[i].type, expected[i].type);
    }
}

constexpr value_type I = value_type::integer_type, D = value_type::double_type, B = value_type::bool_type;

// The field name is lowered to "ee.salary", and the integer 2 is converted to double before
// multiply. The multiply's position (1, 22) is the column of "*", while the store and the return
// sit at the start of their statements.
TEST(FormulaCodegen, LocalStoreAndReturn) {
    const program code = compile_test("double x = EE.Salary * 2;\nreturn x;");
    expect_code(code, {{opcode::load_field, 0, "ee.salary", D},
                       {opcode::push_constant, 0, "", I},
                       {opcode::integer_to_double, 0, "", D},
                       {opcode::multiply, 0, "*", D},
                       {opcode::store_local, 0, "x", D},
                       {opcode::load_local, 0, "x", D},
                       {opcode::return_value, 0, "return", D}});
    // load_field's operand 0 is the field's index, the same number that lands in
    // referenced_fields.
    EXPECT_EQ(code.referenced_fields, (std::set<std::int32_t>{0}));
    EXPECT_EQ(code.instructions[3].position, (source_position{1, 22}));
    EXPECT_EQ(code.instructions[4].position, (source_position{1, 1}));
    EXPECT_EQ(code.instructions[6].position, (source_position{2, 1}));
    EXPECT_EQ(code.local_names, (std::vector<std::string>{"x"}));
    EXPECT_TRUE(code.diagnostics.empty());
}

// Jump operands are absolute instruction indices: jump_if_false 4 lands on index 4 and jump 5 on
// the return. ismissing(ee.bonus) becomes a single field_missing with bonus's index 1, and both &&
// and || test with jump_if_false.
TEST(FormulaCodegen, ShortCircuitSequences) {
    // L; jump_if_false F; R; jump E; F: push false; E: return
    expect_code(compile_test("return ee.flag && ismissing(ee.bonus);", B),
                {{opcode::load_field, 4, "ee.flag", B},
                 {opcode::jump_if_false, 4, "", B},
                 {opcode::field_missing, 1, "ee.bonus", B},
                 {opcode::jump, 5, "", I},
                 {opcode::push_constant, 0, "", B},
                 {opcode::return_value, 0, "return", B}});
    // L; jump_if_false F; push true; jump E; F: R; E: return
    expect_code(compile_test("return ee.flag || ismissing(ee.bonus);", B),
                {{opcode::load_field, 4, "ee.flag", B},
                 {opcode::jump_if_false, 4, "", B},
                 {opcode::push_constant, 0, "", B},
                 {opcode::jump, 5, "", I},
                 {opcode::field_missing, 1, "ee.bonus", B},
                 {opcode::return_value, 0, "return", B}});
}

// The then-branch ends in a return, yet the jump past it to index 5 is still emitted.
TEST(FormulaCodegen, IfWithoutElseStillJumps) {
    expect_code(compile_test("if (ee.flag) { return 1; } return 2;", I),
                {{opcode::load_field, 4, "ee.flag", B},
                 {opcode::jump_if_false, 5, "if", B},
                 {opcode::push_constant, 0, "", I},
                 {opcode::return_value, 0, "return", I},
                 {opcode::jump, 5, "", I},
                 {opcode::push_constant, 0, "", I},
                 {opcode::return_value, 0, "return", I}});
}

// Both integer operands are converted before divide, so 7 / 2 is computed as a double. In the
// call, Round is lowered to "round", invoke_builtin's operand 2 is the argument count, and only
// the value argument is converted while the digits stay Integer.
TEST(FormulaCodegen, ConversionsAndCalls) {
    expect_code(compile_test("return 7 / 2;"), {{opcode::push_constant, 0, "", I},
                                                 {opcode::integer_to_double, 0, "", D},
                                                 {opcode::push_constant, 0, "", I},
                                                 {opcode::integer_to_double, 0, "", D},
                                                 {opcode::divide, 0, "/", D},
                                                 {opcode::return_value, 0, "return", D}});
    // ">" keeps its operands in source order; lookups push keys in axis order.
    expect_code(compile_test("return rate[20, 1] > Round(1, 2);", B), {{opcode::push_constant, 0, "", I},
                                                                          {opcode::push_constant, 0, "", I},
                                                                          {opcode::table_lookup, 0, "rate", D},
                                                                          {opcode::push_constant, 0, "", I},
                                                                          {opcode::integer_to_double, 0, "", D},
                                                                          {opcode::push_constant, 0, "", I},
                                                                          {opcode::invoke_builtin, 2, "round", D},
                                                                          {opcode::greater, 0, ">", B},
                                                                          {opcode::return_value, 0, "return", B}});
}

// Unused-local warnings carry the lowered local name, and both report column 1 though "integer
// other" starts later on that line.
TEST(FormulaCompileResult, Document) {
    EXPECT_EQ(write_compile_result(compile_test("return 1;")),
              R"({"success":true,"languageVersion":"2.1","instructionCount":3,"diagnostics":[]})");
    const program unused = compile_test("double Unused = 1; integer other = 2; return 1;");
    EXPECT_EQ(write_compile_result(unused),
              R"({"success":true,"languageVersion":"2.1","instructionCount":8,"diagnostics":[)"
              R"({"severity":"Warning","code":"UnusedLocal","message":"Local is never read: unused","line":1,"column":1},)"
              R"({"severity":"Warning","code":"UnusedLocal","message":"Local is never read: other","line":1,"column":1}]})");
    // An assigned-only local is still never read.
    EXPECT_EQ(compile_test("double x; x = 2; return 1;").diagnostics.size(), 1u);

    // A hand-built program with no instructions still reports success with a count of 0; the quote
    // and backslash in its message are escaped, and the negative line is written as it stands.
    program odd;
    odd.diagnostics.push_back(diagnostic{"Warning", "C", "quote \" and \\ back", -2, 3});
    EXPECT_EQ(write_compile_result(odd),
              R"({"success":true,"languageVersion":"2.1","instructionCount":0,"diagnostics":[)"
              R"({"severity":"Warning","code":"C","message":"quote \" and \\ back","line":-2,"column":3}]})");
}

// Two compilations of one source must agree on every opcode and operand, jump targets included.
TEST(FormulaCompileResult, SameSourceGivesEqualPrograms) {
    const std::string source = "double b = 0; if (ee.count > 1 && !ismissing(ee.bonus)) { b = ee.bonus; } return b;";
    const program a = compile_test(source);
    const program b = compile_test(source);
    ASSERT_EQ(a.instructions.size(), b.instructions.size());
    for (std::size_t i = 0; i < a.instructions.size(); ++i) {
        EXPECT_EQ(a.instructions[i].code, b.instructions[i].code);
        EXPECT_EQ(a.instructions[i].operand, b.instructions[i].operand);
    }
    // These are the indices of ee.bonus (1) and ee.count (3). Bonus is read twice but appears
    // once, as referenced_fields is a set.
    EXPECT_EQ(a.referenced_fields, (std::set<std::int32_t>{1, 3}));
}

} // namespace
