// The item-directory test that every table lookup makes before it fetches a
// name (under the directory's lock), and a full directory refresh.
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dataservice/client_access.h"

namespace {

std::vector<std::uint8_t> Directory(int count) {
    std::vector<std::uint8_t> records(128 * static_cast<std::size_t>(count + 1), 0);
    for (int i = 1; i <= count; ++i) {
        const std::u16string name = u"Demo Table " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                    std::u16string(1, static_cast<char16_t>(u'a' + (i / 26) % 26)) +
                                    std::u16string(1, static_cast<char16_t>(u'0' + (i / 676) % 10));
        const std::int16_t type = 2644;
        std::memcpy(records.data() + 128 * i, &type, 2);
        std::memcpy(records.data() + 128 * i + 2, name.data(), 2 * name.size());
    }
    return records;
}

void BM_IsNameAllowed(benchmark::State& state) {
    qnClientAccess access;
    const auto records = Directory(2000);
    qnBuffer2 reply;
    reply.appendRaw(records.data(), static_cast<std::int32_t>(records.size()));
    access.RefreshDirectory(reply);
    const std::u16string name = u"  demo table Kb0 ";
    for (auto _ : state) benchmark::DoNotOptimize(access.IsNameAllowed(name, 2644));
}
BENCHMARK(BM_IsNameAllowed);

void BM_RefreshDirectory(benchmark::State& state) {
    qnClientAccess access;
    const auto records = Directory(static_cast<int>(state.range(0)));
    qnBuffer2 reply;
    reply.appendRaw(records.data(), static_cast<std::int32_t>(records.size()));
    for (auto _ : state) benchmark::DoNotOptimize(access.RefreshDirectory(reply));
}
BENCHMARK(BM_RefreshDirectory)->Arg(100)->Arg(2000);

}  // namespace
