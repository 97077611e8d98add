// Writing the numbers of the response rows: our printer against the JSON
// library's, on the doubles a retiree's "project" response really holds.
// Both are timed in one loop, so that a loaded machine slows both alike:
//   ours_ns, library_ns  time per double
//   ours_over_library    the ratio (the goal: well below 1)
#include <chrono>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "valuation/model/json_internals.h"
#include "valuation/projection/project.h"
#include "valuation/request/number_text.h"
#include "valuation/request/operation_project.h"
#include "valuation/request/operations.h"

namespace zv = zrval::projection;

namespace {

// The monthly rows of the sample request's participants (the retiree's and
// the active member's: amounts, probabilities, present values).
std::vector<double> response_doubles() {
    zv::monthly_rows rows;
    zv::run_project(zv::sample_request(), &rows);
    std::vector<double> values;
    for (const std::span<const double> member : rows.participants) values.insert(values.end(), member.begin(), member.end());
    return values;
}

template <typename Write>
double seconds_writing(const std::vector<double>& values, char* text, Write write) {
    const auto t0 = std::chrono::steady_clock::now();
    char* p = text;
    for (double x : values) {
        p = write(p, x);
        *p++ = ',';
    }
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ResponseNumbers(benchmark::State& state) {
    const std::vector<double> values = response_doubles();
    std::vector<char> text(values.size() * 40 + 64);
    double ours = 0.0;
    double library = 0.0;
    for (auto _ : state) {
        ours += seconds_writing(values, text.data(), [](char* p, double x) { return zv::write_number(p, x); });
        library += seconds_writing(values, text.data(),
                                   [](char* p, double x) { return zv::json_internals::library_number_text(p, p + 32, x); });
    }
    const double count = static_cast<double>(state.iterations()) * static_cast<double>(values.size());
    state.counters["ours_ns"] = ours / count * 1e9;
    state.counters["library_ns"] = library / count * 1e9;
    state.counters["ours_over_library"] = ours / library;
}

} // namespace

BENCHMARK(BM_ResponseNumbers)->Unit(benchmark::kMicrosecond);
