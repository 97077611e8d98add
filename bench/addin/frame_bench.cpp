// One worksheet call against the same export called directly: v at ten years
// and 5% (qnx_vn, no table) through the shell test add-in's ShellTestThrow
// entry (kind 7). The entry called directly measures the frame's own cost
// (lock, wrappers, wizard step, conversion into the return buffer); the host
// call adds what Excel's side costs here (operand marshalling by type text).
// The counter "frame_ns" is the entry's cost above the direct export.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "host/host.h"
#include "platform/excel/xlapi.h"
#include "platform/win/clock.h"
#include "platform/win/environment.h"
#include "tools/dataservice/test_fixture.h"

#include "include/quennex.h"

namespace {

namespace fs = std::filesystem;

struct Bound {
    fs::path folder = fs::temp_directory_path() / ("qn_frame_bench_" + std::to_string(::getpid()));
    bool made = fs::create_directories(folder / "Quennel" / "logs") &&
                fs::create_directories(folder / "QN" / "QuennexDemo");
    qn::win::ScopedEnvironment local{"LOCALAPPDATA", folder.string()};
    qn::standin::testing::DataServiceProcess service;
    qn::standin::testing::UseDataService use{service};
    qn::win::ManualClock clock;
    qn::win::ScopedClock scoped{clock};
    qn::host::Host host;
    void* module = nullptr;
    LPXLOPER12 (*entry)(std::int32_t) = nullptr;
    decltype(&qnx_vn) vn = nullptr;
    bool ok = false;

    Bound() {
        if (!host.Load(QN_SHELL_TEST_ADDIN)) return;
        host.ShareClock(&clock);
        if (host.Open() != 1) return;
        host.RunFor(600);
        module = dlopen(QN_SHELL_TEST_ADDIN, RTLD_NOW | RTLD_NOLOAD);
        if (!module) return;
        entry = reinterpret_cast<decltype(entry)>(dlsym(module, "ShellTestThrow_12"));
        vn = reinterpret_cast<decltype(vn)>(dlsym(module, "qnx_vn"));
        ok = entry && vn && entry(7)->xltype == xltypeNum;
    }
    ~Bound() {
        if (module) dlclose(module);
        host.Unload();
        fs::remove_all(folder);
    }
};

Bound* Ready(benchmark::State& state) {
    static Bound bound;
    if (!bound.ok) state.SkipWithError("the add-in could not bind its core");
    return bound.ok ? &bound : nullptr;
}

const qnRateSchedule kFivePercent[] = {{0.0, 0.05, 1.0, 0.0}};

void BM_ExportDirect(benchmark::State& state) {
    auto* b = Ready(state);
    if (!b) return;
    for (auto _ : state) benchmark::DoNotOptimize(b->vn(10.0, kFivePercent, nullptr, nullptr));
}
BENCHMARK(BM_ExportDirect);

// The entry with the export inside, and the difference per call.
void BM_EntryDirect(benchmark::State& state) {
    auto* b = Ready(state);
    if (!b) return;
    using Clock = std::chrono::steady_clock;
    constexpr int kN = 20000;
    auto start = Clock::now();
    for (int i = 0; i < kN; ++i) benchmark::DoNotOptimize(b->vn(10.0, kFivePercent, nullptr, nullptr));
    const double direct = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kN;
    start = Clock::now();
    for (int i = 0; i < kN; ++i) benchmark::DoNotOptimize(b->entry(7));
    const double framed = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kN;
    for (auto _ : state) benchmark::DoNotOptimize(b->entry(7));
    state.counters["frame_ns"] = framed - direct;
    // The goal: about a microsecond of frame per call.
    state.counters["frame_over_1us"] = (framed - direct) / 1000.0;
}
BENCHMARK(BM_EntryDirect);

void BM_HostCall(benchmark::State& state) {
    auto* b = Ready(state);
    if (!b) return;
    const std::vector<qn::host::Value> args{qn::host::Value::Number(7)};
    for (auto _ : state) benchmark::DoNotOptimize(b->host.Call(std::string_view("ShellTestThrow"), args));
}
BENCHMARK(BM_HostCall);

}  // namespace
