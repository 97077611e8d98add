#pragma once
// Annual probabilities turned into monthly ones, remembered: a projection
// converts the same few annual rates (a table's values) month after month
// and member after member. A month's probability depends on the annual one
// and, under uniform deaths, on the month of the year of age the month
// starts in, nothing else; a remembered answer has the bits of a fresh one.
#include <array>
#include <cstdint>

namespace zrval::projection {

class monthly_conversions {
public:
    // monthly_probability(q, age, uniform_deaths) for a q already checked
    // to lie in [0,1].
    double at(double q, double age, bool uniform_deaths);

private:
    struct slot {
        std::uint64_t q_bits = 0;
        std::int32_t month = -1; // of the year of age, 0..11 (0 under constant force); -1 empty
        bool uniform = false;
        double monthly = 0.0;
    };
    static constexpr std::size_t size = 64; // a power of two
    std::array<slot, size> slots_{};
};

} // namespace zrval::projection
