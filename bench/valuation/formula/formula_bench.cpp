// Costs of the formula language's building blocks that run per evaluation
// (built-ins, rounding, value texts) and per compilation (lexer, schema),
// and of whole compilations and evaluations of a typical benefit formula.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "valuation/formula/builtins.h"
#include "valuation/formula/compile.h"
#include "valuation/formula/lexer.h"
#include "valuation/formula/machine.h"
#include "valuation/formula/schema.h"
#include "valuation/formula/value.h"

using namespace zrval::formula;

namespace {

void BM_ServiceBuiltin(benchmark::State& state) {
    const value args[2] = {make_date_value(1990, 7, 1), make_date_value(2025, 1, 1)};
    for (auto _ : state) benchmark::DoNotOptimize(apply_builtin("service", args));
}
BENCHMARK(BM_ServiceBuiltin);

void BM_MaxBuiltin(benchmark::State& state) {
    const value args[2] = {make_double_value(1.5), make_double_value(2.5)};
    for (auto _ : state) benchmark::DoNotOptimize(apply_builtin("max", args));
}
BENCHMARK(BM_MaxBuiltin);

void BM_RoundDecimal(benchmark::State& state) {
    double x = 1234.56789;
    for (auto _ : state) {
        benchmark::DoNotOptimize(round_decimal(x, 2));
        x += 0.001;
    }
}
BENCHMARK(BM_RoundDecimal);

void BM_ParseDouble(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parse_typed_value(value_type::double_type, "250.25"));
}
BENCHMARK(BM_ParseDouble);

void BM_FormatDouble(benchmark::State& state) {
    const value v = make_double_value(1234567.891);
    for (auto _ : state) benchmark::DoNotOptimize(format_value(v));
}
BENCHMARK(BM_FormatDouble);

void BM_TokenizeTypical(benchmark::State& state) {
    const std::string source =
        "double base = EE.Salary * 0.015;\nif (age(EE.BirthDate, Current.Date) >= 65) { return round(base, 2); }\n"
        "return 0.0;\n";
    std::vector<token> tokens;
    for (auto _ : state) {
        tokens.clear();
        benchmark::DoNotOptimize(tokenize(source, tokens).size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_TokenizeTypical);

void BM_TokenizeLargest(benchmark::State& state) {
    // Close to the token limit, padded to the source limit with a comment.
    std::string source;
    for (int i = 0; i < 4999; ++i) source += "x1 + 2; ";
    source += "//";
    source.resize(65536, '-');
    std::vector<token> tokens;
    for (auto _ : state) {
        tokens.clear();
        benchmark::DoNotOptimize(tokenize(source, tokens).size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_TokenizeLargest);

void BM_ParseSchemaLargestTable(benchmark::State& state) {
    std::string text = "F\tsalary\tEE.Salary\tdouble\t1\nT\tq\tq\tdouble\tError\t0\t2\nA\tKey\tinteger\t";
    for (int i = 0; i < 400; ++i) text += (i ? "," : "") + std::to_string(i);
    text += "\nA\tPosition\tinteger\t";
    for (int i = 0; i < 250; ++i) text += (i ? "," : "") + std::to_string(i);
    text += "\nC\t";
    for (int i = 0; i < 100000; ++i) text += i ? ",0.0123" : "0.0123";
    text += "\n";
    for (auto _ : state) benchmark::DoNotOptimize(parse_schema(text).tables.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseSchemaLargestTable);


// A typical benefit formula: a few locals, a branch, a lookup and built-ins.
const char* const benefit_schema =
    "F\tsalary\tEE.Salary\tdouble\t1\n"
    "F\tbirth\tEE.BirthDate\tdate\t1\n"
    "F\thire\tEE.HireDate\tdate\t1\n"
    "F\tbonus\tEE.Bonus\tdouble\t0\n"
    "F\tcurrent.date\tCurrent.Date\tdate\t1\n"
    "F\tcurrent.service\tCurrent.Service\tdouble\t1\n"
    "T\tearly\tEarly\tdouble\tFallback\t1\t1\n"
    "A\tKey\tinteger\t55,56,57,58,59,60,61,62,63,64,65\n"
    "C\t0.5,0.55,0.6,0.65,0.7,0.75,0.8,0.85,0.9,0.95,1\n";

const char* const benefit_formula =
    "double pay = EE.Salary;\n"
    "integer a = age(EE.BirthDate, Current.Date);\n"
    "double svc = min(Current.Service, 35.0);\n"
    "double accrued;\n"
    "if (!ismissing(EE.Bonus)) { pay = pay + min(EE.Bonus, 0.25 * EE.Salary); }\n"
    "accrued = 0.015 * pay * svc;\n"
    "if (a >= 65) { return round(accrued, 2); }\n"
    "return round(accrued * Early[a], 2);\n";

zrval::formula::value_map benefit_inputs() {
    return zrval::formula::value_map{{"salary", make_double_value(85000)},
                                     {"birth", make_date_value(1962, 5, 17)},
                                     {"hire", make_date_value(1995, 3, 1)},
                                     {"bonus", make_double_value(12000)},
                                     {"current.date", make_date_value(2025, 1, 1)},
                                     {"current.service", make_double_value(29.8)}};
}

void BM_CompileBenefitFormula(benchmark::State& state) {
    const schema definitions = parse_schema(benefit_schema);
    for (auto _ : state) {
        schema copy = definitions;
        benchmark::DoNotOptimize(compile_formula(benefit_formula, std::move(copy), value_type::double_type));
    }
}
BENCHMARK(BM_CompileBenefitFormula);

void BM_EvaluateBenefitFormula(benchmark::State& state) {
    const program code = compile_formula(benefit_formula, parse_schema(benefit_schema), value_type::double_type);
    const value_map inputs = benefit_inputs();
    std::int64_t fallbacks = 0;
    for (auto _ : state) benchmark::DoNotOptimize(evaluate_formula(code, inputs, &fallbacks));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateBenefitFormula);

void BM_EvaluateArithmetic(benchmark::State& state) {
    const program code = compile_formula("return EE.Salary * 0.015 * Current.Service;", parse_schema(benefit_schema),
                                         value_type::double_type);
    const value_map inputs = benefit_inputs();
    for (auto _ : state) benchmark::DoNotOptimize(evaluate_formula(code, inputs));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateArithmetic);

void BM_EvaluateBenefitFormulaText(benchmark::State& state) {
    const program code = compile_formula(benefit_formula, parse_schema(benefit_schema), value_type::double_type);
    const std::string context =
        "salary\t85000\nbirth\t1962-05-17\nhire\t1995-03-01\nbonus\t12000\ncurrent.date\t2025-01-01\n"
        "current.service\t29.8\n";
    for (auto _ : state) benchmark::DoNotOptimize(evaluate_formula_json(code, context, false));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateBenefitFormulaText);

} // namespace

namespace {

// At the node limit: 1364 assignments of three nodes each, then verified.
void BM_CompileLargestFormula(benchmark::State& state) {
    std::string source = "integer n = 0;\n";
    for (int i = 0; i < 1364; ++i) source += "n = n + " + std::to_string(i) + ";\n";
    source += "return n;";
    for (auto _ : state)
        benchmark::DoNotOptimize(compile_formula(source, schema{}, value_type::integer_type).instructions.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_CompileLargestFormula);

} // namespace
