/*
 * Exercises the compiler object directly rather than through compile_formula. Construction checks
 * the source size, lexes the whole source and indexes the schema's fields and tables. It leaves
 * the cursor on the first token with nothing emitted. The token helpers then move the cursor:
 * names are compared lowercased, and the cursor never moves past the end token.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/valuation/formula/failure_matchers.h"
#include "valuation/formula/compiler.h"

using namespace zrval::formula;
using formula_test::fails_with;

namespace {

// Two fields and one single-axis table of two cells, written in the tab-separated schema text that
// parse_schema reads.
schema sample_schema() {
    return parse_schema(
        "F\tsalary\tEE.Salary\tdouble\t1\n"
        "F\tyear\tCurrent.Year\tinteger\t0\n"
        "T\trates\tRate\tdouble\tError\t0\t1\n"
        "A\tKey\tinteger\t1,2\n"
        "C\t0.5,0.6\n");
}

TEST(FormulaCompilerState, SetUpTakesTheSchemaOver) {
    compiler c("return EE.Salary;", sample_schema(), value_type::double_type);
    EXPECT_EQ(c.program.return_type, value_type::double_type);
    ASSERT_EQ(c.program.fields().size(), 2u);
    ASSERT_EQ(c.program.tables().size(), 1u);
    EXPECT_EQ(c.program.tables()[0].cells.size(), 2u);
    // Fields and tables are indexed by their lowercased formula names, in schema order.
    EXPECT_EQ(c.field_index.at("ee.salary"), 0);
    EXPECT_EQ(c.field_index.at("current.year"), 1);
    EXPECT_EQ(c.table_index.at("rate"), 0);
    // "return EE.Salary;" lexes to return, EE, '.', Salary, ';' and the empty end token, six in
    // all.
    EXPECT_EQ(c.tokens.size(), 6u);
    EXPECT_EQ(c.cursor, 0u);
    EXPECT_TRUE(c.program.instructions.empty());
    EXPECT_EQ(c.block_depth, 0);
    EXPECT_EQ(c.expression_depth, 0);
}

TEST(FormulaCompilerState, SourceSizeLimit) {
    // "return 1;" is 9 bytes, so this source is exactly max_source_bytes long and is still
    // accepted.
    const std::string longest = "return 1;" + std::string(max_source_bytes - 9, ' ');
    EXPECT_NO_THROW(compiler(longest, schema{}, value_type::integer_type));
    // One byte more fails before the lexer looks at anything (the '$' would fail it).
    const std::string too_long = "$" + std::string(max_source_bytes, ' ');
    EXPECT_TRUE(fails_with([&] { compiler(too_long, schema{}, value_type::integer_type); }, "Limit",
                           "Source exceeds 64 KiB"));
    EXPECT_TRUE(fails_with([] { compiler("a # b", schema{}, value_type::integer_type); }, "Syntax",
                           "Unsupported character or construct", 1, 3));
}

TEST(FormulaCompilerState, TokenOperations) {
    // The tokens are RETURN at 1:1, Return at 1:8, return at 1:15, x1 at 1:22, 12 at 1:25, + at
    // 1:28, ; at 1:30 and the end token at 1:31; index 5 is the '+'.
    compiler c("RETURN Return return x1 12 + ;", schema{}, value_type::integer_type);
    EXPECT_TRUE(c.next_is("return"));
    // next_is lowercases the token but not its argument, so the expected text must be given in
    // lowercase.
    EXPECT_FALSE(c.next_is("RETURN"));
    // expect matches case-insensitively but returns the token as written, then moves past it.
    EXPECT_EQ(c.expect("return").text, "RETURN");
    EXPECT_EQ(c.expect("return").position, (source_position{1, 8}));
    // A keyword is still an identifier to expect_identifier, which returns it lowercased.
    EXPECT_EQ(c.expect_identifier(), "return");
    EXPECT_EQ(c.expect_identifier(), "x1");
    EXPECT_TRUE(fails_with([&] { c.expect_identifier(); }, "Syntax", "Identifier required", 1, 25)); // number
    // The failed expect_identifier left the cursor on the number, so this expect fails at the same
    // column 25.
    EXPECT_TRUE(fails_with([&] { c.expect(";"); }, "Syntax", "Expected ';'", 1, 25));
    c.cursor = 5;
    EXPECT_TRUE(fails_with([&] { c.expect_identifier(); }, "Syntax", "Identifier required", 1, 28)); // operator
    c.expect("+");
    c.expect(";");
    // At the end token the cursor stays put.
    EXPECT_TRUE(c.current_token().text.empty());
    EXPECT_TRUE(fails_with([&] { c.expect_identifier(); }, "Syntax", "Identifier required", 1, 31));
    EXPECT_TRUE(fails_with([&] { c.expect(")"); }, "Syntax", "Expected ')'", 1, 31));
    EXPECT_EQ(c.cursor, c.tokens.size() - 1);
    c.advance();
    EXPECT_EQ(c.cursor, c.tokens.size() - 1);
}

TEST(FormulaCompilerState, ExpectIdentifierLowerCases) {
    compiler c("EE _Under", schema{}, value_type::integer_type);
    EXPECT_EQ(c.expect_identifier(), "ee");
    EXPECT_EQ(c.expect_identifier(), "_under");
}

} // namespace
