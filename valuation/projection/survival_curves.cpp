#include "valuation/projection/survival_curves.h"

#include <algorithm>

namespace zrval::projection {

void survival_curves::compute(const std::vector<exit_cohort>& cohorts, const std::vector<double>& death_probability,
                              std::size_t horizon) {
    // Unused slots start at the horizon and so take no step.
    std::size_t exit_month[batch];
    double value[batch];
    double* out[batch];
    std::size_t from = horizon;
    for (std::size_t k = 0; k < batch; ++k) {
        exit_month[k] = horizon;
        value[k] = 0.0;
        out[k] = nullptr;
        if (k >= count_) continue;
        const exit_cohort& cohort = cohorts[held_[k]];
        const std::size_t m = static_cast<std::size_t>(cohort.exit_month);
        std::vector<double>& curve = curves_[k];
        curve.resize(horizon + 1);
        std::fill(curve.begin(), curve.begin() + static_cast<std::ptrdiff_t>(m), 0.0);
        held_month_[k] = cohort.exit_month;
        held_dead_[k] = starts_dead(cohort);
        value[k] = held_dead_[k] ? 0.0 : 1.0;
        curve[m] = value[k];
        exit_month[k] = m;
        out[k] = curve.data();
        from = std::min(from, m);
    }
    for (std::size_t t = from; t < horizon; ++t) {
        const double factor = 1.0 - death_probability[t];
#pragma GCC unroll 4
        for (std::size_t k = 0; k < batch; ++k) {
            if (t < exit_month[k]) continue;
            value[k] = factor * value[k];
            out[k][t + 1] = value[k];
        }
    }
}

} // namespace zrval::projection
