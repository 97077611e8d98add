// Table-expression parser: postfix programs, failures with their codes,
// the parse-context pool under contention, and the item-name normalisers.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "tests/tables/code_of.h"
#include "runtime/logger.h"
#include "runtime/text.h"
#include "tables/array_type.h"
#include "tables/expression/expression_parser.h"
#include "tables/expression/expression_parser_pool.h"

namespace {

// Converters between the UTF-8 test texts and the parser's UTF-16.
std::u16string W(const std::string& s) { return qnUtf8ToUtf16(s); }
std::string N(std::u16string_view s) { return qnUtf16ToUtf8(s); }

// The program as text: operands by their token text, markers as "+g<flag>"
// and "#<count>", unary minus "neg", other operators as themselves.
std::string Program(const qnMacroParser& p) {
    std::string out;
    // OutputCount includes the closing qnTokEnd, so the loop stops there instead of printing it.
    for (std::uint32_t k = 0; k < p.OutputCount(); ++k) {
        const qnMacroOutput& o = p.Output(k);
        if (o.code == qnTokEnd) break;
        if (!out.empty()) out += ' ';
        switch (o.code) {
        case qnTokInteger:
        case qnTokDouble:
        case qnTokId: {
            // Operand outputs hold an index into the token list, whose text gives the printed
            // name.
            std::string name = N(p.Token(static_cast<std::uint32_t>(o.argument)).Text());
            for (char& ch : name)
                if (ch == ' ') ch = '_';  // keeps a name with a space one word here
            out += name;
            break;
        }
        case qnTokGenerational: out += "+g" + std::to_string(o.argument); break;
        case qnTokArgumentList: out += "#" + std::to_string(o.argument); break;
        case qnTokUnaryMinus: out += "neg"; break;
        case qnTokRemoteLocate: out += "::"; break;
        case qnTokProjection: out += "->"; break;
        case qnTokFailure: out += "FAIL"; break;
        // Plain operators are coded by their own character, so the code is printed back as that
        // character.
        default: out += static_cast<char>(o.code); break;
        }
    }
    return out;
}

struct PostfixCase {
    const char* text;
    const char* program;
};

TEST(ExpressionParser, PostfixPrograms) {
    // Precedence as read from the programs: in "A * B -> S(5) ^ S2 > 1" the projection binds
    // first, then the shift (s2 1 >), then ^ joins the two, and * comes last. A trailing '+' on
    // the year gives the marker +g1, and its absence gives +g0. A unary plus is dropped, and two
    // minus signs cancel, turning a binary minus into plus.
    const PostfixCase cases[] = {
        {"2 * T -> S( 2015+ )", "2 t s 2015 +g1 #2 -> *"},
        {"T @ 2010 -> S( 2020 )", "t 2010 @ s 2020 +g0 #2 ->"},
        {"-T > 2", "t neg 2 >"},
        {"T + + S", "t s +"},
        {"T - - S", "t s +"},
        {"(--T)", "t"},
        {"T + - S", "t s -"},
        {"T * -S", "t s neg *"},
        {"::A::B", "a b ::"},
        {"T @ 2299", "t 2299 @"},
        {"MyTable", "mytable"},
        {"  My   Table\tName  ", "my_table_name"},
        {"A + B * C", "a b c * +"},
        {"(A + B) * C", "a b + c *"},
        {"A - B - C", "a b - c -"},
        {"A * B -> S(5) ^ S2 > 1", "a b s 5 +g0 #2 -> s2 1 > ^ *"},
        {"T * 1.1 ! * 0.5", "t 1.1 * ! 0.5 *"},
        {"(T ! * 2) + S", "t ! 2 * s +"},
        {"T ! + 1", "t ! 1"},  // a '+' after an operator is dropped
        {"T ^ ( (S) 2030+ )", "t s 2030 +g1 ^"},
        {"T ^ ( S 2030 )", "t s_2030 ^"},  // a space inside a run belongs to the name
        {"T ^ ( (S) 2030 )", "t s 2030 ^"},
        {"T->S()", "t s ->"},
        {"50%", "50 %"},
        {"3.14159 | 2", "3.14159 2 |"},
        {"T @ 2010 ^ S", "t 2010 @ s ^"},
    };
    qnMacroParser p;
    // One context parses every case in turn, which also checks that Parse starts afresh each time.
    for (const PostfixCase& c : cases) {
        p.Parse(W(c.text));
        EXPECT_FALSE(p.Failed()) << c.text << " error " << p.Error();
        EXPECT_EQ(Program(p), c.program) << c.text;
    }
}

TEST(ExpressionParser, NumbersAndNames) {
    qnMacroParser p;
    struct Case {
        const char* text;
        std::int16_t code;
    } cases[] = {{"1.5", qnTokDouble}, {"15", qnTokInteger}, {"15.0", qnTokDouble},
                 {"3000000000", qnTokDouble}, {"T", qnTokId}};
    for (const Case& c : cases) {
        p.Parse(W(c.text));
        ASSERT_FALSE(p.Failed()) << c.text;
        EXPECT_EQ(p.Output(0).code, c.code) << c.text;
    }
    p.Parse(u"15");
    EXPECT_EQ(p.Token(static_cast<std::uint32_t>(p.Output(0).argument)).integer, 15);

    // A lone name is trimmed, lowered and reported as a single name; any operator makes the text
    // an expression.
    p.Parse(u" MyTable ");
    ASSERT_TRUE(p.IsSingleName());
    EXPECT_EQ(p.SingleName(), u"mytable");
    p.Parse(u"mytable * 2");
    EXPECT_FALSE(p.IsSingleName());
    // Only ASCII letters are lowered, as in the name keys.
    p.Parse(u"\u00C9tude");
    EXPECT_EQ(p.SingleName(), u"\u00C9tude");

    // Names may be 58 characters long, and a run of blanks counts as one, so 29 + 1 + 28 = 58
    // passes while 59 fails.
    const std::string name58(58, 'x');
    p.Parse(W(name58));
    EXPECT_TRUE(p.IsSingleName());
    p.Parse(W(std::string(29, 'a') + "    " + std::string(28, 'b')));  // 58 after collapsing
    EXPECT_TRUE(p.IsSingleName());
    p.Parse(W(name58 + "x"));
    EXPECT_TRUE(p.Failed());
}

struct FailureCase {
    const char* text;
    std::int16_t error;
};

TEST(ExpressionParser, MalformedExpressionsFailWithTheirCodes) {
    // '@' years of 1899 and 2300 are refused while 2299 passes. A projection year must be a plain
    // integer, and argument lists holding a name, ';' or '=' report qnParseRetiredParameters
    // instead of a syntax error.
    const FailureCase cases[] = {
        {"", qnParseEmpty},
        {"   ", qnParseEmpty},
        {"(T", qnParseMisaligned},
        {"T)", qnParseSyntax},
        {"(T + + )", qnParseSyntax},
        {"A::B", qnParseSyntax},
        {"T @ 1899", qnParseSyntax},
        {"T @ 2300", qnParseSyntax},
        {"T @ S", qnParseSyntax},
        {"S( 2015.0 )", qnParseSyntax},
        {"S( 2015 + 1 )", qnParseSyntax},
        {"S( 2015 2016 )", qnParseRetiredParameters},  // one name with a space
        {"S( x )", qnParseRetiredParameters},
        {"S( 2015; 0.01 )", qnParseRetiredParameters},
        {"S( 2015 = 1 )", qnParseRetiredParameters},
        {"1.2.3", qnParseSyntax},
        {"1.5a", qnParseSyntax},
        {"T.x", qnParseSyntax},
        {"T # S", qnParseSyntax},
        {"T , S", qnParseSyntax},
        {"T = S", qnParseSyntax},
    };
    qnMacroParser p;
    for (const FailureCase& c : cases) {
        p.Parse(W(c.text));
        EXPECT_TRUE(p.Failed()) << c.text;
        // A failed parse leaves qnTokFailure as its first output.
        EXPECT_EQ(p.Output(0).code, qnTokFailure) << c.text;
        EXPECT_EQ(p.Error(), c.error) << c.text;
    }
    p.Parse(u"(T");
    EXPECT_EQ(p.Text(), u"Misaligned parentheses");
    // A context is reusable after a failure.
    p.Parse(u"T * 2");
    EXPECT_FALSE(p.Failed());
    EXPECT_EQ(p.Error(), 0);
}

TEST(ExpressionParser, RetiredParametersSetTheThreadsLookupError) {
    // Set here by a retired-parameter failure, the error reads as 0 from a new thread and is left
    // untouched by an ordinary syntax error.
    qnSetTableLookupError(0);
    qnMacroParser p;
    p.Parse(u"T -> S( a = 1 )");
    EXPECT_EQ(p.Error(), qnParseRetiredParameters);
    EXPECT_EQ(qnGetTableLookupError(), qnParseRetiredParameters);
    std::int16_t other = -1;
    std::thread([&] { other = qnGetTableLookupError(); }).join();
    EXPECT_EQ(other, 0);  // per thread
    qnSetTableLookupError(0);
    p.Parse(u"S( 2015.0 )");
    EXPECT_EQ(qnGetTableLookupError(), 0);
}

TEST(ExpressionParser, DeepOrLongExpressionsFailWithoutExhaustingTheStack) {
    qnMacroParser p;
    // 100000 parentheses exceed the text length limit, which is reported as qnParseEmpty. 5000
    // parentheses fit the text, but like 2000 chained '!' operators they hit a size limit reported
    // as qnParseMemory, and the parse fails without exhausting the stack.
    const int deep = 100000;
    std::string text(deep, '(');
    text += "T";
    text += std::string(deep, ')');
    p.Parse(W(text));  // longer than the text limit
    EXPECT_TRUE(p.Failed());
    EXPECT_EQ(p.Error(), qnParseEmpty);

    text = std::string(5000, '(') + "T" + std::string(5000, ')');
    p.Parse(W(text));
    EXPECT_TRUE(p.Failed());
    EXPECT_EQ(p.Error(), qnParseMemory);

    std::string bangs = "T";
    for (int k = 0; k < 2000; ++k) bangs += " ! * 1";
    p.Parse(W(bangs));
    EXPECT_TRUE(p.Failed());
    EXPECT_EQ(p.Error(), qnParseMemory);

    // Fifty levels stay within the limits, and the redundant parentheses leave just the operand.
    text = std::string(50, '(') + "T" + std::string(50, ')');
    p.Parse(W(text));
    EXPECT_FALSE(p.Failed());
    EXPECT_EQ(Program(p), "t");

    // A long flat expression grows the arrays and still parses.
    std::string sum = "T";
    for (int k = 0; k < 2000; ++k) sum += "+T";
    p.Parse(W(sum));
    ASSERT_FALSE(p.Failed());
    // 2001 operands and 2000 '+' operators, plus the closing end marker, give 4002 outputs.
    EXPECT_EQ(p.OutputCount(), 2u * 2001u);
}

TEST(ExpressionParser, DumpTokensTracesTokensAndProgram) {
    qnMacroParser p;
    p.Parse(u"T * 2");
    // The capture starts after Parse, so only DumpTokens' own output is seen: the text, the
    // phase-1 token codes (42 being '*'), then the program.
    qnDebugCapture capture;
    p.DumpTokens(u"T * 2");
    const std::vector<std::string> expected = {
        "Parse for |T * 2|\n", "Phase 1 tokens: 3 42 1 0\n", "END Phase 1 tokens:\n",
        "ID t\n",              "Integer 2\n",                 "*\n",
        "END\n",
    };
    EXPECT_EQ(capture.texts(), expected);
}

TEST(ExpressionParser, ItemNameNormalisers) {
    std::u16string out;
    // With the last argument true the name is trimmed, collapsed to single blanks and lowered;
    // with false the case is kept. qnCheckItemName trims and collapses but keeps case.
    EXPECT_TRUE(qnNormaliseTableName(u"  My   Table ", out, true));
    EXPECT_EQ(out, u"my table");
    EXPECT_TRUE(qnNormaliseTableName(u"My Table", out, false));
    EXPECT_EQ(out, u"My Table");
    EXPECT_TRUE(qnCheckItemName(u" Scale  2021 ", out));
    EXPECT_EQ(out, u"Scale 2021");
    // Empty names, blank names, all-digit names and names holding '.', '+', '#' or parentheses are
    // refused, and each refusal leaves out empty.
    for (const char16_t* bad : {u"", u"   ", u"2021", u"a.b", u"a+b", u"a#b", u"a(b)"}) {
        EXPECT_FALSE(qnNormaliseTableName(bad, out, true)) << N(bad);
        EXPECT_TRUE(out.empty());
    }
    EXPECT_TRUE(qnCheckItemName(std::u16string(58, u'n'), out));
    EXPECT_FALSE(qnCheckItemName(std::u16string(59, u'n'), out));
    // The writers' check follows the rule for new names: what a name
    // lookup folds into a blank is refused for a name to be written.
    for (const char16_t* bad : {u"Zq\tab", u"Zw\u0085nel", u"Zw\u007Fdel", u"Zw\u2028ls", u"Zw A\u00F1o"}) {
        EXPECT_FALSE(qnCheckItemName(bad, out)) << N(bad);
        EXPECT_TRUE(out.empty());
    }
}

// ---------------------------------------------------------------- pool

class ParserPool : public ::testing::Test {
protected:
    // Every test starts and ends with all pooled contexts free.
    void SetUp() override {
        ASSERT_TRUE(qnInitParserPool());
        ASSERT_EQ(qnParserPoolFree(), qnParserPoolSize);
    }
    void TearDown() override { EXPECT_EQ(qnParserPoolFree(), qnParserPoolSize); }
};

TEST_F(ParserPool, SeventeenThreadsParseAtOnce) {
    constexpr int kThreads = qnParserPoolSize + 1;
    std::latch start(kThreads);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < 200; ++round) {
                // The lease gives the context back when it leaves scope at the end of each round,
                // including rounds that end on the failed "(broken" parse.
                qnParserLease p(qnAcquireParser());
                if (!p) {
                    ++wrong;
                    continue;
                }
                const std::string name = "t" + std::to_string(t);
                // Thread 3 in round 4, for example, parses "t3 * 4 -> s( 2015+ )" and expects "t3
                // 4 s 2015 +g1 #2 -> *", so any context shared between threads shows up as a wrong
                // program.
                p->Parse(W(name + " * " + std::to_string(round) + " -> s( 2015+ )"));
                if (p->Failed() || Program(*p) != name + " " + std::to_string(round) + " s 2015 +g1 #2 -> *")
                    ++wrong;
                if (round % 7 == 0) p->Parse(u"(broken");  // failures give the context back too
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(ParserPool, FullPoolGivesPrivateContextsToNestedUseAndMakesOthersWait) {
    std::vector<qnMacroParser*> held;
    // While the pool is free, pooled contexts are handed out in slot order 0, 1, 2 and so on.
    for (int k = 0; k < qnParserPoolSize; ++k) {
        held.push_back(qnAcquireParser());
        ASSERT_NE(held.back(), nullptr);
        EXPECT_EQ(held.back()->PoolSlot(), k);
    }
    EXPECT_EQ(qnParserPoolFree(), 0);

    // With the pool empty, qnTryAcquireParser does not wait but makes a private context marked by
    // slot -1, which release destroys.
    qnMacroParser* nested = qnTryAcquireParser();
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->PoolSlot(), -1);
    nested->Parse(u"a + b");
    EXPECT_FALSE(nested->Failed());
    qnReleaseParser(nested);  // destroyed, the pool unchanged
    EXPECT_EQ(qnParserPoolFree(), 0);

    std::atomic<qnMacroParser*> got{nullptr};
    // qnAcquireParser blocks on the empty pool. The loop spins until the waiter is registered, so
    // the release below happens while it waits, and the waiter then receives the very context
    // released.
    std::thread waiter([&] { got = qnAcquireParser(); });
    while (qnParserPoolWaiting() == 0) std::this_thread::yield();
    EXPECT_EQ(got.load(), nullptr);
    qnMacroParser* freed = held.back();
    held.pop_back();
    qnReleaseParser(freed);
    waiter.join();
    EXPECT_EQ(got.load(), freed);
    held.push_back(got.load());
    for (qnMacroParser* p : held) qnReleaseParser(p);
}

TEST_F(ParserPool, SecondReleaseOfAFreeSlotIsIgnored) {
    // Releasing an already free slot, or releasing null, leaves the free count unchanged.
    qnMacroParser* p = qnAcquireParser();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(qnParserPoolFree(), qnParserPoolSize - 1);
    qnReleaseParser(p);
    qnReleaseParser(p);
    EXPECT_EQ(qnParserPoolFree(), qnParserPoolSize);
    qnReleaseParser(nullptr);
}

TEST_F(ParserPool, LeaseReturnsTheContextWhenAnOperationThrows) {
    // The thrown code passes out through CodeOf while the lease's destructor returns the context,
    // which TearDown confirms by finding the pool full.
    const std::int32_t code = CodeOf([] {
        qnParserLease p(qnTryAcquireParser());
        EXPECT_GE(p->PoolSlot(), 0);
        p->Parse(u"(");
        qnThrow(qnErrIndex);
    });
    EXPECT_EQ(code, qnErrIndex);
}

}  // namespace
