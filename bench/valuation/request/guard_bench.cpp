// The duplicate-name guard on real requests: the guard events of a request
// (each open object's names, every value and container, with its depth), as
// the parse reports them, replayed through the engine's parse_guard and
// through the plain guard (tests/valuation/plain_guard.h: each open object's
// names in a set), each with a guard of its own per request as a parse has.
// Requests: the sample, 1,000 retirees and 800 actives of the sample's
// members (the largest actives' request the work estimate admits over 240
// months), and every top-level seed of the valuation fuzzer's corpus, one
// after another. Timed in one loop with the parse and the whole answer of the
// same request, so that a loaded machine slows all alike. Counters:
//   events               guard events a request
//   kept_ns, plain_ns    the guard's time a request
//   plain_over_kept      plain_ns / kept_ns
//   kept_of_parse        the guard's time / parse_request's time
//   plain_of_parse       the plain guard's time / parse_request's time
//   kept_of_request      the guard's time / evaluate_response's time
//   plain_of_request     the plain guard's time / evaluate_response's time
// The engine keeps its own guard while it saves a share of the request that
// a benchmark can see; else the plain one would serve.
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/valuation/plain_guard.h"
#include "valuation/request/operations.h"
#include "valuation/request/readers.h"

namespace zv = zrval::projection;
using zv::json;

namespace {

// A key event's name lies at [begin, begin + size) of its request's names.
struct guard_event {
    int depth;
    json::parse_event_t event;
    std::size_t begin;
    std::size_t size;
};

// The guard events of one request, its names end to end in one buffer as
// they lie in the request's text.
struct recorded_request {
    std::string text;
    std::string names;
    std::vector<guard_event> events;
};

// The events up to the end of the text or up to its first syntax error,
// where a parse would stop.
recorded_request record(std::string text) {
    recorded_request r{std::move(text), {}, {}};
    try {
        std::ignore = json::parse(r.text, [&r](int depth, json::parse_event_t event, json& parsed) {
            const std::size_t begin = r.names.size();
            if (event == json::parse_event_t::key) r.names += parsed.get_ref<const std::string&>();
            r.events.push_back({depth, event, begin, r.names.size() - begin});
            return true;
        });
    } catch (const json::parse_error&) {
    }
    return r;
}

// The sample's member of that status, `count` times, each with an id of its
// own.
std::string members_request(bool active, int count) {
    json request = zv::sample_request();
    request.erase("traceParticipant");
    json model;
    for (const json& p : request["participants"])
        if ((p["status"] == "Active") == active) model = p;
    json people = json::array();
    for (int i = 0; i < count; ++i) {
        model["id"] = (active ? "A" : "R") + std::to_string(100000 + i);
        people.push_back(model);
    }
    request["participants"] = std::move(people);
    return request.dump();
}

std::vector<std::string> seed_requests() {
    const std::filesystem::path corpus = QN_SEED_CORPUS;
    std::vector<std::string> texts;
    if (!std::filesystem::is_directory(corpus)) return texts;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return texts;
}

std::vector<std::string> requests_of(int kind) {
    switch (kind) {
    case 0: return {std::string(zv::sample_request_text())};
    case 1: return {members_request(false, 1000)};
    case 2: return {members_request(true, 800)};
    default: return seed_requests();
    }
}

template <class Guard>
void replay(const std::vector<recorded_request>& requests) {
    for (const recorded_request& r : requests) {
        Guard guard;
        const char* names = r.names.data();
        try {
            for (const guard_event& e : r.events) guard.check(e.depth, e.event, std::string_view(names + e.begin, e.size));
        } catch (const std::invalid_argument&) {
            // A refused request ends its parse here, as it would there.
        }
        benchmark::DoNotOptimize(&guard);
    }
}

template <class Run>
double seconds_of(Run run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_NameGuard(benchmark::State& state) {
    std::vector<recorded_request> requests;
    std::size_t events = 0;
    for (std::string& text : requests_of(static_cast<int>(state.range(0)))) {
        requests.push_back(record(std::move(text)));
        events += requests.back().events.size();
    }
    if (requests.empty()) {
        state.SkipWithError("no requests");
        return;
    }
    double kept = 0.0, plain = 0.0, parse = 0.0, answer = 0.0;
    for (auto _ : state) {
        kept += seconds_of([&] { replay<zv::parse_guard>(requests); });
        plain += seconds_of([&] { replay<zv::plain::name_guard>(requests); });
        parse += seconds_of([&] {
            for (const recorded_request& r : requests) {
                try {
                    const json parsed = zv::parse_request(r.text);
                    benchmark::DoNotOptimize(&parsed);
                } catch (const std::exception&) {
                }
            }
        });
        answer += seconds_of([&] {
            for (const recorded_request& r : requests) {
                const zv::response_text text = zv::evaluate_response(r.text);
                benchmark::DoNotOptimize(text.data());
            }
        });
    }
    const double n = static_cast<double>(state.iterations());
    const double count = static_cast<double>(requests.size());
    state.counters["events"] = static_cast<double>(events) / count;
    state.counters["kept_ns"] = kept * 1e9 / (n * count);
    state.counters["plain_ns"] = plain * 1e9 / (n * count);
    state.counters["plain_over_kept"] = plain / kept;
    state.counters["kept_of_parse"] = kept / parse;
    state.counters["plain_of_parse"] = plain / parse;
    state.counters["kept_of_request"] = kept / answer;
    state.counters["plain_of_request"] = plain / answer;
}

} // namespace

BENCHMARK(BM_NameGuard)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->ArgName("request")->Unit(benchmark::kMicrosecond);
