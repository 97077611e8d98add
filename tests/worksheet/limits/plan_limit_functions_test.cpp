// The IRS plan-limit functions and qnHighAvg through the host, against the
// limits the Internal Revenue Service announced.
#include <cmath>
#include <string>

#include "tests/worksheet/limits/limits_host.h"

namespace {

using namespace limits_test;

Value Call(const char* name, std::vector<Value> args) { return LimitsHost::Get().Call(name, std::move(args)); }

constexpr const char* kDedicated[] = {"CompLimit",      "DBDollarLimit", "DCDollarLimit",     "DefLimit",
                                      "DefLimitSimple", "CatchUpLimit",  "CatchUpLimitSimple"};

TEST(PlanLimitFunctions, PublishedLimitsOfThisYearAndTwoBefore) {
    struct Year {
        int year;
        double limits[7];  // in the order of kDedicated, which is the limit type
    } years[] = {
        {2026, {360000, 290000, 72000, 24500, 17000, 8000, 4000}},
        {2025, {350000, 280000, 70000, 23500, 16500, 7500, 3500}},
        {2024, {345000, 275000, 69000, 23000, 16000, 7500, 3500}},
    };
    for (const Year& y : years) {
        for (int type = 0; type < 7; ++type) {
            SCOPED_TRACE(std::string(kDedicated[type]) + " " + std::to_string(y.year));
            EXPECT_EQ(Call(kDedicated[type], {N(y.year), N(y.year), N(0.03)}), N(y.limits[type]));
            EXPECT_EQ(Call(kDedicated[type], {N(2026), N(y.year), N(0.03), Value::Boolean(false)}),
                      N(y.limits[type]));
            EXPECT_EQ(Call("USPensionLimit", {N(type), N(2026), N(y.year), N(0.03)}), N(y.limits[type]));
        }
    }
}

TEST(PlanLimitFunctions, ProjectedLimitsRoundDownAndNeverFallBelowThePublished) {
    // Two years of 3% past 2026, down to each limit's increment.
    const double grown = 1.03 * 1.03;
    struct Case {
        const char* function;
        double last;
        double step;
    } cases[] = {
        {"CompLimit", 360000, 5000},   {"DBDollarLimit", 290000, 5000}, {"DCDollarLimit", 72000, 1000},
        {"DefLimit", 24500, 500},      {"DefLimitSimple", 17000, 500},  {"CatchUpLimit", 8000, 500},
        {"CatchUpLimitSimple", 4000, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        EXPECT_EQ(Call(c.function, {N(2026), N(2028), N(0.03)}), N(std::floor(c.last * grown / c.step) * c.step));
        EXPECT_EQ(Call(c.function, {N(2026), N(2028), N(0.03), Value::Empty()}),
                  N(std::floor(c.last * grown / c.step) * c.step));
        EXPECT_NEAR(Call(c.function, {N(2026), N(2028), N(0.03), Value::Boolean(false)}).num, c.last * grown, 1e-6);
        EXPECT_EQ(Call(c.function, {N(2026), N(2030), N(-0.05)}), N(c.last));
    }
    // Before 1989 the compensation limit is fixed.
    EXPECT_EQ(Call("CompLimit", {N(1988), N(2020), N(0.03)}), N(9999999));
    EXPECT_EQ(Call("CompLimit", {N(2020), N(1988), N(0.03)}), N(200000));
}

TEST(PlanLimitFunctions, TextsAndRefusals) {
    const Value description = Call("USPensionLimit", {N(1), N(2026), N(2026), N(0), N(2)});
    EXPECT_EQ(description, T("Annual benefit limit of a defined benefit plan, IRC section 415(b)(1)(A)"));
    const Value withComments = Call("USPensionLimit", {N(1), N(2026), N(2026), N(0), N(3)});
    ASSERT_EQ(withComments.kind, Value::Kind::Str);
    EXPECT_EQ(withComments.str.substr(0, description.str.size() + 2), description.str + u"\n\n");
    const Value reference = Call("USPensionLimit", {N(1), N(2026), N(2026), N(0), N(4)});
    ASSERT_EQ(reference.kind, Value::Kind::Str);
    EXPECT_NE(reference.str.find(u"IRS"), std::u16string::npos);
    // Request: a text or an empty cell stands for the rounded limit.
    EXPECT_EQ(Call("USPensionLimit", {N(1), N(2026), N(2026), N(0), T("")}), N(290000));
    EXPECT_EQ(Call("USPensionLimit", {N(1), N(2026), N(2026), N(0), Value::Empty()}), N(290000));

    EXPECT_EQ(Call("USPensionLimit", {N(7), N(2026), N(2026), N(0)}), kValueError);
    EXPECT_EQ(Call("USPensionLimit", {N(1), N(2026), N(2026), N(0), N(5)}), kValueError);
    EXPECT_EQ(Call("DBDollarLimit", {N(1999), N(2026), N(0.03)}), kValueError);  // before the series
    EXPECT_EQ(Call("DBDollarLimit", {N(2026), N(2026), N(0.03), T("maybe")}), kValueError);
}

TEST(HighestAverageFunction, ConsecutiveAndAnyValuesOfARowOrColumn) {
    const Value row = Value::Array(1, 4, {N(10), N(50), N(20), N(40)});
    const Value column = Value::Array(4, 1, {N(10), N(50), N(20), N(40)});
    EXPECT_EQ(Call("qnHighAvg", {row, N(2)}), N(35));
    EXPECT_EQ(Call("qnHighAvg", {row, N(2), N(1)}), N(45));
    EXPECT_EQ(Call("qnHighAvg", {column, N(2), N(0)}), N(35));
    EXPECT_EQ(Call("qnHighAvg", {column, N(2), N(1)}), N(45));
    EXPECT_EQ(Call("qnHighAvg", {column, N(9)}), N(30));  // more than there are: the mean of all
    EXPECT_EQ(Call("qnHighAvg", {N(12345), N(3)}), N(12345));
}

TEST(HighestAverageFunction, BadRanges) {
    EXPECT_EQ(Call("qnHighAvg", {Value::Array(2, 2, {N(1), N(2), N(3), N(4)}), N(2)}), kValueError);
    EXPECT_EQ(Call("qnHighAvg", {Value::Empty(), N(2)}), kValueError);
    EXPECT_EQ(Call("qnHighAvg", {Value::Array(1, 2, {N(1), N(2)}), N(0)}), kValueError);
    EXPECT_EQ(Call("qnHighAvg", {Value::Array(1, 2, {N(1), N(2)}), N(1), N(2)}), kValueError);
    EXPECT_EQ(Call("qnHighAvg", {Value::Array(1, 3, {N(1), T("pay"), N(3)}), N(2)}),
              T("Array conversion problem."));
    std::vector<Value> many(1201, N(1));
    EXPECT_EQ(Call("qnHighAvg", {Value::Array(1201, 1, many), N(2)}), kValueError);
    many.pop_back();
    EXPECT_EQ(Call("qnHighAvg", {Value::Array(1200, 1, many), N(2)}), N(1));
}

}  // namespace
