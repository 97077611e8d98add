#pragma once
// Small project requests for the projection tests: a flat mortality table,
// a retiree with a level monthly annuity and an active member who retires at
// a forced age.
#include <string>
#include <vector>

#include "valuation/request/operations.h"
#include "valuation/request/readers.h"

namespace project_test {

using zrval::projection::json;

inline json basis(int horizon, const char* policy = "StopAndDisclose") {
    return {{"valuationDate", "2026-01-01"},
            {"horizonMonths", horizon},
            {"comparisonMonths", 0},
            {"discountRate", 0.05},
            {"terminalAge", 120},
            {"monthConvention", "CompletedMonths"},
            {"paymentTiming", "BeginningOfMonth"},
            {"competition", "AssociatedSingle"},
            {"mortalityConversion", "ConstantForce"},
            {"terminalPolicy", policy},
            {"method", "Both"}};
}

inline json flat_table(const char* id, double rate) {
    return {{"id", id},         {"axis", "Age"},           {"keys", {0}},
            {"values", {rate}}, {"interpolation", "Step"}, {"boundary", "Hold"}};
}

inline json annuity(const char* trigger, double annual_amount = 1200.0) {
    return {{"id", "Pension"},       {"recipient", "Member"}, {"kind", "Annuity"},    {"unit", "Annual"},
            {"paymentsPerYear", 12}, {"deferralMonths", 0},   {"guaranteeMonths", 0}, {"coverage", 1},
            {"participation", 1},    {"annualLapse", 0},      {"triggers", {trigger}}, {"amount", annual_amount}};
}

inline json retiree(const std::string& id) {
    return {{"id", id},
            {"status", "Retiree"},
            {"birthDate", "1956-01-01"},
            {"hireDate", "1986-01-01"},
            {"annualSalary", 0},
            {"salaryGrowth", 0},
            {"forcedRetirementAge", 65},
            {"mortalityTable", "q"},
            {"benefits", json::array({annuity("InPayment")})}};
}

inline json active(const std::string& id) {
    return {{"id", id},
            {"status", "Active"},
            {"birthDate", "1966-01-01"},
            {"hireDate", "2016-01-01"},
            {"annualSalary", 60000},
            {"salaryGrowth", 0.03},
            {"forcedRetirementAge", 61},
            {"allocationBasis", "LevelDollar"},
            {"mortalityTable", "q"},
            {"benefits", json::array({annuity("Retirement")})}};
}

// Braces around one participant object would make a copy of it rather
// than an array, so the lives come as a vector.
inline json request(const std::vector<json>& participants, int horizon = 24, double q = 0.01) {
    json people = json::array();
    for (const json& p : participants) people.push_back(p);
    return {{"operation", "project"},
            {"basis", basis(horizon)},
            {"tables", json::array({flat_table("q", q)})},
            {"participants", std::move(people)}};
}

// The failure text of a request answered through the envelope, or "" on
// success.
inline std::string failure_of(const json& request) {
    const json response = json::parse(zrval::projection::evaluate_json(request.dump()));
    return response.at("success").get<bool>() ? std::string() : response.at("error").get<std::string>();
}

} // namespace project_test
