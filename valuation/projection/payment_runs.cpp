#include "valuation/projection/payment_runs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

#include "valuation/kernels/kernels.h"

namespace zrval::projection {

namespace {

// The last month (at least shift - 1) whose index lies below every bound.
std::int32_t last_month_within(std::int32_t shift, std::initializer_list<std::int64_t> month_bounds) {
    std::int64_t end = std::numeric_limits<std::int32_t>::max();
    for (std::int64_t bound : month_bounds) end = std::min(end, bound);
    return static_cast<std::int32_t>(std::max<std::int64_t>(end - 1, shift - 1));
}

// Whether the benefit's words leave the cohort's later payments to the
// short path.
bool short_path_applies(const payment_context& context) {
    const contractual_amount_context& amount = context.amount;
    if (amount.words.at_exit != 0 || context.stop_age || context.benefit.annual_lapse != 0.0 ||
        (context.traced && context.trace != nullptr) || amount.trend_factors == nullptr)
        return false;
    if (context.benefit.formula != nullptr) return amount.words.reads_exit == 0 && amount.formula_memo != nullptr;
    return amount.words.amount_source == 1;
}

} // namespace

short_path plan_short_path(const payment_context& context, double* per_payment, std::size_t size) {
    short_path plan;
    const contractual_amount_context& amount = context.amount;
    if (context.words.unit_kind < 0 || amount.words.at_exit < 0) return plan;
    plan.ready = true;
    if (!short_path_applies(context)) return plan;
    const participant_grid& grid = context.grid;
    const std::int32_t m = context.cohort.exit_month;
    if (m < 0 || static_cast<std::size_t>(m) >= std::min(grid.member_age.size(), grid.service.size())) return plan;
    const std::int32_t c = context.basis.comparison_months;
    if (c < 0 || static_cast<std::size_t>(c) >= grid.discount_factor.size()) return plan;
    const auto length = [](const auto& series) { return static_cast<std::int64_t>(series.size()); };
    plan.memo = context.benefit.formula != nullptr;
    plan.shift = context.basis.payments_at_beginning ? 0 : 1;
    plan.low = plan.shift;
    const participant_result& output = context.output;
    const std::int64_t slots = std::min<std::int64_t>(
        {context.basis.horizon_months, length(output.expected_payments), length(output.present_values)});
    plan.high = last_month_within(plan.shift, {length(grid.member_age), length(grid.dates),
                                               length(grid.discount_factor), length(*amount.trend_factors),
                                               slots + plan.shift, static_cast<std::int64_t>(size),
                                               plan.memo ? length(amount.formula_memo->known) : slots + plan.shift});
    plan.trend = amount.trend_factors->data();
    if (plan.memo) {
        plan.known = amount.formula_memo->known.data();
        plan.fallbacks = amount.formula_memo->fallbacks.data();
        plan.memo_amount = amount.formula_memo->amount.data();
    }
    plan.per_payment = per_payment;
    plan.fixed_amount = amount.words.fixed_amount;
    plan.divisor = context.benefit.payments_per_year;
    plan.unit_kind = context.words.unit_kind;
    plan.mass = context.cohort.mass;
    plan.coverage = context.words.participation_coverage;
    plan.discount = grid.discount_factor.data();
    plan.comparison = c;
    plan.comparison_discount = grid.discount_factor[static_cast<std::size_t>(c)];
    plan.expected = context.output.expected_payments.data();
    plan.present = context.output.present_values.data();
    plan.usable = true;
    return plan;
}

namespace {

// The participant's evaluation counts, kept in locals during a run (in
// memory the count would chain one payment to the next) and written back
// before it ends or fails.
struct run_counts {
    std::uint64_t evaluations;
    std::int64_t fallbacks;

    explicit run_counts(const formula_context& f)
        : evaluations(f.evaluation_count), fallbacks(f.table_fallback_count) {}
    void write_to(formula_context& f) const {
        f.evaluation_count = evaluations;
        f.table_fallback_count = fallbacks;
    }
};

// 0 for a finite x, NaN for an infinity or NaN; a product, since the sums
// keep the adders busy.
inline double finite_probe(double x) {
    return x * 0.0;
}

// The general path checks the cohort's running sums at every payment; a
// run checks them where it stops or fails instead. That finds the same
// first failure: a sum that is no longer finite stays so, and a failure of
// a later payment is raised only after this check.
void require_finite_sums(const cohort_payment_totals& sums) {
    if (!std::isfinite(sums.present_value.sum) || !std::isfinite(sums.expected_payments.sum) ||
        !std::isfinite(sums.endpoint_value.sum))
        throw_named("Sum", " must be finite.");
}

// A payment whose present value, month sum or endpoint summand is not
// finite (the month sum is not when the present value is not): the failure
// the general path raises first. `sums` are the cohort's before the payment.
struct payment_failure {
    cohort_payment_totals sums;
    double present_value;
    double expected_payment;
    double month_sum;
};

[[noreturn]] void throw_payment_failure(payment_failure f, const std::string& benefit_id) {
    require_finite_sums(f.sums);
    if (!std::isfinite(f.present_value)) throw_payment_overflow(benefit_id);
    if (!std::isfinite(f.month_sum)) throw_named("Sum", " must be finite.");
    compensated_step(f.sums.present_value, f.present_value);
    compensated_step(f.sums.expected_payments, f.expected_payment);
    if (!std::isfinite(f.sums.present_value.sum) || !std::isfinite(f.sums.expected_payments.sum))
        throw_named("Sum", " must be finite.");
    throw_named("Summand", " must be finite."); // the endpoint summand, the one left
}

[[noreturn]] void throw_budget_failure(const cohort_payment_totals& sums, const formula_context& formulas) {
    require_finite_sums(sums);
    throw_evaluation_budget(formulas);
}

[[noreturn]] void throw_amount_failure(const cohort_payment_totals& sums, const std::string& benefit_id) {
    require_finite_sums(sums);
    throw_nonfinite_amount(benefit_id);
}

// Month ti's amount per payment on first use in the benefit: the amount as
// the general path finds it, then turned into an amount per payment, and
// kept for the benefit's later cohorts. False, with nothing kept, when the
// amount is not finite.
template <bool Memo>
inline bool find_per_payment(const short_path& p, std::size_t ti, double& a) {
    a = Memo ? p.memo_amount[ti] : p.fixed_amount * p.trend[ti];
    if (!std::isfinite(a)) return false;
    if (p.unit_kind == 1)
        a = a / p.divisor;
    else if (p.unit_kind == 2)
        a = a * 12.0 / p.divisor;
    p.per_payment[ti] = a;
    return true;
}

// A double's bits, read straight into an integer register.
inline std::uint64_t bits_at(const double* series, std::size_t i) {
    std::uint64_t bits;
    std::memcpy(&bits, series + i, sizeof bits);
    return bits;
}

// +0 <= x <= 1 tested on the bits (sign clear, no larger than 1's), which
// keeps the tests off the floating-point units that the sums keep busy. It
// refuses -0, which the general path then takes.
inline constexpr std::uint64_t one_bits = 0x3FF0000000000000;

// The life weight of month ti outside the guarantee: the status survival,
// or false when the general path must take the month (a survival outside
// [0,1] fails there). `zero`: the weight is 0 (no payment).
template <int Kind>
inline bool life_weight(const double* survival, const double* second, std::size_t ti, double& x, bool& zero) {
    const std::uint64_t member_bits = bits_at(survival, ti);
    if (member_bits > one_bits || bits_at(second, ti) > one_bits) return false;
    x = combine_valid_survivals<Kind>(survival[ti], second[ti]);
    zero = Kind == life_contingency::member ? member_bits == 0 : x == 0.0;
    return true;
}

// The run itself; Kind is the contingency's, Memo the plan's. The loop
// calls nothing that returns, so that its running sums stay in registers.
template <int Kind, bool Memo>
std::int32_t book_run(payment_context& context, const short_path& plan, const annuity_schedule& schedule,
                      std::int32_t t, cohort_payment_totals& totals) {
    const short_path p = plan;
    if (t < p.low) return t;
    const std::int32_t end = std::min(schedule.last, p.high);
    const std::int32_t step = schedule.step;
    const double* survival = schedule.survival->data();
    const double* second = schedule.second->data();
    // Months before this one lie within the guarantee.
    const std::int64_t certain_end = schedule.guarantee > 0
                                         ? std::int64_t{schedule.start} + schedule.guarantee + (schedule.due ? 0 : 1)
                                         : std::numeric_limits<std::int64_t>::min();
    const std::string& id = context.benefit.id;
    formula_context& formulas = context.amount.formulas;
    run_counts counts(formulas);
    cohort_payment_totals sums = totals;
    for (; t <= end; t += step) {
        const std::size_t ti = static_cast<std::size_t>(t);
        double x = 1.0;
        bool zero = false;
        if (t >= certain_end && !life_weight<Kind>(survival, second, ti, x, zero)) break;
        if (zero) continue;
        double a = p.per_payment[ti];
        const bool found = a == a; // NaN until found
        if (!found && (p.trend[ti] == 0.0 || (Memo && !p.known[ti]))) break;
        if constexpr (Memo) {
            counts.fallbacks += p.fallbacks[ti];
            if (++counts.evaluations > max_formula_evaluations) {
                counts.write_to(formulas);
                throw_budget_failure(sums, formulas);
            }
        }
        if (!found && !find_per_payment<Memo>(p, ti, a)) {
            counts.write_to(formulas);
            throw_amount_failure(sums, id);
        }
        const double e = ((a * p.mass) * x) * p.coverage;
        const double v = e * p.discount[ti];
        const std::size_t si = ti - static_cast<std::size_t>(p.shift);
        p.expected[si] += e;
        compensated_sum& month = p.present[si];
        compensated_step(month, v);
        const bool endpoint = t >= p.comparison;
        const double w = endpoint ? v / p.comparison_discount : 0.0;
        if (!(finite_probe(month.sum) + finite_probe(w) == 0.0)) {
            counts.write_to(formulas);
            throw_payment_failure({sums, v, e, month.sum}, id);
        }
        compensated_step(sums.present_value, v);
        compensated_step(sums.expected_payments, e);
        if (endpoint) compensated_step(sums.endpoint_value, w);
    }
    counts.write_to(formulas);
    require_finite_sums(sums);
    totals = sums;
    return t;
}

template <bool Memo>
std::int32_t book_run(payment_context& context, const short_path& plan, const annuity_schedule& schedule,
                      std::int32_t t, cohort_payment_totals& totals) {
    switch (schedule.contingency) {
    case life_contingency::member: return book_run<life_contingency::member, Memo>(context, plan, schedule, t, totals);
    case life_contingency::second_life:
        return book_run<life_contingency::second_life, Memo>(context, plan, schedule, t, totals);
    case life_contingency::joint: return book_run<life_contingency::joint, Memo>(context, plan, schedule, t, totals);
    case life_contingency::last_survivor:
        return book_run<life_contingency::last_survivor, Memo>(context, plan, schedule, t, totals);
    case life_contingency::survivor:
        return book_run<life_contingency::survivor, Memo>(context, plan, schedule, t, totals);
    default: return t; // an unknown kind fails on the general path
    }
}

} // namespace

std::int32_t book_known_run(payment_context& context, const short_path& plan, const annuity_schedule& schedule,
                            std::int32_t t, cohort_payment_totals& totals) {
    return plan.memo ? book_run<true>(context, plan, schedule, t, totals)
                     : book_run<false>(context, plan, schedule, t, totals);
}

} // namespace zrval::projection
