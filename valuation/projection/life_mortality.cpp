/*
 * Gives one life's probability of death in each grid month, reusing the last annual probability
 * and its conversion whenever a month would read them again. make_grid_mortality_rules fixes what
 * every life of one grid shares: the terminal age, the conversion kind, the base year and an
 * optional conversion memo. at() looks up and converts a month's probability and keeps the
 * resulting pair. fill_kept writes runs of months that repeat that pair without a lookup, so it
 * only fills once an earlier at() has kept one.
 */
#include "valuation/projection/life_mortality.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zrval::projection {

grid_mortality_rules make_grid_mortality_rules(const mortality_context& mortality, const civil_date* dates,
                                               double terminal_age, bool constant_force,
                                               monthly_conversions* conversions) {
    const mortality_improvement_terms& terms = mortality.improvement;
    grid_mortality_rules rules{mortality, dates};
    rules.terminal_age = terminal_age;
    rules.constant_force = constant_force;
    // True only under constant force with zero improvement and no failure entries, where an annual
    // probability is the table's value itself.
    rules.unimproved = constant_force && terms.improvement == 0.0 && terms.failure.empty();
    rules.base_year = terms.base_year.value_or(mortality.valuation_year);
    rules.conversions = conversions;
    return rules;
}

bool life_mortality::reads_last_annual(const grid_mortality_rules& rules, std::int32_t j, double age) const {
    // The lookup's checks were passed by the kept value; those of the
    // improvement depend on the year alone.
    if (!held_ || !rules.unimproved || !table_.holds_kept_step(age) || table_.kept_step_value() != annual_)
        return false;
    const std::int32_t year = rules.dates[static_cast<std::size_t>(j)].year;
    return rules.base_year > 0 && year >= rules.base_year && year <= 9999 && table_.found_by_age();
}

double life_mortality::at(const grid_mortality_rules& rules, std::int32_t j, double age) {
    // Returned before any table read, so the kept pair stays as it was.
    if (age >= rules.terminal_age) return 1.0;
    if (reads_last_annual(rules, j, age)) return monthly_;
    const double q = annual_mortality(rules.mortality, table_, j, age, improved_);
    // Under constant force the same annual q gives the same monthly p, so the kept one serves.
    // Non-finite ages are excluded because they always go to the conversion.
    if (rules.constant_force && held_ && q == annual_ && std::isfinite(age)) return monthly_;
    const double p = rules.conversions != nullptr ? rules.conversions->at(q, age, !rules.constant_force)
                                                  : monthly_probability(q, age, !rules.constant_force);
    // Set only after the conversion returns, so a conversion that throws leaves the earlier pair
    // in place.
    held_ = true;
    annual_ = q;
    monthly_ = p;
    return p;
}

std::int32_t life_mortality::fill_kept(const grid_mortality_rules& rules, const double* ages, double* out,
                                       std::int32_t j, std::int32_t end) const {
    // reads_last_annual's tests, those that hold for every month hoisted.
    if (!held_ || !rules.unimproved || !table_.found_by_age() || table_.kept_step_value() != annual_ ||
        rules.base_year <= 0)
        return j;
    const double terminal = rules.terminal_age;
    if (j >= end) return j;
    // Neither ages nor years decrease: once month j qualifies, the run lasts
    // until an age reaches the interval's upper key or the terminal age,
    // provided the last month's year is still one the improvement accepts.
    const std::size_t first = static_cast<std::size_t>(j);
    const std::int32_t first_year = rules.dates[first].year;
    if (ages[first] < terminal && table_.holds_kept_step(ages[first]) && first_year >= rules.base_year &&
        first_year <= 9999) {
        const double bound = std::min(table_.kept_step_upper(), terminal);
        // Ages never decrease, so this finds the first month at or past the bound. For example,
        // with a bound of 66 the run stops at the first month aged 66.
        const double* stop = std::lower_bound(ages + first, ages + end, bound);
        const std::int32_t run_end = static_cast<std::int32_t>(stop - ages);
        // Years never decrease and the first month's year already passed the base-year test, so
        // checking the run's last year covers every month in it.
        if (rules.dates[static_cast<std::size_t>(run_end - 1)].year <= 9999) {
            std::fill(out + first, out + run_end, monthly_);
            return run_end;
        }
    }
    // Otherwise months are tested one at a time, stopping at the first that fails.
    for (; j < end; ++j) {
        const std::size_t i = static_cast<std::size_t>(j);
        const double age = ages[i];
        const std::int32_t year = rules.dates[i].year;
        if (!(age < terminal) || !table_.holds_kept_step(age) || year < rules.base_year || year > 9999) break;
        out[i] = monthly_;
    }
    return j;
}

} // namespace zrval::projection
