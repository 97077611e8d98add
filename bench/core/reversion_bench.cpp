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
//
// BM_reversion_values_this_vs_other_library calls both builds on random
// contracts of every kind (either path; a deferral or a certain period in
// years or to a spouse age, StopYears, SpouseStopAge and insurance stops,
// AnySpouse both, the ultimate and the select table, level, stepped and
// rated benefits), each at 1, 2, 4, 12 and 366 payments a year, and
// counts the calls whose 302 values are not the same bits (`moved`; a null
// answer is the same as a null answer), and of those the ones that moved
// by more than 2e-14 of the largest value (`moved_far`). QN_BENCH_CONTRACTS sets how many
// contracts (3,000 unless given). Its contracts value each decrement at or
// after the valuation; with QN_BENCH_AGES_OFF=1 a third of them have the
// decrement one to four roundings below its valuation age and a third
// from a hair to ten years before it, counted apart (`moved_rounding`,
// `moved_past`, their `moved_far_` counts, and `from_nothing_` those whose
// other answer was no pairs or all 0). Without QN_BENCH_LIBRARY the row is skipped.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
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

using exports_test::kSelect;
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

// One random contract of the values' A/B row: qnxsprev2's arguments.
struct Contract {
    double ages[6];  // member val, dec, start; spouse val, dec, start
    double paymentsStart = 0, certainTo = 0, stopYears = 100, spouseStop = 121, insuranceStop = 121;
    double interest = 0.05;
    bool anySpouse = false;
    const char16_t* table = kUltimate;
    std::vector<qnRateSchedule> benefits;
};

// Where a contract's decrement lies against its valuation.
enum class Decrement { AtOrAfter, RoundingBelow, Past };

Contract RandomContract(std::mt19937_64& rng, Decrement kind) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Contract k;
    const double memberDec = 50.0 + 30.0 * u(rng);
    const double spouseDec = memberDec + 5.0 - 15.0 * u(rng);
    const double before = pick(2) == 0 ? 0.0 : pick(2) == 0 ? pick(73) / 12.0 : 6.0 * u(rng);
    const double startAfter = pick(3) == 0 ? 0.0 : pick(2) == 0 ? (1 + pick(36)) / 12.0 : 3.0 * u(rng);
    k.ages[1] = memberDec;
    k.ages[4] = spouseDec;
    k.ages[0] = memberDec - before;
    k.ages[3] = spouseDec - before;
    if (kind == Decrement::RoundingBelow) {
        k.ages[0] = memberDec;
        k.ages[3] = spouseDec;
        for (double* age : {&k.ages[1], &k.ages[4]}) {
            if (pick(3) == 0) continue;
            for (int n = 1 + pick(4); n > 0; --n) *age = std::nextafter(*age, 0.0);
        }
    } else if (kind == Decrement::Past) {
        const double past = pick(2) == 0 ? (1 + pick(120)) / 12.0 : 1e-8 + 10.0 * u(rng);
        k.ages[0] = memberDec + past;
        k.ages[3] = spouseDec + past;
    }
    k.ages[2] = k.ages[1] + startAfter;
    k.ages[5] = k.ages[4] + startAfter;
    switch (pick(3)) {
        case 0: break;
        case 1: k.paymentsStart = pick(2) == 0 ? (1 + pick(96)) / 12.0 : 1e-6 + 8.0 * u(rng); break;
        default: k.paymentsStart = k.ages[5] - 2.0 + 10.0 * u(rng);
    }
    switch (pick(5)) {
        case 0: break;
        case 1: k.certainTo = 1e-6; break;
        case 2: k.certainTo = pick(2) == 0 ? (1 + pick(144)) / 12.0 : 12.0 * u(rng); break;
        case 3: k.certainTo = k.ages[5] + 12.0 * u(rng); break;
        default: k.certainTo = k.ages[5] - 5.0 * u(rng);
    }
    if (pick(3) != 0) k.stopYears = pick(2) == 0 ? (1 + pick(180)) / 12.0 : 0.05 + 20.0 * u(rng);
    if (pick(3) == 0) k.spouseStop = std::min(121.0, k.ages[5] + 5.0 + 30.0 * u(rng));
    if (pick(4) == 0) k.insuranceStop = pick(2) == 0 ? 0.5 + 18.0 * u(rng) : memberDec + 1.0 + 30.0 * u(rng);
    k.interest = 0.02 + 0.05 * u(rng);
    k.anySpouse = pick(2) == 0;
    k.table = pick(2) == 0 ? kUltimate : kSelect;
    switch (pick(4)) {
        case 0:
            k.benefits = {{0.0, 0.0, 1.0, 0.0}};
            break;
        case 1:
            k.benefits = {{0.0, 0.01 + 0.03 * u(rng), 1.0, 0.0}};
            break;
        case 2:
            k.benefits = {{10.0, 0.02, 1.5, 10.0}, {2.0, 0.0, 1.2, 2.0}, {0.0, 0.0, 1.0, 0.0}};
            break;
        default:
            k.benefits = GrowingBenefits(1 + pick(60));
    }
    return k;
}

// The 302 values of a call, or none for a null answer.
std::vector<double> Values(const LoadedLibrary& library, const Contract& k, std::int16_t m) {
    const double* a = k.ages;
    const double* pairs = library.reversion(a[0], a[1], a[2], a[3], a[4], a[5], k.paymentsStart, k.certainTo,
                                            k.stopYears, k.spouseStop, m, k.benefits.data(), k.interest, k.table,
                                            k.table, k.insuranceStop, k.anySpouse, library.detail);
    return pairs == nullptr ? std::vector<double>() : std::vector<double>(pairs, pairs + 302);
}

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

// This build's library and the one QN_BENCH_LIBRARY names, loaded once in
// the order QN_BENCH_OTHER_FIRST asks for, beside the stand-in service; null,
// the row skipped, when either is missing or cannot be set up.
const TwoLibraries* Libraries(benchmark::State& state) {
    if (Prepared(state) == nullptr) return nullptr;
    const char* otherPath = std::getenv("QN_BENCH_LIBRARY");
    if (otherPath == nullptr) {
        state.SkipWithError("QN_BENCH_LIBRARY names no other build of the library to compare with");
        return nullptr;
    }
    const char* first = std::getenv("QN_BENCH_OTHER_FIRST");
    static const TwoLibraries both(otherPath, first != nullptr && first[0] == '1');
    for (const LoadedLibrary* library : {both.self, both.other}) {
        if (!library->error.empty()) {
            state.SkipWithError(library->error.c_str());
            return nullptr;
        }
    }
    return &both;
}

// The general path in this build against another build of the library.
void BM_reversion_general_this_vs_other_library(benchmark::State& state) {
    const TwoLibraries* libraries = Libraries(state);
    if (libraries == nullptr) return;
    const TwoLibraries& both = *libraries;
    const double mine = both.self->Call(), theirs = both.other->Call();
    if (!(std::fabs(mine - theirs) <= 1e-12 * std::fabs(theirs))) {
        state.SkipWithError("the two builds answer different values");
        return;
    }
    Race(state, [&] { return both.self->Call(); }, [&] { return both.other->Call(); });
}

// An answer of no pairs, or of pairs that are all 0.
bool Nothing(const std::vector<double>& pairs) {
    for (double x : pairs)
        if (x != 0.0) return false;
    return true;
}

// Whether two answers are within 2e-14 of the largest value of either.
bool Near(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    double largest = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) largest = std::max({largest, std::fabs(a[i]), std::fabs(b[i])});
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) <= 2e-14 * largest)) return false;
    return true;
}

// The two builds' values on random contracts, counted by where each
// contract's decrement lies (see above).
void BM_reversion_values_this_vs_other_library(benchmark::State& state) {
    const TwoLibraries* libraries = Libraries(state);
    if (libraries == nullptr) return;
    const TwoLibraries& both = *libraries;
    const char* count = std::getenv("QN_BENCH_CONTRACTS");
    const int contracts = count != nullptr ? std::atoi(count) : 3000;
    const char* off = std::getenv("QN_BENCH_AGES_OFF");
    const bool agesOff = off != nullptr && off[0] == '1';
    double calls[3] = {0, 0, 0}, moved[3] = {0, 0, 0}, far[3] = {0, 0, 0}, fromNothing[3] = {0, 0, 0};
    double answered = 0;
    for (auto _ : state) {
        std::mt19937_64 rng(134002);
        for (int i = 0; i < contracts; ++i) {
            const auto kind = static_cast<Decrement>(agesOff ? i % 3 : 0);
            const Contract k = RandomContract(rng, kind);
            for (const std::int16_t m : {1, 2, 4, 12, 366}) {
                const std::vector<double> mine = Values(*both.self, k, m), theirs = Values(*both.other, k, m);
                const bool same = mine.size() == theirs.size() &&
                                  (mine.empty() || std::memcmp(mine.data(), theirs.data(), 302 * sizeof(double)) == 0);
                calls[static_cast<int>(kind)] += 1;
                answered += !mine.empty();
                if (same) continue;
                moved[static_cast<int>(kind)] += 1;
                far[static_cast<int>(kind)] += !Near(mine, theirs);
                fromNothing[static_cast<int>(kind)] += Nothing(theirs);
                if (moved[0] + moved[1] + moved[2] <= 20)
                    std::fprintf(stderr, "moved (kind %d, m %d, contract %d): %.17g against %.17g\n",
                                 static_cast<int>(kind), m, i, mine.empty() ? -1.0 : mine[1],
                                 theirs.empty() ? -1.0 : theirs[1]);
            }
        }
    }
    state.counters["calls"] = calls[0] + calls[1] + calls[2];
    state.counters["answered"] = answered;
    state.counters["moved"] = moved[0];
    state.counters["moved_far"] = far[0];
    if (agesOff) {
        state.counters["calls_rounding"] = calls[1];
        state.counters["moved_rounding"] = moved[1];
        state.counters["moved_far_rounding"] = far[1];
        state.counters["from_nothing_rounding"] = fromNothing[1];
        state.counters["calls_past"] = calls[2];
        state.counters["moved_past"] = moved[2];
        state.counters["moved_far_past"] = far[2];
        state.counters["from_nothing_past"] = fromNothing[2];
    }
}

}  // namespace

BENCHMARK(BM_reversion_general_2411_vs_120_values);
BENCHMARK(BM_reversion_general_this_vs_other_library);
BENCHMARK(BM_reversion_values_this_vs_other_library)->Iterations(1)->Unit(benchmark::kSecond);
