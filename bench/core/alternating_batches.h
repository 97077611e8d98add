#pragma once
// Times a call against its bound in alternating batches within one
// benchmark, so that a loaded machine slows both alike.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <string>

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

// Times the call against its bound and reports each one's time per call
// (counters "<callName>_ns" and "<boundName>_ns") and their ratio.
template <int Batch, class Call, class Bound>
void RaceAndReport(benchmark::State& state, Call call, Bound bound, const std::string& callName,
                   const std::string& boundName) {
    const BatchTimes t = TimeAlternatingBatches<Batch>(state, call, bound);
    state.counters[callName + "_ns"] = t.callNs / t.calls;
    state.counters[boundName + "_ns"] = t.boundNs / t.calls;
    state.counters["ratio"] = t.callNs / t.boundNs;
}

// Times several callables in turns within one benchmark, a batch of each
// per iteration, so that a loaded machine slows them alike: the time per
// call of each, in the order given.
template <int Batch, class... Calls>
std::array<double, sizeof...(Calls)> TimeInTurns(benchmark::State& state, Calls... calls) {
    using Clock = std::chrono::steady_clock;
    std::array<double, sizeof...(Calls)> ns{};
    for (auto _ : state) {
        std::size_t k = 0;
        const auto batch = [&](auto& call) {
            const auto t0 = Clock::now();
            for (int j = 0; j < Batch; ++j) benchmark::DoNotOptimize(call());
            ns[k++] += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        };
        (batch(calls), ...);
    }
    for (double& t : ns) t /= static_cast<double>(state.iterations()) * Batch;
    return ns;
}

} // namespace bench_core
