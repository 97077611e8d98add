// Generated well-typed formulas: the compiler's code must always pass the
// verifier, and both machine modes must agree on every result or failure.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/valuation/formula/formula_fixture.h"

using namespace zrval::formula;
using formula_test::compile_test;
using formula_test::test_inputs;

namespace {

// Builds random source text of a requested type from a fixed grammar. Each typed method either
// picks a leaf or, while depth remains, combines sub-expressions of the operand types that the
// language requires, so every output should compile.
class generator {
public:
    explicit generator(unsigned seed) : random_(seed) {}

    // Declares n and d with initializers and b without one, then assigns b on both branches of an
    // if so it is definitely assigned. It may return early under b, then updates d and returns an
    // expression of the requested type.
    std::string formula(value_type returns) {
        // While this is false, the leaf pickers swap the locals n and d for literals, since an
        // initializer that reads its own local fails with Unassigned.
        locals_ready_ = false; // initializers may not read the locals
        std::string s = "integer n = " + integer(2) + ";\ndouble d = " + real(2) + ";\nbool b;\n";
        locals_ready_ = true;
        s += "if (" + boolean(2) + ") { b = " + boolean(1) + "; n = " + integer(2) + "; } else { b = false; }\n";
        if (pick(2)) s += "if (b) { return " + of(returns, 3) + "; }\n";
        s += "d = d + " + real(1) + ";\nreturn " + of(returns, 3) + ";";
        return s;
    }

private:
    // An index in [0, n) taken from the Mersenne Twister's next output.
    int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    std::string of(value_type t, int depth) {
        switch (t) {
        case value_type::integer_type: return integer(depth);
        case value_type::double_type: return real(depth);
        case value_type::bool_type: return boolean(depth);
        // Any other type, in practice date_type, is produced by day.
        default: return day(depth);
        }
    }

    std::string integer(int depth) {
        // A leaf is chosen when depth is spent, or with chance 1/4, so expressions stay at most
        // three levels deep.
        if (depth <= 0 || pick(4) == 0) {
            // The leaves include the largest Integer, so arithmetic may overflow at run time, and
            // two spellings of the same field in different case.
            const char* leaves[] = {"0", "1", "7", "-3", "9223372036854775807", "ee.count", "n", "EE.COUNT"};
            const char* leaf = leaves[pick(8)];
            // Among these leaves only "n" starts with 'n', so exactly the local is replaced.
            return !locals_ready_ && leaf[0] == 'n' ? "2" : leaf;
        }
        switch (pick(9)) {
        case 0: return "(" + integer(depth - 1) + " + " + integer(depth - 1) + ")";
        case 1: return integer(depth - 1) + " - " + integer(depth - 1);
        case 2: return integer(depth - 1) + " * " + integer(depth - 1);
        case 3: return "-" + integer(depth - 1);
        case 4: return "abs(" + integer(depth - 1) + ")";
        case 5: return "max(" + integer(depth - 1) + ", " + integer(depth - 1) + ")";
        case 6: return "age(" + day(depth - 1) + ", " + day(depth - 1) + ")";
        case 7: return "year(" + day(depth - 1) + ")";
        default: return "tointeger(" + real(depth - 1) + ")";
        }
    }

    std::string real(int depth) {
        if (depth <= 0 || pick(4) == 0) {
            const char* leaves[] = {"0.5", "2.0", "1e300", "ee.salary", "d", "1.25e-3", ".5"};
            const char* leaf = leaves[pick(7)];
            // Among these leaves only "d" starts with 'd', so exactly the local is replaced.
            return !locals_ready_ && leaf[0] == 'd' ? "0.5" : leaf;
        }
        switch (pick(9)) {
        case 0: return real(depth - 1) + " + " + integer(depth - 1);
        case 1: return real(depth - 1) + " * " + real(depth - 1);
        // Dividing two Integers yields a Double, so this case produces a real.
        case 2: return integer(depth - 1) + " / " + integer(depth - 1);
        case 3: return "round(" + real(depth - 1) + ", " + std::to_string(pick(10)) + ")";
        // Arbitrary Integer keys often miss rate's axes. The table is Fallback, so a miss returns
        // its fallback with a warning instead of failing.
        case 4: return "rate[" + integer(depth - 1) + ", " + integer(depth - 1) + "]";
        // Strict is an Error table, so a key not among 1, 2.0 and 3.5 makes the run fail. The test
        // then requires both modes to fail alike.
        case 5: return "strict[" + real(depth - 1) + "]";
        case 6: return "todouble(" + integer(depth - 1) + ")";
        case 7: return "service(" + day(depth - 1) + ", " + day(depth - 1) + ")";
        default: return "min(" + real(depth - 1) + ", " + integer(depth - 1) + ")";
        }
    }

    std::string boolean(int depth) {
        if (depth <= 0 || pick(4) == 0) {
            const char* leaves[] = {"true", "FALSE", "ee.flag", "ismissing(ee.bonus)", "ismissing(EE.Salary)"};
            return leaves[pick(5)];
        }
        switch (pick(6)) {
        case 0: return boolean(depth - 1) + " && " + boolean(depth - 1);
        case 1: return boolean(depth - 1) + " || " + boolean(depth - 1);
        case 2: return "!(" + boolean(depth - 1) + ")";
        case 3: return integer(depth - 1) + " < " + real(depth - 1);
        case 4: return day(depth - 1) + " >= " + day(depth - 1);
        default: return boolean(depth - 1) + " != " + boolean(depth - 1);
        }
    }

    std::string day(int depth) {
        if (depth <= 0 || pick(3) == 0) {
            const char* leaves[] = {"ee.birthdate", "current.date", "date(2000, 2, 29)"};
            return leaves[pick(3)];
        }
        // The year is an arbitrary Integer expression, while the month is 1 to 12 and the day is
        // always 1.
        return "date(" + integer(depth - 1) + ", " + std::to_string(1 + pick(12)) + ", 1)";
    }

    std::mt19937 random_;
    bool locals_ready_ = false;
};

// Text context for JSON mode, holding the same values as test_inputs, one tab-separated name and
// value per line.
std::string context_text() {
    return "salary\t1000\nbirth\t1960-07-15\ncount\t3\nflag\ttrue\nasof\t2025-01-01\n";
}

TEST(FormulaGenerated, CompilerVerifierAndMachineModesAgree) {
    // The fixed seed makes the 400 formulas the same on every run.
    generator gen(20261212);
    const value_type types[] = {value_type::integer_type, value_type::double_type, value_type::bool_type,
                                value_type::date_type};
    int succeeded = 0;
    for (int i = 0; i < 400; ++i) {
        // Return types cycle, so each of the four types gets 100 formulas.
        const value_type returns = types[i % 4];
        const std::string source = gen.formula(returns);
        SCOPED_TRACE(source);
        program code;
        // Only well-typed sources are generated, so any compile failure is recorded as a test
        // failure and that formula is skipped.
        try {
            code = compile_test(source, returns);
        } catch (const Failure& failure) {
            ADD_FAILURE() << failure.category << ": " << failure.what() << " at " << failure.position.line << ":"
                          << failure.position.column;
            continue;
        }
        // Each program runs once in text mode without tracing, then in value mode, and both must
        // end the same way.
        const std::string document = evaluate_formula_json(code, context_text(), false);
        try {
            const value result = evaluate_formula(code, test_inputs());
            EXPECT_EQ(result.type, returns);
            // The text document must contain the same formatted value as the direct result.
            EXPECT_NE(document.find("\"value\":" + append_json_string(format_value(result))), std::string::npos)
                << document;
            ++succeeded;
        } catch (const Failure& failure) {
            // Run-time failures are accepted only in other categories; Bytecode and Context are
            // ruled out for these compiled programs with matching inputs.
            EXPECT_NE(failure.category, "Bytecode");
            EXPECT_NE(failure.category, "Context");
            // Text mode must render exactly the document that write_failure_json gives for the
            // value-mode failure.
            EXPECT_EQ(document, write_failure_json(failure));
        }
    }
    EXPECT_GT(succeeded, 100); // the generator must not only produce failing runs
}

} // namespace
