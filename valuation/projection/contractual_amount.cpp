#include "valuation/projection/contractual_amount.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "valuation/kernels/guards.h"
#include "valuation/kernels/kernels.h"
#include "valuation/model/kernel_inputs.h"

namespace zrval::projection {

void throw_nonfinite_amount(const std::string& benefit_id) {
    throw std::invalid_argument("Nonfinite contractual amount in " + benefit_id);
}

namespace {

// The employer's share of one year of medical coverage for a payment at
// month t, from the block in force at the recipient's age.
double medical_component(const contractual_amount_context& context, std::int32_t t, double trend_factor) {
    const json& outer = context.benefit.object().at("medicalCost");
    require_object_keys(outer, {"premium", "claims", "contribution", "ageFactor", "calibration", "administrationLoad",
                                "employerShare", "employerCap", "capEnabled", "medicareAge", "postMedicare",
                                "ageRatingTable", "component"});
    const participant_grid& grid = context.scenario.grid();
    const double age = recipient_age(grid, context.benefit.recipient, t);

    const json* inputs = &outer;
    if (outer.contains("medicareAge") && read_finite_number(outer, "medicareAge") <= age) {
        if (!outer.contains("postMedicare")) throw std::invalid_argument("Post-Medicare cost inputs required.");
        inputs = &outer.at("postMedicare");
        require_object_keys(*inputs, {"premium", "claims", "contribution", "ageFactor", "calibration",
                                      "administrationLoad", "employerShare", "employerCap", "capEnabled",
                                      "ageRatingTable"});
    }
    const json& in = *inputs;

    medical_cost_factors factors;
    factors.trend = trend_factor;
    factors.age = read_finite_number(in, "ageFactor");
    if (in.contains("ageRatingTable")) {
        const std::int32_t m = context.cohort.exit_month;
        factors.age *= table_value_at_month(context.tables, require_text_member(in, "ageRatingTable"), t, age,
                                            grid.service.at(static_cast<std::size_t>(m)));
    }
    const medical_cost_result cost = read_medical_cost(in, &factors);
    const std::string component = read_enum_text(outer, "component", {"Explicit", "Implicit", "Both"}, "");
    if (component == "Explicit") return cost.explicit_subsidy;
    if (component == "Implicit") return cost.implicit_subsidy;
    return cost.total_employer_cost;
}

// compound_annual_rate(annual_trend, t / 12) in its two steps.
double compound_trend(contractual_amount_context& context, std::int32_t t) {
    if (!context.trend_log_known) {
        context.trend_log = annual_rate_log(context.annual_trend);
        context.trend_log_known = true;
    }
    return compound_from_rate_log(context.trend_log, t / 12.0);
}

// The same factor as compound_annual_rate gives, kept per month for the
// benefit's later cohorts.
double trend_factor(contractual_amount_context& context, std::int32_t t) {
    std::vector<double>* cache = context.trend_factors;
    if (cache == nullptr || t < 0 || static_cast<std::size_t>(t) >= cache->size()) return compound_trend(context, t);
    double& slot = (*cache)[static_cast<std::size_t>(t)];
    if (slot == 0.0) slot = compound_trend(context, t);
    return slot;
}

// The memo slot of month t when the formula's amount at t is the same for
// every cohort of the benefit, else null.
formula_amounts* shared_month(contractual_amount_context& context, std::int32_t t, bool at_exit) {
    formula_amounts* memo = context.formula_memo;
    if (memo == nullptr || at_exit || t < 0 || static_cast<std::size_t>(t) >= memo->known.size()) return nullptr;
    amount_words& words = context.words;
    if (words.reads_exit < 0) words.reads_exit = context.scenario.reads_exit_fields(*context.benefit.formula);
    if (words.reads_exit != 0) return nullptr;
    return memo;
}

// The request's shared amounts of the formula when its result at a payment
// month depends on the month (and the member's age at it) alone, else null.
shared_formula_amounts* request_month(contractual_amount_context& context, bool at_exit) {
    shared_formula_amounts* shared = context.benefit.shared_amounts;
    if (shared == nullptr || at_exit) return nullptr;
    if (shared->month_only < 0) {
        const formula::program& code = *context.benefit.formula;
        shared->reads_age = !reads_month_fields_only(code);
        shared->month_only = !shared->reads_age || reads_month_fields_and_age_only(code);
    }
    return shared->month_only != 0 ? shared : nullptr;
}

// The age the shared amounts of month i are kept by.
double shared_age(const shared_formula_amounts& shared, const participant_grid& grid, std::size_t i) {
    return shared.reads_age ? grid.member_age[i] : 0.0;
}

void remember(formula_amounts* memo, std::size_t ei, double amount, std::int64_t fallbacks) {
    if (memo == nullptr) return;
    memo->amount[ei] = amount;
    memo->fallbacks[ei] = fallbacks;
    memo->known[ei] = 1;
}

// Copies into the benefit's memo, once, every month that another
// participant has found on the same values (the month's trend factor is
// then known as well), so that the payments take their short path.
void copy_shared(const contractual_amount_context& context, formula_amounts& memo,
                 const shared_formula_amounts& shared) {
    memo.shared_copied = true;
    const std::vector<double>* trend = context.trend_factors;
    if (trend == nullptr) return;
    const participant_grid& grid = context.scenario.grid();
    const std::vector<civil_date>& dates = grid.dates;
    const std::size_t months = std::min({memo.known.size(), trend->size(), dates.size(), grid.member_age.size()});
    for (std::size_t i = 0; i < months; ++i) {
        const double g = (*trend)[i];
        if (memo.known[i] || g == 0.0) continue;
        const auto e = static_cast<std::int32_t>(i);
        if (shared.find(e, dates[i], g, shared_age(shared, grid, i), memo.amount[i], memo.fallbacks[i]))
            memo.known[i] = 1;
    }
}

// The formula's amount evaluated at month e (the exit month for formulas
// timed "AtExit", else the payment month).
double formula_amount(contractual_amount_context& context, std::int32_t e, bool at_exit) {
    const formula::program& code = *context.benefit.formula;
    formula_amounts* memo = shared_month(context, e, at_exit);
    shared_formula_amounts* shared = request_month(context, at_exit);
    if (memo != nullptr && shared != nullptr && !memo->shared_copied) copy_shared(context, *memo, *shared);
    const std::size_t ei = static_cast<std::size_t>(e);
    if (memo != nullptr && memo->known[ei]) {
        context.scenario.require_months(e, context.cohort);
        count_reused_evaluation(context.formulas, memo->fallbacks[ei]);
        return memo->amount[ei];
    }
    const double g = trend_factor(context, e);
    double amount = 0.0;
    std::int64_t fallbacks = 0;
    if (shared != nullptr) {
        // Checked first, as the scenario's build would.
        context.scenario.require_months(e, context.cohort);
        const participant_grid& grid = context.scenario.grid();
        if (shared->find(e, grid.dates[ei], g, shared_age(*shared, grid, ei), amount, fallbacks)) {
            count_reused_evaluation(context.formulas, fallbacks);
            remember(memo, ei, amount, fallbacks);
            return amount;
        }
    }
    context.scenario.build(e, context.cohort, context.benefit, g, &code);
    if (at_exit && context.cached) return context.cached_value;
    const std::int64_t fallbacks_before = context.formulas.table_fallback_count;
    amount = evaluate_counted(context.formulas, code).number;
    if (at_exit) {
        context.cached = true;
        context.cached_value = amount;
    }
    fallbacks = context.formulas.table_fallback_count - fallbacks_before;
    remember(memo, ei, amount, fallbacks);
    if (shared != nullptr) {
        const participant_grid& grid = context.scenario.grid();
        shared->keep(e, grid.dates[ei], g, shared_age(*shared, grid, ei), amount, fallbacks);
    }
    return amount;
}

} // namespace

double medical_cost_amount(contractual_amount_context& context, std::int32_t t) {
    const benefit_definition& benefit = context.benefit;
    amount_words& words = context.words;
    if (words.at_exit < 0) words.at_exit = benefit.formula_timing == "AtExit";
    const bool at_exit = words.at_exit != 0;
    const std::int32_t e = at_exit ? context.cohort.exit_month : t;
    const double dt = trend_factor(context, t);
    double amount = 0.0;
    if (benefit.formula) {
        amount = formula_amount(context, e, at_exit);
    } else {
        // Only a formula reads the scenario; the months are still checked.
        context.scenario.require_months(e, context.cohort);
        if (words.amount_source < 0) {
            words.amount_source = benefit.object().contains("amount") ? 1 : 0;
            if (words.amount_source == 1) words.fixed_amount = read_finite_number(benefit.object(), "amount");
        }
        amount = words.amount_source == 1 ? words.fixed_amount * dt : medical_component(context, t, dt);
    }
    if (!std::isfinite(amount)) throw_nonfinite_amount(benefit.id);
    return amount;
}

} // namespace zrval::projection
