// Evaluation of table expressions over small fixture tables: rates at a
// few ages, result kinds, projections, stored expressions and failures.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <latch>
#include <thread>
#include <string>
#include <vector>

#include "tests/tables/code_of.h"
#include "tests/tables/expression/expression_fixture.h"
#include "runtime/logger.h"
#include "tables/expression/expression_evaluator.h"
#include "tables/expression/expression_parser_pool.h"
#include "tables/generational_array.h"

namespace {

// Converts to UTF-16, the form the evaluator takes its text in.
std::u16string W(const std::string& s) { return qnUtf8ToUtf16(s); }
// Fixture rate of m1: 0.01 at age 20, rising 0.001 a year, so q(50) = 0.04.
double q(int age) { return qnFixtureM1(age); }

// Each test runs against a fresh in-memory fixture source installed as the table source. SetUp
// saves the source it replaces and TearDown puts it back, then checks that every pooled parse
// context was returned, which is how a leaked context is caught.
class ExpressionEvaluation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qnInitParserPool());
        source_ = std::make_shared<qnFixtureSource>();
        qnFillFixtureTables(*source_);
        previous_ = qnSetTableSource(source_);
    }
    void TearDown() override {
        qnSetTableSource(previous_);
        EXPECT_EQ(qnParserPoolFree(), qnParserPoolSize);  // every context came back
    }
    // Returns null whenever evaluation reports failure, so failing cases compare with nullptr;
    // codes thrown by table operations are not caught here and pass through to CodeOf.
    std::unique_ptr<qnArrayType> Eval(const std::string& text) {
        std::unique_ptr<qnArrayType> out;
        if (!qnEvaluateTableExpression(W(text), out)) return nullptr;
        return out;
    }

    std::shared_ptr<qnFixtureSource> source_;
    std::shared_ptr<qnTableSource> previous_;
};

struct RateCase {
    const char* text;
    int age;
    double rate;
};

TEST_F(ExpressionEvaluation, RatesOfUltimateResults) {
    // s1 is a flat scale of 0.01, so projecting m1 from its year 2010 multiplies by 0.99 per year:
    // 5 years to reach 2015 and 20 to reach 2030.
    const double p5 = std::pow(0.99, 5), p20 = std::pow(0.99, 20);
    // Integer arithmetic stays integral: 7 / 2 gives 3 (0.3) while 7.0 / 2 gives 3.5 (0.35), and
    // -16 / 5 truncates to -3, so 0.1 - (-3 * 0.01) = 0.13. '|' rounds to that many decimals, so
    // 3.14159 | 2 gives 3.14 and m1 | 2 at 21 turns 0.011 into 0.01. '>' and '<' shift ages, so m1
    // > 2 at 30 reads q(32).
    const RateCase cases[] = {
        {"m1 * 2", 20, 0.02},
        {"m1 * 2", 100, 1.0},  // the last age is made certain
        {"2 * m1", 50, 2 * q(50)},
        {"m1 * 20", 70, 1.0},  // clamped
        {"0.5 - m1", 20, 0.49},  // a number on the left computes what it says
        {"m1 - 0.005", 20, 0.005},
        {"m1 + m2", 30, q(30) + 0.02},
        {"m1 + m2", 105, 1.0},
        {"m1 * (m1 / m2)", 20, q(20)},  // the factor answers 1 below its range
        {"m1 * (m1 / m2)", 40, q(40) * q(40) / 0.02},
        {"m1 * (2 / f1)", 20, 0.04},
        {"m1 * (f1 + 0.5)", 20, 0.01},
        {"m1 > 2", 30, q(32)},
        {"m1 < 2", 30, q(28)},
        {"m1 | 2", 21, 0.01},
        {"m1 ^ 2", 30, q(30) * q(30)},
        {"m1 * f1 ^ 2", 30, q(30) * 0.25},  // a power of the factor, not a projection
        {"m1 -> s1( 2015 )", 60, q(60) * p5},
        {"m1 -> s1( 5 )", 60, q(60) * p5},
        {"m1 ^ ( (s1) 2030 )", 60, q(60) * p20},
        {"m1 ^ ( s1 2030 )", 60, q(60) * p20},  // a name and a year: the scale projected to the year
        {"m1 @ 2000 -> s1( 2020 )", 60, q(60) * p20},
        {"m1 * 0 + 50%", 50, 0.5},
        {"m1 * 0 + (2 ^ 3) * 0.1", 50, 0.8},
        {"m1 * 0 + (2.0 ^ 3) * 0.1", 50, 0.8},
        {"m1 * 0 + (7 / 2) * 0.1", 50, 0.3},
        {"m1 * 0 + (7.0 / 2) * 0.1", 50, 0.35},
        {"m1 * 0 + (3.14159 | 2) * 0.1", 50, 0.314},
        {"m1 * 0 + (7 | 2) * 0.1", 50, 0.7},
        {"m1 * 0 + 0.1 - (-16 / 5) * 0.01", 50, 0.13},
    };
    for (const RateCase& c : cases) {
        const auto t = Eval(c.text);
        ASSERT_NE(t, nullptr) << c.text;
        EXPECT_EQ(t->GetDimension(), 1) << c.text;
        EXPECT_NEAR(t->Value(static_cast<std::int16_t>(c.age)), c.rate, 1e-12) << c.text << " at " << c.age;
    }
}

TEST_F(ExpressionEvaluation, AnItemNamedLikeANameAndAYearIsThatItem) {
    // Without such an item "m2 2030" would read as m2 and the year 2030.
    EXPECT_EQ(Eval("(m2 2030) * 1"), nullptr);
    std::vector<std::uint8_t> m2;
    qnStoreVersion read;
    ASSERT_TRUE(source_->ReadRecord(u"m2", m2, read));
    // The fixture's m2 record is copied byte for byte under the name "m2 2030", so the lookup must
    // find that item; at age 40 it gives m2's flat 0.02.
    source_->Put("m2 2030", m2);
    const auto t = Eval("(m2 2030) * 1");
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t->Value(40), 0.02, 1e-15);
}

struct CellCase {
    const char* text;
    int row;
    int column;
    double rate;
};

TEST_F(ExpressionEvaluation, GenerationalResults) {
    // In these results the row is the starting age and the column the years elapsed. For 2015+,
    // column 0 at 60 is q(60) * 0.99^5, while column 5 moves to age 65 with 10 years of
    // improvement, and column 40 reaches age 100, the certain last age. Without a year, m1 ^ s1
    // starts at m1's own year, so column 0 is unscaled.
    const CellCase cases[] = {
        {"m1 -> s1( 2015+ )", 60, 0, q(60) * std::pow(0.99, 5)},
        {"m1 -> s1( 2015+ )", 60, 5, q(65) * std::pow(0.99, 10)},
        {"m1 -> s1( 2015+ )", 60, 40, 1.0},
        {"m1 ^ s1", 60, 0, q(60)},
        {"m1 ^ s1", 60, 3, q(63) * std::pow(0.99, 3)},
        {"m1 ^ ( (s1) 2030+ )", 60, 2, q(62) * std::pow(0.99, 22)},
        {"m1 ^ ( s1 2030+ )", 60, 2, q(62) * std::pow(0.99, 22)},
        {"m1 ^ -s1", 60, 3, q(63) * std::pow(1.01, 3)},
        {"m1 ^ s2d", 60, 3, q(63) * std::pow(0.98, 3)},
        {"(m1 ^ s1) + m2", 60, 3, q(63) * std::pow(0.99, 3) + 0.02},
    };
    for (const CellCase& c : cases) {
        const auto t = Eval(c.text);
        ASSERT_NE(t, nullptr) << c.text;
        ASSERT_EQ(t->GetDimension(), 4) << c.text;
        EXPECT_NEAR(t->ValueAt(static_cast<std::int16_t>(c.row), static_cast<std::int16_t>(c.column)), c.rate, 1e-12)
            << c.text << " at " << c.row << "," << c.column;
    }
    const auto g = Eval("m1 -> s1( 2015+ )");
    ASSERT_NE(g, nullptr);
    // The projected result keeps m1's kind 2644, its gender 1 and its age range 20 to 100.
    EXPECT_EQ(g->GetKind(), 2644);
    EXPECT_EQ(g->GetGender(), 1);
    EXPECT_EQ(g->FirstRow(), 20);
    EXPECT_EQ(g->LastRow(), 100);

    const auto mixed = Eval("(m1 ^ s1) + m2");
    ASSERT_NE(mixed, nullptr);
    // Adding m2 moves the first row to m2's first age 30, and the differing genders make the
    // gender calculated.
    EXPECT_EQ(mixed->FirstRow(), 30);
    EXPECT_EQ(mixed->LastRow(), 100);
    EXPECT_EQ(mixed->GetGender(), qnGenderCalculated);
}

TEST_F(ExpressionEvaluation, CombinedTablesTakeMergedRangeGenderAndYear) {
    const auto t = Eval("m1 + m2");
    ASSERT_NE(t, nullptr);
    // m1 covers 20 to 100 and m2 covers 30 to 110; the sum runs from the later first age to the
    // later last age, and its year is the mean of 2010 and 2015.
    EXPECT_EQ(t->FirstAge(), 30);
    EXPECT_EQ(t->LastAge(), 110);
    EXPECT_EQ(t->GetGender(), qnGenderCalculated);
    EXPECT_EQ(t->GetYear(), 2013);  // 2012.5 rounded half away from zero
    EXPECT_EQ(t->GetKind(), 2644);

    // Scaling by a number keeps m2's gender 2 and year 2015.
    const auto scaled = Eval("m2 * 1.5");
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->GetGender(), 2);
    EXPECT_EQ(scaled->GetYear(), 2015);

    const auto select = Eval("sel * 2");
    ASSERT_NE(select, nullptr);
    ASSERT_EQ(select->GetDimension(), 2);
    // ValueAt on a select table takes issue age and select year: issue age 21 in its second select
    // year holds 0.002, doubled to 0.004. Value reads the ultimate part, 2 * q(50).
    EXPECT_NEAR(select->ValueAt(21, 1), 0.004, 1e-15);
    EXPECT_NEAR(select->Value(50), 2 * q(50), 1e-15);

    const auto both = Eval("sel + m2");
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(both->GetDimension(), 2);
    // Adding an ultimate table keeps the select shape, and the first age again comes from m2.
    EXPECT_EQ(both->FirstAge(), 30);
    EXPECT_NEAR(both->Value(40), q(40) + 0.02, 1e-15);
}

TEST_F(ExpressionEvaluation, ExpressionsThatFail) {
    // Every text here must make Eval return null rather than throw; the comments give the reason
    // for each.
    const char* cases[] = {
        "m1 * m2",            // not allowed between decrement tables
        "m1 / m2",            // a factor table is not a decrement table
        "f1 * 1",             // as an expression result only decrements count
        "-s1",                // a computed scale
        "s1 + s2d",
        "2 * 3",
        "m1 m2",
        "::m1::m2",
        "nosuch",
        "nosuch * 2",
        "m1 -> s1( 1850 )",
        "m1 -> m2( 2015 )",   // the projection needs a scale
        "m1 * 0 + 1 / 0",     // integer division by zero
        "m1 * (m1 / f0)",     // zero divisor of an ultimate quotient
        "sel -> s1( 2015+ )", // a select table cannot be projected
        "m1 @ 2010 * (2 @ 2011)",
        "m1 ^ ((f1) 2030)",
        "m1 * 0 + (1 < 3) * 0.01",  // shifts of numbers are not offered
        "m1 * s1 ^ 2",              // a projection to the year 2
        "m1 ^ ( s1 1850 )",         // a name and a year outside the projections' years
        "m1 ^ ( nosuch 2030 )",
        "m1 ^ ( f1 2030 )",         // only a scale projects
    };
    for (const char* text : cases) EXPECT_EQ(Eval(text), nullptr) << text;
}

TEST_F(ExpressionEvaluation, SingleNameGivesTheStoredTable) {
    // The name is trimmed and matched without case, and the stored table comes back as stored:
    // q(100) stays 0.09 instead of being forced to 1 as computed results are, while ages past 100
    // read the default 1.
    const auto t = Eval("  M1 ");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Value(20), q(20));
    EXPECT_EQ(t->Value(100), q(100));  // not finalized
    EXPECT_EQ(t->Value(101), 1.0);     // default fills set
}

TEST_F(ExpressionEvaluation, StoredExpressions) {
    // Stored expressions default to kind 2644; scaleexpr is stored with 19186, the kind the
    // fixture gives its scales.
    source_->PutExpression("expr1", "m1 * 2");
    source_->PutExpression("alias", "m1");
    source_->PutExpression("selfref", "selfref * 1");
    source_->PutExpression("bad", "m1 @ 1800");
    source_->PutExpression("old", "m1 -> s1( a = 1 )");
    source_->PutExpression("scaleexpr", "s1 * 2", 19186);

    struct Case {
        const char* text;
        double rate;  // at age 20; < 0: the evaluation fails
    } cases[] = {
        {"expr1", 0.02},   {"expr1 + m1", 0.03}, {"alias * 3", 0.03}, {"alias", 0.01},
        {"selfref", -1.0}, {"bad * 1", -1.0},
    };
    for (const Case& c : cases) {
        const auto t = Eval(c.text);
        // selfref names itself and must end in failure rather than endless recursion; bad uses the
        // year 1800, which the parser refuses after '@'.
        if (c.rate < 0) {
            EXPECT_EQ(t, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(t, nullptr) << c.text;
        EXPECT_NEAR(t->Value(20), c.rate, 1e-15) << c.text;
    }

    // A stored expression of another kind is not evaluated; its record
    // makes no table.
    EXPECT_EQ(CodeOf([&] { Eval("scaleexpr * 1"); }), qnErrRecordDimension);

    // The lookup error belongs to the thread and is not reset by evaluation, so it is cleared
    // before the call to see what "old" sets, and cleared again so later tests start from 0.
    qnSetTableLookupError(0);
    EXPECT_EQ(Eval("old"), nullptr);
    EXPECT_EQ(qnGetTableLookupError(), qnParseRetiredParameters);
    qnSetTableLookupError(0);
}

TEST_F(ExpressionEvaluation, ChainsOfStoredExpressionsStopAtTheDepthLimit) {
    // Stores c0 up to c(n-1), each naming the next and the last naming m1, so evaluating c0 walks
    // n stored records.
    auto chain = [&](int n) {
        for (int k = 0; k < n; ++k)
            source_->PutExpression("c" + std::to_string(k), k + 1 < n ? "c" + std::to_string(k + 1) : "m1");
    };
    // Twelve single-name links stay within the limit; chain(13) rewrites c11 to point at a new
    // c12, which is one link too many.
    chain(12);
    EXPECT_NE(Eval("c0"), nullptr);
    chain(13);
    EXPECT_EQ(Eval("c0"), nullptr);

    // Each stored expression evaluated (not a single name) counts twice.
    for (int k = 0; k < 6; ++k)
        source_->PutExpression("e" + std::to_string(k), (k + 1 < 6 ? "e" + std::to_string(k + 1) : "m1") + " * 1");
    // Six expressions that count twice use 12, within the limit; pointing e5 at a new e6 makes
    // seven, counting 14, and evaluation fails.
    EXPECT_NE(Eval("e0"), nullptr);
    source_->PutExpression("e5", "e6 * 1");
    source_->PutExpression("e6", "m1 * 1");
    EXPECT_EQ(Eval("e0"), nullptr);
}

TEST_F(ExpressionEvaluation, NestedEvaluationUsesAPrivateContextWhenThePoolIsFull) {
    source_->PutExpression("expr1", "m1 * 2");
    std::vector<qnMacroParser*> held;
    // Holding every pooled context leaves none free, so the stored expression inside "expr1 + m1"
    // must be evaluated in a private context.
    for (int k = 0; k < qnParserPoolSize; ++k) held.push_back(qnAcquireParser());
    qnMacroParser* outer = held.front();
    outer->Parse(u"expr1 + m1");
    int depth = 0;
    std::unique_ptr<qnArrayType> out;
    // depth tracks nested stored evaluations and is back to 0 on return. The pool still has no
    // free context, so the nested one did not come from it; expr1 gives 0.02 and m1 gives 0.01 at
    // age 20.
    EXPECT_TRUE(outer->Evaluate(depth, out));
    EXPECT_EQ(depth, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_NEAR(out->Value(20), 0.03, 1e-15);
    EXPECT_EQ(qnParserPoolFree(), 0);
    // Releasing every held context lets TearDown find the pool full.
    for (qnMacroParser* p : held) qnReleaseParser(p);
}

TEST_F(ExpressionEvaluation, SeventeenThreadsEvaluateStoredExpressionsAtOnce) {
    source_->PutExpression("expr1", "m1 * 2");
    source_->PutExpression("expr2", "expr1 + alias");
    source_->PutExpression("alias", "m1");
    // One thread more than pooled contexts, and the latch releases all threads together. expr2 is
    // expr1 + alias, 0.02 + 0.01, so expr2 * 2 should read 0.06 at age 20.
    constexpr int kThreads = qnParserPoolSize + 1;
    std::latch start(kThreads);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (int round = 0; round < 50; ++round) {
                const auto r = Eval("expr2 * 2");
                // Failures are counted rather than asserted inside the threads, and the count is
                // checked once all threads have joined.
                if (!r || std::fabs(r->Value(20) - 0.06) > 1e-15) ++wrong;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(ExpressionEvaluation, CodesThrownByTableOperationsLeaveNothingHeld) {
    // Infinite and undefined rates are refused when the result is finalized.
    EXPECT_EQ(CodeOf([&] { Eval("m1 / 0 * 0"); }), qnErrNotValid);
    // The same failure one level down, inside a stored expression, still throws qnErrNotValid out
    // of Eval, and the nested context must be given back on the way out.
    source_->PutExpression("broken", "m1 / 0 * 0");
    EXPECT_EQ(CodeOf([&] { Eval("m1 + broken"); }), qnErrNotValid);
    // The pool is full again (checked in TearDown) and later evaluations work.
    EXPECT_NE(Eval("m1 * 2"), nullptr);
}

TEST_F(ExpressionEvaluation, GenerationalProjectionTracesItsYears) {
    // qnDebugCapture collects the debug texts written while it is alive; the projection writes one
    // line for the year before and one for the year after, with 2015 taken from the argument.
    qnDebugCapture capture;
    ASSERT_NE(Eval("m1 -> s1( 2015+ )"), nullptr);
    const auto texts = capture.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Year before0\n");
    EXPECT_EQ(texts[1], "Year after2015\n");
}

// qnResultKind gives the kind of "left op right", or 0 where the pair is refused. Two tables of
// the fixture's mortality kind 2644 may be divided, giving the fixture's factor kind 15018, but
// may not be multiplied, which matches "m1 * m2" failing above.
TEST(ExpressionResultKinds, SpotChecksOfTheTable) {
    struct Case {
        int left, right;
        char op;
        std::int16_t kind;
    } cases[] = {
        {1, 2, '+', 3810},          {2, 1, '<', 0},           {1, 2644, '/', 0},
        {1, 15018, '/', 15018},     {2644, 2644, '/', 15018}, {2644, 2644, '*', 0},
        {2645, 1, '*', 2645},       {2647, 25175, '-', 2647}, {15018, 19186, '^', 15018},
        {19186, 19186, '/', 15018}, {25175, 15018, '*', 25175}, {19186, 2644, '+', 0},
        {25175, 19186, '^', 25175}, {2644, 19186, '^', 2644}, {3810, 3810, '|', 3810},
        {7, 1, '+', 0},             {2644, 1, '%', 0},
        // A decrement result keeps its operand's type, mortality when
        // either operand is a mortality table.
        {1, 2646, '-', 2646},       {15018, 2647, '*', 2647}, {2646, 2645, '+', 2646},
        {2646, 2644, '-', 2644},    {2644, 2647, '+', 2644},  {25175, 2644, '+', 2644},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qnResultKind(c.left, c.right, c.op), c.kind) << c.left << c.op << c.right;
}

}  // namespace
