// The share of a calculation call spent finding its mortality table once the
// table is pooled, and building the rate schedules from worksheet numbers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tables/lookup_mortality.h"
#include "tables/series_prepare.h"
#include "tables/ultimate_array.h"

namespace {

constexpr const char16_t* kName = u"Standard Ultimate Life Table";

void PoolOneTable() {
    static bool done = false;
    if (done) return;
    done = true;
    qnMortalityPoolCreate(1024);
    std::vector<double> q;
    for (int a = 20; a <= 120; ++a)
        q.push_back(a == 120 ? 1.0
                             : 1.0 - std::exp(-0.00022 - 0.0000027 * std::pow(1.124, a) * 0.124 / std::log(1.124)));
    auto rates = std::make_unique<qnUltimateArray>(20, 120, q.data());
    rates->SetKind(2644);
    auto* table = new qnMortalityTable(qnItemHeader::MakeDynamic(2644, kName), std::move(rates));
    table->BuildSurvivorship();
    qnMortalityPool->add(table, kName);
}

void BM_PooledMortalityLookup(benchmark::State& state) {
    PoolOneTable();
    for (auto _ : state) {
        qnMortalityTable* table = qnGetMortalityTable(kName);
        benchmark::DoNotOptimize(table);
        table->unlock();
    }
}
BENCHMARK(BM_PooledMortalityLookup)->ThreadRange(1, 4);

void BM_PrepareRateSeriesYearly(benchmark::State& state) {
    std::vector<double> rates(static_cast<std::size_t>(state.range(0)));
    for (std::size_t k = 0; k < rates.size(); ++k) rates[k] = 0.03 + 0.0005 * static_cast<double>(k % 7);
    alignas(8) static thread_local unsigned char out[qnPreparedSeriesBytes];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            qn_PrepareRateSeries(rates.data(), static_cast<std::uint16_t>(rates.size()), 1, out, 0.0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PrepareRateSeriesYearly)->Arg(1)->Arg(30)->Arg(120);

void BM_PrepareColaSeries(benchmark::State& state) {
    const double values[] = {0, 0.02, 0.03, 0.025, 0.02};
    qnRateSchedule out[8];
    for (auto _ : state) {
        benchmark::DoNotOptimize(qn_PrepareCOLASeries(values, 5, 1, out, 0.0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PrepareColaSeries);

}  // namespace
