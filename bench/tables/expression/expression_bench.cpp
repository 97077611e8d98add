// Table expressions: parsing on a reused context (no allocation once the
// arrays have grown), taking and giving back a pooled context, and
// evaluating typical expressions over fixture tables.
#include <benchmark/benchmark.h>

#include "tables/expression/expression_evaluator.h"
#include "tables/expression/expression_parser_pool.h"
#include "tests/tables/expression/expression_fixture.h"

namespace {

void BM_ParseExpression(benchmark::State& state) {
    qnMacroParser parser;
    const std::u16string text = u"2 * Standard Table 2010 -> Improvement Scale( 2015+ ) | 6";
    for (auto _ : state) {
        benchmark::DoNotOptimize(parser.Parse(text));
        benchmark::DoNotOptimize(parser.Failed());
    }
}
BENCHMARK(BM_ParseExpression);

void BM_AcquireReleaseParser(benchmark::State& state) {
    qnInitParserPool();
    for (auto _ : state) {
        qnMacroParser* p = qnAcquireParser();
        benchmark::DoNotOptimize(p);
        qnReleaseParser(p);
    }
}
BENCHMARK(BM_AcquireReleaseParser)->Threads(1)->Threads(8);

void Evaluate(benchmark::State& state, const char16_t* text) {
    auto source = std::make_shared<qnFixtureSource>();
    qnFillFixtureTables(*source);
    auto previous = qnSetTableSource(source);
    qnInitParserPool();
    for (auto _ : state) {
        std::unique_ptr<qnArrayType> out;
        if (!qnEvaluateTableExpression(text, out)) state.SkipWithError("evaluation failed");
        benchmark::DoNotOptimize(out.get());
    }
    qnSetTableSource(previous);
}

void BM_EvaluateProjection(benchmark::State& state) { Evaluate(state, u"(m1 * 0.9) -> s1( 2020 )"); }
BENCHMARK(BM_EvaluateProjection);

void BM_EvaluateCombination(benchmark::State& state) { Evaluate(state, u"((m1 + m2) * 0.5) > 1"); }
BENCHMARK(BM_EvaluateCombination);

void BM_EvaluateGenerational(benchmark::State& state) { Evaluate(state, u"m1 ^ s2d"); }
BENCHMARK(BM_EvaluateGenerational);

}  // namespace
