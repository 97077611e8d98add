// What a table's first use costs on a calculation thread: one data request
// to the stand-in data service (started here on loopback with the sample
// tables), the same as the first request of a new thread, and the whole
// first use of a mortality table (the item read, its decoding and
// survivorship). Beside them, as the bound in the same run, the
// same table built again from the record already held, which needs no
// request: the gap between the two is what the exchange with the service
// costs. Run with repetitions and read the medians.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "dataservice/cloud_request.h"
#include "dataservice/setup.h"
#include "platform/win/clock.h"
#include "runtime/buffer.h"
#include "tables/lookup_mortality.h"
#include "tables/pools.h"
#include "tests/core/exports_service.h"

namespace {

using exports_test::kUltimate;

struct Ready {
    exports_test::SampleService service;
    qn::win::ManualClock clock;
    qn::win::ScopedClock scoped{clock};
    bool ok = false;
    Ready() { ok = qnEnsureSetup(); }
};

bool Prepared(benchmark::State& state) {
    static Ready ready;
    if (!ready.ok) state.SkipWithError("the stand-in data service or its sample tables are not available");
    return ready.ok;
}

// The request body of an item read: the name as the connection writes it.
std::vector<std::uint8_t> ItemReadBody(const char16_t* name) {
    qnBuffer2 body;
    body.appendWString(name);
    return {body.body(), body.body() + body.size()};
}

void BM_DataRequest(benchmark::State& state) {
    if (!Prepared(state)) return;
    const std::vector<std::uint8_t> body = ItemReadBody(kUltimate);
    std::vector<std::uint8_t> reply;
    std::int32_t type = 0;
    std::uint64_t stamp = 0;
    std::string error;
    for (auto _ : state) {
        if (qnCloudDataRequest("item-read", body.data(), body.size(), reply, type, stamp, error) !=
            qnCloudOutcome::answered) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(reply.data());
    }
}
BENCHMARK(BM_DataRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first request of a thread, which has no connection yet: the
// connection and its secure handshake are part of it.
void BM_DataRequestOnNewThread(benchmark::State& state) {
    if (!Prepared(state)) return;
    const std::vector<std::uint8_t> body = ItemReadBody(kUltimate);
    for (auto _ : state) {
        bool ok = false;
        std::thread first([&] {
            std::vector<std::uint8_t> reply;
            std::int32_t type = 0;
            std::uint64_t stamp = 0;
            std::string error;
            ok = qnCloudDataRequest("item-read", body.data(), body.size(), reply, type, stamp, error) ==
                 qnCloudOutcome::answered;
        });
        first.join();
        if (!ok) {
            state.SkipWithError("the data request failed");
            return;
        }
    }
}
BENCHMARK(BM_DataRequestOnNewThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// Drops the pooled table so that the next lookup builds it again; with
// refetch the item is read from the service again as on its first use.
void ForgetTable(bool refetch) {
    qnMortalityPoolRemove(kUltimate);
    if (!refetch) return;
    if (qnServerData* item = qnGetServerData(kUltimate, true)) item->unlock();
}

void UseTable(benchmark::State& state, bool refetch) {
    if (!Prepared(state)) return;
    for (auto _ : state) {
        ForgetTable(refetch);
        qnMortalityTable* table = qnGetMortalityTable(kUltimate);
        if (table == nullptr) {
            state.SkipWithError("the sample table could not be read");
            return;
        }
        benchmark::DoNotOptimize(table->GetSurvivorshipAt(65));
        table->unlock();
    }
}

void BM_TableFirstUse(benchmark::State& state) { UseTable(state, true); }
BENCHMARK(BM_TableFirstUse)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TableBuiltFromHeldRecord(benchmark::State& state) { UseTable(state, false); }
BENCHMARK(BM_TableBuiltFromHeldRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
