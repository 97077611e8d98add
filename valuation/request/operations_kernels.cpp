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
#include "valuation/model/tree_release.h"
#include "valuation/request/operations.h"

namespace zrval::projection {

namespace {

inline constexpr std::uint64_t max_series = 2400;
inline constexpr std::uint64_t max_curve = 2401;

// A JSON boolean by strict access: the library's own errors for a missing
// member or another type.
bool read_strict_bool(const json& request, const char* name) {
    return request.at(name).get<bool>();
}

json number_array(const double* first, std::size_t count) {
    json array = json::array();
    const tree_release_on_failure release_array(array);
    for (std::size_t i = 0; i < count; ++i) array.push_back(first[i]);
    return array;
}

// The members of "lifeAnnuity" and "lifeInsurance"; the guarantee and the
// timing are an annuity's own and read only for it.
struct life_inputs {
    std::vector<double> amounts;
    std::vector<double> member_survival;
    std::vector<double> spouse_survival;
    std::int32_t payments_per_year = 1;
    std::int32_t guarantee = 0;
    const std::string* recipient = nullptr;
    double coverage = 0.0;
    double event_mass = 0.0;
    bool due = false;
    double rate = 0.0;
};

life_inputs read_life_inputs(const json& request, bool annuity) {
    life_inputs in;
    in.amounts = read_number_array(request, "amounts", max_series);
    in.member_survival = read_number_array(request, "memberSurvival", max_curve);
    in.spouse_survival = read_number_array(request, "spouseSurvival", max_curve);
    in.payments_per_year = read_int_in_range(request, "paymentsPerYear", 1, 365);
    if (annuity) in.guarantee = read_int_in_range(request, "guaranteePeriods", 0, 2400);
    in.recipient = &require_text_member(request, "recipient");
    in.coverage = read_finite_number(request, "coverage");
    in.event_mass = read_finite_number(request, "eventMass");
    if (annuity) in.due = read_strict_bool(request, "due");
    in.rate = read_finite_number(request, "discountRate");
    return in;
}

json write_payment_rows(const std::vector<payment_row>& rows) {
    compensated_sum pvfb;
    compensated_sum expected;
    json written = json::array();
    const tree_release_on_failure release_written(written);
    for (const payment_row& row : rows) {
        compensated_add(pvfb, row.present_value);
        compensated_add(expected, row.expected_payment);
        json object = json::object();
        const tree_release_on_failure release_object(object);
        object["timeYears"] = row.time_years;
        object["amountPerPayment"] = row.amount;
        object["lifeWeight"] = row.life_weight;
        object["eventMass"] = row.event_mass;
        object["coverageGivenEvent"] = row.coverage;
        object["expectedPayment"] = row.expected_payment;
        object["discountFactor"] = row.discount_factor;
        object["presentValue"] = row.present_value;
        object["remainingPv"] = row.remaining_pv;
        written.push_back(std::move(object));
    }
    json result = object_with_room(3);
    const tree_release_on_failure release_result(result);
    result["pvfb"] = pvfb.sum;
    result["expectedPayments"] = expected.sum;
    result["rows"].swap(written);
    return result;
}

} // namespace

json write_valuation_result(const liability_result& r) {
    json result = json::object();
    const tree_release_on_failure release_result(result);
    result["pvfb"] = r.pvfb;
    result["accruedLiability"] = r.accrued_liability;
    result["normalCost"] = r.normal_cost;
    result["pvFutureNormalCosts"] = r.pv_future_normal_costs;
    result["allocationRate"] = r.allocation_rate;
    result["reconciliation"] = r.pvfb - r.accrued_liability - r.pv_future_normal_costs;
    return result;
}

json run_mortality(const json& request) {
    const std::string& conversion = require_text_member(request, "conversion");
    if (conversion != "ConstantForce" && conversion != "UniformDeaths") {
        throw std::invalid_argument("Unknown mortality conversion.");
    }
    const std::int32_t projection_year = read_int_in_range(request, "projectionYear", 1, 9999);
    const std::int32_t base_year = read_int_in_range(request, "baseYear", 1, 9999);
    const double improvement = read_finite_number(request, "improvement");
    const double annual_q = read_finite_number(request, "annualQ");
    const double projected = improved_mortality(annual_q, improvement, base_year, projection_year);
    const double duration = read_finite_number(request, "durationYears");
    const double start = read_finite_number(request, "startFraction");
    const double q = interval_probability(projected, start, duration, conversion == "UniformDeaths");
    json result = json::object();
    const tree_release_on_failure release_result(result);
    result["projectedAnnualQ"] = projected;
    result["intervalQ"] = q;
    result["intervalSurvival"] = 1.0 - q;
    return result;
}

json run_decrements(const json& request) {
    const std::vector<double> rates = read_number_array(request, "rates", max_series);
    if (rates.size() != 3) {
        throw std::invalid_argument("Provide retirement/termination, disability, and death rates in that order.");
    }
    const std::int32_t mode = read_int_in_range(request, "mode", 0, 3);
    const double beginning = read_finite_number(request, "beginning");
    const competing_decrement_result r = competing_decrements(rates[0], rates[1], rates[2], beginning, mode);
    json result = object_with_room(5);
    const tree_release_on_failure release_result(result);
    result["beginning"] = r.beginning;
    // Each array's member is made before the array: an array left without
    // its place when memory runs out could not be freed.
    json& conditional = result["conditional"];
    conditional = number_array(r.conditional.data(), 3);
    json& event_masses = result["eventMasses"];
    event_masses = number_array(r.event_mass.data(), 3);
    result["ending"] = r.ending;
    json& cause_order = result["causeOrder"];
    cause_order = json::array({"RetirementOrTermination", "Disability", "Death"});
    return result;
}

json run_life_annuity(const json& request) {
    const life_inputs in = read_life_inputs(request, true);
    return write_payment_rows(life_annuity_payments(in.amounts, in.member_survival, in.spouse_survival, in.rate,
                                                    in.payments_per_year, in.due, in.event_mass, in.coverage,
                                                    *in.recipient, in.guarantee));
}

json run_life_insurance(const json& request) {
    const life_inputs in = read_life_inputs(request, false);
    return write_payment_rows(life_insurance_pv(in.amounts, in.member_survival, in.spouse_survival, in.rate,
                                                in.payments_per_year, in.event_mass, in.coverage, *in.recipient));
}

json run_puc(const json& request) {
    const double next = read_finite_number(request, "nextService");
    const double total = read_finite_number(request, "totalService");
    const double past = read_finite_number(request, "pastService");
    const double pvfb = read_finite_number(request, "pvfb");
    return write_valuation_result(puc_liability(pvfb, past, total, next));
}

json run_ean(const json& request) {
    const double next = read_finite_number(request, "nextYearAllocationPv");
    const double future = read_finite_number(request, "futureAllocationPv");
    const double total = read_finite_number(request, "totalAllocationPv");
    const double pvfb = read_finite_number(request, "pvfb");
    return write_valuation_result(ean_liability(pvfb, total, future, next));
}

json run_medical_cost(const json& request) {
    const medical_cost_result r = read_medical_cost(request, nullptr);
    json result = json::object();
    const tree_release_on_failure release_result(result);
    result["premium"] = r.premium;
    result["claims"] = r.claims;
    result["contribution"] = r.contribution;
    result["explicitSubsidy"] = r.explicit_subsidy;
    result["implicitSubsidy"] = r.implicit_subsidy;
    result["totalEmployerCost"] = r.total_employer_cost;
    return result;
}

json run_working_life(const json& request) {
    const bool mid_period = read_strict_bool(request, "midPeriod");
    std::vector<double> ending;
    if (mid_period) ending = read_number_array(request, "activeEnding", max_series);
    const std::int32_t periods = read_int_in_range(request, "periodsPerYear", 1, 365);
    const std::vector<double> beginning = read_number_array(request, "activeBeginning", max_series);
    json result = json::object();
    const tree_release_on_failure release_result(result);
    result["years"] = working_life(beginning, periods, mid_period, ending);
    return result;
}

json run_earsl(const json& request) {
    const std::vector<double> weights = read_number_array(request, "populationWeights", max_series);
    const std::vector<double> years = read_number_array(request, "workingYears", max_series);
    json result = json::object();
    const tree_release_on_failure release_result(result);
    result["years"] = earsl(years, weights);
    return result;
}

json run_gain_loss(const json& request) {
    // The two bridges are optional, but a member that is present is read
    // whatever its value.
    std::vector<double> standalone;
    if (request.contains("standaloneChanges")) standalone = read_number_array(request, "standaloneChanges", max_series);
    std::vector<double> sequential;
    if (request.contains("sequentialLiabilities")) {
        sequential = read_number_array(request, "sequentialLiabilities", max_series);
    }
    const double actual_new = read_finite_number(request, "actualNew");
    const double actual_old = read_finite_number(request, "actualOld");
    const std::vector<double> liabilities = read_number_array(request, "conditionalLiabilities", max_series);
    const std::vector<double> probabilities = read_number_array(request, "probabilities", max_series);
    const reconciliation_result r =
        reconcile_liabilities(probabilities, liabilities, actual_old, actual_new, sequential, standalone);
    json result = object_with_room(6);
    const tree_release_on_failure release_result(result);
    result["expectedEndpoint"] = r.expected_endpoint;
    result["experienceDelta"] = r.experience_delta;
    result["modelChange"] = r.model_change;
    result["totalVariance"] = r.total_variance;
    json& sequential_changes = result["sequentialChanges"]; // made before its array (see run_decrements)
    sequential_changes = number_array(r.sequential_changes.data(), r.sequential_changes.size());
    result["interactionResidual"] = r.interaction_residual;
    return result;
}

} // namespace zrval::projection
