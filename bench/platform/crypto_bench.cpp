#include "platform/crypto/crypto.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_Base64RoundTrip(benchmark::State& state) {
    const std::string payload(static_cast<std::size_t>(state.range(0)), 'q');
    for (auto _ : state) {
        auto decoded = qn::crypto::Base64Decode(qn::crypto::Base64Encode(payload));
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64RoundTrip)->Arg(1024)->Arg(64 * 1024);
