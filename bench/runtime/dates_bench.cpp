// Serial-date conversions, the age and service dispatcher and the date
// searches: all run inside every worksheet recalculation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runtime/age_service.h"
#include "runtime/date_search.h"
#include "runtime/serial_date.h"

namespace {

constexpr std::int32_t kDates = 1000000;

// A million serials spread from 1 January 1900 on, every day once.
std::vector<std::int32_t> serials() {
    std::vector<std::int32_t> v(kDates);
    for (std::int32_t i = 0; i < kDates; ++i) v[i] = 1 + i;
    return v;
}

void SerialToDMY(benchmark::State& state) {
    const auto v = serials();
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::int32_t s : v) {
            std::int32_t d, m, y;
            qnSerialToDMY(s, &d, &m, &y);
            sum += d + m + y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDates);
}
BENCHMARK(SerialToDMY)->Unit(benchmark::kMillisecond);

void DateSerial(benchmark::State& state) {
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::int32_t i = 0; i < kDates; ++i) sum += qnDateSerial(1 + i % 28, 1 + i % 12, 1900 + i % 8000);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDates);
}
BENCHMARK(DateSerial)->Unit(benchmark::kMillisecond);

// Age of a million birth dates on one valuation date, by the method given.
void AgeByMethod(benchmark::State& state) {
    const auto method = static_cast<std::int32_t>(state.range(0));
    const std::int32_t asOf = qnDateSerial(1, 1, 2025);
    std::vector<std::int32_t> births(kDates);
    for (std::int32_t i = 0; i < kDates; ++i) births[i] = qnDateSerial(1, 1, 1930) + i % 25000;
    for (auto _ : state) {
        double sum = 0;
        for (std::int32_t b : births) sum += qnAgeByMethod(b, asOf, method);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDates);
}
BENCHMARK(AgeByMethod)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

void ServiceByMethod(benchmark::State& state) {
    const auto method = static_cast<std::int32_t>(state.range(0));
    const std::int32_t asOf = qnDateSerial(1, 1, 2025);
    std::vector<std::int32_t> hires(kDates);
    for (std::int32_t i = 0; i < kDates; ++i) hires[i] = qnDateSerial(1, 1, 1980) + i % 16000;
    for (auto _ : state) {
        double sum = 0;
        for (std::int32_t h : hires) sum += qnServiceByMethod(h, asOf, method);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDates);
}
BENCHMARK(ServiceByMethod)->DenseRange(8, 13)->Unit(benchmark::kMillisecond);

constexpr std::int32_t kSearches = 10000;

void DateOfAge(benchmark::State& state) {
    const auto method = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::int32_t i = 0; i < kSearches; ++i) sum += qnDateOfAge(qnDateSerial(1, 1, 1950) + i, method, 65.0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSearches);
}
BENCHMARK(DateOfAge)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

void DateOfPoints(benchmark::State& state) {
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::int32_t i = 0; i < kSearches; ++i)
            sum += qnDateOfPoints(qnDateSerial(1, 1, 1950) + i, qnDateSerial(1, 1, 1980) + i, 0, 0, 85.0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSearches);
}
BENCHMARK(DateOfPoints)->Unit(benchmark::kMillisecond);

void DateOfDuration(benchmark::State& state) {
    const std::int32_t asOf = qnDateSerial(1, 1, 2025);
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::int32_t i = 0; i < kSearches; ++i) sum += qnDateOfDuration(asOf, 0, 20.0 + i * 0.004, true);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSearches);
}
BENCHMARK(DateOfDuration)->Unit(benchmark::kMillisecond);

}  // namespace
