// qnDeleteNames through the C export over 10^4, 10^5 and 10^6 names of 58
// units (the longest item name), run as the administrator of the stand-in
// data service started here. At every size the request is longer than the
// data request's limit (1 MiB) and is refused once its body is written, so
// nothing is sent: the time is the names' check and the writing of the
// body, the part that grows with the list. Two bounds are measured in
// alternating batches in the same run: the same export over 10^4 names,
// called as often as makes the same number of names (`per_name_over_10k`:
// 1 when the time grows linearly, n / 10^4 when it grows with its square),
// and a plain copy of the names into fresh memory of the body's length
// (`over_copy`). Goal: `per_name_over_10k` at most 1.5 at every size. Run
// with repetitions and read the medians.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dataservice/setup.h"
#include "platform/win/clock.h"
#include "tests/core/exports_service.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace {

constexpr int kBase = 10000;

struct Ready {
    // Every body over 128 KiB mapped afresh, small list or large: by default
    // the allocator raises this threshold after the first large block is
    // freed (up to 32 MiB), which would spare the lists of 10^4 and 10^5
    // names the page faults that the one of 10^6 pays.
    bool fixedThreshold = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;
    exports_test::SampleService service{{"--role", "admin"}};
    qn::win::ManualClock clock;
    qn::win::ScopedClock scoped{clock};
    bool ok = fixedThreshold && qnEnsureSetup() && qnHasAdminRights() == 1;
};

bool Prepared(benchmark::State& state) {
    static Ready ready;
    if (!ready.ok) state.SkipWithError("the stand-in data service did not make us its administrator");
    return ready.ok;
}

// `count` distinct names of 58 units, each followed by its 0.
std::u16string Names(int count) {
    std::u16string list;
    list.reserve(59 * static_cast<std::size_t>(count));
    char text[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "Name to delete %043d", i);
        list.append(text, text + 58);
        list += u'\0';
    }
    return list;
}

// What a body of these names takes: the count, then each name's length,
// units and 0.
std::size_t BodyBytes(const std::u16string& names, int count) { return 4 + 2 * names.size() + 4 * count; }

// The names copied once into fresh zeroed memory of the body's length.
void PlainCopy(const std::u16string& names, std::size_t bytes) {
    void* block = std::calloc(1, bytes);
    if (block == nullptr) return;
    std::memcpy(block, names.data(), 2 * names.size());
    benchmark::DoNotOptimize(block);
    std::free(block);
}

void BM_DeleteNames(benchmark::State& state) {
    if (!Prepared(state)) return;
    const int count = static_cast<int>(state.range(0));
    const std::u16string names = Names(count);
    const std::u16string base = Names(kBase);
    const std::size_t bytes = BodyBytes(names, count);
    using Clock = std::chrono::steady_clock;
    double callNs = 0.0, baseNs = 0.0, copyNs = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (qnDeleteNames(names.c_str(), count) != 0) {
            state.SkipWithError("the service took the list: it was sent");
            return;
        }
        const auto t1 = Clock::now();
        for (int k = 0; k < count / kBase; ++k) benchmark::DoNotOptimize(qnDeleteNames(base.c_str(), kBase));
        const auto t2 = Clock::now();
        PlainCopy(names, bytes);
        const auto t3 = Clock::now();
        callNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        baseNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        copyNs += std::chrono::duration<double, std::nano>(t3 - t2).count();
    }
    const double calls = static_cast<double>(state.iterations());
    state.counters["ns_per_name"] = callNs / calls / count;
    state.counters["per_name_over_10k"] = callNs / baseNs;
    state.counters["over_copy"] = callNs / copyNs;
    state.counters["body_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_DeleteNames)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
