// Rate and survivorship reads on the calculation path, and the one-time
// builds behind them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "tables/generational_array.h"
#include "tables/scales.h"
#include "tables/survivorship_builder.h"
#include "tables/ultimate_array.h"

namespace {

// A Makeham-shaped table for ages 20..120, certain at 120.
std::unique_ptr<qnUltimateArray> Rates() {
    auto t = std::make_unique<qnUltimateArray>(20, 120);
    for (int a = 20; a < 120; ++a)
        t->SetValue(static_cast<std::int16_t>(a),
                    std::min(1.0, 0.00022 + 0.0000027 * std::pow(1.124, a)));
    t->SetValue(120, 1.0);
    t->SetKind(qnKindMortality);
    return t;
}

void BM_UltimateValue(benchmark::State& state) {
    auto t = Rates();
    int a = 20;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t->Value(static_cast<std::int16_t>(a)));
        a = a == 119 ? 20 : a + 1;
    }
}
BENCHMARK(BM_UltimateValue);

void BM_UltimateValues3(benchmark::State& state) {
    auto t = Rates();
    double out[3];
    int a = 20;
    for (auto _ : state) {
        t->Values3(static_cast<std::int16_t>(a), out);
        benchmark::DoNotOptimize(out);
        a = a == 117 ? 20 : a + 1;
    }
}
BENCHMARK(BM_UltimateValues3);

void BM_GenerationalValueAt(benchmark::State& state) {
    auto g = qnUltimateToGenerational(*Rates());
    int r = 20, t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g->ValueAt(static_cast<std::int16_t>(r), static_cast<std::int16_t>(t)));
        if (++t > 120 - r) {
            t = 0;
            r = r == 120 ? 20 : r + 1;
        }
    }
}
BENCHMARK(BM_GenerationalValueAt);

void BM_UltimateLifeExpectancy(benchmark::State& state) {
    auto rates = Rates();
    auto l = qnBuildSurvivorshipArray(*rates);
    const auto& u = dynamic_cast<const qnUltimateArray&>(*l);
    for (auto _ : state) benchmark::DoNotOptimize(u.LifeExpectancy(45, 0.25));
}
BENCHMARK(BM_UltimateLifeExpectancy);

void BM_TriangularSurvivalProbability(benchmark::State& state) {
    auto g = qnUltimateToGenerational(*Rates());
    auto l = qnBuildSurvivorshipArray(*g);
    const auto& s = dynamic_cast<const qnGenerationalArray&>(*l);
    int j = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.SurvivalProbability(40, 0.5, 0, 0.25, j, 0.25));
        j = j == 50 ? 1 : j + 1;
    }
}
BENCHMARK(BM_TriangularSurvivalProbability);

void BM_BuildTriangularSurvivorship(benchmark::State& state) {
    auto g = qnUltimateToGenerational(*Rates());
    for (auto _ : state) benchmark::DoNotOptimize(qnBuildSurvivorshipArray(*g));
}
BENCHMARK(BM_BuildTriangularSurvivorship);

void BM_Scale2DImprovementFactor(benchmark::State& state) {
    std::vector<double> rates(101 * 30, 0.01);
    qnScale2D s(20, 120, 2000, 2029, rates.data());
    s.SetKind(qnKindScale);
    for (auto _ : state) benchmark::DoNotOptimize(s.ImprovementFactor(65, 1990, 2045));
}
BENCHMARK(BM_Scale2DImprovementFactor);

}  // namespace
