// Whole formulas compiled and run on a value map: statements, operators,
// built-ins, fields and lookups, checked by result type and text form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/valuation/formula/failure_matchers.h"
#include "tests/valuation/formula/formula_fixture.h"

using namespace zrval::formula;
using formula_test::compile_test;
using formula_test::fails_with;
using formula_test::test_inputs;

namespace {

struct run_case {
    const char* source;
    value_type returns;
    const char* type;
    const char* text;
};

TEST(FormulaPrograms, CompileAndRun) {
    const value_type D = value_type::double_type, I = value_type::integer_type, B = value_type::bool_type,
                     T = value_type::date_type;
    const std::vector<run_case> cases = {
        {"return 1;", D, "Double", "1"},
        {"return 7 / 2;", D, "Double", "3.5"},
        {"return 2 + 3 * 4 - 1;", I, "Integer", "13"},
        {"return (2 + 3) * 4;", I, "Integer", "20"},
        {"return 10 - 4 - 3;", I, "Integer", "3"}, // left-associative
        {"return -9223372036854775808;", I, "Integer", "-9223372036854775808"},
        {"return - -5;", I, "Integer", "5"},
        {"return +2.5;", D, "Double", "2.5"},
        {"return 1 + 0.5;", D, "Double", "1.5"},
        {"return 1234567.0;", D, "Double", "1.234567e+06"},
        {"return 1 < 2 && 2 <= 2 && 3 > 2 && 3 >= 3 && 1 != 2 && 2 == 2.0;", B, "Bool", "true"},
        {"return TRUE || false && false;", B, "Bool", "true"}, // && binds tighter
        {"return !(1 < 2) || false;", B, "Bool", "false"},
        {"return true == false;", B, "Bool", "false"},
        {"return date(2024, 2, 29) < date(2024, 3, 1);", B, "Bool", "true"},
        {"return date(2024, 2, 29);", T, "Date", "2024-02-29"},
        {"return EE.Salary * 2;", D, "Double", "2000"},
        {"double x = ee.salary * 0.015; return round(x, 1);", D, "Double", "15"},
        {"return age(EE.BirthDate, Current.Date);", I, "Integer", "64"},
        {"return year(ee.birthdate) * 100 + month(ee.birthdate);", I, "Integer", "196007"},
        {"return service(date(2023, 1, 1), date(2024, 7, 2));", D, "Double", "1.5"},
        {"return min(1, 2);", I, "Integer", "1"},
        {"return max(1, 2.5);", D, "Double", "2.5"},
        {"return abs(-4);", I, "Integer", "4"},
        {"return tointeger(2.9) + ee.count;", I, "Integer", "5"},
        {"return todouble(ee.count) / 2;", D, "Double", "1.5"},
        {"return ismissing(EE.Bonus);", B, "Bool", "true"},
        {"return !ismissing(ee.salary) && ee.flag;", B, "Bool", "true"},
        {"if (ismissing(ee.bonus)) { return 0; } return ee.bonus;", D, "Double", "0"},
        {"return rate[30, 1];", D, "Double", "0.4"},
        {"return rate[35, 1];", D, "Double", "0"}, // fallback
        {"return strict[2];", D, "Double", "20"},  // Integer key promoted onto the Double axis
        {"integer n; if (ee.count > 2) { n = 1; } else { n = 2; } return n;", I, "Integer", "1"},
        {"integer n = 0; if (ee.count > 5) { n = 1; } return n;", I, "Integer", "0"},
        {"Double X = 1; x = x + 1; RETURN X;", D, "Double", "2"},
        {"if (ee.count == 3) { if (ee.flag) { return 1; } else { return 2; } } else { return 3; }", I, "Integer",
         "1"},
        {"bool b = ee.count > 1 || ee.bonus > 0; return b;", B, "Bool", "true"}, // right side never runs
        {"bool b = ee.count > 5 && ee.bonus > 0; return b;", B, "Bool", "false"},
        {"// comment\nreturn /* inline */ 3;", I, "Integer", "3"},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.source);
        const program code = compile_test(c.source, c.returns);
        const value result = evaluate_formula(code, test_inputs());
        EXPECT_EQ(value_type_name(result.type), c.type);
        EXPECT_EQ(format_value(result), c.text);
    }
}

// A Double is never negative zero, whichever operation makes it: a -0.0
// amount would print as "-0.0" in a projection's rows.
TEST(FormulaPrograms, ArithmeticFoldsNegativeZero) {
    for (const char* source : {"return 0.0 * -ee.salary;", "double z = 0.0 * -ee.salary; return z + z;",
                               "double z = 0.0 * -ee.salary; return z - 0.0;"}) {
        const value result = evaluate_formula(compile_test(source), test_inputs());
        EXPECT_FALSE(std::signbit(result.number)) << source;
    }
}

TEST(FormulaPrograms, RunTimeFailuresCarryTheInstructionPosition) {
    struct failing {
        const char* source;
        value_type returns;
        const char* category;
        const char* message;
        int line, column;
    };
    const value_type D = value_type::double_type, I = value_type::integer_type;
    const std::vector<failing> cases = {
        {"return 9223372036854775807 + 1;", I, "Overflow", "Integer addition overflow", 1, 28},
        {"return -9223372036854775808 - 1;", I, "Overflow", "Integer subtraction overflow", 1, 29},
        {"return 4611686018427387904 * 2;", I, "Overflow", "Integer multiplication overflow", 1, 28},
        {"integer m = -9223372036854775808;\nreturn -m;", I, "Overflow", "Integer negation overflow", 2, 8},
        {"return 1.0 / 0.0;", D, "DivisionByZero", "Division by zero", 1, 12},
        {"return 1 / -0.0;", D, "DivisionByZero", "Division by zero", 1, 10},
        {"return 1e308 * 10;", D, "Arithmetic", "Non-finite numeric result", 1, 14},
        // Failures raised inside built-ins at 1:1 take the call's position.
        {"return\n  tointeger(1e300);", I, "Integer", "Double outside Integer range", 2, 3},
        {"return todouble(9007199254740993);", D, "PrecisionLoss", "Integer cannot be represented exactly as Double",
         1, 8},
        {"return abs(-9223372036854775808);", I, "Overflow", "Integer Abs overflow", 1, 8},
        {"return round(1.5, 9);", D, "Rounding", "Round digits must be 0 through 8", 1, 8},
        {"return year(date(2023, 2, 29));", I, "Date", "Invalid Gregorian date", 1, 13},
        {"return ee.bonus;", D, "MissingInput", "Optional input absent: ee.bonus", 1, 8},
        {"return strict[2.5];", D, "TableBounds", "No cell in Strict[2.5]", 1, 8},
    };
    for (const failing& c : cases) {
        SCOPED_TRACE(c.source);
        const program code = compile_test(c.source, c.returns);
        EXPECT_TRUE(fails_with([&] { evaluate_formula(code, test_inputs()); }, c.category, c.message, c.line,
                               c.column));
    }
}

TEST(FormulaPrograms, InputChecksBeforeTheFirstInstruction) {
    // A required field absent fails even when the formula only asks ismissing.
    const program asks = compile_test("return ismissing(ee.salary);", value_type::bool_type);
    value_map inputs = test_inputs();
    inputs.erase("salary");
    EXPECT_TRUE(fails_with([&] { evaluate_formula(asks, inputs); }, "MissingInput", "Required input absent: EE.Salary"));

    // No promotion of map values: an Integer for a Double field is refused.
    inputs = test_inputs();
    inputs["salary"] = make_integer_value(1000);
    EXPECT_TRUE(fails_with([&] { evaluate_formula(asks, inputs); }, "Context", "Input type differs: EE.Salary"));

    // Fields the formula never names are not looked at.
    const program other = compile_test("return ee.count;", value_type::integer_type);
    EXPECT_EQ(evaluate_formula(other, inputs).integer, 3);
}

TEST(FormulaPrograms, FallbackCounterCountsEveryMissedLookup) {
    const program code =
        compile_test("double a = rate[35, 1]; double b = rate[20, 5]; return a + b + rate[40, 1];");
    std::int64_t fallbacks = 99;
    EXPECT_EQ(format_value(evaluate_formula(code, test_inputs(), &fallbacks)), "0.6");
    EXPECT_EQ(fallbacks, 2);
    // Reset on every run, not accumulated.
    evaluate_formula(code, test_inputs(), &fallbacks);
    EXPECT_EQ(fallbacks, 2);
    // The machine itself only adds to the counter, which is wide enough for
    // totals past the 32-bit range.
    value result;
    fallbacks = 2147483647;
    const value_map inputs = test_inputs();
    run_program(code, "", false, &inputs, &result, &fallbacks);
    EXPECT_EQ(fallbacks, 2147483649);
}

TEST(FormulaPrograms, CompiledProgramIsIndependentOfTheCall) {
    program code;
    {
        const std::string source = "return ee.count * 2;";
        code = compile_test(source, value_type::integer_type);
    }
    EXPECT_EQ(evaluate_formula(code, test_inputs()).integer, 6);
    EXPECT_EQ(evaluate_formula(code, test_inputs()).integer, 6);
}

} // namespace
