#pragma once
// What one participant's projection lays out before its benefits are valued:
// the monthly grid (months 0..H) and the exit cohorts. The grid and cohort
// stages fill these plain records; the formula evaluation, contractual
// amounts and payment booking only read them.
#include <cstdint>
#include <string>
#include <vector>

#include "valuation/kernels/civil_date.h"

namespace zrval::projection {

// Series by month. Points 0..H unless noted; 0..H-1 for the death
// probabilities (month j runs from date j to date j + 1).
struct participant_grid {
    std::vector<civil_date> dates; // valuation date plus j months
    std::vector<double> member_age;
    std::vector<double> service;
    std::vector<double> spouse_age;    // 0 without a spouse
    std::vector<double> dependent_age; // 0 without a dependent
    std::vector<double> discount_factor;
    std::vector<double> member_death_probability;    // 0..H-1
    std::vector<double> spouse_death_probability;    // 0..H-1
    std::vector<double> dependent_death_probability; // 0..H-1
    std::vector<double> spouse_survival;             // from the valuation date
    std::vector<double> dependent_survival;
};

// A group of the member's probability that leaves at one month by one event:
// "Retirement", "Termination", "Disability", "Death", "InPayment" or
// "Survivor".
struct exit_cohort {
    std::int32_t exit_month = 0; // 0..H
    double mass = 0.0;
    std::string event;
};

} // namespace zrval::projection
