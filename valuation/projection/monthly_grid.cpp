// The monthly grid of one participant: dates, ages and service at each month
// of the horizon, discount factors, the probability that each life dies
// within each month, and the related lives' survival from the valuation date.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "valuation/kernels/guards.h"
#include "valuation/kernels/kernels.h"
#include "valuation/projection/life_mortality.h"
#include "valuation/projection/project.h"

namespace zrval::projection {

namespace {

// A count of months in years, k / 12.0: read from a table filled with that
// division for the counts that ages and service take, so that a grid's
// ages cost no division.
class month_years {
public:
    static const month_years& table() {
        static const month_years years;
        return years;
    }
    double of(std::int32_t k) const {
        return k >= 0 && k < size ? years_[static_cast<std::size_t>(k)] : static_cast<double>(k) / 12.0;
    }
    // The years of counts k, k + 1, ..., k + count - 1 when the table holds
    // them all, else null.
    const double* run(std::int32_t k, std::size_t count) const {
        const bool held = k >= 0 && static_cast<std::size_t>(k) + count <= static_cast<std::size_t>(size);
        return held ? years_.data() + k : nullptr;
    }

private:
    static constexpr std::int32_t size = 4096; // above 341 years
    month_years() {
        for (std::int32_t k = 0; k < size; ++k) years_[static_cast<std::size_t>(k)] = static_cast<double>(k) / 12.0;
    }
    std::array<double, size> years_;
};

// Months from start to end under "CompletedMonths" for an end date that the
// caller knows is not before start: the calendar months between them, less
// one when end's day falls before start's day clamped to end's month. The
// same count as age_service_between's, without its checks and day numbers,
// which the grid would otherwise pay for every life in every month.
std::int32_t completed_month_count(const civil_date& start, const civil_date& end) {
    const std::int32_t months = (end.year - start.year) * 12 + (end.month - start.month);
    // Every month has at least 28 days, so an earlier day needs no clamp.
    const std::int32_t length = start.day <= 28 ? 28 : days_in_month(end.year, end.month);
    const std::int32_t day = start.day < length ? start.day : length;
    return end.day < day ? months - 1 : months;
}

// The same in years.
double completed_month_years(const civil_date& start, const civil_date& end, const month_years& years) {
    return years.of(completed_month_count(start, end));
}

// Age or service at grid month j. Month 0 goes through the full conversion,
// which checks both dates and their order; every later grid date follows
// the valuation date, so from month 1 on completed months are counted here.
double years_at_month(const civil_date& start, const participant_grid& g, std::size_t j,
                      std::string_view convention, bool completed_months) {
    if (j == 0 || !completed_months) return age_service_between(start, g.dates[j], convention);
    return completed_month_years(start, g.dates[j], month_years::table());
}

// Years from start at every grid month under "CompletedMonths": month 0
// through the full conversion, which alone can fail, the rest counted.
// Month j's date is month 0's moved by j months.
void fill_completed_years(std::vector<double>& years, const civil_date& start, const std::vector<civil_date>& dates,
                          std::string_view convention) {
    years[0] = age_service_between(start, dates[0], convention);
    const month_years& table = month_years::table();
    const civil_date from = start;
    const civil_date* date = dates.data();
    double* out = years.data();
    const std::size_t months = dates.size();
    if (months < 2) return;
    // With both days below 29 no date is clamped: every month's date falls
    // on month 0's day, a month after the one before, so each count is one
    // more than the month before's.
    if (from.day <= 28 && date[0].day <= 28) {
        const double* run = table.run(completed_month_count(from, date[1]), months - 1);
        if (run != nullptr) {
            std::copy(run, run + (months - 1), out + 1);
            return;
        }
    }
    for (std::size_t j = 1; j < months; ++j) out[j] = completed_month_years(from, date[j], table);
}

} // namespace

shared_grid_parts grid_inputs::parts_shared_with(const grid_key& member) const {
    shared_grid_parts parts;
    parts.service = held_ && key_.hire_date == member.hire_date;
    // A related life's mortality reads the service and the improvement.
    const bool same_context = parts.service && key_.mortality_improvement == member.mortality_improvement;
    parts.spouse = same_context && key_.spouse_birth_date == member.spouse_birth_date &&
                   key_.spouse_mortality_table == member.spouse_mortality_table;
    parts.dependent = same_context && key_.dependent_birth_date == member.dependent_birth_date &&
                      key_.dependent_mortality_table == member.dependent_mortality_table;
    return parts;
}

std::vector<double>& request_series::trend_factors_at(double rate, std::size_t months) {
    // Keyed by rate alone: -0 and +0 meet in one entry and give the same factors.
    std::vector<double>& factors = trend_factors[rate];
    if (factors.size() != months) factors.assign(months, 0.0);
    return factors;
}

formula_amounts* request_series::formula_memo_of(const benefit_definition& benefit, const std::vector<double>& trend) {
    if (!shares_formula_amounts(benefit)) return nullptr;
    return amounts.formula_memo(*benefit.formula, trend, trend.size());
}

bool request_series::shares_formula_amounts(const benefit_definition& benefit) {
    // Only a program compiled in the request's cache lives as long as the
    // request; a formula timed at exit keeps no amounts by month.
    if (!benefit.formula || benefit.shared_amounts == nullptr || benefit.formula_timing == "AtExit") return false;
    return amounts.reads_month_only(*benefit.formula);
}

namespace {

// The dates add_months gives for months 0..horizon from `start`, each
// stepped from the month before rather than converted from the start.
// Stepping forward never meets add_months' other limit before its year
// 9999 one, where this fails as well.
void append_month_dates(std::vector<civil_date>& dates, const civil_date& start, std::int32_t horizon) {
    check_gregorian_date(start);
    dates.reserve(dates.size() + static_cast<std::size_t>(std::max(horizon, -1) + 1));
    civil_date month{start.year, start.month, 1};
    for (std::int32_t j = 0; j <= horizon; ++j) {
        if (j > 0 && ++month.month > 12) {
            month.month = 1;
            ++month.year;
        }
        if (month.year > 9999) throw std::invalid_argument("Date arithmetic out of range.");
        const std::int32_t length = days_in_month(month.year, month.month);
        dates.push_back({month.year, month.month, start.day < length ? start.day : length});
    }
}

} // namespace

request_series build_request_series(const valuation_basis& basis) {
    const std::int32_t horizon = basis.horizon_months;
    request_series series;
    // A series that cannot be computed is left empty: each participant's
    // grid then meets the failure itself and reports it as its own.
    try {
        append_month_dates(series.dates, basis.valuation_date, horizon);
    } catch (const std::exception&) {
        series.dates.clear();
        return series;
    }
    if (!basis.yield_curve.empty()) return series;
    try {
        // compound_annual_rate's two steps, the rate's logarithm taken once.
        const double rate_log = annual_rate_log(basis.discount_rate);
        series.discount_factor.reserve(series.dates.size());
        for (std::int32_t j = 0; j <= horizon; ++j)
            series.discount_factor.push_back(1.0 / compound_from_rate_log(rate_log, j / 12.0));
    } catch (const std::exception&) {
        series.discount_factor.clear();
    }
    return series;
}

participant_grid build_participant_grid(const grid_key& member, const valuation_basis& basis,
                                        const table_set& tables, const request_series* series) {
    participant_grid g;
    fill_participant_grid(g, member, basis, tables, series);
    return g;
}

namespace {

// Sizes the grid's series for months 0..H (the table views cover every
// month; a month is filled before anything reads it), the parts in `kept`
// left as they are, and takes the request's dates and flat discount factors
// when given. The member's ages and probabilities and the service are
// written for every month by the fill (a fill that fails leaves a grid
// nobody reads), so they are only sized.
void size_grid(participant_grid& g, std::size_t points, const valuation_basis& basis, shared_grid_parts kept,
               const std::vector<civil_date>* dates, const std::vector<double>* discount) {
    if (dates != nullptr)
        g.dates = *dates;
    else
        g.dates.assign(points, basis.valuation_date);
    g.member_age.resize(points);
    if (!kept.service) g.service.resize(points);
    if (discount != nullptr)
        g.discount_factor = *discount;
    else
        g.discount_factor.assign(points, 0.0);
    g.member_death_probability.resize(points - 1);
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
}

// The member's probabilities alone, for a grid whose dates, discount factors
// and ages are already filled and whose related lives are kept or absent:
// nothing else in a month can fail, so the months take one pass, the runs
// of months that repeat the last probability without a lookup.
void fill_member_mortality(participant_grid& g, life_mortality& life, const grid_mortality_rules& rules,
                           std::int32_t horizon) {
    const double* ages = g.member_age.data();
    double* out = g.member_death_probability.data();
    for (std::int32_t j = 0; j < horizon; ++j) {
        j = life.fill_kept(rules, ages, out, j, horizon);
        if (j == horizon) break;
        out[static_cast<std::size_t>(j)] = life.at(rules, j, ages[static_cast<std::size_t>(j)]);
    }
}

} // namespace

void fill_participant_grid(participant_grid& g, const grid_key& member, const valuation_basis& basis,
                           const table_set& tables, const request_series* series, shared_grid_parts kept) {
    const std::int32_t horizon = basis.horizon_months;
    const std::size_t points = static_cast<std::size_t>(horizon) + 1;
    // The request's shared series, when given, hold the same dates and flat
    // discount factors as the loop below would compute.
    const bool shared_dates = series != nullptr && series->dates.size() == points;
    const bool shared_discount = shared_dates && series->discount_factor.size() == points;
    size_grid(g, points, basis, kept, shared_dates ? &series->dates : nullptr,
              shared_discount ? &series->discount_factor : nullptr);
    // A kept part threw nothing when it was filled from the same inputs, so
    // leaving it out cannot change which failure, if any, a fill meets.
    const bool fill_spouse = member.spouse_birth_date && !kept.spouse;
    const bool fill_dependent = member.dependent_birth_date && !kept.dependent;

    const projection_tables view{tables, g.dates};
    const mortality_context mortality{view, g.service, member.mortality_improvement, basis.valuation_date.year};
    const std::string_view convention = basis.month_convention;
    const grid_mortality_rules rules =
        make_grid_mortality_rules(mortality, g.dates.data(), basis.terminal_age,
                                  basis.mortality_conversion != "UniformDeaths",
                                  series != nullptr ? &series->conversions : nullptr);
    life_mortality member_life{tables, member.mortality_table};
    life_mortality spouse_life{tables, member.spouse_mortality_table};
    life_mortality dependent_life{tables, member.dependent_mortality_table};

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
        if (shared_discount && !fill_spouse && !fill_dependent) {
            // A related life that is absent keeps its survival of 1 (its
            // probabilities are 0); one that is present is kept.
            fill_member_mortality(g, member_life, rules, horizon);
            return;
        }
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
        g.member_death_probability[i] = member_life.at(rules, j, g.member_age[i]);
        if (fill_spouse) g.spouse_death_probability[i] = spouse_life.at(rules, j, g.spouse_age[i]);
        if (fill_dependent) g.dependent_death_probability[i] = dependent_life.at(rules, j, g.dependent_age[i]);
        if (!kept.spouse) g.spouse_survival[i + 1] = (1.0 - g.spouse_death_probability[i]) * g.spouse_survival[i];
        if (!kept.dependent) {
            g.dependent_survival[i + 1] = (1.0 - g.dependent_death_probability[i]) * g.dependent_survival[i];
        }
    }
}

} // namespace zrval::projection
