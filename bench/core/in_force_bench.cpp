// A contract already in force against the same contract beginning now,
// timed in alternating batches in the same run: the re-basing of the
// payment grid and, for a cover, the period running now should cost little
// beside the valuation itself. Goals: a yearly annuity begun between its
// payment dates at most 1.2 times the call at deferral 0, a yearly cover
// begun in the past at most 1.3 times. Run with repetitions and read the
// medians of the ratio counter.
#include <benchmark/benchmark.h>

#include "bench/core/alternating_batches.h"

#include "bench/core/sample_service_ready.h"

namespace {

using exports_test::kUltimate;

// Read through volatile variables so that nothing folds at compile time.
volatile double g_elapsedAnnuity = 3.4;
volatile double g_elapsedCover = 0.25;
volatile double g_rate = 0.05;

bool Prepared(benchmark::State& state) { return bench_core::SampleServicePrepared(state); }

template <class Call, class Bound>
void Race(benchmark::State& state, Call call, Bound bound) {
    bench_core::RaceAndReport<64>(state, call, bound, "in_force", "now");
}

double Nax(double deferral) { return qn_nax(70, deferral, 1, g_rate, kUltimate, 0, -1, 0.0, false, nullptr); }
double NAAx(double deferral) { return qn_nAAx(65, deferral, 1, g_rate, kUltimate, 0, -1, 0.0, nullptr); }

// Yearly, no increase, begun 3.4 years ago against deferral 0. Goal: ratio
// at most 1.2.
void BM_nax_yearly_in_force_vs_now(benchmark::State& state) {
    if (!Prepared(state)) return;
    Race(state, [] { return Nax(-g_elapsedAnnuity); }, [] { return Nax(0.0); });
}

// A yearly whole-life cover begun a quarter ago against deferral 0. Goal:
// ratio at most 1.3.
void BM_nAAx_yearly_in_force_vs_now(benchmark::State& state) {
    if (!Prepared(state)) return;
    Race(state, [] { return NAAx(-g_elapsedCover); }, [] { return NAAx(0.0); });
}

// Each call alone, for instruction counts under a profiler.
void BM_nax_yearly(benchmark::State& state) {
    if (!Prepared(state)) return;
    const double deferral = -static_cast<double>(state.range(0)) / 10;
    for (auto _ : state) benchmark::DoNotOptimize(Nax(deferral));
}
void BM_nAAx_yearly(benchmark::State& state) {
    if (!Prepared(state)) return;
    const double deferral = -static_cast<double>(state.range(0)) / 100;
    for (auto _ : state) benchmark::DoNotOptimize(NAAx(deferral));
}

}  // namespace

BENCHMARK(BM_nax_yearly_in_force_vs_now);
BENCHMARK(BM_nAAx_yearly_in_force_vs_now);
BENCHMARK(BM_nax_yearly)->Arg(0)->Arg(34);      // begun now, begun 3.4 years ago
BENCHMARK(BM_nAAx_yearly)->Arg(0)->Arg(25);     // begun now, begun 0.25 years ago
