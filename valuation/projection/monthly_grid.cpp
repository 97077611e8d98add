// The monthly grid of one participant: dates, ages and service at each month
// of the horizon, discount factors, the probability that each life dies
// within each month, and the related lives' survival from the valuation date.
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

#include "valuation/kernels/guards.h"
#include "valuation/kernels/kernels.h"
#include "valuation/projection/project.h"

namespace zrval::projection {

namespace {

// Years from start to end under "CompletedMonths" for an end date that the
// caller knows is not before start: the calendar months between them, less
// one when end's day falls before start's day clamped to end's month. The
// same count as age_service_between's, without its checks and day numbers,
// which the grid would otherwise pay for every life in every month.
double completed_month_years(const civil_date& start, const civil_date& end) {
    const std::int32_t months = (end.year - start.year) * 12 + (end.month - start.month);
    // Every month has at least 28 days, so an earlier day needs no clamp.
    const std::int32_t length = start.day <= 28 ? 28 : days_in_month(end.year, end.month);
    const std::int32_t day = start.day < length ? start.day : length;
    return static_cast<double>(end.day < day ? months - 1 : months) / 12.0;
}

// Age or service at grid month j. Month 0 goes through the full conversion,
// which checks both dates and their order; every later grid date follows
// the valuation date, so from month 1 on completed months are counted here.
double years_at_month(const civil_date& start, const participant_grid& g, std::size_t j,
                      std::string_view convention, bool completed_months) {
    if (j == 0 || !completed_months) return age_service_between(start, g.dates[j], convention);
    return completed_month_years(start, g.dates[j]);
}

// Years from start at every grid month under "CompletedMonths": month 0
// through the full conversion, which alone can fail, the rest counted.
void fill_completed_years(std::vector<double>& years, const civil_date& start, const std::vector<civil_date>& dates,
                          std::string_view convention) {
    years[0] = age_service_between(start, dates[0], convention);
    for (std::size_t j = 1; j < dates.size(); ++j) years[j] = completed_month_years(start, dates[j]);
}

} // namespace

bool grid_inputs::same_as(const participant& member) const {
    const mortality_improvement_terms& terms = member.mortality_improvement;
    return held_ && birth_date_ == member.birth_date && hire_date_ == member.hire_date &&
           spouse_birth_date_ == member.spouse_birth_date && dependent_birth_date_ == member.dependent_birth_date &&
           mortality_table_ == member.mortality_table && spouse_mortality_table_ == member.spouse_mortality_table &&
           dependent_mortality_table_ == member.dependent_mortality_table && same_improvement(terms);
}

bool grid_inputs::same_improvement(const mortality_improvement_terms& terms) const {
    // By its bits, so that -0 and +0 are not taken for one.
    return std::bit_cast<std::uint64_t>(improvement_.improvement) == std::bit_cast<std::uint64_t>(terms.improvement) &&
           improvement_.base_year == terms.base_year && improvement_.failure == terms.failure;
}

shared_grid_parts grid_inputs::parts_shared_with(const participant& member) const {
    shared_grid_parts parts;
    parts.service = held_ && hire_date_ == member.hire_date;
    // A related life's mortality reads the service and the improvement.
    const bool same_context = parts.service && same_improvement(member.mortality_improvement);
    parts.spouse = same_context && spouse_birth_date_ == member.spouse_birth_date &&
                   spouse_mortality_table_ == member.spouse_mortality_table;
    parts.dependent = same_context && dependent_birth_date_ == member.dependent_birth_date &&
                      dependent_mortality_table_ == member.dependent_mortality_table;
    return parts;
}

void grid_inputs::keep(const participant& member) {
    held_ = true;
    birth_date_ = member.birth_date;
    hire_date_ = member.hire_date;
    spouse_birth_date_ = member.spouse_birth_date;
    dependent_birth_date_ = member.dependent_birth_date;
    mortality_table_ = member.mortality_table;
    spouse_mortality_table_ = member.spouse_mortality_table;
    dependent_mortality_table_ = member.dependent_mortality_table;
    improvement_ = member.mortality_improvement;
}

std::vector<double>& request_series::trend_factors_at(double rate, std::size_t months) {
    // Keyed by rate alone: -0 and +0 meet in one entry and give the same factors.
    std::vector<double>& factors = trend_factors[rate];
    if (factors.size() != months) factors.assign(months, 0.0);
    return factors;
}

formula_amounts* request_series::formula_memo_of(const benefit_definition& benefit, const std::vector<double>& trend) {
    // Only a program compiled in the request's cache lives as long as the
    // request; a formula timed at exit keeps no amounts by month.
    if (!benefit.formula || benefit.shared_amounts == nullptr || benefit.formula_timing == "AtExit") return nullptr;
    return amounts.formula_memo(*benefit.formula, trend, trend.size());
}

request_series build_request_series(const valuation_basis& basis) {
    const std::int32_t horizon = basis.horizon_months;
    request_series series;
    // A series that cannot be computed is left empty: each participant's
    // grid then meets the failure itself and reports it as its own.
    try {
        series.dates.reserve(static_cast<std::size_t>(horizon) + 1);
        for (std::int32_t j = 0; j <= horizon; ++j) series.dates.push_back(add_months(basis.valuation_date, j));
    } catch (const std::exception&) {
        series.dates.clear();
        return series;
    }
    if (!basis.yield_curve.empty()) return series;
    try {
        series.discount_factor.reserve(series.dates.size());
        for (std::int32_t j = 0; j <= horizon; ++j)
            series.discount_factor.push_back(1.0 / compound_annual_rate(basis.discount_rate, j / 12.0));
    } catch (const std::exception&) {
        series.discount_factor.clear();
    }
    return series;
}

participant_grid build_participant_grid(const participant& member, const valuation_basis& basis,
                                        const table_set& tables, const request_series* series) {
    participant_grid g;
    fill_participant_grid(g, member, basis, tables, series);
    return g;
}

void fill_participant_grid(participant_grid& g, const participant& member, const valuation_basis& basis,
                           const table_set& tables, const request_series* series, shared_grid_parts kept) {
    const std::int32_t horizon = basis.horizon_months;
    const std::size_t points = static_cast<std::size_t>(horizon) + 1;
    // Sized up front so that the table views below cover every month; a
    // month is filled before anything reads it.
    g.dates.assign(points, basis.valuation_date);
    g.member_age.assign(points, 0.0);
    if (!kept.service) g.service.assign(points, 0.0);
    g.discount_factor.assign(points, 0.0);
    g.member_death_probability.assign(points - 1, 0.0);
    if (!kept.spouse) {
        g.spouse_age.assign(points, 0.0);
        g.spouse_death_probability.assign(points - 1, 0.0);
        g.spouse_survival.assign(points, 1.0);
    }
    if (!kept.dependent) {
        g.dependent_age.assign(points, 0.0);
        g.dependent_death_probability.assign(points - 1, 0.0);
        g.dependent_survival.assign(points, 1.0);
    }
    // A kept part threw nothing when it was filled from the same inputs, so
    // leaving it out cannot change which failure, if any, a fill meets.
    const bool fill_spouse = member.spouse_birth_date && !kept.spouse;
    const bool fill_dependent = member.dependent_birth_date && !kept.dependent;

    // The request's shared series, when given, hold the same dates and flat
    // discount factors as the loop below would compute.
    const bool shared_dates = series != nullptr && series->dates.size() == points;
    const bool shared_discount = shared_dates && series->discount_factor.size() == points;
    if (shared_dates) g.dates = series->dates;
    if (shared_discount) g.discount_factor = series->discount_factor;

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
    // Under constant force and without improvement, a month whose age lies
    // strictly inside the step interval that the life's table kept reads
    // that interval's value again: when it is the last annual probability,
    // the month's probability is the last one, and the lookup and its
    // checks (which that value passed) can be skipped.
    const mortality_improvement_terms& terms = member.mortality_improvement;
    const bool unimproved = constant_force && terms.improvement == 0.0 && terms.failure.empty();
    const std::int32_t base_year = terms.base_year.value_or(basis.valuation_date.year);
    const auto reads_last_annual = [&](const table_by_id& table, std::int32_t j, double age, double annual) {
        if (!unimproved || !table.holds_kept_step(age) || table.kept_step_value() != annual) return false;
        const std::int32_t year = g.dates[static_cast<std::size_t>(j)].year;
        return base_year > 0 && year >= base_year && year <= 9999 && table.found_by_age();
    };
    // Each life's table is found once, at its first lookup.
    table_by_id member_table{tables, member.mortality_table};
    table_by_id spouse_table{tables, member.spouse_mortality_table};
    table_by_id dependent_table{tables, member.dependent_mortality_table};
    const auto death_probability = [&](table_by_id& table, std::int32_t j, double age, conversion& last) {
        if (age >= basis.terminal_age) return 1.0;
        if (last.held && reads_last_annual(table, j, age, last.annual)) return last.monthly;
        const double q = annual_mortality(mortality, table, j, age);
        if (constant_force && last.held && q == last.annual && std::isfinite(age)) return last.monthly;
        const double p = monthly_probability(q, age, !constant_force);
        last = {true, q, p};
        return p;
    };

    const bool completed_months = convention == "CompletedMonths";
    table_by_id yield_curve{tables, basis.yield_curve};

    // With the dates known up front, each life's ages take a pass of their
    // own: only month 0 can fail, and the lives meet it in the order the
    // monthly loop below would.
    const bool ages_ahead = shared_dates && completed_months;
    if (ages_ahead) {
        fill_completed_years(g.member_age, member.birth_date, g.dates, convention);
        if (!kept.service) fill_completed_years(g.service, member.hire_date, g.dates, convention);
        if (fill_spouse) fill_completed_years(g.spouse_age, *member.spouse_birth_date, g.dates, convention);
        if (fill_dependent) fill_completed_years(g.dependent_age, *member.dependent_birth_date, g.dates, convention);
    }

    for (std::int32_t j = 0; j <= horizon; ++j) {
        const std::size_t i = static_cast<std::size_t>(j);
        if (!shared_dates) g.dates[i] = add_months(basis.valuation_date, j);
        if (!ages_ahead) {
            g.member_age[i] = years_at_month(member.birth_date, g, i, convention, completed_months);
            if (!kept.service) g.service[i] = years_at_month(member.hire_date, g, i, convention, completed_months);
            if (fill_spouse) {
                g.spouse_age[i] = years_at_month(*member.spouse_birth_date, g, i, convention, completed_months);
            }
            if (fill_dependent) {
                g.dependent_age[i] =
                    years_at_month(*member.dependent_birth_date, g, i, convention, completed_months);
            }
        }

        if (!shared_discount) {
            const double rate = basis.yield_curve.empty()
                                    ? basis.discount_rate
                                    : table_value_at_month(view, yield_curve, j, g.member_age[i], g.service[i]);
            g.discount_factor[i] = 1.0 / compound_annual_rate(rate, j / 12.0);
        }

        if (j == horizon) break;
        g.member_death_probability[i] = death_probability(member_table, j, g.member_age[i], member_last);
        if (fill_spouse) {
            g.spouse_death_probability[i] = death_probability(spouse_table, j, g.spouse_age[i], spouse_last);
        }
        if (fill_dependent) {
            g.dependent_death_probability[i] =
                death_probability(dependent_table, j, g.dependent_age[i], dependent_last);
        }
        if (!kept.spouse) g.spouse_survival[i + 1] = (1.0 - g.spouse_death_probability[i]) * g.spouse_survival[i];
        if (!kept.dependent) {
            g.dependent_survival[i + 1] = (1.0 - g.dependent_death_probability[i]) * g.dependent_survival[i];
        }
    }
}

} // namespace zrval::projection
