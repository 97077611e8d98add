// Parsing and answering whole requests, up to the 16 MiB limit. Each shape
// stresses another part of the parse: long strings, many members of one
// object (insertion order must not make this quadratic), long number arrays
// and many small objects.
#include <string>

#include <benchmark/benchmark.h>

#include "valuation/request/operations.h"

namespace zv = zrval::projection;

namespace {

const std::string kHead =
    R"({"operation":"calendar","start":"2024-01-31","end":"2024-02-29","convention":"CompletedMonths")";

std::string long_string_request() {
    std::string r = kHead + R"(,"pad":")";
    r.append(zv::max_request_bytes - r.size() - 2, 'x');
    return r + "\"}";
}

template <class Piece>
std::string filled_request(const std::string& open, const std::string& close, Piece piece) {
    std::string r = kHead + open;
    for (int i = 0; r.size() + 64 + close.size() < zv::max_request_bytes; ++i) r += piece(i);
    return r + close + "}";
}

std::string many_members_request() {
    return filled_request("", "", [](int i) { return ",\"k" + std::to_string(i) + "\":0"; });
}

std::string number_array_request() {
    return filled_request(R"(,"pad":[0.125)", "]", [](int) { return std::string(",0.125"); });
}

std::string small_objects_request() {
    return filled_request(R"(,"pad":[{})", "]", [](int i) { return ",{\"id\":" + std::to_string(i) + ",\"v\":1.5}"; });
}

void run(benchmark::State& state, const std::string& request) {
    for (auto _ : state) {
        const zv::response_text response = zv::evaluate_response(request);
        benchmark::DoNotOptimize(response.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(request.size()));
}

// The JSON library's own parse into its plain (sorted) object type, with no
// checks, as the yardstick for the guarded, insertion-ordered parse above.
void library_parse(benchmark::State& state, const std::string& request) {
    for (auto _ : state) {
        const nlohmann::json parsed = nlohmann::json::parse(request);
        benchmark::DoNotOptimize(&parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(request.size()));
}

void BM_Request16MiBLongString(benchmark::State& state) {
    run(state, long_string_request());
}
void BM_Request16MiBManyMembers(benchmark::State& state) {
    run(state, many_members_request());
}
void BM_Request16MiBNumberArray(benchmark::State& state) {
    run(state, number_array_request());
}
void BM_Request16MiBSmallObjects(benchmark::State& state) {
    run(state, small_objects_request());
}
void BM_SampleRequest(benchmark::State& state) {
    run(state, R"({"operation":"sample"})");
}
void BM_LookupRequest(benchmark::State& state) {
    run(state, R"({"operation":"lookup","table":{"keys":[60,65,70],"values":[0.01,0.02,0.04],)"
               R"("interpolation":"Linear","boundary":"Hold"},"key":62.5})");
}

void BM_LibraryParse16MiBManyMembers(benchmark::State& state) {
    library_parse(state, many_members_request());
}
void BM_LibraryParse16MiBNumberArray(benchmark::State& state) {
    library_parse(state, number_array_request());
}
void BM_LibraryParse16MiBSmallObjects(benchmark::State& state) {
    library_parse(state, small_objects_request());
}

BENCHMARK(BM_Request16MiBLongString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Request16MiBManyMembers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Request16MiBNumberArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Request16MiBSmallObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryParse16MiBManyMembers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryParse16MiBNumberArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryParse16MiBSmallObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleRequest);
BENCHMARK(BM_LookupRequest);

} // namespace
