// qn_ax, qn_AAx and qn_axy against the bounds of their arithmetic, measured
// interleaved in the same run so that a loaded machine slows both alike: a
// bare loop over the same q(x) (one payment at a time, l linear within the
// year) and, for monthly payments, the closed form per year of age. The counters give the
// processor time per call of each and the ratios; run with repetitions and read the
// medians. The inputs are read through volatile variables so that nothing
// can be folded at compile time.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "bench/core/alternating_batches.h"
#include "bench/core/sample_rates.h"
#include "core/exports_conventions.h"
#include "dataservice/setup.h"
#include "platform/win/clock.h"
#include "tests/core/exports_service.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace {

using exports_test::kUltimate;

volatile double g_age = 65.0;
volatile double g_age2 = 62.0;
volatile double g_rate = 0.05;

struct Ready {
    exports_test::SampleService service;
    qn::win::ManualClock clock;
    qn::win::ScopedClock scoped{clock};
    std::vector<double> q;  // q(x) from the first age of the table
    int firstAge = 0;
    bool ok = false;
    Ready() {
        ok = qnEnsureSetup() && qn_ax(65, 12, 0.05, kUltimate, -1, 0.0, false, nullptr) != QN_FAILURE_VALUE;
        bench_core::SampleRates rates;
        if (!ok || !bench_core::ReadSampleRates(kUltimate, rates)) return;
        q = std::move(rates.q);
        firstAge = rates.firstAge;
    }
};

const Ready* Prepared(benchmark::State& state) {
    static Ready ready;
    if (!ready.ok) state.SkipWithError("the stand-in data service or its sample table is not available");
    return ready.ok ? &ready : nullptr;
}

// Payment by payment from the age to the end of the table, due, l linear
// within each year of age.
double BareLoop(const Ready& r, double age, int m, double i) {
    const double h = 1.0 / m;
    const double s = std::pow(1.0 + i, -h);
    double sum = 0.0, v = 1.0, l = 1.0;
    for (std::size_t x = static_cast<std::size_t>(age) - r.firstAge; x < r.q.size(); ++x) {
        const double drop = l * r.q[x] * h;
        double lt = l;
        for (int j = 0; j < m; ++j) {
            sum += v * lt;
            v *= s;
            lt -= drop;
        }
        l -= l * r.q[x];
    }
    return sum * h;
}

// The same sum one year of age at a time: sum_j s^j (l - j d) = l P0 - d P1.
double ClosedFormPerYear(const Ready& r, double age, int m, double i) {
    const double h = 1.0 / m;
    const double s = std::pow(1.0 + i, -h);
    double p0 = 0.0, p1 = 0.0, sj = 1.0;
    for (int j = 0; j < m; ++j) {
        p0 += sj;
        p1 += j * sj;
        sj *= s;
    }
    const double vYear = 1.0 / (1.0 + i);
    double sum = 0.0, v = 1.0, l = 1.0;
    for (std::size_t x = static_cast<std::size_t>(age) - r.firstAge; x < r.q.size(); ++x) {
        const double lq = l * r.q[x];
        sum += v * (l * p0 - lq * h * p1);
        v *= vYear;
        l -= lq;
    }
    return sum * h;
}

// Whole-life insurance: deaths in each 1/m of a year paid at its end.
double BareInsurance(const Ready& r, double age, int m, double i) {
    const double h = 1.0 / m;
    const double s = std::pow(1.0 + i, -h);
    double sum = 0.0, v = s, l = 1.0;
    for (std::size_t x = static_cast<std::size_t>(age) - r.firstAge; x < r.q.size(); ++x) {
        const double drop = l * r.q[x] * h;
        for (int j = 0; j < m; ++j) {
            sum += v * drop;
            v *= s;
        }
        l -= l * r.q[x];
    }
    return sum;
}

// Joint-life annuity-due on two whole ages: both lives linear within the
// year, payments while both are within the table.
double BareJoint(const Ready& r, double age1, double age2, int m, double i) {
    const double h = 1.0 / m;
    const double s = std::pow(1.0 + i, -h);
    double sum = 0.0, v = 1.0, l1 = 1.0, l2 = 1.0;
    std::size_t x1 = static_cast<std::size_t>(age1) - r.firstAge, x2 = static_cast<std::size_t>(age2) - r.firstAge;
    for (; x1 < r.q.size() && x2 < r.q.size(); ++x1, ++x2) {
        const double drop1 = l1 * r.q[x1] * h, drop2 = l2 * r.q[x2] * h;
        double lt1 = l1, lt2 = l2;
        for (int j = 0; j < m; ++j) {
            sum += v * lt1 * lt2;
            v *= s;
            lt1 -= drop1;
            lt2 -= drop2;
        }
        l1 -= l1 * r.q[x1];
        l2 -= l2 * r.q[x2];
    }
    return sum * h;
}

// Runs `call` and `bound` in alternating batches and reports both times per
// call and their ratio (averaged over the threads when several run). Each
// leg is timed in the thread's processor time, so that a preemption on a
// loaded machine is charged to neither.
template <class Call, class Bound>
void Race(benchmark::State& state, Call call, Bound bound) {
    const bench_core::BatchTimes t =
        bench_core::TimeAlternatingBatches<64, bench_core::ThreadCpuClock>(state, call, bound);
    const auto perThread = [](double value) { return benchmark::Counter(value, benchmark::Counter::kAvgThreads); };
    state.counters["call_ns"] = perThread(t.callNs / t.calls);
    state.counters["bound_ns"] = perThread(t.boundNs / t.calls);
    state.counters["ratio"] = perThread(t.callNs / t.boundNs);
}

double Ax(int m) { return qn_ax(g_age, static_cast<std::int16_t>(m), g_rate, kUltimate, -1, 0.0, false, nullptr); }

// Annual: qn_ax against the bare loop over q(x). Goal: ratio under 2.
void BM_qn_ax_vs_bare_loop_annual(benchmark::State& state) {
    const Ready* r = Prepared(state);
    if (!r) return;
    Race(state, [] { return Ax(1); }, [r] { return BareLoop(*r, g_age, 1, g_rate); });
}

// Monthly: qn_ax against the bare loop (672 payments).
void BM_qn_ax_vs_bare_loop_monthly(benchmark::State& state) {
    const Ready* r = Prepared(state);
    if (!r) return;
    Race(state, [] { return Ax(12); }, [r] { return BareLoop(*r, g_age, 12, g_rate); });
}

// Monthly: qn_ax against the closed form per year of age. Goal: ratio under 2.
void BM_qn_ax_vs_closed_form_monthly(benchmark::State& state) {
    const Ready* r = Prepared(state);
    if (!r) return;
    Race(state, [] { return Ax(12); }, [r] { return ClosedFormPerYear(*r, g_age, 12, g_rate); });
}

// The export's fixed cost: a call with one payment left (age 120 is the last
// age of the table), against the bare loop of that one payment.
void BM_qn_ax_fixed_cost(benchmark::State& state) {
    const Ready* r = Prepared(state);
    if (!r) return;
    Race(state, [] { return qn_ax(g_age + 55.0, 1, g_rate, kUltimate, -1, 0.0, false, nullptr); },
         [r] { return BareLoop(*r, g_age + 55.0, 1, g_rate); });
}

// Monthly certain annuity-due of 40 years (480 payments) against a bare
// loop over the same payments: each discount the one before times the step,
// summed in turn. Goal: ratio under 1.5 (the payment walk took ten times the
// bare loop's instructions).
double BareCertain(int years, int m, double i) {
    const double s = std::pow(1.0 + i, -1.0 / m);
    double sum = 0.0, v = 1.0;
    for (int k = 0; k < years * m; ++k) {
        sum += v;
        v *= s;
    }
    return sum / m;
}

void BM_qn_nac_vs_bare_loop_monthly(benchmark::State& state) {
    if (!Prepared(state)) return;
    Race(state, [] { return qn_nac(0.0, 40.0, 12, g_rate, 0.0, false, nullptr); },
         [] { return BareCertain(40, 12, g_rate); });
}

double AAx(int m) { return qn_AAx(g_age, static_cast<std::int16_t>(m), g_rate, kUltimate, -1, 0.0, nullptr); }
double Axy(int m) {
    return qn_axy(g_age, g_age2, static_cast<std::int16_t>(m), g_rate, kUltimate, kUltimate, -1, -1, 0.0, false,
                  nullptr);
}

// Whole-life insurance against its bare loop.
void BM_qn_AAx_vs_bare_loop_annual(benchmark::State& state) {
    const Ready* r = Prepared(state);
    if (!r) return;
    Race(state, [] { return AAx(1); }, [r] { return BareInsurance(*r, g_age, 1, g_rate); });
}
void BM_qn_AAx_vs_bare_loop_monthly(benchmark::State& state) {
    const Ready* r = Prepared(state);
    if (!r) return;
    Race(state, [] { return AAx(12); }, [r] { return BareInsurance(*r, g_age, 12, g_rate); });
}

// Joint-life annuity (65 and 62, one table looked up twice) against its
// bare loop.
void BM_qn_axy_vs_bare_loop_annual(benchmark::State& state) {
    const Ready* r = Prepared(state);
    if (!r) return;
    Race(state, [] { return Axy(1); }, [r] { return BareJoint(*r, g_age, g_age2, 1, g_rate); });
}
void BM_qn_axy_vs_bare_loop_monthly(benchmark::State& state) {
    const Ready* r = Prepared(state);
    if (!r) return;
    Race(state, [] { return Axy(12); }, [r] { return BareJoint(*r, g_age, g_age2, 12, g_rate); });
}

// Threads valuing on one table at once, each racing qn_ax against the closed
// form over q(x) that no lock guards. While the threads share the table the
// ratio stays near its one-thread value; threads that queue for the table
// make it grow with their number. Goal: at 8 threads under 1.5 times the
// one-thread ratio (on a machine with 8 free cores).
void BM_qn_ax_one_table_threads(benchmark::State& state) {
    const Ready* r = Prepared(state);
    if (!r) return;
    Race(state, [] { return Ax(12); }, [r] { return ClosedFormPerYear(*r, g_age, 12, g_rate); });
}

}  // namespace

BENCHMARK(BM_qn_ax_vs_bare_loop_annual);
BENCHMARK(BM_qn_ax_vs_bare_loop_monthly);
BENCHMARK(BM_qn_ax_vs_closed_form_monthly);
BENCHMARK(BM_qn_ax_fixed_cost);
BENCHMARK(BM_qn_nac_vs_bare_loop_monthly);
BENCHMARK(BM_qn_AAx_vs_bare_loop_annual);
BENCHMARK(BM_qn_AAx_vs_bare_loop_monthly);
BENCHMARK(BM_qn_axy_vs_bare_loop_annual);
BENCHMARK(BM_qn_axy_vs_bare_loop_monthly);
BENCHMARK(BM_qn_ax_one_table_threads)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();
