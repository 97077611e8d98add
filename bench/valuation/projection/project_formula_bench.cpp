// "project" on the sample request's population grown to many members: its
// active member (exits from 55 to 65 over a 240-month horizon) and its
// retiree, each with the benefit paid from a formula and, as the bound, from
// the equivalent fixed amount (the same totals). Formula and fixed-amount
// runs alternate in one benchmark so that a loaded machine slows both alike;
// the counters give participants per second of each and their ratio, at two
// population sizes to show the cost linear in participants. Goals: retirees
// at 50,000 a second, actives at 5,000 a second.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "valuation/request/operations.h"
#include "valuation/projection/project.h"

namespace zv = zrval::projection;
using zv::json;

namespace {

// The sample's member of that status, repeated `count` times, with the
// benefit's amount from the formula or from the fixed amount.
json population(bool active, int count, bool formula) {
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
        people.push_back(model);
    }
    request["participants"] = std::move(people);
    return request;
}

// Requests of at most `per` members each (the work estimate admits about a
// hundred actives over 240 months in one request).
std::vector<std::string> requests(bool active, int count, int per, bool formula) {
    std::vector<std::string> texts;
    for (int done = 0; done < count; done += per) texts.push_back(population(active, std::min(per, count - done), formula).dump());
    return texts;
}

bool run_all(const std::vector<std::string>& texts) {
    bool ok = true;
    for (const std::string& text : texts) {
        const std::string response = zv::evaluate_json(text);
        ok = ok && response.rfind("{\"success\":true", 0) == 0;
        benchmark::DoNotOptimize(response.data());
    }
    return ok;
}

void race(benchmark::State& state, bool active) {
    using Clock = std::chrono::steady_clock;
    const int count = static_cast<int>(state.range(0));
    const int per = active ? 100 : 1000;
    // As a caller sends it: request text in, response text out.
    const std::vector<std::string> withFormula = requests(active, count, per, true);
    const std::vector<std::string> withAmount = requests(active, count, per, false);
    // Once untimed: the first run grows the heap.
    if (!run_all(withFormula) || !run_all(withAmount)) {
        state.SkipWithError("the project request failed");
        return;
    }
    double formulaSeconds = 0.0, amountSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        run_all(withFormula);
        const auto t1 = Clock::now();
        run_all(withAmount);
        const auto t2 = Clock::now();
        formulaSeconds += std::chrono::duration<double>(t1 - t0).count();
        amountSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double members = static_cast<double>(count) * static_cast<double>(state.iterations());
    state.counters["formula_per_s"] = members / formulaSeconds;
    state.counters["amount_per_s"] = members / amountSeconds;
    state.counters["formula_over_amount"] = formulaSeconds / amountSeconds;
}

void BM_ProjectSampleRetirees(benchmark::State& state) { race(state, false); }
void BM_ProjectSampleActives(benchmark::State& state) { race(state, true); }

} // namespace

BENCHMARK(BM_ProjectSampleRetirees)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectSampleActives)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
