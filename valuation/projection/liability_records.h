#pragma once
// The records that the stages of the project operation share: the eight
// running liability figures of a benefit, a participant and the project, what
// one participant's projection hands back, and the liability object written
// from the figures.
#include <vector>

#include "valuation/kernels/guards.h"
#include "valuation/request/readers.h"

namespace zrval::projection {

struct liability_totals {
    compensated_sum pvfb;
    compensated_sum ean_accrued_liability;
    compensated_sum ean_normal_cost;
    compensated_sum puc_accrued_liability;
    compensated_sum puc_normal_cost;
    compensated_sum expected_payments; // undiscounted
    compensated_sum expected_endpoint_ean_liability;
    compensated_sum expected_endpoint_puc_liability;
};

struct participant_result {
    json result;                                  // the participant's result object
    std::vector<double> expected_payments;        // by month 0..H-1
    std::vector<compensated_sum> present_values;  // by month 0..H-1
    double working_life_years = 0.0;
    liability_totals totals;
};

// Adds each of the benefit's eight running sums into the participant's, in
// the order of the record; a compensation term is never carried over.
void add_liability_totals(liability_totals& into, const liability_totals& from);

// {"pvfb":..,"eanAccruedLiability":..,"eanNormalCost":..,"pucAccruedLiability":..,
//  "pucNormalCost":..,"expectedPayments":..,"expectedEndpointEanLiability":..,
//  "expectedEndpointPucLiability":..}, each the running sum as a float.
json write_liabilities(const liability_totals& totals);

} // namespace zrval::projection
