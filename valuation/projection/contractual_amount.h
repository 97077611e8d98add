#pragma once
// The contractual amount of a benefit at a payment month, from whichever of
// its three sources it has: a formula, a fixed amount grown by the benefit's
// trend, or a retiree medical-cost block.
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "valuation/kernels/tables.h"
#include "valuation/model/benefits.h"
#include "valuation/projection/formula_evaluation.h"
#include "valuation/projection/projection_inputs.h"

namespace zrval::projection {

// "Nonfinite contractual amount in <benefit id>".
[[noreturn]] void throw_nonfinite_amount(const std::string& benefit_id);

// A benefit formula's amounts by payment month, shared by the benefit's exit
// cohorts when the formula reads nothing that depends on the cohort: each
// month's amount is then the same for every cohort, and a later cohort
// reuses it (still counted as an evaluation, with its fallbacks).
struct formula_amounts {
    std::vector<double> amount;
    std::vector<std::int64_t> fallbacks;
    std::vector<std::uint8_t> known;
    // Whether the request's shared amounts have been copied in.
    bool shared_copied = false;

    void reset(std::size_t months) {
        amount.assign(months, 0.0);
        fallbacks.assign(months, 0);
        known.assign(months, 0);
        shared_copied = false;
    }
};

// What the benefit's words and formula select for its amounts, found at the
// first amount (-1: not yet known, else 0 or 1) and the same for every
// cohort of the benefit, which may take them from an earlier one whole.
struct amount_words {
    int amount_source = -1; // 1: the fixed "amount"
    double fixed_amount = 0.0;
    int at_exit = -1;    // "formulaTiming" is "AtExit"
    int reads_exit = -1; // the formula reads a field of the exit cohort
    bool operator==(const amount_words&) const = default;
};

// One per benefit and exit cohort.
struct contractual_amount_context {
    const benefit_definition& benefit;
    const exit_cohort& cohort;
    double annual_trend = 0.0; // "annualTrend", 0 when absent
    scenario_builder& scenario;
    formula_context& formulas;
    const projection_tables& tables;
    // A formula evaluated at exit gives one value for the whole cohort.
    bool cached = false;
    double cached_value = 0.0;
    // Trend factors by month 0..H shared by the benefit's cohorts (0 where
    // not yet computed); null computes each one afresh.
    std::vector<double>* trend_factors = nullptr;
    // The benefit's formula amounts by month; null evaluates every time.
    formula_amounts* formula_memo = nullptr;
    amount_words words{};
    // log1p of annual_trend, taken (and the rate checked) at the first
    // trend factor computed: each month's is then one exp.
    bool trend_log_known = false;
    double trend_log = 0.0;
};

// The benefit's amount for a payment in month t (before it is turned into an
// amount per payment). The scenario values are set for the evaluation month
// on every call: the exit month for formulas timed "AtExit", else t.
double medical_cost_amount(contractual_amount_context& context, std::int32_t t);

// medical_cost_amount's answer without its calls, where an earlier payment
// of the benefit has already found everything month t needs: the trend
// factor, and the formula's shared amount or the fixed amount. The checks
// and the evaluation count are made as that function makes them. False when
// the month is not known yet (call medical_cost_amount).
inline bool known_amount(contractual_amount_context& context, std::int32_t t, double& amount) {
    const std::size_t ti = static_cast<std::size_t>(t);
    const std::vector<double>* trend = context.trend_factors;
    const amount_words& words = context.words;
    if (t < 0 || trend == nullptr || ti >= trend->size() || (*trend)[ti] == 0.0 || words.at_exit != 0) return false;
    if (context.benefit.formula) {
        const formula_amounts* memo = context.formula_memo;
        if (words.reads_exit != 0 || memo == nullptr || ti >= memo->known.size() || !memo->known[ti]) return false;
        context.scenario.require_months(t, context.cohort);
        count_reused_evaluation(context.formulas, memo->fallbacks[ti]);
        amount = memo->amount[ti];
    } else {
        if (words.amount_source != 1) return false;
        context.scenario.require_months(t, context.cohort);
        amount = words.fixed_amount * (*trend)[ti];
    }
    if (!std::isfinite(amount)) throw_nonfinite_amount(context.benefit.id);
    return true;
}

} // namespace zrval::projection
