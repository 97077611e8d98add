// Annuity values on the calculation path: schedules, iterator, walkers and
// core for a whole-life monthly annuity from 65 and a joint-and-survivor
// annuity. Reports time per payment and heap allocations per calculation
// (expected 0).
#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "tests/core/engine_fixture.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// The replaced new and delete are one malloc-backed pair; the compiler sees
// free() on what it takes for a new-expression's pointer and warns wrongly.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace engine_test;

const RateTable& Table() {
    static const RateTable t = MakeMakeham();
    return t;
}

template <class F>
void Run(benchmark::State& state, F calculation, double payments) {
    const long before = allocations.load();
    long runs = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calculation());
        ++runs;
    }
    state.counters["allocs/calc"] = static_cast<double>(allocations.load() - before) / (runs ? runs : 1);
    state.counters["payments"] = payments;
    state.counters["per_payment"] =
        benchmark::Counter(payments * static_cast<double>(runs), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void WholeLifeMonthlyFrom65(benchmark::State& state) {
    const RateTable& t = Table();
    Args a;
    a.age = 65;
    a.m = 12;
    a.i = 0.05;
    a.cola = 0.02;
    Run(state, [&] { return SingleAnnuity(t, a); }, 672);
}
BENCHMARK(WholeLifeMonthlyFrom65);

void JointAndSurvivorMonthly(benchmark::State& state) {
    const RateTable& t = Table();
    Args a;
    a.age = 65;
    a.m = 12;
    a.i = 0.05;
    // Two-thirds to the survivor, spouse three years younger.
    Run(state, [&] { return LastSurvivorAnnuity(t, a, 62, 2.0 / 3, 2.0 / 3); }, 708);
}
BENCHMARK(JointAndSurvivorMonthly);

void WholeLifeMonthlyWithDetail(benchmark::State& state) {
    const RateTable& t = Table();
    qnDetailMemory detail(12);
    Args a;
    a.age = 65;
    a.m = 12;
    a.i = 0.05;
    a.detail = detail.get();
    Run(state, [&] { return SingleAnnuity(t, a); }, 672);
}
BENCHMARK(WholeLifeMonthlyWithDetail);

void WholeLifeInsuranceMonthly(benchmark::State& state) {
    const RateTable& t = Table();
    Args a;
    a.age = 65;
    a.m = 12;
    a.i = 0.05;
    Run(state, [&] { return SingleInsurance(t, a); }, 672);
}
BENCHMARK(WholeLifeInsuranceMonthly);

}  // namespace
