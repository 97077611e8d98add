// Throughput of the "project" operation at the largest populations its
// limits allow: 1000 retirees over 250 months, and 1000 active members over
// 223 months (the longest horizon the work estimate admits for one benefit
// each), and members with very long past service. Reports participant-months
// per second and the peak resident size.
#include <sys/resource.h>

#include <string>

#include <benchmark/benchmark.h>

#include "valuation/request/operations.h"
#include "valuation/projection/project.h"
#include "valuation/request/operation_project.h"

namespace zv = zrval::projection;
using zv::json;

namespace {

json table(const char* id, json keys, json values) {
    return {{"id", id}, {"axis", "Age"}, {"keys", keys}, {"values", values}, {"interpolation", "Step"},
            {"boundary", "Hold"}};
}

json benefit(json triggers) {
    return {{"id", "Pension"},       {"recipient", "Member"}, {"kind", "Annuity"},    {"unit", "Monthly"},
            {"paymentsPerYear", 12}, {"deferralMonths", 0},   {"guaranteeMonths", 0}, {"coverage", 1},
            {"participation", 1},    {"annualLapse", 0},      {"triggers", triggers}, {"amount", 1500},
            {"annualTrend", 0.02}};
}

json population(bool active, int count, int horizon) {
    json people = json::array();
    for (int i = 0; i < count; ++i) {
        const int birth_year = active ? 1966 + i % 20 : 1941 + i % 20;
        json p = {{"id", (active ? "A" : "R") + std::to_string(100000 + i)},
                  {"status", active ? "Active" : "Retiree"},
                  {"birthDate", std::to_string(birth_year) + "-0" + std::to_string(1 + i % 9) + "-15"},
                  {"hireDate", "2000-01-01"},
                  {"annualSalary", active ? 50000 + i : 0},
                  {"salaryGrowth", 0.03},
                  {"forcedRetirementAge", 65},
                  {"allocationBasis", "Salary"},
                  {"mortalityTable", "mortality"}};
        if (active) {
            p["retirementTable"] = "retirement";
            p["terminationTable"] = "termination";
            p["benefits"] = json::array({benefit({"Retirement", "Termination"})});
        } else {
            p["benefits"] = json::array({benefit({"InPayment"})});
        }
        people.push_back(std::move(p));
    }
    return {{"operation", "project"},
            {"basis",
             {{"valuationDate", "2026-01-01"}, {"horizonMonths", horizon}, {"comparisonMonths", 12},
              {"discountRate", 0.04}, {"terminalAge", 120}, {"monthConvention", "CompletedMonths"},
              {"paymentTiming", "BeginningOfMonth"}, {"competition", "AssociatedSingle"},
              {"mortalityConversion", "ConstantForce"}, {"terminalPolicy", "StopAndDisclose"}, {"method", "Both"}}},
            {"tables",
             {table("mortality", {0, 50, 60, 70, 80, 90, 100, 110, 119},
                    {0.001, 0.004, 0.009, 0.022, 0.06, 0.15, 0.3, 0.5, 1}),
              table("retirement", {0, 55, 60, 62}, {0, 0.05, 0.1, 0.25}),
              table("termination", {0, 40, 50}, {0.06, 0.03, 0.01})}},
            {"participants", people}};
}

void report(benchmark::State& state, int count, int horizon) {
    const double months = static_cast<double>(count) * horizon;
    state.counters["participant_months_per_s"] =
        benchmark::Counter(months * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["participants_per_s"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ProjectRetirees(benchmark::State& state) {
    const json request = population(false, 1000, 250);
    for (auto _ : state) benchmark::DoNotOptimize(zv::run_project(request));
    report(state, 1000, 250);
}
BENCHMARK(BM_ProjectRetirees)->Unit(benchmark::kMillisecond);

// The same through the request text: parse, project and write the response.
void BM_ProjectRetireesAsText(benchmark::State& state) {
    const std::string text = population(false, 1000, 250).dump();
    for (auto _ : state) benchmark::DoNotOptimize(zv::evaluate_response(text).data());
    report(state, 1000, 250);
}
BENCHMARK(BM_ProjectRetireesAsText)->Unit(benchmark::kMillisecond);

void BM_ProjectActives(benchmark::State& state) {
    const json request = population(true, 1000, 223);
    for (auto _ : state) benchmark::DoNotOptimize(zv::run_project(request));
    report(state, 1000, 223);
}
BENCHMARK(BM_ProjectActives)->Unit(benchmark::kMillisecond);

// Members with 139 years of past service whose 30 benefits are each valued
// on every exit cohort: the entry-age allocation runs over the months of
// service once per member, not once per cohort.
void BM_ProjectLongPastService(benchmark::State& state) {
    json request = population(true, 100, 50);
    request["basis"]["terminalAge"] = 150;
    request["tables"].push_back(table("old-age", {0}, {0.05}));
    for (json& p : request["participants"]) {
        p["birthDate"] = "1886-01-01";
        p["hireDate"] = "1887-01-01";
        p["forcedRetirementAge"] = 150;
        p["mortalityTable"] = "old-age";
        json b = benefit({"Retirement", "Termination", "Disability", "Death"});
        p["benefits"] = json::array();
        for (int i = 0; i < 30; ++i) {
            b["id"] = "B" + std::to_string(i);
            p["benefits"].push_back(b);
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(zv::run_project(request));
    report(state, 100, 50);
}
BENCHMARK(BM_ProjectLongPastService)->Unit(benchmark::kMillisecond);

} // namespace
