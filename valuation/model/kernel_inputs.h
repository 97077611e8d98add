#pragma once
// Reading the kernels' inputs from a request: table snapshots, the rate
// tables and mortality improvement that a participant names, and a block of
// medical cost inputs. The kernels see only the plain values read here.
// Every reader fails with std::invalid_argument or the JSON library's own
// error, as the member readers of readers.h do.
#include <string_view>

#include "valuation/kernels/kernels.h"
#include "valuation/kernels/tables.h"
#include "valuation/model/member_readers.h"

namespace zrval::projection {

// One snapshot ("keys", "values", "interpolation", "boundary"), checked
// against every table rule; its axis is left empty.
table_snapshot read_table_snapshot(const json& snapshot);

// The request's "tables": at most 1000 snapshots with unique ids and axes.
table_set read_table_snapshots(const json& request);

// The table that the participant's text member (for example
// "retirementTable") names. A member that is not text is kept as the failure
// of every lookup through it, so that a participant whose rates are never
// looked up does not fail.
participant_rate_table read_participant_rate_table(const json& participant, std::string_view member);
// The same from the member already found (null when absent).
participant_rate_table read_participant_rate_table(const json* value, std::string_view member);

// The participant's "mortalityImprovement" and "mortalityBaseYear". A member
// that is not valid is kept as the failure of the first mortality lookup.
mortality_improvement_terms read_mortality_improvement(const json& participant);
// The same from the two members already found (each null when absent).
mortality_improvement_terms read_mortality_improvement(const json* improvement, const json* base_year);

// The factors that a projection supplies itself instead of reading them.
struct medical_cost_factors {
    double age = 0.0;
    double trend = 0.0;
};

// Reads a block's cost inputs in one fixed order (the first bad member
// decides the message). Without `factors` the block's own "trendFactor" and
// "ageFactor" are read in their places.
medical_cost_inputs read_medical_cost_inputs(const json& block, const medical_cost_factors* factors);

// The block's inputs read as above and projected.
inline medical_cost_result read_medical_cost(const json& block, const medical_cost_factors* factors) {
    return medical_cost_projection(read_medical_cost_inputs(block, factors));
}

} // namespace zrval::projection
