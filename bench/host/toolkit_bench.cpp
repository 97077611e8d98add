// The toolkit's share of one worksheet call: wrapping the operands, reading
// an option argument, setting a number and handing it back through the
// per-thread return buffer. The "allocs" counter shows the heap allocations
// per call (none are expected for a numeric result).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/toolkit/convert.h"
#include "platform/toolkit/entries.h"
#include "platform/toolkit/xloper.h"

namespace {
std::atomic<std::uint64_t> g_allocs{0};
}

// The replacement allocator below pairs malloc and free itself; the
// compiler cannot see that through the inlined operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

void NumericCall(benchmark::State& state) {
    XLOPER12 age{};
    age.xltype = xltypeNum;
    age.val.num = 65;
    XLOPER12 request{};
    request.xltype = xltypeMissing;
    static const CScalarConvertParams<short> params("Request", XLA_DEFAULT_EMPTY | XLA_DEFAULT_BLANK, 0);
    std::uint64_t before = g_allocs.load();
    for (auto _ : state) {
        CXlOper result;
        CXlOper a(&age);
        CXlOper r(&request);
        short code = params.Convert(r);
        result.SetNum(a.ToDouble() * 0.5 + code);
        result.SetReturn(&result);
        benchmark::DoNotOptimize(result.Ret12());
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocs.load() - before),
                                                  benchmark::Counter::kAvgIterations);
}
BENCHMARK(NumericCall);

void ArrayArgumentSum(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<XLOPER12> items(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        items[i].xltype = xltypeNum;
        items[i].val.num = i;
    }
    XLOPER12 array{};
    array.xltype = xltypeMulti;
    array.val.array.lparray = items.data();
    array.val.array.rows = n;
    array.val.array.columns = 1;
    std::uint64_t before = g_allocs.load();
    for (auto _ : state) {
        CXlOper wrapped(&array);
        double sum = 0;
        for (int i = 0; i < wrapped.GetRows(); ++i) sum += wrapped.Cell(i, 0).ToDouble();
        CXlOper result;
        result.SetNum(sum);
        benchmark::DoNotOptimize(result.Ret12());
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocs.load() - before),
                                                  benchmark::Counter::kAvgIterations);
}
BENCHMARK(ArrayArgumentSum)->Arg(100)->Arg(10000);

void TextResult(benchmark::State& state) {
    for (auto _ : state) {
        CXlOper result;
        result.SetString(u"Expected one of 0,1,2 for Request");
        xlAutoFree12(result.Ret12());
    }
}
BENCHMARK(TextResult);

}  // namespace
