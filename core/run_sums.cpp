/*
 * Builds the tables SumByRuns reads: for one discount step s, entry n holds the sums over j < n of
 * s^j, j s^j and j^2 s^j, plus s^n.
 */
#include "core/run_sums.h"

namespace qn::core::detail {

GeometricSums::GeometricSums(double s, std::int32_t m) {
    // Clamped to 1..kLongest so the arrays never overrun; m = 12 fills entries 0 through 12 and
    // leaves the rest unset.
    const std::int32_t last = std::min(std::max(m, 1), kLongest);
    double sj = 1.0;
    p0_[0] = p1_[0] = p2_[0] = 0.0;
    power_[0] = 1.0;
    for (std::int32_t j = 0; j < last; ++j) {
        const double jd = j;
        p0_[j + 1] = p0_[j] + sj;
        p1_[j + 1] = p1_[j] + jd * sj;
        p2_[j + 1] = p2_[j] + jd * jd * sj;
        sj *= s;
        power_[j + 1] = sj;
    }
}

}  // namespace qn::core::detail
