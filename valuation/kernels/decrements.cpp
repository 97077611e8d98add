// Three competing causes of leaving active service over one interval:
// retirement or termination, disability and death, in that order.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "valuation/kernels/guards.h"
#include "valuation/kernels/kernels.h"

namespace zrval::projection {

namespace {

inline double half_off(double x) { return 1.0 - x / 2.0; }

} // namespace

competing_decrement_result competing_decrements(double exit_rate, double disability_rate, double death_rate,
                                                double beginning, std::int32_t mode) {
    require_probability(beginning, "Beginning employment probability");
    require_probability(exit_rate, "Cause probability");
    require_probability(disability_rate, "Cause probability");
    require_probability(death_rate, "Cause probability");

    const double q1 = exit_rate;
    const double q2 = disability_rate;
    const double q3 = death_rate;
    competing_decrement_result r;
    std::array<double, 3>& c = r.conditional;

    switch (static_cast<competition_mode>(mode)) {
    case competition_mode::associated_single:
        c[0] = half_off(q2) * q1 * half_off(q3);
        c[1] = half_off(q1) * q2 * half_off(q3);
        c[2] = half_off(q1) * q3 * half_off(q2);
        // A certain exit takes whatever the other causes leave.
        if (q1 > 0.9999999999) c[0] = (1.0 - c[1]) - c[2];
        break;
    case competition_mode::multiple:
        c = {q1, q2, q3};
        break;
    case competition_mode::mortality_only_associated: { // death alone a single-decrement rate
        const double k = half_off(q3);
        const double a = q1 / k;
        const double g = q2 / k;
        const double m = g + 2.0 - a;
        const double u = m * m - g * 8.0;
        if (u < -1e-14) throw std::invalid_argument("Mortality-only competition has invalid square-root domain.");
        const double t = (m - std::sqrt(std::max(u, 0.0))) / 2.0;
        if (!(half_off(t) > 0.0)) throw std::invalid_argument("Mortality-only competition has invalid denominator.");
        const double o = a / half_off(t);
        require_probability(t, "Recovered single disability rate");
        require_probability(o, "Recovered single exit rate");
        c = {q1, q2, half_off(o) * q3 * half_off(t)};
        break;
    }
    default: { // competition_mode::constant_force and above
        for (double q : {q1, q2, q3}) {
            if (!(q < 1.0)) {
                throw std::invalid_argument(
                    "Constant-force competing causes require rates below one; use an explicit terminal event.");
            }
        }
        const double mu1 = -std::log1p(-q1);
        const double mu2 = -std::log1p(-q2);
        const double mu3 = -std::log1p(-q3);
        const double mu = mu1 + mu2 + mu3;
        if (mu != 0.0) {
            const double total = -std::expm1(-mu);
            c = {(mu1 * total) / mu, (mu2 * total) / mu, (mu3 * total) / mu};
        } else {
            c = {0.0, 0.0, 0.0};
        }
        break;
    }
    }

    const double s = c[0] + c[1] + c[2];
    if (s > 1.0 + 1e-14) {
        throw std::invalid_argument("Competing probabilities exceed one; automatic normalization is not enabled.");
    }
    for (std::size_t k = 0; k < 3; ++k) {
        require_probability(c[k], "Adjusted cause probability");
        r.event_mass[k] = beginning * c[k];
    }
    r.beginning = beginning;
    const double left = 1.0 - s;
    r.ending = left > 0.0 ? beginning * left : 0.0;
    return r;
}

} // namespace zrval::projection
