#include "valuation/projection/monthly_conversions.h"

#include <bit>
#include <cmath>

#include "valuation/kernels/kernels.h"

namespace zrval::projection {

double monthly_conversions::at(double q, double age, bool uniform_deaths) {
    // A non-finite age fails in the conversion whatever the rate: never
    // answered from memory.
    if (!std::isfinite(age)) return monthly_probability(q, age, uniform_deaths);
    std::int32_t month = 0;
    if (uniform_deaths) {
        // The month monthly_probability starts the interval at, clamped as
        // it clamps the start to 0..11/12.
        const double m = month_of_year_of_age(age);
        if (!(m >= 0.0)) return monthly_probability(q, age, true);
        month = m > 11.0 ? 11 : static_cast<std::int32_t>(m);
    }
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(q);
    const std::uint64_t mixed = (bits ^ (bits >> 29) ^ static_cast<std::uint64_t>(month)) * 0x9E3779B97F4A7C15ull;
    slot& s = slots_[static_cast<std::size_t>(mixed >> 58) & (size - 1)];
    if (s.month == month && s.q_bits == bits && s.uniform == uniform_deaths) return s.monthly;
    const double p = monthly_probability(q, age, uniform_deaths);
    s = {bits, month, uniform_deaths, p};
    return p;
}

} // namespace zrval::projection
