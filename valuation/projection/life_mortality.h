#pragma once
// One life's probability of death in each month of the grid: the life's
// table is found at its first lookup, and the last annual probability and
// its conversion are kept for the months that read them again.
#include <cstdint>
#include <string_view>

#include "valuation/kernels/civil_date.h"
#include "valuation/kernels/kernels.h"
#include "valuation/kernels/tables.h"
#include "valuation/projection/monthly_conversions.h"

namespace zrval::projection {

// What every life of one grid is looked up and converted with.
struct grid_mortality_rules {
    const mortality_context& mortality;
    const civil_date* dates; // the grid's, months 0..H
    double terminal_age = 0.0;
    bool constant_force = true; // mortality conversion other than "UniformDeaths"
    // Under constant force, no improvement and no improvement failure: an
    // annual probability is then the table's value as it stands.
    bool unimproved = false;
    std::int32_t base_year = 0; // the improvement's, or the valuation year
    monthly_conversions* conversions = nullptr; // null: each conversion made afresh
};

grid_mortality_rules make_grid_mortality_rules(const mortality_context& mortality, const civil_date* dates,
                                               double terminal_age, bool constant_force,
                                               monthly_conversions* conversions);

class life_mortality {
public:
    life_mortality(const table_set& tables, std::string_view table_id) : table_(tables, table_id) {}

    // Month j's probability of death of the life aged `age`: certain from
    // the terminal age on, with no table read. Under constant force a
    // month's probability depends on the annual one only (where in the year
    // of age the month lies does not matter), so the last conversion serves
    // the months that read the same annual probability.
    double at(const grid_mortality_rules& rules, std::int32_t j, double age);

    // Writes out[j], out[j + 1], ... while month j's probability is the last
    // one without a lookup: under constant force and without improvement, an
    // age strictly inside the step interval that the table kept, short of
    // the terminal age, in a year the improvement accepts, reads that
    // interval's value again, and when it is the last annual probability the
    // month's probability is the last one. Returns the first month (at most
    // `end`) left for at(). The ages and the dates' years never decrease
    // from one month to the next (ages counted in completed months).
    std::int32_t fill_kept(const grid_mortality_rules& rules, const double* ages, double* out, std::int32_t j,
                           std::int32_t end) const;

private:
    bool reads_last_annual(const grid_mortality_rules& rules, std::int32_t j, double age) const;

    table_by_id table_;
    improvement_memo improved_;
    bool held_ = false; // a conversion is kept
    double annual_ = 0.0;
    double monthly_ = 0.0;
};

} // namespace zrval::projection
