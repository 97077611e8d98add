// What a cost of living adds to a call: each call with a yearly increase
// of 2% against the same call without one (and the monthly deferred
// annuity's exhibit against its value alone), timed in alternating batches
// in the same run, so that a loaded machine slows both alike. Goals: the
// ratios 2.33 (yearly annuity), 1.40 (yearly annuity of ten years and of
// three), 7.79 (monthly annuity), 1.37 (yearly cover), 2.83 (monthly joint
// annuity) and 10.2 (exhibit) at most. Run with repetitions
// and read the medians of the ratio counter.
#include <benchmark/benchmark.h>

#include "bench/core/alternating_batches.h"
#include "bench/core/sample_service_ready.h"

namespace {

using exports_test::kUltimate;

// Read through volatile variables so that nothing folds at compile time.
volatile double g_cola = 0.02;
volatile double g_rate = 0.05;

bool Prepared(benchmark::State& state) { return bench_core::SampleServicePrepared(state); }

template <class Call, class Bound>
void Race(benchmark::State& state, Call call, Bound bound) {
    bench_core::RaceAndReport<16>(state, call, bound, "with", "without");
}

double Ax(std::int16_t m, double cola) { return qn_ax(65, m, g_rate, kUltimate, -1, cola, false, nullptr); }
double Axn(double years, double cola) { return qn_axn(65, years, 1, g_rate, kUltimate, -1, cola, false, nullptr); }
double NAAx(double cola) { return qn_nAAx(65, 0, 1, g_rate, kUltimate, 0, -1, cola, nullptr); }
double Axy(double cola) { return qn_axy(65, 62, 12, g_rate, kUltimate, kUltimate, -1, -1, cola, false, nullptr); }
double Nax(qnDetailRecord* detail) { return qn_nax(70, 0, 12, g_rate, kUltimate, 0, -1, 0.0, false, detail); }

// Goal: ratio at most 2.33.
void BM_ax_yearly_cola_vs_none(benchmark::State& state) {
    if (!Prepared(state)) return;
    Race(state, [] { return Ax(1, g_cola); }, [] { return Ax(1, 0.0); });
}

// A short term: the walk's set-up, paid once a call, weighs as much as
// its payments. Goal: ratio at most 1.40.
void BM_axn_yearly_ten_years_cola_vs_none(benchmark::State& state) {
    if (!Prepared(state)) return;
    Race(state, [] { return Axn(10, g_cola); }, [] { return Axn(10, 0.0); });
}

// Three payments, each of which asks the schedule again. Goal: ratio at
// most 1.40.
void BM_axn_yearly_three_years_cola_vs_none(benchmark::State& state) {
    if (!Prepared(state)) return;
    Race(state, [] { return Axn(3, g_cola); }, [] { return Axn(3, 0.0); });
}

// Goal: ratio at most 7.79.
void BM_ax_monthly_cola_vs_none(benchmark::State& state) {
    if (!Prepared(state)) return;
    Race(state, [] { return Ax(12, g_cola); }, [] { return Ax(12, 0.0); });
}

// Goal: ratio at most 1.37.
void BM_nAAx_yearly_cola_vs_none(benchmark::State& state) {
    if (!Prepared(state)) return;
    Race(state, [] { return NAAx(g_cola); }, [] { return NAAx(0.0); });
}

// Goal: ratio at most 2.83.
void BM_axy_monthly_cola_vs_none(benchmark::State& state) {
    if (!Prepared(state)) return;
    Race(state, [] { return Axy(g_cola); }, [] { return Axy(0.0); });
}

// The exhibit (one row a payment) against the value alone. Goal: ratio at
// most 10.2.
void BM_nax_monthly_exhibit_vs_value(benchmark::State& state) {
    if (!Prepared(state)) return;
    qnDetailRecord* detail = AcquireDetailMemory(12);
    if (detail == nullptr) {
        state.SkipWithError("no detail memory");
        return;
    }
    Race(
        state,
        [detail] {
            detail->request = 1;
            return Nax(detail);
        },
        [] { return Nax(nullptr); });
    ReleaseDetailMemory(detail);
}

}  // namespace

BENCHMARK(BM_ax_yearly_cola_vs_none);
BENCHMARK(BM_axn_yearly_ten_years_cola_vs_none);
BENCHMARK(BM_axn_yearly_three_years_cola_vs_none);
BENCHMARK(BM_ax_monthly_cola_vs_none);
BENCHMARK(BM_nAAx_yearly_cola_vs_none);
BENCHMARK(BM_axy_monthly_cola_vs_none);
BENCHMARK(BM_nax_monthly_exhibit_vs_value);
