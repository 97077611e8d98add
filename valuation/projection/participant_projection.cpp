// One participant's projection: every benefit valued on every exit cohort
// that triggers it, the liabilities of both funding methods, and the
// participant's result object.
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "valuation/kernels/guards.h"
#include "valuation/kernels/kernels.h"
#include "valuation/model/result_tree.h"
#include "valuation/projection/benefit_payments.h"
#include "valuation/projection/contractual_amount.h"
#include "valuation/projection/project.h"
#include "valuation/projection/survival_curves.h"

namespace zrval::projection {

allocation_schedule::allocation_schedule(const participant& member, const valuation_basis& basis,
                                         const participant_grid& grid, bool salary_basis)
    : member_(member), basis_(basis), grid_(grid), salary_basis_(salary_basis),
      next_k_(-months_between(member.hire_date, basis.valuation_date)),
      by_exit_month_(static_cast<std::size_t>(basis.horizon_months) + 1) {}

const allocation_sums& allocation_schedule::at(std::int32_t exit_month) {
    if (exit_month < 1 || exit_month > basis_.horizon_months) {
        throw std::invalid_argument("Projection month is outside monthly grid.");
    }
    const std::int32_t c = basis_.comparison_months;
    const std::int32_t n = basis_.normal_cost_months;
    // The factors of compound_annual_rate with each rate's logarithm found
    // once (at first use, where that function would check the rate).
    std::optional<double> salary_log;
    std::optional<double> discount_log;
    const auto growth = [](std::optional<double>& rate_log, double rate, double years) {
        if (!rate_log) rate_log = annual_rate_log(rate);
        return compound_from_rate_log(*rate_log, years);
    };
    // Month k runs from k months after the valuation date (negative before
    // it); its allocation is discounted to the valuation date from its end.
    for (; next_k_ < exit_month; ++next_k_) {
        const std::int32_t k = next_k_;
        const double w = salary_basis_
                             ? growth(salary_log, member_.salary_growth, (k + 1) / 12.0) * member_.annual_salary / 12.0
                             : 1.0;
        const double d = k + 1 >= 0 ? grid_.discount_factor.at(static_cast<std::size_t>(k + 1))
                                    : 1.0 / growth(discount_log, basis_.discount_rate, (k + 1) / 12.0);
        const double u = d * w;
        compensated_add(total_, u);
        if (k >= c) compensated_add(endpoint_, u);
        if (k >= 0) {
            compensated_add(future_, u);
            if (k < n) compensated_add(next_period_, u);
        }
        if (k + 1 >= 1) {
            by_exit_month_[static_cast<std::size_t>(k + 1)] = {total_.sum, future_.sum, next_period_.sum,
                                                                endpoint_.sum};
        }
    }
    return by_exit_month_[static_cast<std::size_t>(exit_month)];
}

namespace {

bool triggered_by(const benefit_definition& benefit, const std::string& event) {
    return std::find(benefit.triggers.begin(), benefit.triggers.end(), event) != benefit.triggers.end();
}

// The benefit's minimum age, service and points: which tests it sets, found
// at its first cohort, and each minimum read when a cohort first needs it
// and kept for the later ones.
struct benefit_minimums {
    bool read = false;
    bool has_age_service = false;
    bool has_points = false;
    std::optional<double> age;
    std::optional<double> service;
    std::optional<double> points;
};

// The benefit's minimum age, service and points at the exit month. The age
// is compared first: the minimum service is read only for an age that
// passes.
bool minimums_hold(const json& definition, benefit_minimums& minimums, const participant_grid& grid,
                   std::size_t m) {
    if (!minimums.read) {
        minimums.has_age_service = definition.contains("minimumAge") || definition.contains("minimumService");
        minimums.has_points = definition.contains("minimumPoints");
        minimums.read = true;
    }
    // Either test that the benefit sets is enough; with none set any exit is.
    if (!minimums.has_age_service && !minimums.has_points) return true;
    const double age = grid.member_age[m];
    const double service = grid.service[m];
    bool age_service_hold = false;
    if (minimums.has_age_service) {
        if (!minimums.age) minimums.age = read_number_or(definition, "minimumAge", 0.0);
        if (age >= *minimums.age) {
            if (!minimums.service) minimums.service = read_number_or(definition, "minimumService", 0.0);
            age_service_hold = service >= *minimums.service;
        }
    }
    if (minimums.has_points && !minimums.points) minimums.points = read_finite_number(definition, "minimumPoints");
    return age_service_hold || (minimums.has_points && age + service >= *minimums.points);
}

struct cohort_liabilities {
    double ean_accrued = 0.0;
    double ean_normal_cost = 0.0;
    double puc_accrued = 0.0;
    double puc_normal_cost = 0.0;
    double endpoint_ean = 0.0;
    double endpoint_puc = 0.0;
};

// One benefit's figures and the number of cohorts it was valued on.
struct benefit_outcome {
    liability_totals totals;
    std::int32_t eligible_cohorts = 0;
};

// State shared by the benefits of one participant.
struct participant_valuation {
    const participant& member;
    const json& object;
    const valuation_basis& basis;
    const participant_grid& grid;
    const projection_tables& tables;
    const decrement_projection& exits;
    formula_context& formulas;
    scenario_builder& scenario;
    participant_result& result;
    bool trace;
    payment_trace& payment_rows;
    request_series* series; // the request's shared series, or null

    std::uint64_t cohort_months = 0;
    double terminal_exposure = 0.0;
    std::optional<allocation_schedule> allocation;
    benefit_scratch& scratch; // survival curves and per-month factors

    // A cohort that leaves at once, or of a member no longer accruing, has
    // its whole PVFB accrued: one unit of allocation and of service, all past.
    cohort_liabilities liabilities(std::int32_t m, double pvfb, double endpoint_pv) {
        double total = 1.0;
        double future = 0.0;
        double next_period = 0.0;
        double endpoint_future = 0.0;
        double past_service = 1.0;
        double total_service = 1.0;
        double next_service = 0.0;
        double endpoint_past_service = 1.0;
        if (member.active && m != 0) {
            if (!allocation) {
                // Read when the first eligible cohort of an active member is
                // valued; the text is the same for every later cohort.
                const std::string method =
                    read_enum_text(object, "allocationBasis", {"Salary", "LevelDollar"}, "");
                const bool salary = method == "Salary";
                if (salary && !(member.annual_salary > 0.0)) {
                    throw std::invalid_argument("Salary allocation requires positive annual salary.");
                }
                allocation.emplace(member, basis, grid, salary);
            }
            const allocation_sums& s = allocation->at(m);
            total = s.total;
            future = s.future;
            next_period = s.next_period;
            endpoint_future = s.endpoint;
            past_service = grid.service[0];
            total_service = grid.service[static_cast<std::size_t>(m)];
            next_service = basis.normal_cost_months / 12.0;
            endpoint_past_service =
                std::min(grid.service[static_cast<std::size_t>(basis.comparison_months)], total_service);
        }
        const liability_result ean = ean_liability(pvfb, total, future, next_period);
        const liability_result puc = puc_liability(pvfb, past_service, total_service, next_service);
        cohort_liabilities out;
        out.ean_accrued = ean.accrued_liability;
        out.ean_normal_cost = ean.normal_cost;
        out.puc_accrued = puc.accrued_liability;
        out.puc_normal_cost = puc.normal_cost;
        out.endpoint_puc = puc_liability(endpoint_pv, endpoint_past_service, total_service, 0.0).accrued_liability;
        out.endpoint_ean = ean_liability(endpoint_pv, total, endpoint_future, 0.0).accrued_liability;
        return out;
    }

    // Values one benefit on every cohort it triggers; returns its figures.
    benefit_outcome value_benefit(const benefit_definition& benefit, liability_totals& participant_totals) {
        const std::int32_t horizon = basis.horizon_months;
        const std::size_t h = static_cast<std::size_t>(horizon);
        const bool insurance = benefit.kind == "Insurance";
        const bool dependent = benefit.recipient == "Dependent";
        const std::vector<double>& second = dependent ? grid.dependent_survival : grid.spouse_survival;
        const life_contingency contingency =
            classify_life_contingency(dependent ? std::string_view("Spouse") : benefit.recipient);
        const std::vector<double>* survival = nullptr; // the current cohort's
        const auto status_survival = [&](std::size_t i) {
            return life_contingency_survival((*survival)[i], second[i], contingency);
        };
        const auto triggers = [&](const exit_cohort& cohort) { return triggered_by(benefit, cohort.event); };

        liability_totals totals;
        std::int32_t eligible_cohorts = 0;
        benefit_minimums minimums;
        // Only factors that are read: the request's trend factors serve in
        // place of the scratch ones, and without lapse the factor is 1.
        if (series == nullptr) scratch.trend_factors.assign(h + 1, 0.0);
        if (benefit.annual_lapse != 0.0) scratch.lapse_factors.assign(h + 1, 0.0);
        // A formula whose amounts the request shares uses its memo and
        // amounts per payment instead.
        if (series == nullptr || !series->shares_formula_amounts(benefit)) {
            scratch.per_payment_amounts.assign(h + 1, std::numeric_limits<double>::quiet_NaN());
            scratch.formula_memo.reset(h + 1);
        }
        benefit_words words; // found at the first cohort's first payment
        // Read at the first eligible cohort; the same for every later one.
        bool terms_read = false;
        double trend = 0.0;
        std::optional<double> stop_age;
        for (std::size_t index = 0; index < exits.cohorts.size(); ++index) {
            const exit_cohort& cohort = exits.cohorts[index];
            if (!triggers(cohort)) continue;
            const std::int32_t m = cohort.exit_month;
            const std::size_t mi = static_cast<std::size_t>(m);
            cohort_months += static_cast<std::uint64_t>(horizon - m + 1);
            if (cohort_months > max_cohort_months) {
                throw std::invalid_argument("Projection work budget exceeded; split participant benefits.");
            }
            scenario.build(m, cohort, benefit, 1.0, benefit.eligibility ? &*benefit.eligibility : nullptr);
            if (!minimums_hold(benefit.object(), minimums, grid, mi)) continue;
            if (benefit.eligibility && evaluate_counted(formulas, *benefit.eligibility).integer == 0) continue;
            ++eligible_cohorts;

            survival = &scratch.curves.of(exits.cohorts, index, triggers, grid.member_death_probability, h);

            if (!terms_read) {
                trend = benefit.object().contains("annualTrend")
                            ? read_finite_number(benefit.object(), "annualTrend")
                            : 0.0;
                // The request keeps factors only for rates that passed this check.
                if (series == nullptr || !series->trend_factors.contains(trend)) compound_annual_rate(trend, 1.0);
                stop_age = read_stop_age(benefit);
                terms_read = true;
            }
            const std::int32_t step = 12 / benefit.payments_per_year;

            cohort_payment_totals sums;
            contractual_amount_context amount{benefit, cohort, trend, scenario, formulas, tables};
            // The same factors as the benefit's own, kept for every
            // participant of the request that has this trend.
            amount.trend_factors = series != nullptr ? &series->trend_factors_at(trend, h + 1)
                                                   : &scratch.trend_factors;
            formula_amounts* kept_memo =
                series != nullptr ? series->formula_memo_of(benefit, *amount.trend_factors) : nullptr;
            amount.formula_memo = kept_memo != nullptr ? kept_memo : &scratch.formula_memo;
            payment_context payments{benefit, grid,     amount, cohort, basis, result, sums,
                                     stop_age, trace, &payment_rows};
            payments.lapse_factors = &scratch.lapse_factors;
            payments.per_payment_amounts = &scratch.per_payment_amounts;
            payments.kept_amounts = series != nullptr ? &series->amounts : nullptr;

            if (insurance) {
                if (benefit.recipient == "Survivor") {
                    throw std::invalid_argument(
                        "Insurance recipient Survivor is ambiguous; use explicit death-triggered annuity or "
                        "insured life.");
                }
                if (cohort.event == "Death" && benefit.recipient == "Member") {
                    if (m != 0) project_benefit_payments(payments, m, 1.0, true);
                } else {
                    double before = status_survival(mi);
                    for (std::int32_t t = m + 1; t <= horizon; ++t) {
                        const double after = status_survival(static_cast<std::size_t>(t));
                        const double d = before - after;
                        if (!(d >= -1e-12)) throw std::invalid_argument("Insurance survival increased.");
                        project_benefit_payments(payments, t, std::max(d, 0.0), true);
                        before = after;
                    }
                }
            } else {
                const bool due = basis.payments_at_beginning;
                const std::int32_t start = m + benefit.deferral_months;
                const std::int32_t first = start + (due ? 0 : step);
                const std::int32_t last = due ? horizon - 1 : horizon;
                annuity_schedule schedule;
                schedule.first = first;
                schedule.last = last;
                schedule.step = step;
                schedule.start = start;
                schedule.guarantee = benefit.guarantee_months;
                schedule.due = due;
                schedule.survival = survival;
                schedule.second = &second;
                schedule.contingency = contingency.kind;
                words.give(payments);
                book_annuity_payments(payments, schedule);
                words.keep(payments);
            }

            double exposure = status_survival(h);
            if (stop_age && recipient_age(grid, benefit.recipient, horizon) >= *stop_age) exposure = 0.0;
            terminal_exposure += exposure * cohort.mass * benefit.coverage * benefit.participation;

            const double pvfb = sums.present_value.sum;
            const cohort_liabilities l = liabilities(m, pvfb, sums.endpoint_value.sum);
            compensated_add(totals.pvfb, pvfb);
            compensated_add(totals.ean_accrued_liability, l.ean_accrued);
            compensated_add(totals.ean_normal_cost, l.ean_normal_cost);
            compensated_add(totals.puc_accrued_liability, l.puc_accrued);
            compensated_add(totals.puc_normal_cost, l.puc_normal_cost);
            compensated_add(totals.expected_payments, sums.expected_payments.sum);
            compensated_add(totals.expected_endpoint_ean_liability, l.endpoint_ean);
            compensated_add(totals.expected_endpoint_puc_liability, l.endpoint_puc);
        }

        add_liability_totals(participant_totals, totals);
        return {totals, eligible_cohorts};
    }
};

// A benefit's result object, written in `place`.
void write_benefit_result(json& place, const benefit_definition& benefit, const benefit_outcome& outcome) {
    const liability_figures figures = figures_of(outcome.totals);
    const auto emit = [&](auto& sink) { emit_benefit_members(sink, figures, benefit.id, outcome.eligible_cohorts); };
    object_builder object(place, member_count(emit));
    json_member_sink sink(object);
    emit(sink);
}

// The participant's rows, four numbers a month in the order of
// participant_row_names, as a row set of `rows`; returns its index.
std::size_t keep_rows(monthly_rows& rows, const participant_result& result, const decrement_projection& exits,
                      std::size_t h) {
    static_assert(participant_row_columns == 4);
    // Sized, then written month by month in place: appending four numbers
    // at a time costs a copy call a month.
    double* out = rows.participants.add(participant_row_columns * h).data();
    const double* expected = result.expected_payments.data();
    const compensated_sum* present = result.present_values.data();
    const double* beginning = exits.active_beginning.data();
    const double* ending = exits.active_ending.data();
    std::size_t zeros = 0;
    for (std::size_t j = 0; j < h; ++j, out += participant_row_columns) {
        out[0] = expected[j];
        out[1] = beginning[j];
        out[2] = ending[j];
        out[3] = present[j].sum;
        for (std::size_t k = 0; k < participant_row_columns; ++k) zeros += is_positive_zero(out[k]);
    }
    rows.row_zeros += zeros;
    return rows.participants.size() - 1;
}

// Values each benefit, adding its figures into `totals`; its result is kept
// as a record of `records` when given, else as an outcome of `outcomes`
// (for the participant's object) when given, else not at all.
void value_benefits(participant_valuation& valuation, const std::vector<benefit_definition>& benefits,
                    liability_totals& totals, monthly_rows* records, std::vector<benefit_outcome>* outcomes) {
    if (outcomes != nullptr) outcomes->reserve(benefits.size());
    for (const benefit_definition& benefit : benefits) {
        const benefit_outcome outcome = valuation.value_benefit(benefit, totals);
        if (records != nullptr) {
            records->benefits.push_back({benefit.id, figures_of(outcome.totals), outcome.eligible_cohorts});
        } else if (outcomes != nullptr) {
            outcomes->push_back(outcome);
        }
    }
}

// What the participant's result needs besides its benefits and rows.
struct participant_outcome {
    const participant& member;
    decrement_projection& exits; // its trace rows are taken by the object
    const participant_result& result;
    double terminal_exposure;
    bool unextinguished_exposure;
    const formula_context& formulas;
};

// The participant's own figures, as its record and its object hold them.
participant_record record_of(const participant_outcome& outcome) {
    participant_record record;
    record.id = outcome.member.id;
    record.status = outcome.member.status;
    record.summary = figures_of(outcome.result.totals);
    record.working_life_years = outcome.exits.working_life_years;
    record.unextinguished_exposure = outcome.unextinguished_exposure;
    record.terminal_exposure = outcome.terminal_exposure;
    record.formula_evaluations = outcome.formulas.evaluation_count;
    record.table_fallback_count = outcome.formulas.table_fallback_count;
    return record;
}

// The participant's result kept as a record of `rows`, its benefits' records
// already appended from `first_benefit` on; returns the record's index.
std::size_t keep_record(monthly_rows& rows, const participant_outcome& outcome, std::size_t first_benefit,
                        std::size_t h) {
    const std::size_t row_set = keep_rows(rows, outcome.result, outcome.exits, h);
    participant_record& record = rows.records.emplace_back(record_of(outcome));
    record.first_benefit = first_benefit;
    record.benefit_count = rows.benefits.size() - first_benefit;
    record.rows = row_set;
    return rows.records.size() - 1;
}

// The participant's monthly rows as JSON rows, written in `place`.
void write_monthly_objects(json& place, const participant_outcome& outcome, const participant_grid& grid,
                           std::size_t h) {
    write_month_rows(place, h, participant_row_names.size(), [&](object_builder& object, std::size_t j) {
        json_member_sink row(object);
        emit_month_row(row, participant_row_names, j, format_iso_date(grid.dates[j]),
                       {outcome.result.expected_payments[j], outcome.exits.active_beginning[j],
                        outcome.exits.active_ending[j], outcome.result.present_values[j].sum});
    });
}

// What the participant's object holds besides its record: its benefits'
// outcomes, its monthly rows (kept in `rows` when given) and the traced
// participant's rows.
struct participant_object_parts {
    const std::vector<benefit_definition>& benefits;
    const std::vector<benefit_outcome>& outcomes; // one a benefit, in order
    const participant_grid& grid;
    monthly_rows* rows;
    std::size_t h;
};

// The participant's object members, its benefits' result objects and
// monthly rows written in their places.
class participant_object_sink : public json_member_sink {
public:
    participant_object_sink(object_builder& object, const participant_outcome& outcome,
                            const participant_object_parts& parts)
        : json_member_sink(object), outcome_(outcome), parts_(parts) {}
    void benefits(std::string_view name) {
        json& list = object_.add(name);
        list = json::array();
        list.get_ref<json::array_t&>().reserve(parts_.outcomes.size());
        for (std::size_t i = 0; i < parts_.outcomes.size(); ++i) {
            write_benefit_result(list.emplace_back(), parts_.benefits[i], parts_.outcomes[i]);
        }
    }
    // As JSON rows or, with rows kept, as a row set of them named by a
    // stand-in.
    void monthly(std::string_view name) {
        json& monthly = object_.add(name);
        if (parts_.rows != nullptr) {
            monthly = stand_in(stand_in_kind::participant_rows,
                               keep_rows(*parts_.rows, outcome_.result, outcome_.exits, parts_.h));
        } else {
            write_monthly_objects(monthly, outcome_, parts_.grid, parts_.h);
        }
    }

private:
    const participant_outcome& outcome_;
    const participant_object_parts& parts_;
};

// The participant's result object, written in `place`; the traced
// participant's object ends with its decrement and payment rows.
void write_participant_object(json& place, const participant_outcome& outcome, const participant_object_parts& parts,
                              bool trace, json& payment_rows) {
    // Room for the emitter's members and the trace's two (result_tree.h).
    const participant_record record = record_of(outcome);
    const auto emit = [&](auto& sink) { emit_participant_members(sink, record); };
    object_builder object(place, member_count(emit) + (trace ? 2 : 0));
    participant_object_sink sink(object, outcome, parts);
    emit(sink);
    if (trace) {
        object.add("decrements", std::move(outcome.exits.trace_rows.tree()));
        object.add("payments", std::move(payment_rows));
    }
}

} // namespace

void project_participant(participant_result& result, json& place, const json& object, const valuation_basis& basis,
                         const table_set& tables, bool trace, monthly_rows* rows, request_series* series,
                         std::size_t trace_byte_limit) {
    const participant member = read_participant(object, basis, series != nullptr ? &series->formulas : nullptr);
    // With the request's series, the grid, the exits and the benefits'
    // scratch reuse the storage of the participant before; storage of its
    // own is made only without one (empty exits already hold an array).
    std::optional<participant_grid> own_grid;
    std::optional<decrement_projection> own_exits;
    std::optional<benefit_scratch> own_scratch;
    participant_grid& grid = series != nullptr ? series->grid : own_grid.emplace();
    decrement_projection& exits = series != nullptr ? series->exits : own_exits.emplace();
    benefit_scratch& scratch = series != nullptr ? series->scratch : own_scratch.emplace();
    if (series == nullptr || !series->grid_of.same_as(member)) {
        // Forgotten first: a failed fill leaves no grid to reuse. The
        // survival curves follow from the grid's death probabilities.
        const shared_grid_parts kept =
            series != nullptr ? series->grid_of.parts_shared_with(member) : shared_grid_parts{};
        if (series != nullptr) series->grid_of.forget();
        scratch.curves.forget();
        fill_participant_grid(grid, member, basis, tables, series, kept);
        if (series != nullptr) series->grid_of.keep(member);
    }
    fill_decrements(exits, member, basis, tables, grid, trace);

    std::optional<formula_context> own_formulas;
    formula_context& formulas = series != nullptr ? series->formula_values : own_formulas.emplace();
    set_formula_inputs(formulas, member, object, grid);
    scenario_builder scenario(formulas, grid);
    const projection_tables view{tables, grid.dates};

    const std::size_t h = static_cast<std::size_t>(basis.horizon_months);
    result.expected_payments.assign(h, 0.0);
    // Cleared as bytes (all-zero bits are {0, 0}): a block at a time rather
    // than a sum at a time.
    static_assert(std::is_trivially_copyable_v<compensated_sum>);
    result.present_values.resize(h);
    std::memset(static_cast<void*>(result.present_values.data()), 0, h * sizeof(compensated_sum));
    result.working_life_years = exits.working_life_years;
    result.totals = liability_totals{};

    // Filled for the traced participant only.
    payment_trace payment_rows;
    payment_rows.byte_limit = trace_byte_limit;
    if (trace) payment_rows.rows.reset(json::array());
    participant_valuation valuation{member,       object,  basis,  grid,  view,
                                   exits,        formulas, scenario, result, trace,
                                   payment_rows, series,   0,        exits.final_active,
                                   std::nullopt, scratch};

    // With rows kept, the result is a record rather than an object (the
    // traced participant keeps its object, trace rows and all).
    const bool record = rows != nullptr && !trace;
    const bool keep_result = rows == nullptr || !rows->summaries_only;
    const std::size_t first_benefit = record ? rows->benefits.size() : 0;
    std::vector<benefit_outcome> outcomes; // for the participant's object
    value_benefits(valuation, member.benefits, result.totals, keep_result && record ? rows : nullptr,
                   keep_result && !record ? &outcomes : nullptr);

    const bool unextinguished = valuation.terminal_exposure > 1e-10;
    if (unextinguished && basis.terminal_policy == "RequireExtinguished") {
        throw std::invalid_argument("Unextinguished terminal exposure for " + member.id +
                                    "; extend the horizon or provide an explicit contractual stop age.");
    }
    result.trace_too_long = payment_rows.too_long;
    result.warning_count = static_cast<std::int64_t>(unextinguished) +
                           static_cast<std::int64_t>(formulas.table_fallback_count > 0);

    const participant_outcome outcome{member, exits, result, valuation.terminal_exposure, unextinguished, formulas};
    if (!keep_result) {
        place = json();
    } else if (record) {
        place = stand_in(stand_in_kind::record, keep_record(*rows, outcome, first_benefit, h));
    } else {
        const participant_object_parts parts{member.benefits, outcomes, grid, rows, h};
        // The trace rows' text, for the room of the answer written from
        // `rows` (rows too long for the answer were let go, and it fails).
        if (trace && rows != nullptr && !payment_rows.too_long) {
            rows->trace_rows += exits.trace_rows_text;
            rows->trace_rows += trace_text{payment_rows.text_bytes, payment_rows.numbers};
        }
        write_participant_object(place, outcome, parts, trace, payment_rows.rows.tree());
    }
}

} // namespace zrval::projection
