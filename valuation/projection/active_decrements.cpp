// An active member followed through employment month by month: the
// probability still active is split by retirement, termination, disability
// and death into exit cohorts dated at the end of each month.
#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "valuation/kernels/guards.h"
#include "valuation/kernels/kernels.h"
#include "valuation/model/result_tree.h"
#include "valuation/projection/project.h"

namespace zrval::projection {

namespace {

// Any competition text other than the three named here, including an empty one, falls back to
// constant_force; "Multiple" is also tested directly as text further down.
competition_mode competition_of(const std::string& competition) {
    if (competition == "AssociatedSingle") return competition_mode::associated_single;
    if (competition == "Multiple") return competition_mode::multiple;
    if (competition == "MortalityOnlyAssociated") return competition_mode::mortality_only_associated;
    return competition_mode::constant_force;
}

// The members of a decrement trace row, in its order: the month, its date
// and the month's numbers.
constexpr std::array<std::string_view, 8> decrement_trace_row_names = {
    "month",          "date",           "activeBeginning", "retirementMass",
    "terminationMass", "disabilityMass", "deathMass",       "activeEnding",
};
// Six: the eight names less month and date, one for each number that fill_decrements passes, from
// activeBeginning to activeEnding.
constexpr std::size_t decrement_trace_row_numbers = decrement_trace_row_names.size() - 2;

// Month j's decrement trace row, built in place in the rows' root
// (result_tree.h), and its text counted.
void add_trace_row(decrement_projection& out, std::int32_t j, std::string date,
                   const std::array<double, decrement_trace_row_numbers>& numbers) {
    // The comma or bracket before the row, the row without its values, the
    // quoted date and the numbers at their shortest.
    constexpr std::size_t fixed = 1 + object_bytes_without_values(decrement_trace_row_names) + 2 +
                                  decrement_trace_row_numbers * least_number_bytes;
    // Only the row's shortest text is counted here; numbers_past_least adds how many of the six
    // numbers need more than their shortest form.
    out.trace_rows_text.least_bytes += fixed + integer_bytes(j) + date.size();
    out.trace_rows_text.numbers += numbers_past_least(numbers);
    const auto& names = decrement_trace_row_names;
    // The row is given capacity for all eight members: month first, then date, then numbers[k]
    // under names[2 + k].
    object_builder row(out.trace_rows.tree().emplace_back(), names.size());
    row.add(names[0], j);
    row.add(names[1], std::move(date));
    for (std::size_t k = 0; k < numbers.size(); ++k) row.add(names[2 + k], numbers[k]);
}

} // namespace

// Builds a fresh result. fill_decrements takes the output by reference so that a caller can reuse
// its storage from one participant to the next.
decrement_projection project_decrements(const participant& member, const valuation_basis& basis,
                                        const table_set& tables, const participant_grid& grid, bool trace) {
    decrement_projection out;
    fill_decrements(out, member, basis, tables, grid, trace);
    return out;
}

void fill_decrements(decrement_projection& out, const participant& member, const valuation_basis& basis,
                     const table_set& tables, const participant_grid& grid, bool trace) {
    const std::int32_t horizon = basis.horizon_months;
    const std::size_t months = static_cast<std::size_t>(horizon);
    // Every part of the output is reset, because a reused one still holds the previous
    // participant's cohorts, series and trace.
    out.cohorts.clear();
    out.active_beginning.assign(months, 0.0);
    out.active_ending.assign(months, 0.0);
    out.final_active = 0.0;
    // Left as it is when already an empty array (an untraced member's).
    if (!out.trace_rows.tree().is_array() || !out.trace_rows.tree().empty()) out.trace_rows.reset(json::array());
    out.trace_rows_text = {};

    if (!member.active) {
        // An inactive member gets one cohort at month 0 with mass 1.0, so both active series stay
        // all zeros and final_active stays 0.
        out.cohorts.push_back({0, 1.0, member.status == "Survivor" ? "Survivor" : "InPayment"});
    } else {
        const projection_tables view{tables, grid.dates};
        const mortality_context mortality{view, grid.service, member.mortality_improvement,
                                          basis.valuation_date.year};
        const bool multiple = basis.competition == "Multiple";
        const std::int32_t mode = static_cast<std::int32_t>(competition_of(basis.competition));
        const bool uniform_deaths = basis.mortality_conversion == "UniformDeaths";
        table_by_id mortality_table{tables, member.mortality_table};

        // a is the probability of still being active. Once it reaches 0, for example after forced
        // retirement, the remaining months skip the work and record 0 in both series.
        double a = 1.0;
        for (std::int32_t j = 0; j < horizon; ++j) {
            const std::size_t i = static_cast<std::size_t>(j);
            out.active_beginning[i] = a;
            if (a > 0.0) {
                const double age = grid.member_age[i];
                const participant_table_context rates{view, j, grid.member_age, grid.service};
                const double r = lookup_snapshot_value(rates, member.retirement_table);
                const double t = lookup_snapshot_value(rates, member.termination_table);
                const double d = lookup_snapshot_value(rates, member.disability_table);
                // Only the three table rates are checked to lie within [0, 1]; qa comes from the
                // mortality lookup.
                require_unit_interval(r, "Retirement rate");
                require_unit_interval(t, "Termination rate");
                require_unit_interval(d, "Disability rate");
                const double qa = annual_mortality(mortality, mortality_table, j, age);

                double retirement = 0.0, termination = 0.0, disability = 0.0, death = 0.0;
                // Multiple decrements: the annual rates are summed, the total is converted once,
                // and the result is shared out pro rata. For example, r=0.1, t=0.2, d=0 and qa=0.1
                // give a total of 0.4, so retirement receives a quarter of the converted p. The
                // min clamps totals that are above 1 only by rounding.
                if (multiple) {
                    const double total = t + r + d + qa;
                    if (total > 1.0 + 1e-14) {
                        throw std::invalid_argument("Annual multiple-decrement probabilities exceed one for " +
                                                    member.id);
                    }
                    const double p = out.conversions.at(std::min(total, 1.0), age, uniform_deaths);
                    if (total != 0.0) {
                        retirement = p * r / total;
                        termination = p * t / total;
                        disability = p * d / total;
                        death = p * qa / total;
                    }
                } else {
                    // Otherwise each rate is converted on its own, and death is taken from the
                    // grid's member_death_probability for the month.
                    retirement = out.conversions.at(r, age, uniform_deaths);
                    termination = out.conversions.at(t, age, uniform_deaths);
                    disability = out.conversions.at(d, age, uniform_deaths);
                    death = grid.member_death_probability[i];
                }

                // Retirement and termination compete as a single exit event. Their sum may exceed
                // 1 only by the 1e-14 tolerance, and it is then clamped at the call.
                const double exits = retirement + termination;
                if (exits > 1.0 + 1e-14) {
                    throw std::invalid_argument("Retirement and termination interval rates exceed one.");
                }

                double exit_mass = 0.0, disability_mass = 0.0, death_mass = 0.0, ending = 0.0;
                // An exact death probability of 1 sends all of a to death without calling
                // competing_decrements, leaving ending at 0.
                if (death == 1.0) {
                    death_mass = a;
                } else {
                    const competing_decrement_result outcome =
                        competing_decrements(std::min(exits, 1.0), disability, death, a, mode);
                    exit_mass = outcome.event_mass[0];
                    disability_mass = outcome.event_mass[1];
                    death_mass = outcome.event_mass[2];
                    ending = outcome.ending;
                }
                double retirement_mass = 0.0, termination_mass = 0.0;
                // The exit mass is split back in proportion to the two rates. For example, rates
                // of 0.03 and 0.01 give retirement 0.75 of exit_mass.
                if (exits != 0.0) {
                    retirement_mass = exit_mass * retirement / exits;
                    termination_mass = exit_mass * termination / exits;
                }
                // The age at the month's end (index i + 1) is tested, so member_age needs horizon
                // + 1 entries. Anyone still active at that age retires, which sets a to 0.
                if (grid.member_age[i + 1] >= member.forced_retirement_age) {
                    retirement_mass += ending;
                    ending = 0.0;
                }
                // beginning is kept because a is overwritten next, while the trace row still needs
                // the month's opening value.
                const double beginning = a;
                a = ending;

                // Cohorts are dated at the end of month j. Masses of zero add no cohort, so a
                // month may add none, or up to four in the order Retirement, Termination,
                // Disability, Death.
                const std::int32_t exit_month = j + 1;
                if (retirement_mass > 0.0) out.cohorts.push_back({exit_month, retirement_mass, "Retirement"});
                if (termination_mass > 0.0) out.cohorts.push_back({exit_month, termination_mass, "Termination"});
                if (disability_mass > 0.0) out.cohorts.push_back({exit_month, disability_mass, "Disability"});
                if (death_mass > 0.0) out.cohorts.push_back({exit_month, death_mass, "Death"});

                if (trace) {
                    add_trace_row(out, j, format_iso_date(grid.dates[i]),
                                  {beginning, retirement_mass, termination_mass, disability_mass, death_mass, ending});
                }
            }
            // This is written even when a was already 0 and the month was skipped.
            out.active_ending[i] = a;
        }
        out.final_active = a;
    }

    // A member who is not active has none: every beginning probability is 0,
    // whose sum the empty series gives as well without the pass.
    const std::span<const double> active(out.active_beginning.data(), member.active ? months : 0);
    out.working_life_years = working_life(active, 12, false, std::span<const double>());
}

} // namespace zrval::projection
