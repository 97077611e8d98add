// A cohort's payments booked a whole schedule at once (the short path's
// runs) against month by month through the general path: every figure, the
// evaluation count and the first failure must be the same, whatever the
// contingency, timing, unit, frequency, deferral, guarantee and source of
// the amount, and wherever a sum, payment, amount or the evaluation budget
// fails first.
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/valuation/projection_fixture.h"
#include "valuation/kernels/kernels.h"
#include "valuation/model/participant_schema.h"
#include "valuation/projection/benefit_payments.h"

namespace zv = zrval::projection;
using zv::json;

namespace {

constexpr std::int32_t horizon = 60;

struct schedule_terms {
    const char* contingency = "Member";
    bool beginning = true;
    std::int32_t deferral = 0;
    std::int32_t guarantee = 0;
    std::uint64_t evaluations_before = 0; // the participant's count so far
    bool trend_known = false; // an earlier participant found every trend factor
};

// What booking a benefit's cohorts left: the cohorts' sums, the monthly
// output and the counts, or the failure text.
struct booked {
    std::vector<double> figures;
    std::uint64_t evaluations = 0;
    std::int64_t fallbacks = 0;
    std::string failure;
    bool operator==(const booked&) const = default;
};

// The member survives month by month and dies out at month 50; the second
// life declines from the start.
std::vector<double> member_survival(std::int32_t exit_month) {
    std::vector<double> s(horizon + 1, 0.0);
    s[static_cast<std::size_t>(exit_month)] = 1.0;
    for (std::int32_t t = exit_month; t < horizon; ++t)
        s[static_cast<std::size_t>(t + 1)] = t + 1 >= 50 ? 0.0 : (1.0 - 0.004 * (1.0 + t / 9.0)) * s[t];
    return s;
}

booked book(const json& definition, const schedule_terms& terms, bool whole_schedule) {
    zv::participant_grid grid = projection_test::make_grid(horizon);
    for (std::size_t j = 0; j < grid.spouse_survival.size(); ++j) grid.spouse_survival[j] = 1.0 - 0.009 * j;
    zv::valuation_basis basis;
    basis.horizon_months = horizon;
    basis.comparison_months = 24;
    basis.payments_at_beginning = terms.beginning;
    const std::vector<zv::benefit_definition> defs = zv::read_benefits(
        json{{"benefits", json::array({definition})}}, zv::build_shared_participant_schema(json::object()));
    const zv::benefit_definition& b = defs.at(0);
    zv::table_set tables;
    const zv::projection_tables view{tables, grid.dates};
    zv::formula_context formulas;
    formulas.participant_id = "P1";
    formulas.evaluation_count = terms.evaluations_before;
    zv::scenario_builder scenario(formulas.values, grid);
    zv::participant_result output;
    output.expected_payments.assign(horizon, 0.0);
    output.present_values.assign(horizon, zv::compensated_sum{});
    std::vector<double> trend_factors(horizon + 1, 0.0);
    std::vector<double> per_payment(horizon + 1, std::numeric_limits<double>::quiet_NaN());
    zv::formula_amounts memo;
    memo.reset(horizon + 1);
    const double trend = zv::read_number_or(b.definition, "annualTrend", 0.0);
    if (terms.trend_known)
        for (std::int32_t t = 0; t <= horizon; ++t) trend_factors[t] = zv::compound_annual_rate(trend, t / 12.0);
    const zv::life_contingency contingency = zv::classify_life_contingency(terms.contingency);
    const std::int32_t step = 12 / b.payments_per_year;
    const std::vector<zv::exit_cohort> cohorts = {
        {0, 0.25, "Retirement"}, {3, 0.125, "Retirement"}, {7, 0.3, "Retirement"}, {7, 0.2, "Termination"}};
    zv::benefit_words words; // the first cohort's, given to the later ones
    booked out;
    try {
        for (const zv::exit_cohort& cohort : cohorts) {
            const std::vector<double> survival = member_survival(cohort.exit_month);
            zv::contractual_amount_context amount{b, cohort, trend, scenario, formulas, view};
            amount.trend_factors = &trend_factors;
            amount.formula_memo = &memo;
            zv::cohort_payment_totals totals;
            zv::payment_trace trace{zv::tree_root(json::array())};
            zv::payment_context context{b, grid, amount, cohort, basis, output, totals, std::nullopt, false, &trace};
            context.per_payment_amounts = &per_payment;
            zv::annuity_schedule s;
            s.start = cohort.exit_month + terms.deferral;
            s.first = s.start + (terms.beginning ? 0 : step);
            s.last = terms.beginning ? horizon - 1 : horizon;
            s.step = step;
            s.guarantee = terms.guarantee;
            s.due = terms.beginning;
            s.survival = &survival;
            s.second = &grid.spouse_survival;
            s.contingency = contingency.kind;
            if (whole_schedule) {
                words.give(context);
                zv::book_annuity_payments(context, s);
                words.keep(context);
            } else {
                for (std::int32_t t = s.first; t <= s.last; t += step) {
                    const std::int32_t k = t - s.start;
                    const bool certain = s.guarantee > 0 && (s.due ? k < s.guarantee : k <= s.guarantee);
                    const std::size_t ti = static_cast<std::size_t>(t);
                    const double x = certain ? 1.0
                                             : zv::life_contingency_survival(survival[ti], grid.spouse_survival[ti],
                                                                             contingency);
                    zv::project_benefit_payments(context, t, x, false);
                }
            }
            out.figures.insert(out.figures.end(), {totals.present_value.sum, totals.present_value.compensation,
                                                   totals.expected_payments.sum, totals.endpoint_value.sum});
        }
    } catch (const std::exception& e) {
        out.failure = e.what();
        return out; // what was booked before a failure is abandoned
    }
    for (std::size_t j = 0; j < static_cast<std::size_t>(horizon); ++j)
        out.figures.insert(out.figures.end(), {output.expected_payments[j], output.present_values[j].sum,
                                               output.present_values[j].compensation});
    out.evaluations = formulas.evaluation_count;
    out.fallbacks = formulas.table_fallback_count;
    return out;
}

json definition(const json& changes) {
    json b = {{"id", "Pension"},       {"recipient", "Member"}, {"kind", "Annuity"},    {"unit", "PerPayment"},
              {"paymentsPerYear", 12}, {"deferralMonths", 0},   {"guaranteeMonths", 0}, {"coverage", 0.9},
              {"participation", 0.8},  {"annualLapse", 0},      {"triggers", {"Retirement"}}};
    for (auto it = changes.begin(); it != changes.end(); ++it) b[it.key()] = it.value();
    return b;
}

void expect_same_booking(const json& changes, const schedule_terms& terms) {
    const json d = definition(changes);
    const booked at_once = book(d, terms, true);
    const booked by_month = book(d, terms, false);
    EXPECT_EQ(at_once, by_month) << changes.dump() << " " << terms.contingency << " beginning " << terms.beginning
                                 << " deferral " << terms.deferral << " guarantee " << terms.guarantee << ": "
                                 << at_once.failure << " / " << by_month.failure;
}

} // namespace

TEST(PaymentRuns, BookAsTheGeneralPathDoes) {
    const json sources[] = {json{{"amount", 500}, {"annualTrend", 0.025}},
                            json{{"formula", "return 500.0 * Current.TrendFactor + Current.Month;"},
                                 {"annualTrend", 0.04}},
                            json{{"formula", "return 500.0 * Current.ExitAge;"}}};
    const json frequencies[] = {json{{"unit", "PerPayment"}, {"paymentsPerYear", 12}},
                                json{{"unit", "Annual"}, {"paymentsPerYear", 4}},
                                json{{"unit", "Monthly"}, {"paymentsPerYear", 12}}};
    for (const char* contingency : {"Member", "Spouse", "Joint", "LastSurvivor", "Survivor"})
        for (const bool beginning : {true, false})
            for (const json& source : sources)
                for (const json& frequency : frequencies)
                    for (const std::int32_t deferral : {0, 3})
                        for (const std::int32_t guarantee : {0, 5}) {
                            json changes = source;
                            changes.update(frequency);
                            expect_same_booking(changes, {contingency, beginning, deferral, guarantee});
                        }
}

TEST(PaymentRuns, FailFirstWhereTheGeneralPathDoes) {
    // Amounts near the end of the range, growing fast: a cohort's running
    // sum, a month's sum, a payment or an amount fails first, in the runs
    // and between them. With every trend factor known before (as an earlier
    // participant of the request leaves them), the first cohort books in
    // runs too.
    for (const bool trend_known : {false, true})
        for (const double amount : {1e300, 1e302, 2.5118864315094487e+305, 1e304, 1e305, 1e306, 1e307, 1e308})
            for (const double trend : {0.5, 7.9, 30.0})
                for (const bool beginning : {true, false}) {
                    schedule_terms terms{"Member", beginning};
                    terms.trend_known = trend_known;
                    expect_same_booking({{"amount", amount}, {"annualTrend", trend}}, terms);
                    terms.contingency = "Joint";
                    expect_same_booking({{"formula", "return " + std::to_string(amount) + " * Current.TrendFactor;"},
                                         {"annualTrend", trend}, {"unit", "Monthly"}},
                                        terms);
                }
    // The evaluation budget runs out inside a run, alone or after a
    // cohort's sum has failed.
    for (const std::uint64_t left : {1, 40, 70, 138})
        for (const double amount : {500.0, 7.9432823472423989e+306}) {
            schedule_terms terms;
            terms.evaluations_before = zv::max_formula_evaluations - left;
            expect_same_booking({{"formula", "return " + std::to_string(amount) + " * Current.TrendFactor;"},
                                 {"annualTrend", 0.5}, {"coverage", 1}, {"participation", 1}},
                                terms);
        }
}
