// The cost of the export frame around a calculation: qn_ax and qnx_ax on a
// table already in the mortality pool (look-up, lock, checks) against the
// bare calculation on the same pooled table (schedule, iterator, walker and
// core). The difference is the export's overhead.
#include <benchmark/benchmark.h>

#include "core/annuity_cores.h"

#include "bench/core/sample_service_ready.h"

namespace {

using exports_test::kUltimate;

bool Prepared(benchmark::State& state) { return bench_core::SampleServicePrepared(state); }

const qnRateSchedule kInterest[] = {{0.0, 0.05, 1.0, 0.0}};

void BM_qn_ax(benchmark::State& state) {
    if (!Prepared(state)) return;
    const auto m = static_cast<std::int16_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(qn_ax(65, m, 0.05, kUltimate, -1, 0.0, false, nullptr));
}

void BM_qnx_ax(benchmark::State& state) {
    if (!Prepared(state)) return;
    const auto m = static_cast<std::int16_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(qnx_ax(65, m, kInterest, kUltimate, -1, nullptr, false, nullptr));
}

// The calculation alone, the table held for the whole run.
void BM_ax_core_only(benchmark::State& state) {
    if (!Prepared(state)) return;
    const auto m = static_cast<std::int32_t>(state.range(0));
    qn::core::detail::TableHandle table;
    if (!table.Find(kUltimate)) {
        state.SkipWithError("table not found");
        return;
    }
    const qnSurvivorshipTable& view = table.View();
    for (auto _ : state) {
        const qnPaymentSchedule life = view.Schedule(65, 65, 65, 300, m, false);
        qnPaymentIterator it(kInterest, qnNoColaSchedule, life, false);
        qnSurvivorship walker;
        walker.Fill(life, view);
        benchmark::DoNotOptimize(qnLifeAnnuityCore(life, it, walker, nullptr, -1, 0.0, 0));
    }
}

}  // namespace

BENCHMARK(BM_qn_ax)->Arg(1)->Arg(12);
BENCHMARK(BM_qnx_ax)->Arg(1)->Arg(12);
BENCHMARK(BM_ax_core_only)->Arg(1)->Arg(12);
