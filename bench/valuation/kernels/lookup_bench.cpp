// Table lookups and interpolation, which run for every participant month and
// cause of a projection.
#include <benchmark/benchmark.h>

#include "valuation/kernels/guards.h"
#include "valuation/kernels/tables.h"

namespace zv = zrval::projection;

namespace {

zv::table_snapshot make_table(std::size_t n, zv::interpolation_mode mode) {
    zv::table_snapshot t;
    for (std::size_t i = 0; i < n; ++i) {
        t.keys.push_back(static_cast<double>(i));
        t.values.push_back(0.001 + 0.0004 * static_cast<double>(i));
    }
    t.interpolation = mode;
    t.boundary = zv::boundary_policy::hold;
    t.axis = "Age";
    return t;
}

// The free lookup checks the whole table each time (linear), then searches.
void BM_TableLookup(benchmark::State& state) {
    const auto mode = static_cast<zv::interpolation_mode>(state.range(1));
    const zv::table_snapshot t = make_table(static_cast<std::size_t>(state.range(0)), mode);
    double key = 0.37;
    const double top = static_cast<double>(state.range(0) - 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zv::table_lookup(t, key));
        key += 1.0;
        if (key > top) key -= top;
    }
}
BENCHMARK(BM_TableLookup)->ArgsProduct({{121, 2400}, {1, 2, 3}});

// Lookups through a request's table set, whose snapshots were checked once
// when they were read.
void BM_TableSetLookup(benchmark::State& state) {
    zv::table_set set;
    set.insert("q", make_table(static_cast<std::size_t>(state.range(0)), zv::interpolation_mode::linear));
    double age = 0.37;
    const double top = static_cast<double>(state.range(0) - 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zv::require_table_snapshot(set, "q", age, 0.0, 2026.0, 0.0));
        age += 1.0;
        if (age > top) age -= top;
    }
}
BENCHMARK(BM_TableSetLookup)->Arg(121)->Arg(2400);

void BM_ExactLerp(benchmark::State& state) {
    double t = 0.001;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zv::exact_lerp(0.01, 0.02, t));
        t += 0.001;
        if (t >= 1.0) t = 0.001;
    }
}
BENCHMARK(BM_ExactLerp);

void BM_CompensatedAdd(benchmark::State& state) {
    zv::compensated_sum sum;
    for (auto _ : state) {
        zv::compensated_add(sum, 1e-3);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CompensatedAdd);

} // namespace
