#pragma once
// The valuation basis of a project request: the assumptions and conventions
// that hold for every participant of the run.
#include <cstdint>
#include <string>

#include "valuation/kernels/civil_date.h"
#include "valuation/model/member_readers.h"

namespace zrval::projection {

struct valuation_basis {
    civil_date valuation_date;          // month 0 of the projection grid
    std::int32_t horizon_months = 0;    // H
    std::int32_t comparison_months = 0; // month of the expected end-point liabilities
    std::int32_t normal_cost_months = 12;
    double discount_rate = 0.0; // flat annual effective rate
    double terminal_age = 150.0;
    std::string month_convention;
    std::string payment_timing;
    std::string competition;
    std::string mortality_conversion;
    std::string terminal_policy;
    std::string method;
    bool payments_at_beginning = true;
    std::string yield_curve; // snapshot id; empty for the flat rate
};

// Reads and checks the request's "basis" member. Fails with
// std::invalid_argument or the JSON library's errors; nothing is kept of a
// failed read.
valuation_basis read_basis(const json& request);

// The probability of death within the month of age that begins at `age`
// under the basis's conversion (ConstantForce unless "UniformDeaths").
double monthly_probability(const valuation_basis& basis, double q, double age);

} // namespace zrval::projection
