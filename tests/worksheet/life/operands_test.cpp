// The named operand rules the worksheet families share: which kinds count
// as given, what the lenient readers make of each kind, and the range
// checks for a double that becomes a whole number.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "worksheet/common/operands.h"

namespace {

struct Kind {
    const char* name;
    std::function<CXlOper()> make;
    bool omitted, omittedOrError;
    double number;  // qnNumberOr with fallback -7
    int whole;      // qnWholeOr with fallback -7
};

CXlOper Error() { return CXlOper().SetError(xlerrValue); }
CXlOper Missing() { return CXlOper().SetMissing(); }
CXlOper Nil() { return CXlOper().SetNil(); }
CXlOper Bool(bool b) { return CXlOper().SetBool(b); }
// An array of no rows, as only a caller other than Excel's cells makes one.
CXlOper NoRows() {
    static XLOPER12 cells[1] = {};
    static XLOPER12 array = [] {
        XLOPER12 x{};
        x.xltype = xltypeMulti;
        x.val.array.lparray = cells;
        x.val.array.rows = 0;
        x.val.array.columns = 3;
        return x;
    }();
    return CXlOper(&array);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const Kind kKinds[] = {
    {"no operand", [] { return CXlOper(); }, true, true, -7.0, -7},
    {"missing", Missing, true, true, -7.0, -7},
    {"empty cell", Nil, true, true, 0.0, 0},
    {"error", Error, false, true, -7.0, -7},
    {"number", [] { return CXlOper(2.75); }, false, false, 2.75, 2},
    {"negative number", [] { return CXlOper(-2.75); }, false, false, -2.75, -2},
    {"numeric text", [] { return CXlOper(u" 12.5 "); }, false, false, 12.5, 12},
    {"other text", [] { return CXlOper(u"abc"); }, false, false, -7.0, -7},
    {"TRUE", [] { return Bool(true); }, false, false, 1.0, 1},
    {"past 32 bits", [] { return CXlOper(3e9); }, false, false, 3e9, -7},
    // Operands no cell holds: the number passes on as it is (the range
    // checks refuse it), the whole number falls back.
    {"NaN", [] { return CXlOper(kNaN); }, false, false, kNaN, -7},
    {"+infinity", [] { return CXlOper(kInf); }, false, false, kInf, -7},
    {"-infinity", [] { return CXlOper(-kInf); }, false, false, -kInf, -7},
    {"array of no rows", NoRows, false, false, -7.0, -7},
};

// Equal numbers, NaN equal to NaN.
bool SameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

TEST(Operands, GivenAndLenientReadersPerKind) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const CXlOper op = k.make();
        EXPECT_EQ(qnOmitted(op), k.omitted);
        EXPECT_EQ(qnOmittedOrError(op), k.omittedOrError);
        EXPECT_EQ(qnOmittedAfterCoerce(op), k.omitted);
        EXPECT_PRED2(SameNumber, qnNumberOr(op, -7.0), k.number);
        EXPECT_EQ(qnWholeOr(op, -7), k.whole);
    }
}

TEST(Operands, WholeInRangeIsNaNSafeAndInclusive) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        std::int32_t whole;  // fallback -1 in [0, 150]
    } cases[] = {
        {0.0, 0}, {150.0, 150}, {149.99, 149}, {-0.5, -1}, {150.01, -1}, {nan, -1}, {inf, -1}, {-inf, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(qnWholeInRange(c.value, 0.0, 150.0, -1), c.whole);
        EXPECT_EQ(qnInRange(c.value, 0.0, 150.0), c.whole != -1);
    }
    for (double v : {-2147483648.0, 2147483647.0}) EXPECT_TRUE(qnFitsInt32(v)) << v;
    for (double v : {-2147483649.0, 2147483648.0, nan}) EXPECT_FALSE(qnFitsInt32(v)) << v;
}

TEST(Operands, WholeSaturatedHoldsTheEndsOfTheRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kBottom = std::numeric_limits<std::int32_t>::min();
    struct Case {
        double value;
        std::int32_t whole;
    } cases[] = {
        {45000.9, 45000}, {-3.7, -3}, {2147483646.5, 2147483646}, {2147483647.0, kTop}, {1e300, kTop},
        {nan, kTop},      {-2147483648.0, kBottom}, {-1e300, kBottom},
    };
    for (const Case& c : cases) EXPECT_EQ(qnWholeSaturated(c.value), c.whole) << c.value;
}

}  // namespace
