// ax through the host against qnx_ax called directly on the same schedules:
// the difference is the worksheet layer's own cost (host call, frame, body).
// AxSingleEquivalentRate runs the same road without the core (a number rate
// answers Request -1 itself), the bound the layer's cost is read against.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "host/host.h"
#include "tests/core/exports_service.h"

namespace {
namespace fs = std::filesystem;
using qn::host::Value;

struct Ready {
    exports_test::SampleService service;  // the sample tables, a per-user folder
    qn::host::Host host;
    void* library = nullptr;
    Ready() {
        if (!host.Load(QN_XLL) || host.Open() != 1) std::abort();
        host.RunFor(600);
        library = dlopen(QN_XLL, RTLD_NOW | RTLD_NOLOAD);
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

void QnxAxDirect(benchmark::State& state) {
    using QnxAx = double (*)(double, std::int16_t, const void*, const char16_t*, double, const void*, bool, void*);
    auto ax = reinterpret_cast<QnxAx>(dlsym(Loaded().library, "qnx_ax"));
    const double interest[4] = {0, 0.05, 1, 0};
    const double cola[4] = {0, 0, 1, 0};
    for (auto _ : state)
        benchmark::DoNotOptimize(ax(65, 12, interest, u"Standard Ultimate Life Table", -1, cola, false, nullptr));
}
BENCHMARK(QnxAxDirect);
}  // namespace
