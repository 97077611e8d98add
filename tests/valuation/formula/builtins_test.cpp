/*
 * Checks the formula builtins from outside: the fixed set of names, the type name and printed text
 * of each apply_builtin result, the category and message of each failure, and round_decimal on its
 * own. Results are compared through value_type_name and format_value, so each case pins both the
 * value and how it prints. Failures go through fails_with, which checks both a category and the
 * exact message. Arguments are built with the short helpers below, and date arguments are parsed
 * from their text as Date typed values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/valuation/formula/failure_matchers.h"
#include "valuation/formula/builtins.h"

using namespace zrval::formula;
using formula_test::fails_with;

namespace {

value I(std::int64_t x) { return make_integer_value(x); }
value D(double x) { return make_double_value(x); }
value day(const char* text) { return parse_typed_value(value_type::date_type, text); }

TEST(FormulaBuiltinNames, TwelveLowerCaseNames) {
    const auto& names = builtin_function_names();
    EXPECT_EQ(names.size(), 12u);
    // "ismissing" is in the set, yet apply_builtin refuses it in Failures; codegen_test shows it
    // compiled to a field_missing instruction instead of a builtin call.
    for (const char* name : {"date", "age", "service", "year", "month", "min", "max", "abs", "round", "tointeger",
                             "todouble", "ismissing"})
        EXPECT_TRUE(names.contains(name)) << name;
    // The set's lookup is case-sensitive, yet the cases in Results call "DATE" and "Month", so
    // apply_builtin matches names without regard to case.
    EXPECT_FALSE(names.contains("Round"));
    // The same object comes back on each call, so a caller may keep the reference.
    EXPECT_EQ(&names, &builtin_function_names());
}

// One successful call: the builtin's name as written, its arguments, and the result expected back.
struct call_case {
    std::string name;
    std::vector<value> arguments;
    std::string type;   // expected result type name
    std::string result; // expected text form
};

// The age cases show a 29 February start reaching its anniversary on 28 February in a common year
// (2001 gives 1) but on the day itself in a leap year (2004-02-28 gives 3, 2004-02-29 gives 4).
// tointeger truncates toward zero, and -2^63 converts exactly because it is a power of two.
TEST(FormulaBuiltins, Results) {
    const std::vector<call_case> cases = {
        {"date", {I(2024), I(2), I(29)}, "Date", "2024-02-29"},
        {"DATE", {I(1), I(1), I(1)}, "Date", "0001-01-01"},
        {"year", {day("0987-03-01")}, "Integer", "987"},
        {"Month", {day("2024-11-30")}, "Integer", "11"},
        {"age", {day("2000-02-29"), day("2001-02-28")}, "Integer", "1"},
        {"age", {day("2000-02-29"), day("2001-02-27")}, "Integer", "0"},
        {"age", {day("2000-02-29"), day("2004-02-28")}, "Integer", "3"},
        {"age", {day("2000-02-29"), day("2004-02-29")}, "Integer", "4"},
        {"age", {day("1961-07-15"), day("2026-07-14")}, "Integer", "64"},
        {"age", {day("1961-07-15"), day("2026-07-15")}, "Integer", "65"},
        {"age", {day("2020-05-05"), day("2020-05-05")}, "Integer", "0"},
        {"service", {day("2000-02-29"), day("2001-02-28")}, "Double", "1"},
        {"service", {day("2020-05-05"), day("2020-05-05")}, "Double", "0"},
        {"service", {day("9998-06-01"), day("9999-06-01")}, "Double", "1"},
        {"min", {I(3), I(3)}, "Integer", "3"},
        {"max", {I(3), I(3)}, "Integer", "3"},
        {"min", {I(-4), I(3)}, "Integer", "-4"},
        {"max", {D(2.5), D(-1)}, "Double", "2.5"},
        {"abs", {I(-7)}, "Integer", "7"},
        {"abs", {D(-0.25)}, "Double", "0.25"},
        {"abs", {I(std::numeric_limits<std::int64_t>::max())}, "Integer", "9223372036854775807"},
        {"tointeger", {D(2.9)}, "Integer", "2"},
        {"tointeger", {D(-2.9)}, "Integer", "-2"},
        {"tointeger", {D(-0.5)}, "Integer", "0"},
        {"tointeger", {D(-9223372036854775808.0)}, "Integer", "-9223372036854775808"},
        {"todouble", {I(9007199254740992)}, "Double", "9.007199254740992e+15"},
        {"todouble", {D(1.25)}, "Double", "1.25"},
        {"round", {D(2.675), I(2)}, "Double", "2.68"},
        {"round", {D(-0.004), I(2)}, "Double", "0"},
        {"round", {D(1.005), I(2)}, "Double", "1.01"},
    };
    for (const call_case& c : cases) {
        SCOPED_TRACE(c.name + " -> " + c.result);
        const value v = apply_builtin(c.name, c.arguments);
        EXPECT_EQ(value_type_name(v.type), c.type);
        EXPECT_EQ(format_value(v), c.result);
    }
}

// service is whole years plus days past the last anniversary over that anniversary year's length:
// 2000-01-31 to 2000-03-15 is 29 + 15 = 44 days over 366, as that year holds 29 February;
// 1990-07-01 to 2025-01-01 is 34 years to 2024-07-01, then 31+31+30+31+30+31 = 184 days over 365.
TEST(FormulaBuiltins, ServiceCountsDaysAgainstTheAnniversaryYear) {
    EXPECT_EQ(apply_builtin("service", std::vector{day("2000-02-29"), day("2001-02-27")}).number, 364.0 / 365.0);
    EXPECT_EQ(apply_builtin("service", std::vector{day("2000-01-31"), day("2000-03-15")}).number, 44.0 / 366.0);
    EXPECT_EQ(apply_builtin("service", std::vector{day("1990-07-01"), day("2025-01-01")}).number, 34.0 + 184.0 / 365.0);
}

// Equal values hide which argument came back, so the doubles below carry a distinct integer
// payload as a marker.
TEST(FormulaBuiltins, MinAndMaxReturnTheChosenArgumentUnchanged) {
    const value a = I(5), b = I(5);
    const value low = apply_builtin("min", std::vector{a, b});
    EXPECT_EQ(low.integer, 5);
    // Ties: min takes the second, max the first; visible through the payloads.
    const value x{value_type::double_type, 1, 2.0}, y{value_type::double_type, 2, 2.0};
    // Both hold 2.0: min returns y, marked 2, and max returns x, marked 1.
    EXPECT_EQ(apply_builtin("min", std::vector{x, y}).integer, 2);
    EXPECT_EQ(apply_builtin("max", std::vector{x, y}).integer, 1);
}

struct failing_call {
    std::string name;
    std::vector<value> arguments;
    std::string category;
    std::string message;
};

// 9007199254740993 is 2^53 + 1, the first integer a double cannot hold. 9223372036854775807.0 is
// stored as 2^63, one past the Integer range, while -2^63 in Results still fits. The 9999-12-31
// service case fails only once asOf passes the 9999 anniversary.
TEST(FormulaBuiltins, Failures) {
    const std::vector<failing_call> cases = {
        {"ismissing", {I(1)}, "Function", "Unavailable function: ismissing"},
        {"Sqrt", {D(4)}, "Function", "Unavailable function: Sqrt"},
        {"", {}, "Function", "Unavailable function: "},
        {"todouble", {I(9007199254740993)}, "PrecisionLoss", "Integer cannot be represented exactly as Double"},
        {"todouble", {make_bool_value(true)}, "Type", "Numeric value required"},
        {"tointeger", {D(9223372036854775807.0)}, "Integer", "Double outside Integer range"},
        {"tointeger", {D(-1e19)}, "Integer", "Double outside Integer range"},
        {"round", {D(1.5), I(9)}, "Rounding", "Round digits must be 0 through 8"},
        {"round", {D(1.5), I(-1)}, "Rounding", "Round digits must be 0 through 8"},
        {"date", {I(2023), I(2), I(29)}, "Date", "Invalid Gregorian date"},
        {"date", {I(0), I(1), I(1)}, "Date", "Invalid Gregorian date"},
        {"year", {I(2024)}, "Type", "Date required"},
        {"month", {D(1)}, "Type", "Date required"},
        {"age", {day("2020-05-05"), day("2020-05-04")}, "Date", "asOf is before start"},
        {"service", {day("2020-05-05"), day("2020-05-04")}, "Date", "asOf is before start"},
        {"service", {day("9998-06-01"), day("9999-12-31")}, "Date", "Invalid Gregorian date"},
        {"abs", {I(std::numeric_limits<std::int64_t>::min())}, "Overflow", "Integer Abs overflow"},
    };
    for (const failing_call& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(fails_with([&] { apply_builtin(c.name, c.arguments); }, c.category, c.message));
    }
}

// A short argument list surfaces as std::out_of_range, not as a categorised formula failure like
// the cases above.
TEST(FormulaBuiltins, ShortArgumentListIsOutOfRange) {
    EXPECT_THROW(apply_builtin("date", std::vector{I(2024), I(1)}), std::out_of_range);
    EXPECT_THROW(apply_builtin("abs", std::vector<value>{}), std::out_of_range);
}

// Rounding works on the shortest decimal text, so 2.675 and 1.005, whose doubles lie just below
// those decimals, still round up to 2.68 and 1.01.
TEST(FormulaRounding, HalfAwayFromZeroOnTheShortestText) {
    struct round_case {
        double x;
        int digits;
        double expected;
    };
    const std::vector<round_case> cases = {
        {2.5, 0, 3},         {-2.5, 0, -3},        {0.125, 2, 0.13},      {1.005, 2, 1.01},
        {-1.005, 2, -1.01},  {9.99, 0, 10},        {99.5, 0, 100},        {0.00006, 4, 0.0001},
        {1e-07, 2, 0},       {123.456, 8, 123.456}, {1.5e20, 0, 1.5e20},  {1.5e20, 8, 1.5e20},
        {2.675, 2, 2.68},    {0.0, 3, 0},          {1234567.891, 1, 1234567.9}, {0.994, 2, 0.99},
        {0.995, 2, 1},       {-0.0049, 2, 0},      {12.3449, 3, 12.345},  {1.2345e-05, 6, 1.2e-05},
        {5e-09, 8, 1e-08},   {4.9e-09, 8, 0},
    };
    for (const round_case& c : cases) {
        const double r = round_decimal(c.x, c.digits);
        EXPECT_EQ(r, c.expected) << c.x << " to " << c.digits;
        // -0.0049 and similar small negatives round to zero, and that zero must be +0 so that it
        // prints as "0".
        if (r == 0) {
            EXPECT_FALSE(std::signbit(r)) << c.x;
        }
    }
    EXPECT_TRUE(std::signbit(round_decimal(-2.5, 1))); // already short enough: returned as it is
}

} // namespace
