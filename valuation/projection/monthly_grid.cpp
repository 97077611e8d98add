// The monthly grid of one participant: dates, ages and service at each month
// of the horizon, discount factors, the probability that each life dies
// within each month, and the related lives' survival from the valuation date.
#include <cmath>

#include "valuation/kernels/guards.h"
#include "valuation/kernels/kernels.h"
#include "valuation/projection/project.h"

namespace zrval::projection {

participant_grid build_participant_grid(const participant& member, const json& object, const valuation_basis& basis,
                                        const table_set& tables) {
    const std::int32_t horizon = basis.horizon_months;
    const std::size_t points = static_cast<std::size_t>(horizon) + 1;
    participant_grid g;
    // Sized up front so that the table views below cover every month; a
    // month is filled before anything reads it.
    g.dates.assign(points, basis.valuation_date);
    g.member_age.assign(points, 0.0);
    g.service.assign(points, 0.0);
    g.spouse_age.assign(points, 0.0);
    g.dependent_age.assign(points, 0.0);
    g.discount_factor.assign(points, 0.0);
    g.member_death_probability.assign(points - 1, 0.0);
    g.spouse_death_probability.assign(points - 1, 0.0);
    g.dependent_death_probability.assign(points - 1, 0.0);
    g.spouse_survival.assign(points, 1.0);
    g.dependent_survival.assign(points, 1.0);

    const projection_tables view{tables, g.dates};
    const mortality_context mortality{view, g.service, member.mortality_improvement, basis.valuation_date.year};
    const std::string_view convention = basis.month_convention;

    // Month j's probability of death of a life aged `age`: certain from the
    // terminal age on, with no table read. Under constant force a month's
    // probability depends on the annual one only (where in the year of age
    // the month lies does not matter), so a life's last conversion is kept
    // for the months that read the same annual probability.
    const bool constant_force = basis.mortality_conversion != "UniformDeaths";
    struct conversion {
        bool held = false;
        double annual = 0.0;
        double monthly = 0.0;
    };
    conversion member_last, spouse_last, dependent_last;
    const auto death_probability = [&](const std::string& table, std::int32_t j, double age, conversion& last) {
        if (age >= basis.terminal_age) return 1.0;
        const double q = annual_mortality(mortality, table, j, age);
        if (constant_force && last.held && q == last.annual && std::isfinite(age)) return last.monthly;
        const double p = monthly_probability(q, age, !constant_force);
        last = {true, q, p};
        return p;
    };

    for (std::int32_t j = 0; j <= horizon; ++j) {
        const std::size_t i = static_cast<std::size_t>(j);
        g.dates[i] = add_months(basis.valuation_date, j);
        g.member_age[i] = age_service_between(member.birth_date, g.dates[i], convention);
        g.service[i] = age_service_between(member.hire_date, g.dates[i], convention);
        if (member.spouse_birth_date) {
            g.spouse_age[i] = age_service_between(*member.spouse_birth_date, g.dates[i], convention);
        }
        if (member.dependent_birth_date) {
            g.dependent_age[i] = age_service_between(*member.dependent_birth_date, g.dates[i], convention);
        }

        const double rate = basis.yield_curve.empty()
                                ? basis.discount_rate
                                : table_value_at_month(view, basis.yield_curve, j, g.member_age[i], g.service[i]);
        g.discount_factor[i] = 1.0 / compound_annual_rate(rate, j / 12.0);

        if (j == horizon) break;
        g.member_death_probability[i] = death_probability(member.mortality_table, j, g.member_age[i], member_last);
        if (member.spouse_birth_date) {
            g.spouse_death_probability[i] = death_probability(member.spouse_mortality_table, j, g.spouse_age[i], spouse_last);
        }
        if (member.dependent_birth_date) {
            g.dependent_death_probability[i] =
                death_probability(member.dependent_mortality_table, j, g.dependent_age[i], dependent_last);
        }
        g.spouse_survival[i + 1] = (1.0 - g.spouse_death_probability[i]) * g.spouse_survival[i];
        g.dependent_survival[i + 1] = (1.0 - g.dependent_death_probability[i]) * g.dependent_survival[i];
    }
    return g;
}

} // namespace zrval::projection
