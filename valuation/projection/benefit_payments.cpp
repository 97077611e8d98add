#include "valuation/projection/benefit_payments.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "valuation/kernels/civil_date.h"
#include "valuation/kernels/kernels.h"
#include "valuation/projection/formula_evaluation.h"

namespace zrval::projection {

std::optional<double> read_stop_age(const benefit_definition& benefit) {
    if (!benefit.definition.contains("stopAge")) return std::nullopt;
    return read_finite_number(benefit.definition, "stopAge");
}

namespace {

// (1 - lapse) ^ (d / 12); with no lapse the factor is exactly 1.
inline double lapse_factor(payment_context& context, std::int32_t d) {
    const double lapse = context.benefit.annual_lapse;
    if (lapse == 0.0) return 1.0;
    std::vector<double>* cache = context.lapse_factors;
    if (cache == nullptr || static_cast<std::size_t>(d) >= cache->size()) return std::pow(1.0 - lapse, d / 12.0);
    double& slot = (*cache)[static_cast<std::size_t>(d)];
    if (slot == 0.0) slot = std::pow(1.0 - lapse, d / 12.0);
    return slot;
}

// The element at i, with the library's range failure beyond the end; the
// booking's months are within the grid, so the check is a comparison.
inline double element(const std::vector<double>& series, std::size_t i) {
    return i < series.size() ? series[i] : series.at(i);
}

} // namespace

void project_benefit_payments(payment_context& context, std::int32_t t, double x, bool insurance) {
    if (x == 0.0) return;
    const benefit_definition& benefit = context.benefit;
    const participant_grid& grid = context.grid;
    if (context.unit_kind < 0) {
        context.unit_kind = benefit.unit == "Annual" ? 1 : benefit.unit == "Monthly" ? 2 : 0;
        context.recipient_ages = benefit.recipient == "Member"      ? &grid.member_age
                                 : benefit.recipient == "Dependent" ? &grid.dependent_age
                                                                    : &grid.spouse_age;
        context.participation_coverage = benefit.participation * benefit.coverage;
    }
    const std::size_t ti = static_cast<std::size_t>(t);
    if (context.stop_age && !(element(*context.recipient_ages, ti) < *context.stop_age)) return;

    double a = 0.0;
    if (!known_amount(context.amount, t, a)) a = medical_cost_amount(context.amount, t);
    if (!insurance) {
        const double p = benefit.payments_per_year;
        if (context.unit_kind == 1)
            a = a / p;
        else if (context.unit_kind == 2)
            a = a * 12.0 / p;
    }

    const std::int32_t m = context.cohort.exit_month;
    const double k = context.participation_coverage * lapse_factor(context, std::max(t - m, 0));
    const double e = ((a * context.cohort.mass) * x) * k;
    const double discount = element(grid.discount_factor, ti);
    const double v = e * discount;
    if (!std::isfinite(v)) throw std::invalid_argument("Payment overflow in " + benefit.id);

    const std::int32_t horizon = context.basis.horizon_months;
    const std::int32_t s = insurance ? (t <= 1 ? 0 : t - 1) : (context.basis.payments_at_beginning ? t : t - 1);
    if (s < 0 || s >= horizon || static_cast<std::size_t>(s) >= context.output.expected_payments.size() ||
        static_cast<std::size_t>(s) >= context.output.present_values.size())
        throw std::invalid_argument("Payment is outside monthly output grid.");

    const std::size_t si = static_cast<std::size_t>(s);
    context.output.expected_payments[si] += e;
    compensated_add(context.output.present_values[si], v);
    compensated_add(context.totals.present_value, v);
    compensated_add(context.totals.expected_payments, e);
    const std::int32_t c = context.basis.comparison_months;
    if (t >= c) {
        compensated_add(context.totals.endpoint_value, v / element(grid.discount_factor, static_cast<std::size_t>(c)));
    }

    if (!context.traced || context.trace_rows == nullptr) return;
    json& rows = *context.trace_rows;
    if (rows.size() >= max_payment_trace_rows)
        throw std::invalid_argument("Payment trace exceeds 100000 rows; shorten horizon or select fewer benefits.");
    json row = json::object();
    row.get_ref<json::object_t&>().reserve(12);
    row["benefit"] = benefit.id;
    row["event"] = context.cohort.event;
    row["exitMonth"] = m;
    row["paymentMonth"] = t;
    row["date"] = format_iso_date(grid.dates.at(ti));
    row["contractualAmount"] = a;
    row["eventMass"] = context.cohort.mass;
    row["lifeWeight"] = x;
    row["coverage"] = k;
    row["expectedPayment"] = e;
    row["discountFactor"] = discount;
    row["presentValue"] = v;
    rows.push_back(std::move(row));
}

namespace {

// What the short path of a cohort's payments reads, found once the general
// path has met the benefit's words (its first payment): the months below
// `months` lie within every series that the general path would check, and
// each month's amount is the shared formula amount or the fixed amount times
// the trend factor, once known for that month.
struct short_path {
    bool ready = false;
    bool usable = false;
    std::size_t months = 0;
    const double* trend = nullptr;
    const formula_amounts* memo = nullptr; // null: the fixed amount
    double fixed_amount = 0.0;
    double divisor = 1.0; // payments a year
    int unit_kind = 0;
};

// Whether the cohort's later payments may take the short path: what the
// general path does beyond it (stop age, lapse, trace rows, amounts timed at
// exit or read from the cohort, medical costs) is absent.
short_path plan_short_path(const payment_context& context) {
    short_path plan;
    const contractual_amount_context& amount = context.amount;
    if (context.unit_kind < 0 || amount.at_exit < 0) return plan;
    plan.ready = true;
    if (amount.at_exit != 0 || context.stop_age || context.benefit.annual_lapse != 0.0 || (context.traced && context.trace_rows != nullptr) ||
        amount.trend_factors == nullptr)
        return plan;
    const bool formula = context.benefit.formula != nullptr;
    if (formula ? (amount.reads_exit != 0 || amount.formula_memo == nullptr) : amount.amount_source != 1) return plan;
    const participant_grid& grid = context.grid;
    const std::int32_t m = context.cohort.exit_month;
    if (m < 0 || static_cast<std::size_t>(m) >= std::min(grid.member_age.size(), grid.service.size())) return plan;
    const std::int32_t c = context.basis.comparison_months;
    if (c < 0 || static_cast<std::size_t>(c) >= grid.discount_factor.size()) return plan;
    plan.months = std::min({grid.member_age.size(), grid.dates.size(), grid.discount_factor.size(),
                            amount.trend_factors->size()});
    if (formula) plan.months = std::min(plan.months, amount.formula_memo->known.size());
    plan.trend = amount.trend_factors->data();
    plan.memo = formula ? amount.formula_memo : nullptr;
    plan.fixed_amount = amount.fixed_amount;
    plan.divisor = context.benefit.payments_per_year;
    plan.unit_kind = context.unit_kind;
    plan.usable = true;
    return plan;
}

// One annuity payment booked into `sums` (the cohort's running sums, held
// by the caller) on the short path: the same operations in the same order as
// project_benefit_payments. False, with nothing changed, when month t must
// take the general path.
inline bool book_known_payment(payment_context& context, const short_path& plan, std::int32_t t, double x,
                               cohort_payment_totals& sums) {
    const std::size_t ti = static_cast<std::size_t>(t);
    const std::int32_t s = context.basis.payments_at_beginning ? t : t - 1;
    const std::size_t si = static_cast<std::size_t>(s);
    if (t < 0 || ti >= plan.months || s < 0 || s >= context.basis.horizon_months ||
        si >= context.output.expected_payments.size() || si >= context.output.present_values.size())
        return false;
    const double trend = plan.trend[ti];
    if (trend == 0.0) return false;
    double a = 0.0;
    if (plan.memo != nullptr) {
        if (!plan.memo->known[ti]) return false;
        count_reused_evaluation(context.amount.formulas, plan.memo->fallbacks[ti]);
        a = plan.memo->amount[ti];
    } else {
        a = plan.fixed_amount * trend;
    }
    if (!std::isfinite(a)) throw std::invalid_argument("Nonfinite contractual amount in " + context.benefit.id);
    if (plan.unit_kind == 1)
        a = a / plan.divisor;
    else if (plan.unit_kind == 2)
        a = a * 12.0 / plan.divisor;
    // Without lapse the factor is participation * coverage * 1.
    const double e = ((a * context.cohort.mass) * x) * context.participation_coverage;
    const std::vector<double>& discount = context.grid.discount_factor;
    const double v = e * discount[ti];
    if (!std::isfinite(v)) throw std::invalid_argument("Payment overflow in " + context.benefit.id);
    context.output.expected_payments[si] += e;
    compensated_add(context.output.present_values[si], v);
    compensated_add(sums.present_value, v);
    compensated_add(sums.expected_payments, e);
    const std::int32_t c = context.basis.comparison_months;
    if (t >= c) compensated_add(sums.endpoint_value, v / discount[static_cast<std::size_t>(c)]);
    return true;
}

} // namespace

void book_annuity_payments(payment_context& context, const annuity_schedule& schedule) {
    const life_contingency contingency{schedule.contingency};
    const std::vector<double>& survival = *schedule.survival;
    const std::vector<double>& second = *schedule.second;
    const std::int32_t g = schedule.guarantee;
    short_path plan;
    // Written back before every general-path payment and at the end; a
    // failure abandons the participant, sums and all.
    cohort_payment_totals sums = context.totals;
    for (std::int32_t t = schedule.first; t <= schedule.last; t += schedule.step) {
        const std::int32_t k = t - schedule.start;
        const bool certain = g > 0 && (schedule.due ? k < g : k <= g);
        const std::size_t ti = static_cast<std::size_t>(t);
        const double x = certain ? 1.0 : life_contingency_survival(survival[ti], second[ti], contingency);
        if (x == 0.0) continue;
        if (plan.usable && book_known_payment(context, plan, t, x, sums)) continue;
        context.totals = sums;
        project_benefit_payments(context, t, x, false);
        sums = context.totals;
        if (!plan.ready) plan = plan_short_path(context);
    }
    context.totals = sums;
}

} // namespace zrval::projection
