// Costs of the formula language's building blocks that run per evaluation
// (built-ins, rounding, value texts) and per compilation (lexer, schema).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "valuation/formula/builtins.h"
#include "valuation/formula/lexer.h"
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

} // namespace
