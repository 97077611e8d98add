// The IRS plan-limit functions and qnHighAvg through the host, against the
// limits the Internal Revenue Service announced.
#include <cmath>
#include <string>
#include <utility>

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

TEST(PlanLimitFunctions, PublishedLimitsFrom1989) {
    // The IRS's announcements of 1989 to 1999; the figures before 1995 were
    // not multiples of today's increments and are answered as published.
    struct Year {
        int year;
        double comp, definedBenefit, definedContribution, deferral;
    } years[] = {
        {1989, 200000, 98064, 30000, 7627},  {1990, 209200, 102582, 30000, 7979},
        {1991, 222220, 108963, 30000, 8475}, {1992, 228860, 112221, 30000, 8728},
        {1993, 235840, 115641, 30000, 8994}, {1994, 150000, 118800, 30000, 9240},
        {1995, 150000, 120000, 30000, 9240}, {1996, 150000, 120000, 30000, 9500},
        {1997, 160000, 125000, 30000, 9500}, {1998, 160000, 130000, 30000, 10000},
        {1999, 160000, 130000, 30000, 10000},
    };
    for (const Year& y : years) {
        const std::pair<const char*, double> limits[] = {{"CompLimit", y.comp},
                                                         {"DBDollarLimit", y.definedBenefit},
                                                         {"DCDollarLimit", y.definedContribution},
                                                         {"DefLimit", y.deferral}};
        for (const auto& [function, limit] : limits) {
            SCOPED_TRACE(std::string(function) + " " + std::to_string(y.year));
            EXPECT_EQ(Call(function, {N(2026), N(y.year), N(0.03)}), N(limit));
            EXPECT_EQ(Call(function, {N(y.year), N(y.year), N(0.03)}), N(limit));
            EXPECT_EQ(Call(function, {N(2026), N(y.year), N(0.03), Value::Boolean(false)}), N(limit));
        }
    }
    // A year before a limit's first published year takes that first figure;
    // a law year before it has no figures to project from.
    EXPECT_EQ(Call("DefLimitSimple", {N(2026), N(1996), N(0)}), N(6000));
    EXPECT_EQ(Call("DefLimitSimple", {N(2026), N(1997), N(0)}), N(6000));
    EXPECT_EQ(Call("DefLimitSimple", {N(1996), N(1997), N(0)}), kValueError);
    EXPECT_EQ(Call("CatchUpLimit", {N(2026), N(2002), N(0)}), N(1000));
    EXPECT_EQ(Call("CatchUpLimit", {N(2001), N(2002), N(0)}), kValueError);
    EXPECT_EQ(Call("DBDollarLimit", {N(1988), N(1989), N(0)}), kValueError);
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
    EXPECT_EQ(Call("DBDollarLimit", {N(1988), N(2026), N(0.03)}), kValueError);  // before the series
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
