// ax through the host against qnx_ax called directly on the same schedules:
// the difference is the worksheet layer's own cost (host call, frame, body).
// AxSingleEquivalentRate runs the same road without the core (a number rate
// answers Request -1 itself), the bound the layer's cost is read against.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/host.h"
#include "platform/excel/xlapi.h"
#include "tests/core/exports_service.h"

namespace {
namespace fs = std::filesystem;
using qn::host::Value;

struct Ready {
    exports_test::SampleService service;  // the sample tables, a per-user folder
    qn::host::Host host;
    void* library = nullptr;
    Ready() {
        // QN_BENCH_LIBRARY names another build of the library to compare with.
        const char* other = std::getenv("QN_BENCH_LIBRARY");
        const char* path = other != nullptr ? other : QN_XLL;
        if (!host.Load(path) || host.Open() != 1) std::abort();
        host.RunFor(600);
        library = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
        if (library == nullptr) std::abort();
    }
};

Ready& Loaded() {
    static Ready* ready = new Ready();
    return *ready;
}

std::vector<Value> AxArgs(double request) {
    return {Value::Number(65), Value::Number(12), Value::Number(0.05),
            Value::Text(std::string_view("Standard Ultimate Life Table")), Value::MissingArg(),
            Value::MissingArg(), Value::MissingArg(), Value::MissingArg(), Value::Number(request)};
}

void AxThroughHost(benchmark::State& state) {
    Ready& r = Loaded();
    const std::vector<Value> args = AxArgs(0);
    for (auto _ : state) benchmark::DoNotOptimize(r.host.Call(std::u16string_view(u"ax"), args));
}
BENCHMARK(AxThroughHost);

void AxSingleEquivalentRate(benchmark::State& state) {
    Ready& r = Loaded();
    const std::vector<Value> args = AxArgs(-1);
    for (auto _ : state) benchmark::DoNotOptimize(r.host.Call(std::u16string_view(u"ax"), args));
}
BENCHMARK(AxSingleEquivalentRate);

using QnxAx = double (*)(double, std::int16_t, const void*, const char16_t*, double, const void*, bool, void*);
const double kInterest[4] = {0, 0.05, 1, 0};
const double kNoCola[4] = {0, 0, 1, 0};

void QnxAxDirect(benchmark::State& state) {
    auto ax = reinterpret_cast<QnxAx>(dlsym(Loaded().library, "qnx_ax"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ax(65, 12, kInterest, u"Standard Ultimate Life Table", -1, kNoCola, false, nullptr));
}
BENCHMARK(QnxAxDirect);

// The three roads in turn, timed in the same run: layer_ns is what the host
// call of ax costs beyond qnx_ax, frame_ns the host call that never reaches
// the core, and layer_over_frame their ratio (near 1: the body adds little
// to the host's call and the frame).
void AxLayerOverFrame(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Ready& r = Loaded();
    auto ax = reinterpret_cast<QnxAx>(dlsym(r.library, "qnx_ax"));
    const std::vector<Value> value = AxArgs(0), rate = AxArgs(-1);
    Clock::duration host{}, direct{}, frame{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(r.host.Call(std::u16string_view(u"ax"), value));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(ax(65, 12, kInterest, u"Standard Ultimate Life Table", -1, kNoCola, false, nullptr));
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(r.host.Call(std::u16string_view(u"ax"), rate));
        const auto t3 = Clock::now();
        host += t1 - t0;
        direct += t2 - t1;
        frame += t3 - t2;
    }
    const double n = static_cast<double>(state.iterations());
    const double layer = std::chrono::duration<double, std::nano>(host - direct).count() / n;
    const double frameNs = std::chrono::duration<double, std::nano>(frame).count() / n;
    state.counters["layer_ns"] = layer;
    state.counters["frame_ns"] = frameNs;
    state.counters["layer_over_frame"] = layer / frameNs;
}
BENCHMARK(AxLayerOverFrame);

// Times `exhibit` against qnx_ax filling the same detail record, in turns
// in the same run: <name>_us, detail_us and their ratio <name>_over_detail,
// whose goal is at most 5 (building the result array costs little beside
// the calculation).
template <class Exhibit>
void TimeAgainstDetail(benchmark::State& state, const std::string& name, Exhibit exhibit) {
    using Clock = std::chrono::steady_clock;
    using Acquire = void* (*)(std::int32_t);
    using Release = void (*)(void*);
    void* library = Loaded().library;
    auto ax = reinterpret_cast<QnxAx>(dlsym(library, "qnx_ax"));
    auto acquire = reinterpret_cast<Acquire>(dlsym(library, "AcquireDetailMemory"));
    auto release = reinterpret_cast<Release>(dlsym(library, "ReleaseDetailMemory"));
    Clock::duration measured{}, direct{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(exhibit());
        const auto t1 = Clock::now();
        void* detail = acquire(12);
        benchmark::DoNotOptimize(ax(65, 12, kInterest, u"Standard Ultimate Life Table", -1, kNoCola, false, detail));
        release(detail);
        const auto t2 = Clock::now();
        measured += t1 - t0;
        direct += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters[name + "_us"] = std::chrono::duration<double, std::micro>(measured).count() / n;
    state.counters["detail_us"] = std::chrono::duration<double, std::micro>(direct).count() / n;
    state.counters[name + "_over_detail"] =
        std::chrono::duration<double>(measured) / std::chrono::duration<double>(direct);
}

// An exhibit of ax (the benchmark's argument is its Request: 1 the payment
// detail, 2 by year) through the host, whose own reading of the result
// array is counted too.
void ExhibitOverDetail(benchmark::State& state) {
    Ready& r = Loaded();
    const std::vector<Value> exhibit = AxArgs(static_cast<double>(state.range(0)));
    auto call = [&] { return r.host.Call(std::u16string_view(u"ax"), exhibit).value.rows >= 3; };
    if (!call()) {
        state.SkipWithError("no exhibit");
        return;
    }
    TimeAgainstDetail(state, "exhibit", call);
}
BENCHMARK(ExhibitOverDetail)->Arg(1)->Arg(2)->ArgName("request");

// Operands of ax built once, as Excel hands them to the entry: numbers, a
// counted text and missing arguments (the Request travels as an operand).
struct AxOperands {
    XLOPER12 age{}, ppy{}, rate{}, table{}, missing{}, request{};
    std::u16string tableText = u" Standard Ultimate Life Table";
    explicit AxOperands(double requestNumber) {
        tableText[0] = static_cast<char16_t>(tableText.size() - 1);
        Number(age, 65);
        Number(ppy, 12);
        Number(rate, 0.05);
        Number(request, requestNumber);
        table.xltype = xltypeStr;
        table.val.str = tableText.data();
        missing.xltype = xltypeMissing;
    }
    static void Number(XLOPER12& oper, double value) {
        oper.xltype = xltypeNum;
        oper.val.num = value;
    }
};

// The same exhibit where a caller meets the system: the worksheet entry
// ax_12 resolved from the loaded library and called with the operands
// above, its result handed back through xlAutoFree12 as Excel does.
void EntryOverDetail(benchmark::State& state) {
    using Entry = LPXLOPER12 (*)(LPXLOPER12, LPXLOPER12, LPXLOPER12, LPXLOPER12, LPXLOPER12, LPXLOPER12, LPXLOPER12,
                                 LPXLOPER12, LPXLOPER12);
    using AutoFree = void (*)(LPXLOPER12);
    void* library = Loaded().library;
    auto entry = reinterpret_cast<Entry>(dlsym(library, "ax_12"));
    auto autoFree = reinterpret_cast<AutoFree>(dlsym(library, "xlAutoFree12"));
    AxOperands o(static_cast<double>(state.range(0)));
    auto call = [&] {
        LPXLOPER12 result = entry(&o.age, &o.ppy, &o.rate, &o.table, &o.missing, &o.missing, &o.missing,
                                  &o.missing, &o.request);
        const bool exhibit = result != nullptr && (result->xltype & xltypeMask) == xltypeMulti &&
                             result->val.array.rows >= 3;
        if (result != nullptr && (result->xltype & xlbitDLLFree)) autoFree(result);
        return exhibit;
    };
    if (entry == nullptr || autoFree == nullptr || !call()) {
        state.SkipWithError("no exhibit through ax_12");
        return;
    }
    TimeAgainstDetail(state, "entry", call);
}
BENCHMARK(EntryOverDetail)->Arg(1)->Arg(2)->ArgName("request");
}  // namespace
