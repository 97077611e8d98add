// The single-calculation operations on the actuarial kernels: "mortality",
// "decrements", "lifeAnnuity", "lifeInsurance", "puc", "ean",
// "medicalCost", "workingLife", "earsl" and "gainLoss". Each reads its
// members in a fixed order (the first bad one decides the message), calls
// its kernel and writes its members in a fixed order.
#include <stdexcept>
#include <string>
#include <vector>

#include "valuation/kernels/guards.h"
#include "valuation/kernels/kernels.h"
#include "valuation/model/kernel_inputs.h"
#include "valuation/model/result_tree.h"
#include "valuation/request/operations.h"

namespace zrval::projection {

namespace {

// The longest series a request may give as "amounts", "rates", weights or yearly figures; each
// read_number_array call here passes it as the cap.
inline constexpr std::uint64_t max_series = 2400;
// One more than max_series, and used only for the two survival curves of the life operations.
inline constexpr std::uint64_t max_curve = 2401;

// A JSON boolean by strict access: the library's own errors for a missing
// member or another type.
bool read_strict_bool(const json& request, const char* name) {
    // A number such as 1 or the string "true" is rejected, not converted. The library's errors
    // derive from std::exception, so they reach the caller as the failure envelope.
    return request.at(name).get<bool>();
}

// Replaces whatever `place` held. A count of zero still gives an empty array, not null.
void write_number_array(json& place, const double* first, std::size_t count) {
    place = json::array();
    for (std::size_t i = 0; i < count; ++i) place.push_back(first[i]);
}

// The members of "lifeAnnuity" and "lifeInsurance"; the guarantee and the
// timing are an annuity's own and read only for it.
struct life_inputs {
    // Payment amounts, capped at max_series values, while the two survival curves below may each
    // hold one value more.
    std::vector<double> amounts;
    std::vector<double> member_survival;
    std::vector<double> spouse_survival;
    std::int32_t payments_per_year = 1;
    // Stays 0 for "lifeInsurance", which never reads a guarantee.
    std::int32_t guarantee = 0;
    // Points at the string inside the request tree, so it is valid only while the request lives.
    const std::string* recipient = nullptr;
    double coverage = 0.0;
    double event_mass = 0.0;
    // Stays false for "lifeInsurance", which never reads "due".
    bool due = false;
    double rate = 0.0;
};

// Members are read in the order below, so when several are bad, the first one read decides the
// message. "guaranteePeriods" and "due" are read only when `annuity` is true.
life_inputs read_life_inputs(const json& request, bool annuity) {
    life_inputs in;
    in.amounts = read_number_array(request, "amounts", max_series);
    in.member_survival = read_number_array(request, "memberSurvival", max_curve);
    in.spouse_survival = read_number_array(request, "spouseSurvival", max_curve);
    // Between 1 and 365 payments a year, inclusive.
    in.payments_per_year = read_int_in_range(request, "paymentsPerYear", 1, 365);
    if (annuity) in.guarantee = read_int_in_range(request, "guaranteePeriods", 0, 2400);
    in.recipient = &require_text_member(request, "recipient");
    in.coverage = read_finite_number(request, "coverage");
    in.event_mass = read_finite_number(request, "eventMass");
    if (annuity) in.due = read_strict_bool(request, "due");
    in.rate = read_finite_number(request, "discountRate");
    return in;
}

// Both totals are summed over every row before anything is written, so "pvfb" and
// "expectedPayments" come ahead of "rows". An empty row list still writes "rows" as an empty
// array.
void write_payment_rows(json& result, const std::vector<payment_row>& rows) {
    compensated_sum pvfb;
    compensated_sum expected;
    for (const payment_row& row : rows) {
        compensated_add(pvfb, row.present_value);
        compensated_add(expected, row.expected_payment);
    }
    object_builder out(result, 3);
    out.add("pvfb", pvfb.sum);
    out.add("expectedPayments", expected.sum);
    json& written = out.add("rows");
    written = json::array();
    for (const payment_row& row : rows) {
        // Each row becomes an object of nine members, always in this order.
        object_builder object(written.emplace_back(), 9);
        object.add("timeYears", row.time_years);
        object.add("amountPerPayment", row.amount);
        object.add("lifeWeight", row.life_weight);
        object.add("eventMass", row.event_mass);
        object.add("coverageGivenEvent", row.coverage);
        object.add("expectedPayment", row.expected_payment);
        object.add("discountFactor", row.discount_factor);
        object.add("presentValue", row.present_value);
        object.add("remainingPv", row.remaining_pv);
    }
}

} // namespace

// "reconciliation" is PVFB minus accrued liability minus PV of future normal costs. For example,
// pvfb 100, accrued 60 and future costs 40 give 0.
void write_valuation_result(json& result, const liability_result& r) {
    object_builder out(result, 6);
    out.add("pvfb", r.pvfb);
    out.add("accruedLiability", r.accrued_liability);
    out.add("normalCost", r.normal_cost);
    out.add("pvFutureNormalCosts", r.pv_future_normal_costs);
    out.add("allocationRate", r.allocation_rate);
    out.add("reconciliation", r.pvfb - r.accrued_liability - r.pv_future_normal_costs);
}

void run_mortality(const json& request, json& result) {
    // The conversion is read and checked first, so an unknown one is reported before any number is
    // read.
    const std::string& conversion = require_text_member(request, "conversion");
    if (conversion != "ConstantForce" && conversion != "UniformDeaths") {
        throw std::invalid_argument("Unknown mortality conversion.");
    }
    // Each year must be in 1..9999. Nothing here requires the projection year to follow the base
    // year.
    const std::int32_t projection_year = read_int_in_range(request, "projectionYear", 1, 9999);
    const std::int32_t base_year = read_int_in_range(request, "baseYear", 1, 9999);
    const double improvement = read_finite_number(request, "improvement");
    const double annual_q = read_finite_number(request, "annualQ");
    // The annual rate is first projected from baseYear to projectionYear with the improvement.
    // Only then is it turned into the probability for the interval of durationYears starting at
    // startFraction.
    const double projected = improved_mortality(annual_q, improvement, base_year, projection_year);
    const double duration = read_finite_number(request, "durationYears");
    const double start = read_finite_number(request, "startFraction");
    // The last argument is true only for "UniformDeaths"; "ConstantForce" passes false.
    const double q = interval_probability(projected, start, duration, conversion == "UniformDeaths");
    object_builder out(result, 3);
    out.add("projectedAnnualQ", projected);
    out.add("intervalQ", q);
    out.add("intervalSurvival", 1.0 - q);
}

void run_decrements(const json& request, json& result) {
    const std::vector<double> rates = read_number_array(request, "rates", max_series);
    // The array is read with the general cap, but exactly three rates are accepted, in the order
    // the message gives.
    if (rates.size() != 3) {
        throw std::invalid_argument("Provide retirement/termination, disability, and death rates in that order.");
    }
    const std::int32_t mode = read_int_in_range(request, "mode", 0, 3);
    const double beginning = read_finite_number(request, "beginning");
    const competing_decrement_result r = competing_decrements(rates[0], rates[1], rates[2], beginning, mode);
    object_builder out(result, 5);
    out.add("beginning", r.beginning);
    // Both arrays are written as exactly three values from the kernel's result, in the order of
    // the input rates.
    write_number_array(out.add("conditional"), r.conditional.data(), 3);
    write_number_array(out.add("eventMasses"), r.event_mass.data(), 3);
    out.add("ending", r.ending);
    json& cause_order = out.add("causeOrder");
    cause_order = json::array();
    // "causeOrder" names the three slots of "conditional" and "eventMasses", in that order.
    for (const char* cause : {"RetirementOrTermination", "Disability", "Death"}) cause_order.push_back(cause);
}

void run_life_annuity(const json& request, json& result) {
    const life_inputs in = read_life_inputs(request, true);
    write_payment_rows(result, life_annuity_payments(in.amounts, in.member_survival, in.spouse_survival, in.rate,
                                                    in.payments_per_year, in.due, in.event_mass, in.coverage,
                                                    *in.recipient, in.guarantee));
}

void run_life_insurance(const json& request, json& result) {
    // "lifeInsurance" shares the annuity's reader but passes neither a guarantee nor "due" to its
    // kernel.
    const life_inputs in = read_life_inputs(request, false);
    write_payment_rows(result, life_insurance_pv(in.amounts, in.member_survival, in.spouse_survival, in.rate,
                                                in.payments_per_year, in.event_mass, in.coverage, *in.recipient));
}

// Members are read in the order that sets which error comes first; the kernel takes them in
// another order: pvfb, past, total, next.
void run_puc(const json& request, json& result) {
    const double next = read_finite_number(request, "nextService");
    const double total = read_finite_number(request, "totalService");
    const double past = read_finite_number(request, "pastService");
    const double pvfb = read_finite_number(request, "pvfb");
    write_valuation_result(result, puc_liability(pvfb, past, total, next));
}

// As in "puc", the read order decides the first error and differs from the kernel's argument
// order: pvfb, total, future, next.
void run_ean(const json& request, json& result) {
    const double next = read_finite_number(request, "nextYearAllocationPv");
    const double future = read_finite_number(request, "futureAllocationPv");
    const double total = read_finite_number(request, "totalAllocationPv");
    const double pvfb = read_finite_number(request, "pvfb");
    write_valuation_result(result, ean_liability(pvfb, total, future, next));
}

void run_medical_cost(const json& request, json& result) {
    const medical_cost_result r = read_medical_cost(request, nullptr);
    object_builder out(result, 6);
    out.add("premium", r.premium);
    out.add("claims", r.claims);
    out.add("contribution", r.contribution);
    out.add("explicitSubsidy", r.explicit_subsidy);
    out.add("implicitSubsidy", r.implicit_subsidy);
    out.add("totalEmployerCost", r.total_employer_cost);
}

void run_working_life(const json& request, json& result) {
    // "activeEnding" is read only when midPeriod is true, and before periodsPerYear. Otherwise the
    // kernel gets an empty ending series.
    const bool mid_period = read_strict_bool(request, "midPeriod");
    std::vector<double> ending;
    if (mid_period) ending = read_number_array(request, "activeEnding", max_series);
    const std::int32_t periods = read_int_in_range(request, "periodsPerYear", 1, 365);
    const std::vector<double> beginning = read_number_array(request, "activeBeginning", max_series);
    object_builder out(result, 1);
    out.add("years", working_life(beginning, periods, mid_period, ending));
}

void run_earsl(const json& request, json& result) {
    // Weights are read before years, so a bad weights array is reported first. The kernel takes
    // years first.
    const std::vector<double> weights = read_number_array(request, "populationWeights", max_series);
    const std::vector<double> years = read_number_array(request, "workingYears", max_series);
    object_builder out(result, 1);
    out.add("years", earsl(years, weights));
}

void run_gain_loss(const json& request, json& result) {
    // The two bridges are optional, but a member that is present is read
    // whatever its value.
    std::vector<double> standalone;
    // An absent bridge leaves its vector empty, and the kernel receives it that way.
    if (request.contains("standaloneChanges")) standalone = read_number_array(request, "standaloneChanges", max_series);
    std::vector<double> sequential;
    if (request.contains("sequentialLiabilities")) {
        sequential = read_number_array(request, "sequentialLiabilities", max_series);
    }
    // actualNew is read before actualOld, the reverse of the kernel's argument order.
    const double actual_new = read_finite_number(request, "actualNew");
    const double actual_old = read_finite_number(request, "actualOld");
    const std::vector<double> liabilities = read_number_array(request, "conditionalLiabilities", max_series);
    const std::vector<double> probabilities = read_number_array(request, "probabilities", max_series);
    const reconciliation_result r =
        reconcile_liabilities(probabilities, liabilities, actual_old, actual_new, sequential, standalone);
    object_builder out(result, 6);
    out.add("expectedEndpoint", r.expected_endpoint);
    out.add("experienceDelta", r.experience_delta);
    out.add("modelChange", r.model_change);
    out.add("totalVariance", r.total_variance);
    // Unlike the fixed three values of "decrements", this array's length is whatever the kernel
    // returned.
    write_number_array(out.add("sequentialChanges"), r.sequential_changes.data(), r.sequential_changes.size());
    out.add("interactionResidual", r.interaction_residual);
}

} // namespace zrval::projection
