#include "valuation/projection/benefit_payments.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/valuation/projection_fixture.h"
#include "valuation/kernels/kernels.h"
#include "valuation/model/participant_schema.h"

namespace zv = zrval::projection;
namespace zf = zrval::formula;
using zv::json;

namespace {

json benefit(const json& changes, const char* remove = nullptr) {
    json b = {{"id", "Pension"},       {"recipient", "Member"}, {"kind", "Annuity"},    {"unit", "PerPayment"},
              {"paymentsPerYear", 12}, {"deferralMonths", 0},   {"guaranteeMonths", 0}, {"coverage", 1},
              {"participation", 1},    {"annualLapse", 0},      {"triggers", {"Retirement"}},
              {"amount", 100}};
    for (auto it = changes.begin(); it != changes.end(); ++it) b[it.key()] = it.value();
    if (remove != nullptr) b.erase(remove);
    return b;
}

// One participant's projection state around the payment booking: a grid of
// H months, its benefits read and compiled, its monthly output and one
// cohort's running totals.
class Harness {
public:
    Harness(const json& benefits, std::int32_t horizon, bool beginning, std::int32_t comparison = 12)
        : grid(projection_test::make_grid(horizon)), tables_view{tables, grid.dates}, scenario(formulas.values, grid) {
        basis.horizon_months = horizon;
        basis.comparison_months = comparison;
        basis.payments_at_beginning = beginning;
        basis.payment_timing = beginning ? "BeginningOfMonth" : "EndOfMonth";
        defs = zv::read_benefits(json{{"benefits", benefits}}, zv::build_shared_participant_schema(json::object()));
        formulas.participant_id = "P1";
        formulas.values["ee.salary"] = zf::make_double_value(60000);
        output.expected_payments.assign(static_cast<std::size_t>(horizon), 0.0);
        output.present_values.assign(static_cast<std::size_t>(horizon), zv::compensated_sum{});
    }

    // Books the payment months with their life weights for one benefit and
    // cohort, the way the cohort valuation does.
    void book(std::size_t benefit_index, const zv::exit_cohort& cohort, const std::vector<std::int32_t>& months,
              double weight = 1.0, bool traced = false) {
        const zv::benefit_definition& b = defs.at(benefit_index);
        zv::contractual_amount_context amount{b, cohort, zv::read_number_or(b.definition, "annualTrend", 0.0),
                                              scenario, formulas, tables_view};
        zv::payment_context context{b,      grid,   amount, cohort, basis, output, totals, zv::read_stop_age(b),
                                    traced, &trace};
        for (std::int32_t t : months) zv::project_benefit_payments(context, t, weight, b.kind == "Insurance");
    }

    std::string failure(std::size_t benefit_index, const zv::exit_cohort& cohort, std::int32_t t) {
        try {
            book(benefit_index, cohort, {t});
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    zv::valuation_basis basis;
    zv::participant_grid grid;
    zv::table_set tables;
    zv::projection_tables tables_view;
    zv::formula_context formulas;
    zv::scenario_builder scenario;
    std::vector<zv::benefit_definition> defs;
    zv::participant_result output;
    zv::cohort_payment_totals totals;
    zv::payment_trace trace{zv::tree_root(json::array()), std::size_t{1} << 20};
    json& rows = trace.rows.tree();
};

const zv::exit_cohort retired_now{0, 1.0, "Retirement"};

TEST(BenefitPayments, UnitConversionOfAnnuities) {
    const struct {
        const char* unit;
        int per_year;
        double amount;
        double per_payment;
    } cases[] = {{"Annual", 12, 1200, 100}, {"Monthly", 4, 100, 300}, {"PerPayment", 12, 250, 250},
                 {"Annual", 1, 1200, 1200}};
    for (const auto& c : cases) {
        Harness h(json::array({benefit({{"unit", c.unit}, {"paymentsPerYear", c.per_year}, {"amount", c.amount}})}),
                  24, true);
        h.book(0, retired_now, {0}, 1.0, true);
        EXPECT_EQ(h.output.expected_payments[0], c.per_payment) << c.unit << " " << c.per_year;
        EXPECT_EQ(h.rows.at(0).at("contractualAmount").get<double>(), c.per_payment);
    }
    // Insurance amounts are used as they are.
    Harness h(json::array({benefit({{"kind", "Insurance"}, {"unit", "Annual"}, {"amount", 1200}})}), 24, true);
    h.book(0, retired_now, {5});
    EXPECT_EQ(h.output.expected_payments[4], 1200.0);
}

TEST(BenefitPayments, GridSlots) {
    Harness insurance(json::array({benefit({{"kind", "Insurance"}})}), 24, true);
    insurance.book(0, retired_now, {0, 1, 24});
    EXPECT_EQ(insurance.output.expected_payments[0], 200.0); // months 0 and 1 share slot 0
    EXPECT_EQ(insurance.output.expected_payments[23], 100.0);

    Harness arrears(json::array({benefit({})}), 24, false);
    arrears.book(0, retired_now, {1, 24});
    EXPECT_EQ(arrears.output.expected_payments[0], 100.0);
    EXPECT_EQ(arrears.output.expected_payments[23], 100.0);
    EXPECT_EQ(arrears.failure(0, retired_now, 0), "Payment is outside monthly output grid.");

    Harness advance(json::array({benefit({})}), 24, true);
    advance.book(0, retired_now, {0, 23});
    EXPECT_EQ(advance.output.expected_payments[0], 100.0);
    EXPECT_EQ(advance.output.expected_payments[23], 100.0);
    EXPECT_EQ(advance.failure(0, retired_now, 24), "Payment is outside monthly output grid.");
}

TEST(BenefitPayments, NothingIsBookedWithoutWeightOrPastTheStopAge) {
    // Member aged 60 + t/12: at month 24 the member is exactly 62.
    Harness h(json::array({benefit({{"stopAge", 62}})}), 24, false);
    h.book(0, retired_now, {1000}, 0.0, true); // weight 0: not even the slot is checked
    h.book(0, retired_now, {24}, 1.0, true);
    EXPECT_TRUE(h.rows.empty());
    EXPECT_EQ(h.totals.expected_payments.sum, 0.0);
    EXPECT_EQ(h.formulas.values.count("current.age"), 0u); // no amount was asked for
    h.book(0, retired_now, {23});
    EXPECT_EQ(h.output.expected_payments[22], 100.0);
}

TEST(BenefitPayments, LapseRunsFromTheExitMonth) {
    Harness h(json::array({benefit({{"annualLapse", 0.1}})}), 36, false, 0);
    h.book(0, zv::exit_cohort{6, 1.0, "Retirement"}, {30}, 1.0, true);
    h.book(0, zv::exit_cohort{6, 1.0, "Retirement"}, {3}, 1.0, true);
    EXPECT_NEAR(h.rows.at(0).at("coverage").get<double>(), 0.81, 1e-15);
    EXPECT_EQ(h.rows.at(1).at("coverage").get<double>(), 1.0); // before the exit month: no lapse

    Harness partial(json::array({benefit({{"coverage", 0.5}, {"participation", 0.8}})}), 24, false);
    partial.book(0, zv::exit_cohort{0, 0.25, "Retirement"}, {12}, 0.5);
    EXPECT_EQ(partial.output.expected_payments[11], 100 * 0.25 * 0.5 * (0.8 * 0.5));
}

TEST(BenefitPayments, BookingsAndEndPointValue) {
    Harness h(json::array({benefit({})}), 24, false, 12);
    h.book(0, zv::exit_cohort{0, 0.5, "Retirement"}, {6, 12, 18}, 0.9);
    const double e = 100 * 0.5 * 0.9;
    EXPECT_EQ(h.output.expected_payments[5], e);
    EXPECT_EQ(h.output.present_values[5].sum, e * h.grid.discount_factor[6]);
    EXPECT_DOUBLE_EQ(h.totals.expected_payments.sum, 3 * e);
    EXPECT_DOUBLE_EQ(h.totals.present_value.sum,
                     e * (h.grid.discount_factor[6] + h.grid.discount_factor[12] + h.grid.discount_factor[18]));
    // Month 6 lies before the comparison month; month 12 counts at its own
    // value, month 18 discounted back to month 12.
    EXPECT_DOUBLE_EQ(h.totals.endpoint_value.sum, e + e / std::sqrt(1.05));
}

TEST(BenefitPayments, PlainAmountsAndFormulasPayTheSame) {
    // The amount path grows the amount by the trend from month 0; a formula
    // timed at payment reads the same factor as Current.TrendFactor.
    const json benefits = json::array({
        benefit({{"id", "Plain"}, {"unit", "Annual"}, {"amount", 1200}, {"annualTrend", 0.03}}),
        benefit({{"id", "ByFormula"}, {"unit", "Annual"}, {"annualTrend", 0.03},
                 {"formula", "return 0.02 * EE.Salary * Current.TrendFactor;"}},
                "amount"),
        benefit({{"id", "AtExit"}, {"unit", "Annual"}, {"annualTrend", 0.03}, {"formulaTiming", "AtExit"},
                 {"formula", "double x = 1200 * Current.TrendFactor; return x;"}},
                "amount"),
    });
    const zv::exit_cohort cohort{0, 0.7, "Retirement"};
    std::vector<std::int32_t> months;
    for (std::int32_t t = 1; t <= 36; ++t) months.push_back(t);

    std::vector<std::vector<double>> expected(3), present(3);
    std::vector<std::uint64_t> evaluations(3);
    for (std::size_t i = 0; i < 3; ++i) {
        Harness h(benefits, 36, false);
        h.book(i, cohort, months);
        expected[i] = h.output.expected_payments;
        for (const auto& v : h.output.present_values) present[i].push_back(v.sum);
        evaluations[i] = h.formulas.evaluation_count;
    }
    EXPECT_EQ(expected[1], expected[0]);
    EXPECT_EQ(present[1], present[0]);
    EXPECT_DOUBLE_EQ(expected[0][11], 100 * 0.7 * 1.03); // month 12: one year of trend
    EXPECT_EQ(evaluations[0], 0u);
    EXPECT_EQ(evaluations[1], 36u); // evaluated at every payment
    // Timed at exit: evaluated once, at month 0's trend, for every payment.
    EXPECT_EQ(evaluations[2], 1u);
    for (double e : expected[2]) EXPECT_EQ(e, 100 * 0.7);
}

TEST(BenefitPayments, MedicalCostComponents) {
    const json block = {{"premium", 1000}, {"claims", 1200},       {"contribution", 100},      {"ageFactor", 1},
                        {"calibration", 1}, {"administrationLoad", 0}, {"employerShare", 0.8}, {"employerCap", -5},
                        {"capEnabled", false}};
    const struct {
        const char* component;
        double annual;
    } cases[] = {{"Explicit", 700}, {"Implicit", 160}, {"Both", 860}};
    for (const auto& c : cases) {
        json medical = block;
        medical["component"] = c.component;
        Harness h(json::array({benefit({{"unit", "Annual"}, {"paymentsPerYear", 1}, {"medicalCost", medical}},
                                       "amount")}),
                  24, false);
        h.book(0, retired_now, {12});
        EXPECT_DOUBLE_EQ(h.output.expected_payments[11], c.annual) << c.component;
    }

    // From the Medicare age on (the member is 61 at month 12) the
    // post-Medicare inputs apply; without them the amount fails.
    json medical = block;
    medical["component"] = "Explicit";
    medical["medicareAge"] = 61;
    json post = block;
    post["premium"] = 500;
    Harness without(json::array({benefit({{"medicalCost", medical}}, "amount")}), 24, false);
    EXPECT_EQ(without.failure(0, retired_now, 11), "");
    EXPECT_EQ(without.failure(0, retired_now, 12), "Post-Medicare cost inputs required.");
    medical["postMedicare"] = post;
    Harness with(json::array({benefit({{"unit", "Annual"}, {"paymentsPerYear", 1}, {"medicalCost", medical}},
                                      "amount")}),
                 24, false);
    with.book(0, retired_now, {12});
    EXPECT_DOUBLE_EQ(with.output.expected_payments[11], 500 * 0.8 - 100);
}

TEST(BenefitPayments, OverflowFailures) {
    Harness h(json::array({benefit({{"id", "Huge"}, {"amount", 1e308}, {"annualTrend", 100}}),
                           benefit({{"id", "Wide"}, {"amount", 1e308}, {"unit", "Monthly"}, {"paymentsPerYear", 1}})}),
              24, false);
    EXPECT_EQ(h.failure(0, retired_now, 12), "Nonfinite contractual amount in Huge");
    EXPECT_EQ(h.failure(1, retired_now, 12), "Payment overflow in Wide");
}

TEST(BenefitPayments, TraceRows) {
    Harness h(json::array({benefit({{"annualLapse", 0.1}})}), 24, false);
    h.book(0, zv::exit_cohort{2, 0.5, "Termination"}, {14}, 0.75, true);
    ASSERT_EQ(h.rows.size(), 1u);
    const json& row = h.rows[0];
    const char* names[] = {"benefit",    "event",          "exitMonth", "paymentMonth",    "date",
                           "contractualAmount", "eventMass", "lifeWeight", "coverage", "expectedPayment",
                           "discountFactor",    "presentValue"};
    std::size_t i = 0;
    for (const auto& [name, value] : row.items()) EXPECT_EQ(name, names[i++]);
    EXPECT_EQ(i, std::size(names));
    EXPECT_EQ(row["benefit"], "Pension");
    EXPECT_EQ(row["event"], "Termination");
    EXPECT_EQ(row["exitMonth"], 2);
    EXPECT_EQ(row["paymentMonth"], 14);
    EXPECT_EQ(row["date"], "2026-03-31");
    EXPECT_EQ(row["eventMass"], 0.5);
    EXPECT_EQ(row["lifeWeight"], 0.75);
    EXPECT_NEAR(row["coverage"].get<double>(), 0.9, 1e-15);
    EXPECT_EQ(row["discountFactor"].get<double>(), h.grid.discount_factor[14]);
    EXPECT_EQ(row["presentValue"].get<double>(), h.output.present_values[13].sum);
    // The row's share of the answer is counted short of its text (with the
    // comma before it), never over.
    EXPECT_EQ(h.trace.row_count, 1u);
    EXPECT_LE(h.trace.text_bytes, row.dump().size() + 1);
    EXPECT_GE(h.trace.text_bytes + 7 * 21, row.dump().size() + 1);

    // Rows whose text would pass the answer's limit are let go, and no more
    // are kept; they are still counted.
    h.trace.text_bytes = h.trace.byte_limit - 100;
    h.book(0, retired_now, {5, 6}, 1.0, true);
    EXPECT_TRUE(h.trace.too_long);
    EXPECT_TRUE(h.rows.empty());
    EXPECT_EQ(h.trace.row_count, 3u);

    // The traced participant's rows are bounded; untraced booking is not.
    h.trace.row_count = zv::max_payment_trace_rows;
    EXPECT_NO_THROW(h.book(0, retired_now, {5}));
    EXPECT_EQ(h.trace.row_count, zv::max_payment_trace_rows);
    try {
        h.book(0, retired_now, {5}, 1.0, true);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Payment trace exceeds 100000 rows; shorten horizon or select fewer benefits.");
    }
}

} // namespace

namespace {

// A benefit's cohorts booked as the cohort valuation books them, with the
// trend factors and formula amounts shared across cohorts: month by month
// through project_benefit_payments, or a whole schedule at once. Returns
// each cohort's three running sums in order.
std::vector<double> book_cohorts(Harness& h, bool whole_schedule, std::int32_t guarantee) {
    const zv::benefit_definition& b = h.defs.at(0);
    const std::size_t points = h.grid.dates.size();
    std::vector<double> trend_factors(points, 0.0);
    zv::formula_amounts memo;
    memo.reset(points);
    std::vector<double> survival(points, 0.0);
    const std::vector<zv::exit_cohort> cohorts = {
        {0, 0.25, "Retirement"}, {3, 0.125, "Retirement"}, {7, 0.3, "Retirement"}, {7, 0.2, "Termination"}};
    std::vector<double> sums;
    for (const zv::exit_cohort& cohort : cohorts) {
        const std::size_t m = static_cast<std::size_t>(cohort.exit_month);
        std::fill(survival.begin(), survival.end(), 0.0);
        survival[m] = 1.0;
        for (std::size_t t = m; t + 1 < points; ++t) survival[t + 1] = (1.0 - 0.013 * (1.0 + t / 7.0)) * survival[t];
        zv::contractual_amount_context amount{b, cohort, 0.025, h.scenario, h.formulas, h.tables_view};
        amount.trend_factors = &trend_factors;
        amount.formula_memo = &memo;
        zv::cohort_payment_totals totals;
        zv::payment_context context{b, h.grid, amount, cohort, h.basis, h.output, totals, std::nullopt, false, &h.trace};
        const std::int32_t last = h.basis.horizon_months - 1;
        if (whole_schedule) {
            zv::annuity_schedule schedule;
            schedule.first = cohort.exit_month;
            schedule.last = last;
            schedule.start = cohort.exit_month;
            schedule.guarantee = guarantee;
            schedule.survival = &survival;
            schedule.second = &h.grid.spouse_survival;
            schedule.contingency = zv::classify_life_contingency("Member").kind;
            zv::book_annuity_payments(context, schedule);
        } else {
            for (std::int32_t t = cohort.exit_month; t <= last; ++t) {
                const bool certain = t - cohort.exit_month < guarantee;
                zv::project_benefit_payments(context, t, certain ? 1.0 : survival[static_cast<std::size_t>(t)], false);
            }
        }
        sums.insert(sums.end(), {totals.present_value.sum, totals.expected_payments.sum, totals.endpoint_value.sum});
    }
    return sums;
}

} // namespace

TEST(BenefitPayments, ScheduleBooksEveryPaymentAsMonthByMonth) {
    // Later cohorts reuse the amounts that earlier ones found; every figure
    // and the evaluation count must be the month-by-month ones to the bit.
    const json amounts[] = {json{{"amount", 500}, {"annualTrend", 0.025}},
                            json{{"formula", "return 500.0 * Current.TrendFactor + Current.Month;"}},
                            json{{"formula", "return 500.0 * Current.ExitAge;"}}};
    for (const json& source : amounts) {
        for (std::int32_t guarantee : {0, 5}) {
            json changes = source;
            changes["unit"] = "Annual";
            changes["paymentsPerYear"] = 12;
            Harness by_month(json::array({benefit(changes, source.contains("formula") ? "amount" : nullptr)}), 60,
                             true, 24);
            Harness at_once(json::array({benefit(changes, source.contains("formula") ? "amount" : nullptr)}), 60,
                            true, 24);
            const std::string what = source.dump() + " guarantee " + std::to_string(guarantee);
            EXPECT_EQ(book_cohorts(at_once, true, guarantee), book_cohorts(by_month, false, guarantee)) << what;
            EXPECT_EQ(at_once.formulas.evaluation_count, by_month.formulas.evaluation_count) << what;
            for (std::size_t j = 0; j < 60; ++j) {
                EXPECT_EQ(at_once.output.expected_payments[j], by_month.output.expected_payments[j]) << what << j;
                EXPECT_EQ(at_once.output.present_values[j].sum, by_month.output.present_values[j].sum) << what << j;
                EXPECT_EQ(at_once.output.present_values[j].compensation,
                          by_month.output.present_values[j].compensation) << what << j;
            }
        }
    }
}
