// The survival exports on select retirement tables, whose last rate is 1 as
// a retirement table's is, of 45 select ages (20 to 64) and 100 (20 to 119):
// qn_tpx(30, 10) and qn_etqx(30, 10), the table in the mortality pool.
// Whether a table leaves lives past its last age is decided when it is
// built, so a call's cost does not grow with the select ages.
//
// BM_<export>_100_vs_45_select_ages: the call on the table of 100 select
// ages against the same call on the table of 45, in alternating batches;
// `ratio` (goal: at most 1.05).
//
// BM_<export>_this_vs_other_library/<select ages>: the call in this build's
// library against the same call in another build (QN_BENCH_LIBRARY, a path
// to its Quennex.xll), both loaded in this process and called in
// alternating batches; `ratio` is this build's time over the other's (goal:
// at most 1.05 against the build before the decision moved to the table's
// building). Pin the run to one core (taskset -c N) and run it in both load
// orders (QN_BENCH_OTHER_FIRST=1 loads the other build first). Without
// QN_BENCH_LIBRARY the rows are skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/core/alternating_batches.h"
#include "bench/core/library_pair.h"
#include "dataservice/setup.h"
#include "platform/win/clock.h"
#include "tests/core/exports_service.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace {

constexpr const char16_t* kSelect45 = u"Zb Retirement Select 45";
constexpr const char16_t* kSelect100 = u"Zb Retirement Select 100";

const char16_t* TableOf(int selectAges) { return selectAges == 45 ? kSelect45 : kSelect100; }

// A retirement table of ages 20 to 20 + ages - 1, every age a select age
// with five select years (fewer where they would pass the last age); the
// rate 1 at the last age on every row.
bool CreateRetirementTable(const char16_t* name, int ages) {
    const int first = 20, last = first + ages - 1;
    const auto ultimate = [&](int age) { return age == last ? 1.0 : 0.002 + 0.004 * (age - first) / ages; };
    std::vector<double> q, select;
    std::vector<std::int16_t> lengths;
    for (int age = first; age <= last; ++age) {
        q.push_back(ultimate(age));
        const int length = std::min(5, last - age + 1);
        lengths.push_back(static_cast<std::int16_t>(length));
        for (int y = 0; y < length; ++y) select.push_back(age + y == last ? 1.0 : 0.6 * ultimate(age + y));
    }
    return qnCreateTable(name, u"", u"", u"", 2645, 2020, 1, first, static_cast<std::int16_t>(last), q.data(), first,
                         static_cast<std::int16_t>(last), select.data(), lengths.data()) == 1;
}

struct Ready {
    exports_test::SampleService service{{"--role", "admin"}};
    qn::win::ManualClock clock;
    qn::win::ScopedClock scoped{clock};
    bool ok = false;
    Ready() {
        double directoryTime = 0.0;
        ok = qnEnsureSetup() && CreateRetirementTable(kSelect45, 45) && CreateRetirementTable(kSelect100, 100) &&
             qnSyncWithServer(&directoryTime) == 1 && qn_tpx(30, 10, kSelect45, -1) > 0.0 &&
             qn_tpx(30, 10, kSelect100, -1) > 0.0;
    }
};

bool Prepared(benchmark::State& state) {
    static Ready ready;
    if (!ready.ok) state.SkipWithError("the administrator's stand-in data service or its tables are not available");
    return ready.ok;
}

double Tpx(decltype(&qn_tpx) tpx, int selectAges) { return tpx(30, 10, TableOf(selectAges), -1); }
double Etqx(decltype(&qn_etqx) etqx, int selectAges) { return etqx(30, 10, TableOf(selectAges), -1, -1); }

void BM_qn_tpx_100_vs_45_select_ages(benchmark::State& state) {
    if (!Prepared(state)) return;
    bench_core::RaceAndReport<64>(state, [] { return Tpx(qn_tpx, 100); }, [] { return Tpx(qn_tpx, 45); }, "select100",
                                  "select45");
}

void BM_qn_etqx_100_vs_45_select_ages(benchmark::State& state) {
    if (!Prepared(state)) return;
    bench_core::RaceAndReport<64>(state, [] { return Etqx(qn_etqx, 100); }, [] { return Etqx(qn_etqx, 45); },
                                  "select100", "select45");
}

// The pair of libraries, set up, with both answering the same value for
// the call; null (the row skipped) otherwise.
template <class Call>
const bench_core::LibraryPair* PairAnsweringAlike(benchmark::State& state, const char* name, Call call) {
    if (!Prepared(state)) return nullptr;
    const bench_core::LibraryPair* pair = bench_core::LibraryPair::Get(QN_XLL);
    if (pair == nullptr) {
        state.SkipWithError("QN_BENCH_LIBRARY names no other build of the library to compare with");
        return nullptr;
    }
    if (!pair->Error().empty()) {
        state.SkipWithError(pair->Error().c_str());
        return nullptr;
    }
    if (pair->self->Export<void>(name) == nullptr || pair->other->Export<void>(name) == nullptr) {
        state.SkipWithError("a library has no such export");
        return nullptr;
    }
    const double mine = call(*pair->self), theirs = call(*pair->other);
    if (!(std::fabs(mine - theirs) <= 1e-14 * std::fabs(theirs))) {
        state.SkipWithError("the two builds answer different values");
        return nullptr;
    }
    return pair;
}

// The export `name` (of type F) in this build against the other, called
// by `call` on the table of the row's select ages.
template <class F, class Call>
void ThisVsOtherLibrary(benchmark::State& state, const char* name, Call call) {
    const int ages = static_cast<int>(state.range(0));
    const auto on = [&](const bench_core::LoadedLibrary& library) { return call(library.Export<F>(name), ages); };
    const bench_core::LibraryPair* pair = PairAnsweringAlike(state, name, on);
    if (pair == nullptr) return;
    F* mine = pair->self->Export<F>(name);
    F* theirs = pair->other->Export<F>(name);
    bench_core::RaceAndReport<64>(state, [&] { return call(mine, ages); }, [&] { return call(theirs, ages); }, "this",
                                  "other");
}

void BM_qn_tpx_this_vs_other_library(benchmark::State& state) {
    ThisVsOtherLibrary<decltype(qn_tpx)>(state, "qn_tpx", Tpx);
}

void BM_qn_etqx_this_vs_other_library(benchmark::State& state) {
    ThisVsOtherLibrary<decltype(qn_etqx)>(state, "qn_etqx", Etqx);
}

}  // namespace

BENCHMARK(BM_qn_tpx_100_vs_45_select_ages);
BENCHMARK(BM_qn_etqx_100_vs_45_select_ages);
BENCHMARK(BM_qn_tpx_this_vs_other_library)->Arg(45)->Arg(100);
BENCHMARK(BM_qn_etqx_this_vs_other_library)->Arg(45)->Arg(100);
