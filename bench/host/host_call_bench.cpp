// A worksheet call end to end through the stand-in host: argument
// conversion, the libffi call, the add-in's frame and the result's road back.
#include <benchmark/benchmark.h>

#include "host/host.h"

namespace {
using qn::host::Host;
using qn::host::Value;

Host& Loaded() {
    static Host host;
    static bool ready = [] {
        host.Load(QN_TEST_ADDIN);
        return host.Open() == 1;
    }();
    if (!ready) std::abort();
    return host;
}

void NumberCall(benchmark::State& state) {
    Host& host = Loaded();
    std::vector<Value> args{Value::Number(10)};
    for (auto _ : state) benchmark::DoNotOptimize(host.Call(std::u16string_view(u"TestThrow"), args));
}
BENCHMARK(NumberCall)->Threads(1)->Threads(4);

void ArraySum(benchmark::State& state) {
    Host& host = Loaded();
    std::vector<Value> items;
    for (int i = 0; i < 100; ++i) items.push_back(Value::Number(i));
    std::vector<Value> args{Value::Array(100, 1, items)};
    for (auto _ : state) benchmark::DoNotOptimize(host.Call(std::u16string_view(u"TestSum"), args));
}
BENCHMARK(ArraySum);
}  // namespace
