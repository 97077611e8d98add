#pragma once
// A small monthly grid for the projection tests: member aged 60, spouse 58,
// dependent 10 and 30 years of service at the valuation date 2025-01-31,
// discounted at 5% a year.
#include <cmath>
#include <cstdint>

#include "valuation/kernels/civil_date.h"
#include "valuation/projection/projection_inputs.h"

namespace projection_test {

inline zrval::projection::participant_grid make_grid(std::int32_t horizon) {
    namespace zv = zrval::projection;
    zv::participant_grid g;
    const zv::civil_date start{2025, 1, 31};
    for (std::int32_t j = 0; j <= horizon; ++j) {
        const double years = j / 12.0;
        g.dates.push_back(zv::add_months(start, j));
        g.member_age.push_back(60.0 + years);
        g.service.push_back(30.0 + years);
        g.spouse_age.push_back(58.0 + years);
        g.dependent_age.push_back(10.0 + years);
        g.discount_factor.push_back(1.0 / std::pow(1.05, years));
        g.spouse_survival.push_back(1.0);
        g.dependent_survival.push_back(1.0);
        if (j < horizon) {
            g.member_death_probability.push_back(0.001);
            g.spouse_death_probability.push_back(0.0);
            g.dependent_death_probability.push_back(0.0);
        }
    }
    return g;
}

} // namespace projection_test
