// The reversionary annuity's general path (one spouse annuity per month of
// the member's death, the benefit schedule shifted by a month after each)
// over a benefit schedule of the longest length a preparation makes, 2411
// yearly values, against the same call over 120 values, the most its
// payments can reach. Both run interleaved in the same run, so that a
// loaded machine slows both alike; `ratio` is the cost of the schedule's
// length. Run with repetitions and read the medians.
//
// BM_reversion_general_this_vs_other_library is the A/B row: the general
// path's call in this build's library against the same call in another
// build (QN_BENCH_LIBRARY, a path to its Quennex.xll), both loaded in this
// process and called in alternating batches; `ratio` is this build's time
// over the other's (goal: 1.00 at most against the build before the
// general path's spouse annuities took a layout of their own). Pin the run
// to one core (taskset -c N) and run it in both load orders
// (QN_BENCH_OTHER_FIRST=1 loads the other build first). Without
// QN_BENCH_LIBRARY the row is skipped.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/core/alternating_batches.h"
#include "core/exports_conventions.h"
#include "dataservice/setup.h"
#include "platform/win/clock.h"
#include "tests/core/exports_service.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace {

using exports_test::kUltimate;

// Benefit amounts growing by 2% a year, prepared as a one-column array of
// `years` values.
std::vector<qnRateSchedule> GrowingBenefits(int years) {
    std::vector<double> values(static_cast<std::size_t>(years));
    for (int k = 0; k < years; ++k) values[static_cast<std::size_t>(k)] = std::pow(1.02, k);
    std::vector<qnRateSchedule> schedule(static_cast<std::size_t>(years) + 2);
    if (!qn_PrepareCOLASeries(values.data(), static_cast<std::uint16_t>(years), 1, schedule.data(), 0.0))
        schedule.clear();
    return schedule;
}

struct Ready {
    exports_test::SampleService service;
    qn::win::ManualClock clock;
    qn::win::ScopedClock scoped{clock};
    std::vector<qnRateSchedule> shortest = GrowingBenefits(120);
    std::vector<qnRateSchedule> longest = GrowingBenefits(2411);
    qnDetailRecord* detail = nullptr;
    bool ok = false;
    Ready() {
        ok = qnEnsureSetup() && !shortest.empty() && !longest.empty() &&
             (detail = AcquireDetailMemory(12)) != nullptr;
    }
    ~Ready() {
        if (detail != nullptr) ReleaseDetailMemory(detail);
    }
};

const Ready* Prepared(benchmark::State& state) {
    static Ready ready;
    if (!ready.ok) state.SkipWithError("the stand-in data service or its sample table is not available");
    return ready.ok ? &ready : nullptr;
}

// Member 50 now, leaving at 60 with benefits from then on, spouse 47; five
// years certain (the general path), ten years paid, insured to 100: 480
// months of death, each a spouse annuity of 120 monthly payments.
double Reversion(const Ready& r, const std::vector<qnRateSchedule>& benefits) {
    const double* pairs = qnxsprev2(50, 60, 60, 47, 57, 57, 0, 5, 10, 120, 12, benefits.data(), 0.05, kUltimate,
                                    kUltimate, 100, 1, r.detail);
    return pairs == nullptr ? QN_FAILURE_VALUE : pairs[1];
}

// Runs `call` and `bound` in alternating batches and reports both times per
// call and their ratio.
template <class Call, class Bound>
void Race(benchmark::State& state, Call call, Bound bound) {
    const bench_core::BatchTimes t = bench_core::TimeAlternatingBatches<4>(state, call, bound);
    state.counters["call_us"] = t.callNs / t.calls / 1e3;
    state.counters["bound_us"] = t.boundNs / t.calls / 1e3;
    state.counters["ratio"] = t.callNs / t.boundNs;
}

// The general path over 2411 benefit values against 120.
void BM_reversion_general_2411_vs_120_values(benchmark::State& state) {
    const Ready* r = Prepared(state);
    if (!r) return;
    Race(state, [r] { return Reversion(*r, r->longest); }, [r] { return Reversion(*r, r->shortest); });
}

// One build of the library as a caller loads it: set up, with a detail
// record of its own.
struct LoadedLibrary {
    using Setup = std::int16_t (*)(const char16_t**);
    using Acquire = qnDetailRecord* (*)(std::int32_t);
    using Reversion = decltype(&qnxsprev2);
    void* handle = nullptr;
    Reversion reversion = nullptr;
    qnDetailRecord* detail = nullptr;
    std::string error;
    explicit LoadedLibrary(const char* path) {
        handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            error = std::string("cannot load ") + path;
            return;
        }
        auto setup = reinterpret_cast<Setup>(dlsym(handle, "qn_SetupDLL"));
        auto acquire = reinterpret_cast<Acquire>(dlsym(handle, "AcquireDetailMemory"));
        reversion = reinterpret_cast<Reversion>(dlsym(handle, "qnxsprev2"));
        if (setup == nullptr || acquire == nullptr || reversion == nullptr || setup(nullptr) != 1 ||
            (detail = acquire(12)) == nullptr)
            error = std::string("cannot set up ") + path;
    }
    // The general path (a certain period of a moment) for a member of 65
    // leaving now, a spouse of 62, level benefits paid for life, insured
    // to the end of the table: 672 months of death, each a spouse annuity
    // of up to 700 monthly payments.
    double Call() const {
        static const qnRateSchedule level[1] = {{0.0, 0.0, 1.0, 0.0}};
        const double* pairs =
            reversion(65, 65, 65, 62, 62, 62, 0, 1e-6, 100, 121, 12, level, 0.05, kUltimate, kUltimate, 121, 0, detail);
        return pairs == nullptr ? QN_FAILURE_VALUE : pairs[1];
    }
};

// This build's library and the other, loaded in the order asked for.
struct TwoLibraries {
    LoadedLibrary* self = nullptr;
    LoadedLibrary* other = nullptr;
    TwoLibraries(const char* otherPath, bool otherFirst) {
        if (otherFirst) other = new LoadedLibrary(otherPath);
        self = new LoadedLibrary(QN_XLL);
        if (!otherFirst) other = new LoadedLibrary(otherPath);
    }
};

// The general path in this build against another build of the library.
void BM_reversion_general_this_vs_other_library(benchmark::State& state) {
    const Ready* r = Prepared(state);
    if (!r) return;
    const char* otherPath = std::getenv("QN_BENCH_LIBRARY");
    if (otherPath == nullptr) {
        state.SkipWithError("QN_BENCH_LIBRARY names no other build of the library to compare with");
        return;
    }
    const char* first = std::getenv("QN_BENCH_OTHER_FIRST");
    static const TwoLibraries both(otherPath, first != nullptr && first[0] == '1');
    for (const LoadedLibrary* library : {both.self, both.other}) {
        if (!library->error.empty()) {
            state.SkipWithError(library->error.c_str());
            return;
        }
    }
    const double mine = both.self->Call(), theirs = both.other->Call();
    if (!(std::fabs(mine - theirs) <= 1e-12 * std::fabs(theirs))) {
        state.SkipWithError("the two builds answer different values");
        return;
    }
    Race(state, [&] { return both.self->Call(); }, [&] { return both.other->Call(); });
}

}  // namespace

BENCHMARK(BM_reversion_general_2411_vs_120_values);
BENCHMARK(BM_reversion_general_this_vs_other_library);
