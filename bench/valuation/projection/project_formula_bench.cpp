// "project" on the sample request's population grown to many members: its
// active member (exits from 55 to 65 over a 240-month horizon) and its
// retiree, each with the benefit paid from a formula and, as the bound, from
// the equivalent fixed amount (the same totals). Goals: retirees at 50,000 a
// second, actives at 5,000 a second, and the cost linear in participants.
//
// Every run is timed in one loop with its bound, so that a loaded machine
// slows both alike; the counters are ratios measured in the same run:
//   formula_over_amount  time with the formula / time with the fixed amount
//   large_over_small     time per member in one large request / in requests
//                        of 100 members (1 when the cost is linear)
//   print_only_per_s     members a second whose response numbers (the
//                        monthly rows' doubles) can merely be printed by the
//                        JSON library's printer: the bound the response's
//                        text sets, whatever the projection costs
//   formula_over_print   time with the formula / time printing alone
//   print_ours_per_s     the same printing by the engine's own printer,
//                        which the response uses (the same text, faster)
//   varied_per_s         retirees only: members a second when every member
//                        has a birth date of its own, so that nothing one
//                        member computes can be kept for the next
//   fill_only_per_s      members a second whose response text can merely be
//                        placed in fresh memory (a new reserved buffer per
//                        response, filled from a hot 16 KB block): what first
//                        touching the response costs
//   text_bound_per_s     members a second when a member costs only printing
//                        its numbers with the engine's printer and placing
//                        its text: the bound the response's text sets
// Retirees: 1,000 in one request against ten requests of 100. Actives: the
// work estimate admits about 860 over 240 months in one request, so 1,000
// actives are ten requests of 100, and linearity is 800 in one request
// against eight requests of 100.
//
// BM_ProjectThroughCPair: retirees' "project" as a caller runs it, through
// qn_offline_evaluate_json and qn_offline_free of the library loaded with
// dlopen, in requests of 1,000, of 100 and of mixed sizes, each timed in
// the same run as the engine called directly and as the text bound above.
// Goals: c_pair_over_bound (the C pair's rate / the text bound's) at least
// 0.8, c_pair_over_engine (time through the C pair / the engine's) at most
// 1.1.
//
// BM_ProjectCostBySize: one request of retirees through the C pair at
// 100 to 1,000 members over 240 months (every 25 from 800 to 950, where the
// response passes 32 MiB) and at 100 members over 240, 1,200 and 1,800
// months, beside a one-pass text bound: the response's
// numbers printed by the engine's printer straight into a fresh buffer of the
// response's length, with the rest of its bytes copied in between (a
// buffer the allocator places as it places the response). Counters:
// c_pair_ns_per_byte and bound_ns_per_byte (the cost a byte of answer),
// ns_per_member, c_pair_over_bound (time through the C pair / the bound's),
// and
// c_pair_faults and bound_faults (page faults a call: what fresh memory
// costs, whatever the load on the machine). Each timed call follows an
// untimed call of its own leg, and the legs take turns going first, so that
// neither pays for memory the set-up or the other leg left behind. Past
// 32 MiB a response's block is fresh mapped memory or, when earlier calls
// left that much free at the heap's top, reused heap memory, for either leg:
// there the faults counters tell which each leg had. Goals: no step
// in c_pair_ns_per_byte between neighbouring sizes, and c_pair_over_bound at
// most 1.2 at every size.
//
// BM_ProjectTracedCostBySize: the sample request with its active member
// traced, over 240, 600 and 1,200 months, against the same bound (the trace
// rows' numbers printed too) and with the same counters: a traced answer
// whose room is too small grows, copying and faulting in its block again.
#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/resource.h>

#include <nlohmann/json.hpp>

#include "valuation/model/json_internals.h"
#include "valuation/projection/project.h"
#include "valuation/request/number_text.h"
#include "valuation/request/operation_project.h"
#include "valuation/request/operations.h"
#include "valuation/request/response_buffer.h"

namespace zv = zrval::projection;
using zv::json;

namespace {

// A birth date of its own for member i, a week apart from 1941 on (counted
// in twelve 28-day months a year, so every member's date differs).
std::string birth_date(int i) {
    const int day = i * 7;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1941 + day / 336, day % 336 / 28 + 1, day % 28 + 1);
    return text;
}

// The sample's member of that status, repeated `count` times, with the
// benefit's amount from the formula or from the fixed amount; `varied`
// gives each member a birth date of its own.
json population(bool active, int count, bool formula, bool varied = false) {
    json request = zv::sample_request();
    request.erase("traceParticipant");
    json model;
    for (const json& p : request["participants"])
        if ((p["status"] == "Active") == active) model = p;
    json& b = model["benefits"][0];
    b.erase("formula");
    b.erase("formulaTiming");
    b.erase("amount");
    if (formula) {
        b["formula"] = "return 500.0 * Current.TrendFactor;";
        b["formulaTiming"] = "AtPayment";
    } else {
        b["amount"] = 500;
    }
    json people = json::array();
    for (int i = 0; i < count; ++i) {
        model["id"] = (active ? "A" : "R") + std::to_string(100000 + i);
        if (varied) model["birthDate"] = birth_date(i);
        people.push_back(model);
    }
    request["participants"] = std::move(people);
    return request;
}

// `count` members as request texts of at most `per` members each.
std::vector<std::string> requests(bool active, int count, int per, bool formula, bool varied = false) {
    std::vector<std::string> texts;
    for (int done = 0; done < count; done += per)
        texts.push_back(population(active, std::min(per, count - done), formula, varied).dump());
    return texts;
}

// Answers every request, as a caller sends it: text in, text out. The texts
// pass through DoNotOptimize so that nothing about them is known at compile
// time.
bool run_all(std::vector<std::string>& texts) {
    bool ok = true;
    for (std::string& text : texts) {
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
        const zv::response_text response = zv::evaluate_response(text);
        ok = ok && response.view().rfind("{\"success\":true", 0) == 0;
        benchmark::DoNotOptimize(response.data());
    }
    return ok;
}

// The monthly rows' numbers of the responses to `texts`, in order.
std::vector<double> response_numbers(const std::vector<std::string>& texts) {
    std::vector<double> numbers;
    for (const std::string& text : texts) {
        zv::monthly_rows rows;
        zv::run_project(json::parse(text), &rows);
        for (const std::span<const double> member : rows.participants)
            numbers.insert(numbers.end(), member.begin(), member.end());
    }
    return numbers;
}

// Prints the numbers one after another, as the response has them.
template <typename Print>
void print_all(const std::vector<double>& numbers, std::vector<char>& text, Print print) {
    char* p = text.data();
    for (double x : numbers) {
        p = print(p, x);
        *p++ = ',';
    }
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
}

// Lambdas, so that each printer is inlined into its own loop.
constexpr auto library_print = [](char* p, double x) { return zv::json_internals::library_number_text(p, p + 32, x); };
constexpr auto our_print = [](char* p, double x) { return zv::write_number(p, x); };

// Places texts of the responses' sizes in fresh response buffers, a 16 KB
// block at a time.
void fill_all(const std::vector<std::size_t>& sizes) {
    static const std::string block(16384, 'x');
    for (const std::size_t size : sizes) {
        zv::response_text text;
        text.reserve(size);
        while (text.size() + block.size() <= size) text.append(block);
        text.append(block.data(), size - text.size());
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
}

struct runs {
    std::vector<std::string> formula;  // `members` with the formula, the headline figure
    std::vector<std::string> amount;   // the same with the fixed amount: the bound
    std::vector<std::string> large;    // `linear` members in one request
    std::vector<std::string> small;    // `linear` members in requests of 100
    std::vector<std::string> varied;   // `members` with birth dates of their own (retirees)
};

void race(benchmark::State& state, bool active) {
    using Clock = std::chrono::steady_clock;
    const int members = 1000;
    const int per = active ? 100 : 1000;
    const int linear = active ? 800 : 1000;
    runs r{requests(active, members, per, true), requests(active, members, per, false),
           requests(active, linear, linear, true), requests(active, linear, 100, true),
           active ? std::vector<std::string>{} : requests(active, members, per, true, true)};
    // Once untimed: the first run grows the heap.
    if (!run_all(r.formula) || !run_all(r.amount) || !run_all(r.large) || !run_all(r.small) || !run_all(r.varied)) {
        state.SkipWithError("the project request failed");
        return;
    }
    const std::vector<double> numbers = response_numbers(r.formula);
    std::vector<char> text(numbers.size() * 32 + zv::number_text_room);
    std::vector<std::size_t> sizes;
    for (const std::string& request : r.formula) sizes.push_back(zv::evaluate_response(request).size());
    double seconds[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    std::vector<std::string>* order[5] = {&r.formula, &r.amount, &r.large, &r.small, &r.varied};
    const int timed[5] = {0, 1, 2, 3, 6};
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            const auto t0 = Clock::now();
            run_all(*order[i]);
            seconds[timed[i]] += std::chrono::duration<double>(Clock::now() - t0).count();
        }
        const auto t0 = Clock::now();
        print_all(numbers, text, library_print);
        const auto t1 = Clock::now();
        print_all(numbers, text, our_print);
        seconds[4] += std::chrono::duration<double>(t1 - t0).count();
        const auto t2 = Clock::now();
        fill_all(sizes);
        seconds[5] += std::chrono::duration<double>(t2 - t1).count();
        seconds[7] += std::chrono::duration<double>(Clock::now() - t2).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["formula_per_s"] = members * n / seconds[0];
    state.counters["amount_per_s"] = members * n / seconds[1];
    state.counters["formula_over_amount"] = seconds[0] / seconds[1];
    state.counters["large_over_small"] = seconds[2] / seconds[3];
    state.counters["print_only_per_s"] = members * n / seconds[4];
    state.counters["formula_over_print"] = seconds[0] / seconds[4];
    state.counters["print_ours_per_s"] = members * n / seconds[5];
    state.counters["fill_only_per_s"] = members * n / seconds[7];
    state.counters["text_bound_per_s"] = members * n / (seconds[5] + seconds[7]);
    if (!active) state.counters["varied_per_s"] = members * n / seconds[6];
}

void BM_ProjectSampleRetirees(benchmark::State& state) { race(state, false); }
void BM_ProjectSampleActives(benchmark::State& state) { race(state, true); }

// The library's C pair, found as a caller finds it.
struct c_pair {
    using evaluate_fn = char* (*)(const char*);
    using release_fn = void (*)(char*);
    evaluate_fn evaluate = nullptr;
    release_fn release = nullptr;

    c_pair() {
        // QN_BENCH_LIBRARY names another build of the library to compare with.
        const char* other = std::getenv("QN_BENCH_LIBRARY");
        void* library = dlopen(other != nullptr ? other : QN_XLL, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return;
        evaluate = reinterpret_cast<evaluate_fn>(dlsym(library, "qn_offline_evaluate_json"));
        release = reinterpret_cast<release_fn>(dlsym(library, "qn_offline_free"));
    }
};

bool run_all_through(const c_pair& pair, std::vector<std::string>& texts) {
    bool ok = true;
    for (std::string& text : texts) {
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
        char* response = pair.evaluate(text.c_str());
        // Only the head is compared: measuring the whole response's length
        // would time a pass over tens of MiB that the engine's leg does not
        // make.
        static constexpr std::string_view head = "{\"success\":true";
        ok = ok && response != nullptr && std::strncmp(response, head.data(), head.size()) == 0;
        benchmark::DoNotOptimize(response);
        pair.release(response);
    }
    return ok;
}

// 1,000 retirees in requests of the sizes the benchmark's argument names:
// 0 one request, 1 requests of 100, 2 mixed sizes.
std::vector<std::string> retiree_requests(int shape) {
    if (shape == 0) return requests(false, 1000, 1000, true);
    if (shape == 1) return requests(false, 1000, 100, true);
    std::vector<std::string> texts;
    for (const int size : {1, 9, 40, 100, 150, 300, 400})
        texts.push_back(population(false, size, true).dump());
    return texts;
}

void BM_ProjectThroughCPair(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    static const c_pair pair;
    if (pair.evaluate == nullptr || pair.release == nullptr) {
        state.SkipWithError("the library's C pair was not found");
        return;
    }
    const int members = 1000;
    std::vector<std::string> texts = retiree_requests(static_cast<int>(state.range(0)));
    // Once untimed: the first run grows the heap.
    if (!run_all_through(pair, texts) || !run_all(texts)) {
        state.SkipWithError("the project request failed");
        return;
    }
    const std::vector<double> numbers = response_numbers(texts);
    std::vector<char> text(numbers.size() * 32 + zv::number_text_room);
    std::vector<std::size_t> sizes;
    for (const std::string& request : texts) sizes.push_back(zv::evaluate_response(request).size());
    double through = 0.0, direct = 0.0, bound = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        run_all_through(pair, texts);
        const auto t1 = Clock::now();
        run_all(texts);
        const auto t2 = Clock::now();
        print_all(numbers, text, our_print);
        fill_all(sizes);
        const auto t3 = Clock::now();
        through += std::chrono::duration<double>(t1 - t0).count();
        direct += std::chrono::duration<double>(t2 - t1).count();
        bound += std::chrono::duration<double>(t3 - t2).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["c_pair_per_s"] = members * n / through;
    state.counters["engine_per_s"] = members * n / direct;
    state.counters["text_bound_per_s"] = members * n / bound;
    state.counters["c_pair_over_bound"] = bound / through;
    state.counters["c_pair_over_engine"] = through / direct;
}

// Prints the numbers into a fresh buffer of `size` bytes in one pass, each
// followed by `filler` bytes of fixed text, the last bytes filled at the end.
void print_in_place(const std::vector<double>& numbers, std::size_t size, std::size_t filler) {
    static const std::string fixed(4096, 'x');
    zv::response_text text;
    text.reserve(size + zv::number_text_room);
    for (double x : numbers) {
        char* p = zv::write_number(text.room(zv::number_text_room + filler), x);
        std::memcpy(p, fixed.data(), filler);
        text.written(p + filler);
    }
    while (text.size() < size) text.append(fixed.data(), std::min(fixed.size(), size - text.size()));
    benchmark::DoNotOptimize(text.data());
    benchmark::ClobberMemory();
}

// Page faults of this process so far: a response in fresh memory faults
// its pages in, one in memory the allocator kept for reuse does not.
long page_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The floating numbers of a result's tree (a traced participant's trace
// rows, the summaries), appended to `numbers`: the rows' numbers stand in
// the tree as binary values and are not among them.
void tree_numbers(const json& value, std::vector<double>& numbers) {
    if (value.is_number_float()) {
        numbers.push_back(value.get<double>());
    } else if (value.is_structured()) {
        for (const json& element : value) tree_numbers(element, numbers);
    }
}

// One "project" request through the C pair against the one-pass text bound
// of its answer: every number of the answer (its rows' and its tree's)
// printed into a fresh buffer of the answer's length, the rest of its bytes
// copied in between.
void cost_against_bound(benchmark::State& state, const std::string& request, int members) {
    using Clock = std::chrono::steady_clock;
    static const c_pair pair;
    if (pair.evaluate == nullptr || pair.release == nullptr) {
        state.SkipWithError("the library's C pair was not found");
        return;
    }
    std::vector<std::string> texts = {request};
    // Once untimed: the first run grows the heap.
    if (!run_all_through(pair, texts)) {
        state.SkipWithError("the project request failed");
        return;
    }
    std::vector<double> numbers = response_numbers(texts);
    {
        zv::monthly_rows rows;
        tree_numbers(zv::run_project(json::parse(request), &rows), numbers);
    }
    const std::size_t size = zv::evaluate_response(request).size();
    // The printed length is measured in a scratch block freed before the
    // loop: a block of the response's size kept through the loop sat where
    // the first timed call's memory would go, so that call took hundreds of
    // pages fresh from the system (10 to 40 ms, about a tenth of a run's
    // time, charged to whichever leg came first).
    std::size_t printed = 0;
    {
        std::vector<char> scratch(numbers.size() * 32 + zv::number_text_room);
        char* p = scratch.data();
        for (double x : numbers) p = zv::write_number(p, x);
        printed = static_cast<std::size_t>(p - scratch.data());
    }
    const std::size_t filler = size > printed ? (size - printed) / numbers.size() : 0;
    // Each timed call follows an untimed call of its own leg: it finds the
    // heap as its own last call left it, as a caller repeating it would,
    // whatever the set-up or the other leg did before.
    double through = 0.0, bound = 0.0;
    long through_faults = 0, bound_faults = 0;
    const auto time_c_pair = [&] {
        run_all_through(pair, texts);
        const long f0 = page_faults();
        const auto t0 = Clock::now();
        run_all_through(pair, texts);
        const auto t1 = Clock::now();
        through_faults += page_faults() - f0;
        through += std::chrono::duration<double>(t1 - t0).count();
    };
    const auto time_bound = [&] {
        print_in_place(numbers, size, filler);
        const long f0 = page_faults();
        const auto t0 = Clock::now();
        print_in_place(numbers, size, filler);
        const auto t1 = Clock::now();
        bound_faults += page_faults() - f0;
        bound += std::chrono::duration<double>(t1 - t0).count();
    };
    // The legs take turns going first, so that what one leaves behind in
    // the caches falls to both alike.
    bool c_pair_first = true;
    for (auto _ : state) {
        if (c_pair_first) {
            time_c_pair();
            time_bound();
        } else {
            time_bound();
            time_c_pair();
        }
        c_pair_first = !c_pair_first;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(size);
    state.counters["c_pair_faults"] = static_cast<double>(through_faults) / n;
    state.counters["bound_faults"] = static_cast<double>(bound_faults) / n;
    state.counters["ns_per_member"] = through * 1e9 / (n * members);
    state.counters["c_pair_ns_per_byte"] = through * 1e9 / (n * static_cast<double>(size));
    state.counters["bound_ns_per_byte"] = bound * 1e9 / (n * static_cast<double>(size));
    state.counters["c_pair_over_bound"] = through / bound;
}

void BM_ProjectCostBySize(benchmark::State& state) {
    const int members = static_cast<int>(state.range(0));
    json request = population(false, members, true);
    request["basis"]["horizonMonths"] = state.range(1);
    cost_against_bound(state, request.dump(), members);
}

// The sample request as it is, its active member traced, over longer
// horizons: the trace's payment rows, one for each month of each exit
// cohort, make most of the answer (28.6 MB over 1,200 months).
void BM_ProjectTracedCostBySize(benchmark::State& state) {
    json request = zv::sample_request();
    request["basis"]["horizonMonths"] = state.range(0);
    cost_against_bound(state, request.dump(), static_cast<int>(request["participants"].size()));
}

// Members over 240 months, then 100 members over longer horizons.
void CostSizes(benchmark::internal::Benchmark* b) {
    for (const int members : {100, 500, 550, 600, 700, 800, 825, 850, 875, 900, 925, 950, 1000}) b->Args({members, 240});
    for (const int months : {1200, 1800}) b->Args({100, months});
}

} // namespace

BENCHMARK(BM_ProjectSampleRetirees)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectSampleActives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectThroughCPair)->Arg(0)->Arg(1)->Arg(2)->ArgName("shape")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectCostBySize)->Apply(CostSizes)->ArgNames({"members", "months"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectTracedCostBySize)->Arg(240)->Arg(600)->Arg(1200)->ArgName("months")->Unit(benchmark::kMillisecond);
