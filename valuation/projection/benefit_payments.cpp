#include "valuation/projection/benefit_payments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "valuation/kernels/civil_date.h"
#include "valuation/kernels/kernels.h"
#include "valuation/model/result_tree.h"
#include "valuation/projection/formula_evaluation.h"
#include "valuation/projection/payment_runs.h"

namespace zrval::projection {

void throw_payment_overflow(const std::string& benefit_id) {
    throw std::invalid_argument("Payment overflow in " + benefit_id);
}

std::optional<double> read_stop_age(const benefit_definition& benefit) {
    if (!benefit.object().contains("stopAge")) return std::nullopt;
    return read_finite_number(benefit.object(), "stopAge");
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

// The fewest bytes a payment trace row takes in the answer: its members'
// names and punctuation, the texts' quotes and characters (escaping only
// lengthens them), the months' digits, the date, three characters for each
// floating number ("0.0" is the shortest) and the comma or bracket before it.
std::size_t least_trace_row_bytes(const std::string& benefit, const std::string& event, std::int32_t exit_month,
                                  std::int32_t payment_month) {
    constexpr std::size_t punctuation =
        object_bytes_without_values(payment_trace_row_names) + 2 * payment_trace_row_texts;
    constexpr std::size_t numbers = payment_trace_row_names.size() - payment_trace_first_number;
    constexpr std::size_t date_bytes = 10; // "YYYY-MM-DD"
    return 1 + punctuation + benefit.size() + event.size() + integer_bytes(exit_month) +
           integer_bytes(payment_month) + date_bytes + numbers * least_number_bytes;
}

} // namespace

void project_benefit_payments(payment_context& context, std::int32_t t, double x, bool insurance) {
    if (x == 0.0) return;
    const benefit_definition& benefit = context.benefit;
    const participant_grid& grid = context.grid;
    if (context.words.unit_kind < 0) {
        payment_words& words = context.words;
        words.unit_kind = benefit.unit == "Annual" ? 1 : benefit.unit == "Monthly" ? 2 : 0;
        words.recipient_ages = benefit.recipient == "Member"      ? &grid.member_age
                               : benefit.recipient == "Dependent" ? &grid.dependent_age
                                                                  : &grid.spouse_age;
        words.participation_coverage = benefit.participation * benefit.coverage;
    }
    const std::size_t ti = static_cast<std::size_t>(t);
    if (context.stop_age && !(element(*context.words.recipient_ages, ti) < *context.stop_age)) return;

    double a = 0.0;
    if (!known_amount(context.amount, t, a)) a = medical_cost_amount(context.amount, t);
    if (!insurance) {
        const double p = benefit.payments_per_year;
        if (context.words.unit_kind == 1)
            a = a / p;
        else if (context.words.unit_kind == 2)
            a = a * 12.0 / p;
    }

    const std::int32_t m = context.cohort.exit_month;
    const double k = context.words.participation_coverage * lapse_factor(context, std::max(t - m, 0));
    const double e = ((a * context.cohort.mass) * x) * k;
    const double discount = element(grid.discount_factor, ti);
    const double v = e * discount;
    if (!std::isfinite(v)) throw_payment_overflow(benefit.id);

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

    if (!context.traced || context.trace == nullptr) return;
    payment_trace& trace = *context.trace;
    if (trace.row_count >= max_payment_trace_rows)
        throw std::invalid_argument("Payment trace exceeds 100000 rows; shorten horizon or select fewer benefits.");
    ++trace.row_count;
    if (trace.too_long) return;
    trace.text_bytes += least_trace_row_bytes(benefit.id, context.cohort.event, m, t);
    if (trace.text_bytes > trace.byte_limit) {
        trace.too_long = true;
        // The memory they hold, given back now.
        trace.rows.reset(json::array());
        return;
    }
    // Built in place in the rows' root (result_tree.h).
    object_builder row(trace.rows.tree().emplace_back(), payment_trace_row_names.size());
    json_member_sink sink(row);
    const auto& names = payment_trace_row_names;
    sink.text(names[0], benefit.id);
    sink.text(names[1], context.cohort.event);
    sink.integer(names[2], m);
    sink.integer(names[3], t);
    sink.text(names[4], format_iso_date(grid.dates.at(ti)));
    const std::array<double, payment_trace_row_names.size() - payment_trace_first_number> numbers = {
        a, context.cohort.mass, x, k, e, discount, v};
    for (std::size_t i = 0; i < numbers.size(); ++i) sink.number(names[payment_trace_first_number + i], numbers[i]);
    trace.numbers += numbers_past_least(numbers);
}

void benefit_words::keep(const payment_context& context) {
    if (known || context.words.unit_kind < 0 || context.amount.words.at_exit < 0) return;
    known = true;
    payment = context.words;
    amount = context.amount.words;
}

void benefit_words::give(payment_context& context) const {
    if (!known) return;
    context.words = payment;
    context.amount.words = amount;
}

namespace {

// The request's amounts per payment for the cohort's benefit, once its words
// are known, when they depend on nothing but the benefit's terms: amounts
// from one of the request's formula memos or from a fixed amount, at the
// request's trend factors. Else null.
std::vector<double>* request_per_payment(const payment_context& context) {
    request_amounts* kept = context.kept_amounts;
    const contractual_amount_context& amount = context.amount;
    const int unit_kind = context.words.unit_kind;
    if (kept == nullptr || unit_kind < 0 || amount.words.at_exit != 0 || amount.trend_factors == nullptr)
        return nullptr;
    const std::int32_t frequency = context.benefit.payments_per_year;
    if (context.benefit.formula) {
        if (!kept->holds(amount.formula_memo)) return nullptr;
        return &kept->per_payment(amount.formula_memo, 0.0, *amount.trend_factors, unit_kind, frequency);
    }
    if (amount.words.amount_source != 1) return nullptr;
    return &kept->per_payment(nullptr, amount.words.fixed_amount, *amount.trend_factors, unit_kind, frequency);
}

} // namespace

void book_annuity_payments(payment_context& context, const annuity_schedule& schedule) {
    const life_contingency contingency{schedule.contingency};
    const std::vector<double>& survival = *schedule.survival;
    const std::vector<double>& second = *schedule.second;
    const std::int32_t g = schedule.guarantee;
    short_path plan;
    std::vector<double> own_amounts; // when the benefit's cohorts share none
    const auto make_plan = [&] {
        std::vector<double>* amounts = request_per_payment(context);
        if (amounts == nullptr) amounts = context.per_payment_amounts;
        if (amounts == nullptr) {
            own_amounts.assign(context.grid.dates.size(), std::numeric_limits<double>::quiet_NaN());
            amounts = &own_amounts;
        }
        plan = plan_short_path(context, amounts->data(), amounts->size());
    };
    // Words given by an earlier cohort: the first payment may take it too.
    if (context.words.unit_kind >= 0 && context.amount.words.at_exit >= 0) make_plan();
    // Written back before every general-path payment and at the end; a
    // failure abandons the participant, sums and all.
    cohort_payment_totals sums = context.totals;
    std::int32_t t = schedule.first;
    while (t <= schedule.last) {
        if (plan.usable && amount_known(plan, t)) {
            t = book_known_run(context, plan, schedule, t, sums);
            if (t > schedule.last) break;
        }
        const std::int32_t k = t - schedule.start;
        const bool certain = g > 0 && (schedule.due ? k < g : k <= g);
        const std::size_t ti = static_cast<std::size_t>(t);
        const double x = certain ? 1.0 : life_contingency_survival(survival[ti], second[ti], contingency);
        if (x != 0.0) {
            context.totals = sums;
            project_benefit_payments(context, t, x, false);
            sums = context.totals;
            if (!plan.ready) make_plan();
        }
        t += schedule.step;
    }
    context.totals = sums;
}

} // namespace zrval::projection
