// The annuity exports against the same work written plainly here, timed in
// turns in the same run so that a loaded machine slows both alike.
//  - The entry's fixed cost: a call refused at its argument check (qn_ax
//    with no payments a year, and with an age that is not a number) and the
//    cheap yearly qn_ax(65, 1, ...) without a cost of living, each over the
//    plain yearly valuation: the same argument checks and the payment loop
//    of 56 payments over the table's l(x). A fixed cost added to the entry
//    (a block store, the arguments copied wide) shows in these ratios where
//    an instruction count need not show it.
//  - The yearly annuity with a cost of living of 2% a year per payment: the
//    time of qn_ax at age 20 less that at age 90 (101 and 31 payments), over
//    the same difference of the plain loop doing the same arithmetic (each
//    payment's survivorship, discount and factor), so that the fixed costs
//    cancel and the ratio is the payment loop's own.
// Goals: at most 0.3 for the call refused at its frequency, 1.0 for the one
// refused at its age, 2.75 for the yearly qn_ax and 1.5 per payment with a
// cost of living (a fixed cost of 20 ns more, or a chain through memory in
// the payment loop, fails them). Run with repetitions on a quiet core and
// read the medians of the ratio counters.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/core/alternating_batches.h"
#include "bench/core/sample_rates.h"
#include "bench/core/sample_service_ready.h"

namespace {

using exports_test::kUltimate;

// Read through volatile variables so that nothing folds at compile time.
volatile double g_age = 65.0;
volatile double g_young = 20.0;
volatile double g_old = 90.0;
volatile double g_notANumber = std::nan("");
volatile double g_rate = 0.05;
volatile double g_cola = 0.02;
volatile std::int16_t g_yearly = 1;
volatile std::int16_t g_noPayments = 0;

// l(x) of the sample table from its first age, l = 1 there.
struct Survivors {
    std::vector<double> l;
    int firstAge = 0;
};

const Survivors* Prepared(benchmark::State& state) {
    if (!bench_core::SampleServicePrepared(state)) return nullptr;
    static const Survivors survivors = [] {
        Survivors s;
        bench_core::SampleRates rates;
        if (!bench_core::ReadSampleRates(kUltimate, rates)) return s;
        s.firstAge = rates.firstAge;
        double l = 1.0;
        for (const double q : rates.q) {
            s.l.push_back(l);
            l -= l * q;
        }
        return s;
    }();
    if (survivors.l.empty()) {
        state.SkipWithError("the sample table's rates could not be read");
        return nullptr;
    }
    return &survivors;
}

// The argument checks of a call, plainly.
bool PlainChecks(double age, std::int16_t m, double i, double cola) {
    return age >= 0.0 && age < 200.0 && m >= 1 && m <= 366 && i > -1.0 && !std::isnan(cola);
}

// A yearly life annuity-due on whole ages, plainly: the checks, then
// l(x + k) / l(x) v^k (1 + cola)^k summed to the end of the table.
double PlainYearly(const Survivors& s, double age, std::int16_t m, double i, double cola) {
    if (!PlainChecks(age, m, i, cola)) return QN_FAILURE_VALUE;
    const std::size_t first = static_cast<std::size_t>(age) - static_cast<std::size_t>(s.firstAge);
    const double scale = 1.0 / s.l[first];
    const double discount = 1.0 / (1.0 + i);
    const double increase = 1.0 + cola;
    double sum = 0.0, v = 1.0, c = 1.0;
    for (std::size_t x = first; x < s.l.size(); ++x) {
        sum += c * (s.l[x] * scale) * v;
        v *= discount;
        c *= increase;
    }
    return sum;
}

double Ax(double age, std::int16_t m, double cola) {
    return qn_ax(age, m, g_rate, kUltimate, -1, cola, false, nullptr);
}

template <class Call>
void OverPlainYearly(benchmark::State& state, Call call) {
    const Survivors* s = Prepared(state);
    if (s == nullptr) return;
    bench_core::RaceAndReport<64>(state, call, [s] { return PlainYearly(*s, g_age, g_yearly, g_rate, 0.0); },
                                  "call", "plain");
}

// Refused at the frequency. Goal: ratio at most 0.3.
void BM_refused_frequency_over_plain_yearly(benchmark::State& state) {
    OverPlainYearly(state, [] { return Ax(g_age, g_noPayments, 0.0); });
}

// Refused at the age. Goal: ratio at most 1.0.
void BM_refused_age_over_plain_yearly(benchmark::State& state) {
    OverPlainYearly(state, [] { return Ax(g_notANumber, g_yearly, 0.0); });
}

// qn_ax(65, 1, ...) without a cost of living. Goal: ratio at most 2.75.
void BM_ax_yearly_over_plain_yearly(benchmark::State& state) {
    OverPlainYearly(state, [] { return Ax(g_age, g_yearly, 0.0); });
}

// Per payment with a cost of living of 2% a year. Goal: ratio at most 1.5.
void BM_ax_yearly_cola_per_payment_over_plain_loop(benchmark::State& state) {
    const Survivors* s = Prepared(state);
    if (s == nullptr) return;
    const auto ns = bench_core::TimeInTurns<16>(
        state, [] { return Ax(g_young, g_yearly, g_cola); }, [] { return Ax(g_old, g_yearly, g_cola); },
        [s] { return PlainYearly(*s, g_young, g_yearly, g_rate, g_cola); },
        [s] { return PlainYearly(*s, g_old, g_yearly, g_rate, g_cola); });
    const double payments = g_old - g_young;
    state.counters["call_ns_per_payment"] = (ns[0] - ns[1]) / payments;
    state.counters["plain_ns_per_payment"] = (ns[2] - ns[3]) / payments;
    state.counters["ratio"] = (ns[0] - ns[1]) / (ns[2] - ns[3]);
}

}  // namespace

BENCHMARK(BM_refused_frequency_over_plain_yearly);
BENCHMARK(BM_refused_age_over_plain_yearly);
BENCHMARK(BM_ax_yearly_over_plain_yearly);
BENCHMARK(BM_ax_yearly_cola_per_payment_over_plain_loop);
