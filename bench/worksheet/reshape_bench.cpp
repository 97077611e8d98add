// qnStack, qnUnstack and qnSortV entered over ranges of every size: the
// worksheet entry called with its operands as Excel calls it and its result
// handed back through xlAutoFree12. A range of up to qnMostPaddedCells cells
// (1,048,576, a whole column) is filled with empty texts; a larger one gets
// the data alone. The one-cell range is the call without padding, the cost
// the padded ranges are read against; the whole sheet must answer as fast.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdlib>
#include <vector>

#include "host/host.h"
#include "platform/excel/xlapi.h"
#include "tests/core/exports_service.h"

namespace {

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

// A block of numbers as Excel hands a range's values to an entry.
struct Block {
    std::vector<XLOPER12> cells;
    XLOPER12 oper{};
    Block(int rows, int cols, std::vector<double> values) : cells(values.size()) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            cells[i].xltype = xltypeNum;
            cells[i].val.num = values[i];
        }
        oper.xltype = xltypeMulti;
        oper.val.array.lparray = cells.data();
        oper.val.array.rows = rows;
        oper.val.array.columns = cols;
    }
};

XLOPER12 Number(double value) {
    XLOPER12 oper{};
    oper.xltype = xltypeNum;
    oper.val.num = value;
    return oper;
}

// Calls `entry` from a range of the benchmark's rows x cols cells and hands
// the result back; counts the cells of the result.
template <class Call>
void FromRange(benchmark::State& state, const char* name, Call call) {
    using AutoFree = void (*)(LPXLOPER12);
    void* library = Loaded().library;
    void* entry = dlsym(library, name);
    auto autoFree = reinterpret_cast<AutoFree>(dlsym(library, "xlAutoFree12"));
    if (entry == nullptr || autoFree == nullptr) {
        state.SkipWithError("entry not found");
        return;
    }
    const int rows = static_cast<int>(state.range(0));
    const int cols = static_cast<int>(state.range(1));
    qn::host::Host::SetCallerRange(0, 0, rows - 1, cols - 1);
    double cells = 0;
    for (auto _ : state) {
        LPXLOPER12 result = call(entry);
        if (result == nullptr || (result->xltype & xltypeMask) != xltypeMulti) {
            state.SkipWithError("no array");
            break;
        }
        cells = static_cast<double>(result->val.array.rows) * result->val.array.columns;
        if (result->xltype & xlbitDLLFree) autoFree(result);
    }
    qn::host::Host::SetCaller(0, 0);
    state.counters["result_cells"] = cells;
}

void Stack(benchmark::State& state) {
    Block source(3, 2, {1, 2, 3, 4, 5, 6});
    FromRange(state, "qnStack_12", [&](void* entry) {
        return reinterpret_cast<LPXLOPER12 (*)(LPXLOPER12, short)>(entry)(&source.oper, 0);
    });
}
BENCHMARK(Stack)->Args({1, 1})->Args({1048576, 1})->Args({1048576, 16384})->ArgNames({"rows", "cols"})
    ->Unit(benchmark::kMillisecond);

void Unstack(benchmark::State& state) {
    Block source(5, 1, {1, 2, 3, 4, 5});
    FromRange(state, "qnUnstack_12", [&](void* entry) {
        return reinterpret_cast<LPXLOPER12 (*)(LPXLOPER12, int, short)>(entry)(&source.oper, 2, 0);
    });
}
BENCHMARK(Unstack)->Args({1, 1})->Args({1024, 1024})->Args({1024, 1025})->Args({1048576, 16384})
    ->ArgNames({"rows", "cols"})->Unit(benchmark::kMillisecond);

// One column, so that a one-column range is padded as the others are.
void SortV(benchmark::State& state) {
    Block source(6, 1, {3, 1, 1, 2, 2, 3});
    XLOPER12 order = Number(1), key = Number(1);
    FromRange(state, "qnSortV_12", [&](void* entry) {
        return reinterpret_cast<LPXLOPER12 (*)(LPXLOPER12, LPXLOPER12, LPXLOPER12)>(entry)(&source.oper, &order, &key);
    });
}
BENCHMARK(SortV)->Args({1, 1})->Args({1024, 1024})->Args({1048576, 1})->Args({1048576, 16384})
    ->ArgNames({"rows", "cols"})->Unit(benchmark::kMillisecond);

}  // namespace
