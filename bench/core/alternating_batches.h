#pragma once
// Times a call against its bound in alternating batches within one
// benchmark, so that a loaded machine slows both alike.
#include <benchmark/benchmark.h>

#include <time.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace bench_core {

struct BatchTimes {
    double callNs = 0.0;  // all batches of the call
    double boundNs = 0.0; // all batches of the bound
    double calls = 0.0;   // calls of each
};

// The calling thread's processor time (CLOCK_THREAD_CPUTIME_ID): what a leg
// costs the thread itself. A preemption, or a neighbour's turn on the core,
// lands in no leg, where wall time charges it wholly to the leg it falls in.
// A reading costs some hundreds of nanoseconds (a system call, and more
// under a hypervisor): a race on this clock times an empty leg in each turn
// as well and takes its time off both legs.
struct ThreadCpuClock {
    using rep = std::int64_t;
    using period = std::nano;
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec));
    }
};

// The call and its bound in turns, a batch of each per iteration, timed on
// `Clock` (wall time unless given).
template <int Batch, class Clock = std::chrono::steady_clock, class Call, class Bound>
BatchTimes TimeAlternatingBatches(benchmark::State& state, Call call, Bound bound) {
    constexpr bool kCostlyReading = std::is_same_v<Clock, ThreadCpuClock>;
    BatchTimes times;
    double emptyNs = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int k = 0; k < Batch; ++k) benchmark::DoNotOptimize(call());
        const auto t1 = Clock::now();
        for (int k = 0; k < Batch; ++k) benchmark::DoNotOptimize(bound());
        const auto t2 = Clock::now();
        times.callNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        times.boundNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        if constexpr (kCostlyReading) emptyNs += std::chrono::duration<double, std::nano>(Clock::now() - t2).count();
    }
    times.callNs -= emptyNs;
    times.boundNs -= emptyNs;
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
