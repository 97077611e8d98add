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

// An exhibit of ax (the benchmark's argument is its Request: 1 the payment
// detail, 2 by year) through the host against qnx_ax filling the same detail
// record, timed in the same run: exhibit_over_detail is their ratio, whose
// goal is at most 5 (building the result array costs little beside the
// calculation).
void ExhibitOverDetail(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    using Acquire = void* (*)(std::int32_t);
    using Release = void (*)(void*);
    Ready& r = Loaded();
    auto ax = reinterpret_cast<QnxAx>(dlsym(r.library, "qnx_ax"));
    auto acquire = reinterpret_cast<Acquire>(dlsym(r.library, "AcquireDetailMemory"));
    auto release = reinterpret_cast<Release>(dlsym(r.library, "ReleaseDetailMemory"));
    const std::vector<Value> exhibit = AxArgs(static_cast<double>(state.range(0)));
    if (r.host.Call(std::u16string_view(u"ax"), exhibit).value.rows < 3) {
        state.SkipWithError("no exhibit");
        return;
    }
    Clock::duration host{}, direct{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(r.host.Call(std::u16string_view(u"ax"), exhibit));
        const auto t1 = Clock::now();
        void* detail = acquire(12);
        benchmark::DoNotOptimize(ax(65, 12, kInterest, u"Standard Ultimate Life Table", -1, kNoCola, false, detail));
        release(detail);
        const auto t2 = Clock::now();
        host += t1 - t0;
        direct += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["exhibit_us"] = std::chrono::duration<double, std::micro>(host).count() / n;
    state.counters["detail_us"] = std::chrono::duration<double, std::micro>(direct).count() / n;
    state.counters["exhibit_over_detail"] = std::chrono::duration<double>(host) / std::chrono::duration<double>(direct);
}
BENCHMARK(ExhibitOverDetail)->Arg(1)->Arg(2)->ArgName("request");

// Operands of ax built once, as Excel hands them to the entry: numbers, a
// counted text and missing arguments (the Request travels as an operand).
struct AxOperands {
    XLOPER12 age{}, ppy{}, rate{}, table{}, missing{};
    std::u16string tableText = u" Standard Ultimate Life Table";
    AxOperands() {
        tableText[0] = static_cast<char16_t>(tableText.size() - 1);
        Number(age, 65);
        Number(ppy, 12);
        Number(rate, 0.05);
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
// above, its result handed back through xlAutoFree12 as Excel does, against
// qnx_ax filling the same detail record, timed in the same run:
// entry_over_detail is their ratio, whose goal is at most 5.
void EntryOverDetail(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    using Acquire = void* (*)(std::int32_t);
    using Release = void (*)(void*);
    using Entry = LPXLOPER12 (*)(LPXLOPER12, LPXLOPER12, LPXLOPER12, LPXLOPER12, LPXLOPER12, LPXLOPER12, LPXLOPER12,
                                 LPXLOPER12, LPXLOPER12);
    using AutoFree = void (*)(LPXLOPER12);
    Ready& r = Loaded();
    auto ax = reinterpret_cast<QnxAx>(dlsym(r.library, "qnx_ax"));
    auto acquire = reinterpret_cast<Acquire>(dlsym(r.library, "AcquireDetailMemory"));
    auto release = reinterpret_cast<Release>(dlsym(r.library, "ReleaseDetailMemory"));
    auto entry = reinterpret_cast<Entry>(dlsym(r.library, "ax_12"));
    auto autoFree = reinterpret_cast<AutoFree>(dlsym(r.library, "xlAutoFree12"));
    AxOperands o;
    XLOPER12 request{};
    AxOperands::Number(request, static_cast<double>(state.range(0)));
    auto call = [&] {
        LPXLOPER12 result = entry(&o.age, &o.ppy, &o.rate, &o.table, &o.missing, &o.missing, &o.missing,
                                  &o.missing, &request);
        const bool exhibit = result != nullptr && (result->xltype & xltypeMask) == xltypeMulti &&
                             result->val.array.rows >= 3;
        if (result != nullptr && (result->xltype & xlbitDLLFree)) autoFree(result);
        return exhibit;
    };
    if (entry == nullptr || autoFree == nullptr || !call()) {
        state.SkipWithError("no exhibit through ax_12");
        return;
    }
    Clock::duration through{}, direct{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(call());
        const auto t1 = Clock::now();
        void* detail = acquire(12);
        benchmark::DoNotOptimize(ax(65, 12, kInterest, u"Standard Ultimate Life Table", -1, kNoCola, false, detail));
        release(detail);
        const auto t2 = Clock::now();
        through += t1 - t0;
        direct += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["entry_us"] = std::chrono::duration<double, std::micro>(through).count() / n;
    state.counters["detail_us"] = std::chrono::duration<double, std::micro>(direct).count() / n;
    state.counters["entry_over_detail"] = std::chrono::duration<double>(through) / std::chrono::duration<double>(direct);
}
BENCHMARK(EntryOverDetail)->Arg(1)->Arg(2)->ArgName("request");
}  // namespace
