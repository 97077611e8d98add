// Reading a "project" request of 1,000 retirees into its tree: by our own
// lexer (parse_request) against the JSON library's lexer feeding the same
// builder, measured in the same run.
//   members_per_s        retirees read a second by parse_request
//   lexer_over_library   time of parse_request / time of the library's parse
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "valuation/request/operations.h"
#include "valuation/request/readers.h"

namespace zv = zrval::projection;
using zv::json;

namespace {

std::string retirees_request(int count) {
    json request = zv::sample_request();
    request.erase("traceParticipant");
    json model;
    for (const json& p : request["participants"])
        if (p["status"] != "Active") model = p;
    json people = json::array();
    for (int i = 0; i < count; ++i) {
        model["id"] = "R" + std::to_string(100000 + i);
        people.push_back(model);
    }
    request["participants"] = std::move(people);
    return request.dump();
}

template <class Parse>
double seconds_of(std::string& text, Parse parse) {
    benchmark::DoNotOptimize(text.data());
    const auto start = std::chrono::steady_clock::now();
    const json parsed = parse(text);
    benchmark::DoNotOptimize(&parsed);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ParseRetirees(benchmark::State& state) {
    constexpr int members = 1000;
    std::string text = retirees_request(members);
    double ours = 0;
    double library = 0;
    for (auto _ : state) {
        ours += seconds_of(text, [](const std::string& t) { return zv::parse_request(t); });
        library += seconds_of(text, [](const std::string& t) { return zv::parse_request_by_library(t); });
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["members_per_s"] = members * runs / ours;
    state.counters["lexer_over_library"] = ours / library;
}

} // namespace

BENCHMARK(BM_ParseRetirees)->Unit(benchmark::kMillisecond);
