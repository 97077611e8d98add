// Every compile failure with its category, message and position, and the
// limits that stop deep or large formulas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/valuation/formula/failure_matchers.h"
#include "tests/valuation/formula/formula_fixture.h"

using namespace zrval::formula;
using formula_test::compile_test;
using formula_test::fails_with;

namespace {

// One expected compile failure: the source, the return type it is compiled against, the Failure
// category and exact message, and the 1-based line and column that must be reported.
struct compile_failure {
    std::string source;
    value_type returns;
    const char* category;
    std::string message;
    int line, column;
};

// Concatenates piece the given number of times; a count of zero or less gives an empty string. The
// limit tests use it to build deep nesting and long chains.
std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Each case is compiled through compile_test with the fixture schema, so EE.Salary, rate and
// Strict resolve against it. Category, message and position must all match exactly.
TEST(FormulaCompileErrors, MessagesAndPositions) {
    const value_type D = value_type::double_type, I = value_type::integer_type, B = value_type::bool_type;
    // Every "Unknown name" message ends with this hint, so those cases append it to the expected
    // text.
    const std::string unknown_hint = ". Employee fields use EE. and scenario fields use Current.";
    // Positions point at the offending token. For "return 7 / 2;", column 10 is the '/', whose
    // Integer operands give a Double that cannot be returned as Integer. For "" and a lone
    // declaration, the missing return is reported at the end token, which is 2:1 after a final
    // newline. Names are compared lowercased, so "Double X" collides with x and "integer Abs" with
    // the function abs, both at the declaration's first token.
    const std::vector<compile_failure> cases = {
        // Statements, blocks and locals.
        {"", D, "MissingReturn", "Every reachable path must return", 1, 1},
        {"double x = 1;\n", D, "MissingReturn", "Every reachable path must return", 2, 1},
        {"integer n = 1; n = 2;", I, "MissingReturn", "Every reachable path must return", 1, 22},
        {"double 1x;", D, "Syntax", "Identifier required", 1, 8},
        {"double x return x;", D, "Syntax", "Expected ';'", 1, 10},
        {"double x; return x;", D, "Unassigned", "Read before assignment: x", 1, 18},
        {"double x = x; return 1;", D, "Unassigned", "Read before assignment: x", 1, 12},
        {"double x = 1; Double X = 2; return x;", D, "Collision", "Reserved or duplicate local name: x", 1, 15},
        {"integer Abs = 1; return 1;", D, "Collision", "Reserved or duplicate local name: abs", 1, 1},
        {"integer date = 1; return 1;", D, "Collision", "Reserved or duplicate local name: date", 1, 1},
        {"integer RATE = 1; return 1;", D, "Collision", "Reserved or duplicate local name: rate", 1, 1},
        {"bool current; return 1;", D, "Collision", "Reserved or duplicate local name: current", 1, 1},
        {"integer qn; return 1;", D, "Collision", "Reserved or duplicate local name: qn", 1, 1},
        {"return 1; double x = 2;", D, "Unreachable", "Unreachable statement", 1, 11},
        {"if (true) { return 1; } else { return 2; } return 3;", D, "Unreachable", "Unreachable statement", 1, 44},
        {"if (true) { return 1; x = 2; }", D, "Unreachable", "Unreachable statement", 1, 23},
        {"integer n = 1; n = 2; integer m = 3; return n;", I, "Assignment",
         "Only declared locals can be assigned: integer", 1, 23},
        {"y = 2; return 1;", D, "Assignment", "Only declared locals can be assigned: y", 1, 1},
        {"return;", D, "Syntax", "Identifier required", 1, 7},
        {"if (1) { return 1; } return 2;", D, "Type", "Expected Bool", 1, 5},
        {"if (true) { return 1; } else if (false) { return 2; } return 3;", D, "Syntax", "Expected '{'", 1, 30},
        {"if true { return 1; }", D, "Syntax", "Expected '('", 1, 4},
        {"if (true) { return 1; ", D, "Syntax", "Missing closing brace", 1, 23},
        {"{ return 1; }", D, "Syntax", "Identifier required", 1, 1},
        {"integer n; if (true) { n = 1; } return n;", I, "Unassigned", "Read before assignment: n", 1, 40},
        {"integer n; if (true) { n = 1; return n; } return n;", I, "Unassigned", "Read before assignment: n", 1,
         50},
        // Expressions and types.
        {"return 7 / 2;", I, "Type", "Expected Integer, found Double", 1, 10},
        {"return 1;", B, "Type", "Expected Bool, found Integer", 1, 8},
        {"return date(2024,1,1) - date(2024,1,1);", I, "Type", "Arithmetic requires numeric operands", 1, 23},
        {"return date(2024,1,1) + 1;", I, "Type", "Incompatible operands", 1, 23},
        {"return true < false;", B, "Type", "Bool does not support ordering", 1, 13},
        {"return 1 && true;", B, "Type", "Expected Bool", 1, 8},
        {"return true || 1;", B, "Type", "Expected Bool", 1, 16},
        {"return -true;", I, "Type", "Numeric unary operand required", 1, 8},
        {"return !1;", B, "Type", "Expected Bool", 1, 9},
        {"return 9223372036854775808;", I, "Integer", "Invalid or out-of-range Integer", 1, 8},
        {"return 1e400;", D, "Number", "Invalid or out-of-range Double", 1, 8},
        {"return 2e ;", D, "Number", "Invalid or out-of-range Double", 1, 8},
        {"return tointeger(2);", I, "Type", "Expected Double", 1, 18},
        {"return todouble(2.0);", D, "Type", "Expected Integer", 1, 17},
        {"return round(2.5, 1.0);", D, "Type", "Expected Integer", 1, 19},
        {"return round(true, 1);", D, "Type", "Expected Double, found Bool", 1, 14},
        {"return abs(date(2024,1,1));", I, "Type", "Numeric function arguments required", 1, 8},
        {"return date(2024, 2);", D, "Arguments", "date requires 3 arguments", 1, 8},
        {"return abs();", D, "Arguments", "abs requires 1 arguments", 1, 8},
        {"return age(1, 2);", I, "Type", "Expected Date", 1, 12},
        {"return ismissing(EE.Nothing);", B, "Field", "Unknown field: ee.nothing", 1, 8},
        {"return ismissing(EE);", B, "Syntax", "Expected '.'", 1, 20},
        {"return sqrt(2);", D, "Function", "Unknown registered function: sqrt", 1, 8},
        {"return QN.Anything(1);", D, "Unavailable", "QN functions are not implemented", 1, 8},
        {"return qn.anything;", D, "Name", "Unknown name: qn.anything" + unknown_hint, 1, 8},
        {"return salary;", D, "Name", "Unknown name: salary" + unknown_hint, 1, 8},
        {"return round;", D, "Name", "Unknown name: round" + unknown_hint, 1, 8},
        {"return nothing[1];", D, "Table", "Unknown table: nothing", 1, 8},
        {"return rate[30];", D, "TableRank", "Table axis count mismatch", 1, 8},
        {"return Strict[date(2024,1,1)];", D, "Type", "Expected Double, found Date", 1, 15},
        {"return (1;", D, "Syntax", "Expected ')'", 1, 10},
        {"return 12abc;", D, "Syntax", "Expected ';'", 1, 10},
        // Lexer failures pass through.
        {"return 1 & 2;", D, "Syntax", "Unsupported character or construct", 1, 10},
        {"return 1; /* open", D, "Syntax", "Unterminated comment", 1, 11},
    };
    // SCOPED_TRACE prints the source with any mismatch, since one loop covers every case.
    for (const compile_failure& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_TRUE(fails_with([&] { compile_test(c.source, c.returns); }, c.category, c.message, c.line, c.column));
    }
}

// Definite assignment is tracked per path. A local is readable only if every path reaching the
// read has assigned it. A branch that always returns adds nothing to the path that continues after
// the if.
TEST(FormulaCompileErrors, DefiniteAssignmentThroughBranches) {
    // Assigned on both branches: readable. Assigned only in a then-block that
    // always returns: the continuing path has not assigned it.
    EXPECT_NO_THROW(compile_test("integer n; if (true) { n = 1; } else { n = 2; } return n;", value_type::integer_type));
    // The then-branch returns, so only the else-branch reaches the final return, and that branch
    // assigns n.
    EXPECT_NO_THROW(
        compile_test("integer n; if (true) { return 0; } else { n = 2; } return n;", value_type::integer_type));
    EXPECT_NO_THROW(compile_test("if (true) { return 1; } return 2;"));
    // Column 50 is the n in the final return: the assignment inside the returning then-block does
    // not carry past the if.
    EXPECT_TRUE(fails_with(
        [] { compile_test("integer n; if (true) { n = 1; return n; } return n;", value_type::integer_type); },
        "Unassigned", "Read before assignment: n", 1, 50));
}

// Each limit is checked at its boundary: the largest accepted size and the first rejected one,
// with the rejected position derived from the source layout.
TEST(FormulaCompileErrors, SizeAndNestingLimits) {
    // 31 pairs of parentheses compile, 32 do not.
    EXPECT_NO_THROW(compile_test("return " + repeat("(", 31) + "1" + repeat(")", 31) + ";"));
    // "return " takes columns 1 to 7, so the 32 parentheses sit at columns 8 to 39. The failure
    // lands on column 40, the token after the 32nd opening parenthesis.
    EXPECT_TRUE(fails_with([] { compile_test("return " + repeat("(", 32) + "1" + repeat(")", 32) + ";"); }, "Limit",
                           "Expression nesting exceeds 32", 1, 40));
    // Unary operators count against the same depth.
    EXPECT_NO_THROW(compile_test("return " + repeat("-", 31) + "1;", value_type::integer_type));
    // The 32 minus signs occupy columns 8 to 39, and the failure is reported at the 32nd operator
    // itself, column 39.
    EXPECT_TRUE(fails_with([] { compile_test("return " + repeat("-", 32) + "1;", value_type::integer_type); },
                           "Limit", "Unary nesting exceeds 32", 1, 39));
    // Blocks 32 deep compile; the 33rd level fails at the token after its brace.
    const auto nested_ifs = [](int levels) {
        // Each "if (true) { " is 12 characters, so level k starts at column 1 + (k - 1) * 12.
        return repeat("if (true) { ", levels) + "return 1; " + repeat("} ", levels) + "return 2;";
    };
    EXPECT_NO_THROW(compile_test(nested_ifs(32)));
    // The 33rd level starts at column 385, and the token after its brace begins 12 columns later,
    // at 397.
    EXPECT_TRUE(fails_with([&] { compile_test(nested_ifs(33)); }, "Limit", "Block nesting exceeds 32", 1,
                           1 + 32 * 12 + 12));
    // Height: 128 operands joined by + compile, 129 do not.
    const auto chain = [](int operands) { return "return 1" + repeat(" + 1", operands - 1) + ";"; };
    EXPECT_NO_THROW(compile_test(chain(128), value_type::integer_type));
    // The 128th '+' sits at column 8 + 128 * 4 - 2 = 518, where it joins the 128th and 129th
    // operands; the tree limit is reported there.
    EXPECT_TRUE(fails_with([&] { compile_test(chain(129), value_type::integer_type); }, "Limit",
                           "Expression tree limit exceeded", 1, 8 + 128 * 4 - 2));
    // The node list is shared by the whole formula: many small expressions
    // still exceed 4096 nodes together.
    std::string many = "integer n = 0;\n";
    for (int i = 0; i < 1400; ++i) many += "n = 1 + 1;\n"; // three nodes each
    many += "return n;";
    EXPECT_TRUE(fails_with([&] { compile_test(many, value_type::integer_type); }, "Limit",
                           "Expression tree limit exceeded", 1367, 5));
    // 128 locals compile, the 129th fails at its type keyword.
    std::string locals;
    for (int i = 0; i < 129; ++i) locals += "integer v" + std::to_string(i) + " = 1;\n";
    // rfind cuts the text just before the 129th declaration, leaving exactly 128 locals.
    EXPECT_NO_THROW(compile_test(locals.substr(0, locals.rfind("integer")) + "return 1;"));
    EXPECT_TRUE(fails_with([&] { compile_test(locals + "return 1;"); }, "Limit", "Too many locals", 129, 1));
    // Source size: 65537 bytes fail before anything is read.
    EXPECT_TRUE(fails_with([] { compile_test("#" + std::string(65536, ' ')); }, "Limit", "Source exceeds 64 KiB"));
}

TEST(FormulaCompileErrors, DeepNestingNeverExhaustsTheStack) {
    // Nesting far beyond every limit ends with the documented failure as soon
    // as the limit is passed, however much more nesting follows.
    const int deep = 19000;
    // The parentheses are never closed, yet column 40 is still reported, so the limit stops
    // parsing before any missing closer could matter.
    EXPECT_TRUE(fails_with([&] { compile_test("return " + repeat("(", deep) + "1;"); }, "Limit",
                           "Expression nesting exceeds 32", 1, 40));
    EXPECT_TRUE(fails_with([&] { compile_test("return " + repeat("!", deep) + "true;", value_type::bool_type); },
                           "Limit", "Unary nesting exceeds 32", 1, 39));
    // Unary plus counts against the unary depth just as minus does.
    EXPECT_TRUE(fails_with([&] { compile_test("return " + repeat("+", deep) + "1;"); }, "Limit",
                           "Unary nesting exceeds 32", 1, 39));
    // 19000 / 5 = 3800 levels are opened and none are closed, yet the failure still lands at
    // column 397 of the 33rd level.
    EXPECT_TRUE(fails_with([&] { compile_test(repeat("if (true) { ", deep / 5) + "return 1;"); }, "Limit",
                           "Block nesting exceeds 32", 1, 1 + 32 * 12 + 12));
    // Call parentheses count as expression nesting. "abs(" is four characters starting at column
    // 8, so the 33rd call starts at column 8 + 32 * 4 = 136.
    EXPECT_TRUE(fails_with([&] { compile_test("return abs(" + repeat("abs(", 9000) + "1;"); }, "Limit",
                           "Expression nesting exceeds 32", 1, 8 + 32 * 4));
    // Table brackets count the same way; "rate[" is five characters, so the 33rd lookup starts at
    // column 8 + 32 * 5 = 168.
    EXPECT_TRUE(fails_with([&] { compile_test("return rate[" + repeat("rate[", 9000) + "1;"); }, "Limit",
                           "Expression nesting exceeds 32", 1, 8 + 32 * 5));
    // A long flat chain is no nesting: it stops at the tree height instead.
    EXPECT_TRUE(fails_with([&] { compile_test("return 1" + repeat(" * 1", 9000) + ";", value_type::integer_type); },
                           "Limit", "Expression tree limit exceeded", 1, 8 + 128 * 4 - 2));
}

TEST(FormulaCompileErrors, InstructionLimit) {
    // The node and token limits keep sources well below this limit, so it is
    // exercised on the compiler state directly.
    compiler state("return 1;", schema{}, value_type::integer_type);
    instruction filler;
    // Exactly max_instructions default instructions are accepted.
    for (std::size_t i = 0; i < max_instructions; ++i) state.emit(filler);
    filler.position = source_position{3, 4};
    // The rejected emit reports the position carried by the instruction being emitted.
    EXPECT_TRUE(fails_with([&] { state.emit(filler); }, "Limit", "Bytecode instruction limit exceeded", 3, 4));
    // The failing emit leaves the list at the limit instead of appending the extra instruction.
    EXPECT_EQ(state.program.instructions.size(), max_instructions);
}

} // namespace
