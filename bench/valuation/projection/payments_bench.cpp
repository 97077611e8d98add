// Booking the payments of one benefit and exit cohort over a 50-year grid,
// from a fixed amount and from a formula, and reading 30 benefits against a
// participant schema with a large table. "allocs" counts heap allocations
// per booked payment (the booking itself should make none).
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "valuation/model/participant_schema.h"
#include "valuation/projection/benefit_payments.h"

namespace {

std::atomic<std::size_t> allocations{0};

} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

namespace zv = zrval::projection;
namespace zf = zrval::formula;
using zv::json;

constexpr std::int32_t horizon = 600;

zv::participant_grid make_grid() {
    zv::participant_grid g;
    for (std::int32_t j = 0; j <= horizon; ++j) {
        g.dates.push_back(zv::add_months(zv::civil_date{2025, 1, 1}, j));
        g.member_age.push_back(60.0 + j / 12.0);
        g.service.push_back(30.0 + j / 12.0);
        g.spouse_age.push_back(58.0 + j / 12.0);
        g.dependent_age.push_back(0.0);
        g.discount_factor.push_back(std::pow(1.05, -j / 12.0));
    }
    return g;
}

// "B0", "B1", ...
std::string numbered(const char* prefix, int i) {
    std::string text = prefix;
    text += std::to_string(i);
    return text;
}

json benefit(const json& source) {
    json b = {{"id", "Pension"},       {"recipient", "Joint"},  {"kind", "Annuity"},    {"unit", "Annual"},
              {"paymentsPerYear", 12}, {"deferralMonths", 0},   {"guaranteeMonths", 0}, {"coverage", 1},
              {"participation", 1},    {"annualLapse", 0.01},   {"triggers", {"Retirement"}},
              {"annualTrend", 0.02}};
    for (auto it = source.begin(); it != source.end(); ++it) b[it.key()] = it.value();
    return b;
}

void book_cohort(benchmark::State& state, const json& source) {
    const zv::participant_grid grid = make_grid();
    zv::table_set tables;
    const zv::projection_tables view{tables, grid.dates};
    zv::valuation_basis basis;
    basis.horizon_months = horizon;
    basis.comparison_months = 12;
    basis.payments_at_beginning = true;
    const auto defs = zv::read_benefits(json{{"benefits", json::array({benefit(source)})}},
                                        zv::build_shared_participant_schema(json::object()));
    zv::formula_context formulas;
    formulas.participant_id = "P";
    formulas.values["ee.salary"] = zf::make_double_value(60000);
    zv::scenario_builder scenario(formulas.values, grid);
    zv::participant_result output;
    output.expected_payments.assign(horizon, 0.0);
    output.present_values.assign(horizon, zv::compensated_sum{});
    const zv::exit_cohort cohort{0, 0.5, "Retirement"};
    zv::payment_trace trace;
    std::size_t payments = 0;
    std::size_t before = 0;
    for (auto _ : state) {
        zv::cohort_payment_totals totals;
        zv::contractual_amount_context amount{defs[0], cohort, 0.02, scenario, formulas, view};
        zv::payment_context context{defs[0], grid, amount, cohort, basis, output, totals, std::nullopt, false, &trace};
        formulas.evaluation_count = 0;
        if (payments == 0) before = allocations.load();
        for (std::int32_t t = 0; t < horizon; ++t) zv::project_benefit_payments(context, t, 0.99, false);
        payments += horizon;
        benchmark::DoNotOptimize(totals.present_value.sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(payments));
    state.counters["allocs"] = static_cast<double>(allocations.load() - before) / static_cast<double>(payments);
}

void BM_BookPaymentsFromAmount(benchmark::State& state) { book_cohort(state, json{{"amount", 12000}}); }
BENCHMARK(BM_BookPaymentsFromAmount);

void BM_BookPaymentsFromFormula(benchmark::State& state) {
    book_cohort(state, json{{"formula", "return 0.02 * EE.Salary * Current.TrendFactor;"}});
}
BENCHMARK(BM_BookPaymentsFromFormula);

// Thirty benefits with two formulas each against a schema holding a table of
// 100,000 cells: the programs share the schema, so the cost does not grow
// with the table.
void BM_ReadBenefitsLargeSchema(benchmark::State& state) {
    std::string keys, cells;
    for (int i = 0; i < 100000; ++i) {
        if (i != 0) {
            keys += ',';
            cells += ',';
        }
        keys += std::to_string(i);
        cells += "1.5";
    }
    const auto schema = zv::build_shared_participant_schema(
        json{{"formulaSchema", "T\tbig\tBig\tdouble\tError\t0\t1\nA\tKey\tinteger\t" + keys + "\nC\t" + cells + "\n"}});
    json benefits = json::array();
    for (int i = 0; i < 30; ++i)
        benefits.push_back(benefit({{"id", numbered("B", i)},
                                    {"formula", "return Big[Current.Month];"},
                                    {"eligibilityFormula", "return Current.Age >= 55;"}}));
    const json participant = {{"benefits", benefits}};
    for (auto _ : state) benchmark::DoNotOptimize(zv::read_benefits(participant, schema).size());
}
BENCHMARK(BM_ReadBenefitsLargeSchema)->Unit(benchmark::kMillisecond);

} // namespace
