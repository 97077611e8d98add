#pragma once
// Times a call against its bound in alternating batches within one
// benchmark, so that a loaded machine slows both alike.
#include <benchmark/benchmark.h>

#include <chrono>

namespace bench_core {

struct BatchTimes {
    double callNs = 0.0;  // all batches of the call
    double boundNs = 0.0; // all batches of the bound
    double calls = 0.0;   // calls of each
};

template <int Batch, class Call, class Bound>
BatchTimes TimeAlternatingBatches(benchmark::State& state, Call call, Bound bound) {
    using Clock = std::chrono::steady_clock;
    BatchTimes times;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int k = 0; k < Batch; ++k) benchmark::DoNotOptimize(call());
        const auto t1 = Clock::now();
        for (int k = 0; k < Batch; ++k) benchmark::DoNotOptimize(bound());
        const auto t2 = Clock::now();
        times.callNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        times.boundNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    times.calls = static_cast<double>(state.iterations()) * Batch;
    return times;
}

} // namespace bench_core
