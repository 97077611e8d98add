/*
 * Tests tokenize, which turns source text into tokens with 1-based line and column positions,
 * followed by one empty end token. It also covers tokenize's Syntax and Limit failures and the
 * lexer cursor's peek and advance. Lexing is greedy: the longest number or operator is taken, and
 * whatever follows starts a new token, as "<==" and "12abc" show.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/valuation/formula/failure_matchers.h"
#include "valuation/formula/lexer.h"

using namespace zrval::formula;
using formula_test::fails_with;

namespace {

// Tokens written as text@line:col, with a # for numbers; the end token is "@line:col".
std::vector<std::string> describe(const std::string& source) {
    std::vector<token> tokens;
    // tokenize appends to the vector it is given, ending with the end token.
    tokenize(source, tokens);
    std::vector<std::string> out;
    // The '#' prefix marks number tokens, so "#1@1:8" is told apart from an identifier spelled the
    // same.
    for (const token& t : tokens)
        out.push_back((t.is_number ? "#" : "") + t.text + "@" + std::to_string(t.position.line) + ":" +
                      std::to_string(t.position.column));
    return out;
}

struct lex_case {
    std::string source;
    std::vector<std::string> tokens;
};

TEST(FormulaLexer, Tokens) {
    // A CR before LF adds no column, and a tab counts as one column. A NUL byte ends the input, so
    // the '$' after it is never examined. An exponent marker with no digits still stays inside the
    // number token.
    const std::vector<lex_case> cases = {
        {"", {"@1:1"}},
        {"  \t\n // only a comment", {"@2:19"}},
        {"return 1;\n", {"return@1:1", "#1@1:8", ";@1:9", "@2:1"}},
        {"\r\nx", {"x@2:1", "@2:2"}},
        {"\tx", {"x@1:2", "@1:3"}},
        {"a // note\nb", {"a@1:1", "b@2:1", "@2:2"}},
        {"a // last line", {"a@1:1", "@1:15"}},
        {"/* x */b", {"b@1:8", "@1:9"}},
        {"/* a\n*/ b", {"b@2:4", "@2:5"}},
        {std::string("x\0yz $", 6), {"x@1:1", "@1:2"}},
        {"1.5e+3 7. .5 1e 2E", {"#1.5e+3@1:1", "#7.@1:8", "#.5@1:11", "#1e@1:14", "#2E@1:17", "@1:19"}},
        {"1.2.3", {"#1.2@1:1", "#.3@1:4", "@1:6"}},
        {"-1", {"-@1:1", "#1@1:2", "@1:3"}},
        {"12abc 1e5x", {"#12@1:1", "abc@1:3", "#1e5@1:7", "x@1:10", "@1:11"}},
        {"1e-", {"#1e-@1:1", "@1:4"}},
        {"EE.Salary", {"EE@1:1", ".@1:3", "Salary@1:4", "@1:10"}},
        {"a.5", {"a@1:1", "#.5@1:2", "@1:4"}},
        {"_x9_ Y", {"_x9_@1:1", "Y@1:6", "@1:7"}},
        {"<== !== =>", {"<=@1:1", "=@1:3", "!=@1:5", "=@1:7", "=@1:9", ">@1:10", "@1:11"}},
        {"&&||>=", {"&&@1:1", "||@1:3", ">=@1:5", "@1:7"}},
        {"a/b", {"a@1:1", "/@1:2", "b@1:3", "@1:4"}},
    };
    for (const lex_case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(describe(c.source), c.tokens);
    }
    // The loop walks the characters but not the terminator, checking that each single-character
    // operator lexes alone at 1:1, followed by the end token at 1:2.
    for (char op : std::string("+-*/<>=!(){}[],;.")) {
        const std::string text(1, op);
        EXPECT_EQ(describe(text), (std::vector<std::string>{text + "@1:1", "@1:2"}));
    }
}

struct lex_failure {
    std::string source;
    std::string message;
    int line;
    int column;
};

TEST(FormulaLexer, Failures) {
    const std::vector<lex_failure> cases = {
        {"x /* never closed", "Unterminated comment", 1, 3},
        {"\n  /*/", "Unterminated comment", 2, 3},
        {std::string("/* a\0 */", 8), "Unterminated comment", 1, 1},
        {"a & b", "Unsupported character or construct", 1, 3},
        {"a | b", "Unsupported character or construct", 1, 3},
        {"'a'", "Unsupported character or construct", 1, 1},
        {"x\n #", "Unsupported character or construct", 2, 2},
        {"$", "Unsupported character or construct", 1, 1},
        {"\"s\"", "Unsupported character or construct", 1, 1},
        {"@", "Unsupported character or construct", 1, 1},
        {"\xC3\xA9", "Unsupported character or construct", 1, 1},
        {"abc\xC3\xA9", "Unsupported character or construct", 1, 4},
        {"a\x01", "Unsupported character or construct", 1, 2},
    };
    for (const lex_failure& c : cases) {
        SCOPED_TRACE(c.source);
        std::vector<token> tokens;
        EXPECT_TRUE(fails_with([&] { tokenize(c.source, tokens); }, "Syntax", c.message, c.line, c.column));
    }
}

TEST(FormulaLexer, TokenLimit) {
    std::string source;
    // max_tokens pieces "a " fill the limit exactly; the end token is added on top and does not
    // count against it.
    for (std::size_t i = 0; i < max_tokens; ++i) source += "a ";
    std::vector<token> tokens;
    tokenize(source, tokens);
    EXPECT_EQ(tokens.size(), max_tokens + 1);
    EXPECT_TRUE(tokens.back().text.empty());

    // "bc" adds exactly one token, and the failure is raised once that token is complete.
    source += "bc";
    tokens.clear();
    // The 20001st token is "bc" at column 40001; the failure stands just after it.
    EXPECT_TRUE(fails_with([&] { tokenize(source, tokens); }, "Limit", "Too many tokens", 1, 40003));
}

TEST(FormulaLexer, CursorPeeksAndAdvances) {
    // Over "a\nb", peek(k) looks k bytes ahead without moving and gives '\0' past the end.
    // Advancing over '\n' moves to column 1 of the next line.
    lexer cursor("a\nb");
    EXPECT_EQ(cursor.peek(), 'a');
    EXPECT_EQ(cursor.peek(1), '\n');
    EXPECT_EQ(cursor.peek(3), '\0');
    cursor.advance();
    cursor.advance();
    EXPECT_EQ(cursor.position(), (source_position{2, 1}));
    cursor.advance();
    cursor.advance(); // past the end still counts a column
    EXPECT_EQ(cursor.position(), (source_position{2, 3}));
    EXPECT_EQ(cursor.peek(), '\0');
}

} // namespace
