#pragma once
// The member's survival after exit by month 0..H for the exit cohorts of a
// participant: 0 before the exit month, 1 at it (0 for a death or survivor
// cohort), then each month's survival times one less the month's death
// probability. Each curve is a chain of products whose latency bounds it,
// so the curves of up to four cohorts are computed side by side, for about
// the time of one.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "valuation/projection/projection_inputs.h"

namespace zrval::projection {

class survival_curves {
public:
    static constexpr std::size_t batch = 4;

    // The curve of cohorts[index] over months 0..horizon. When it is not
    // held, it is computed along with those of the next cohorts that
    // `wanted` accepts (the ones likely asked for next), up to `batch` in all.
    template <class Wanted>
    const std::vector<double>& of(const std::vector<exit_cohort>& cohorts, std::size_t index, Wanted wanted,
                                  const std::vector<double>& death_probability, std::size_t horizon) {
        const exit_cohort& cohort = cohorts[index];
        for (std::size_t k = 0; k < count_; ++k)
            if (held_[k] == index && held_month_[k] == cohort.exit_month && held_dead_[k] == starts_dead(cohort))
                return curves_[k];
        count_ = 0;
        held_[count_++] = index;
        for (std::size_t j = index + 1; j < cohorts.size() && count_ < batch; ++j)
            if (wanted(cohorts[j])) held_[count_++] = j;
        compute(cohorts, death_probability, horizon);
        return curves_[0];
    }

    // Drops the curves held (their storage stays): needed whenever the death
    // probabilities change. A curve held for a cohort at the same index, exit
    // month and start is kept for another participant on the same grid.
    void forget() { count_ = 0; }

private:
    // Whether the cohort's member is dead from its exit (a death or a
    // survivor's cohort), so that its curve starts at 0 rather than 1.
    static bool starts_dead(const exit_cohort& cohort) {
        return cohort.event == "Death" || cohort.event == "Survivor";
    }

    void compute(const std::vector<exit_cohort>& cohorts, const std::vector<double>& death_probability,
                 std::size_t horizon);

    std::array<std::vector<double>, batch> curves_;
    std::array<std::size_t, batch> held_{};
    std::array<std::int32_t, batch> held_month_{};
    std::array<bool, batch> held_dead_{};
    std::size_t count_ = 0;
};

} // namespace zrval::projection
