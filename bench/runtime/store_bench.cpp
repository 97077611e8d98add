// Pool and name-table costs on the path of every worksheet call.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/buffer.h"
#include "runtime/memory_pool.h"
#include "runtime/name_tables.h"

namespace {

std::vector<std::u16string> Names(int count) {
    std::vector<std::u16string> names;
    for (int i = 0; i < count; ++i) {
        std::u16string name = u"Mortality Table ";
        for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
        names.push_back(name);
    }
    return names;
}

void BM_DetailMemoryAcquireRelease(benchmark::State& state) {
    qnInitMemoryPool();
    ReleaseDetailMemory(AcquireDetailMemory(12));  // the block's first use allocates
    for (auto _ : state) {
        qnDetailRecord* record = AcquireDetailMemory(12);
        benchmark::DoNotOptimize(record);
        ReleaseDetailMemory(record);
    }
}
BENCHMARK(BM_DetailMemoryAcquireRelease)->Threads(1)->Threads(4);

void BM_PoolAllocFree(benchmark::State& state) {
    qnInitMemoryPool();
    for (auto _ : state) {
        void* p = qnPoolAlloc(static_cast<std::uint32_t>(state.range(0)), qnPoolWait::unbounded);
        benchmark::DoNotOptimize(p);
        qnPoolFree(p);
    }
}
BENCHMARK(BM_PoolAllocFree)->Arg(1000)->Arg(60000);

void BM_ObjectTableLookup(benchmark::State& state) {
    static qnObjectTable* table = [] {
        auto* t = new qnObjectTable(1024);
        int i = 0;
        for (const auto& name : Names(4096)) t->add(new qnLockedObject(2644 + (i++ & 1)), name);
        return t;
    }();
    const auto names = Names(4096);
    std::size_t i = static_cast<std::size_t>(state.thread_index()) * 97;
    for (auto _ : state) {
        qnLockedObject* object = table->findKind(names[i++ & 4095], 2644);
        benchmark::DoNotOptimize(object);
        if (object) object->unlock();
    }
}
BENCHMARK(BM_ObjectTableLookup)->Threads(1)->Threads(4);

void BM_NameTableLookup(benchmark::State& state) {
    qnNameTable table(4096);
    const auto names = Names(4096);
    for (const auto& name : names) table.add(const_cast<std::u16string*>(&name), name);
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(table.find(names[i++ & 4095]));
}
BENCHMARK(BM_NameTableLookup);

void BM_NameIndexLookup(benchmark::State& state) {
    qnNameIndex index(256);
    const auto names = Names(32);
    for (int i = 0; i < 32; ++i) index.add(i + 1, names[static_cast<std::size_t>(i)]);
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(index.find(names[i++ & 31]));
}
BENCHMARK(BM_NameIndexLookup);

void BM_BufferWriteRead(benchmark::State& state) {
    qnBuffer2 buffer;
    for (auto _ : state) {
        buffer.reset(false);
        for (int i = 0; i < 64; ++i) buffer.appendDouble(i * 0.5);
        buffer.appendText(u"Mortality Table 12");
        buffer.rewind();
        double v = 0;
        for (int i = 0; i < 64; ++i) buffer.readDouble(&v);
        const char16_t* text;
        std::int32_t n;
        buffer.readStringRef(&text, &n);
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_BufferWriteRead);

}  // namespace
