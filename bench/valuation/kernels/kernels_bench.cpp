// The actuarial kernels that the projection runs for every participant
// month (monthly mortality, competing decrements) and the payment-row
// kernels over the longest series a request may send.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "valuation/kernels/kernels.h"
#include "valuation/request/operations.h"

namespace zv = zrval::projection;

namespace {

std::vector<double> falling_curve(std::size_t periods) {
    return zv::survival_curve(std::vector<double>(periods, 0.0005));
}

void BM_MonthlyProbability(benchmark::State& state) {
    const bool uniform = state.range(0) != 0;
    double age = 40.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zv::monthly_probability(0.012, age, uniform));
        age += 1.0 / 12.0;
        if (age > 100.0) age = 40.0;
    }
}
BENCHMARK(BM_MonthlyProbability)->Arg(0)->Arg(1);

void BM_CompetingDecrements(benchmark::State& state) {
    const auto mode = static_cast<std::int32_t>(state.range(0));
    double b = 1.0;
    for (auto _ : state) {
        const auto r = zv::competing_decrements(0.004, 0.001, 0.0008, b, mode);
        benchmark::DoNotOptimize(r);
        b = r.ending > 0.01 ? r.ending : 1.0;
    }
}
BENCHMARK(BM_CompetingDecrements)->DenseRange(0, 3);

// Monthly annuity over 2400 periods: the row kernel alone.
void BM_LifeAnnuityRows(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> amounts(n, 100.0);
    const std::vector<double> member = falling_curve(n);
    const std::vector<double> spouse = falling_curve(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            zv::life_annuity_payments(amounts, member, spouse, 0.04, 12, true, 1.0, 1.0, "LastSurvivor", 60));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_LifeAnnuityRows)->Arg(240)->Arg(2400);

// The whole "lifeAnnuity" request: parse, kernel, rows written, envelope.
void BM_LifeAnnuityRequest(benchmark::State& state) {
    const std::size_t n = 2400;
    zv::json request = zv::json::object();
    request["operation"] = "lifeAnnuity";
    request["amounts"] = std::vector<double>(n, 100.0);
    request["memberSurvival"] = falling_curve(n);
    request["spouseSurvival"] = falling_curve(n);
    request["paymentsPerYear"] = 12;
    request["guaranteePeriods"] = 0;
    request["recipient"] = "Member";
    request["coverage"] = 1.0;
    request["eventMass"] = 1.0;
    request["due"] = true;
    request["discountRate"] = 0.04;
    const std::string text = request.dump();
    for (auto _ : state) benchmark::DoNotOptimize(zv::evaluate_response(text).data());
}
BENCHMARK(BM_LifeAnnuityRequest)->Unit(benchmark::kMillisecond);

} // namespace
