// Mortality improvement and the conversion of an annual probability of death
// into the probability over part of the year of age.
#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "valuation/kernels/guards.h"
#include "valuation/kernels/kernels.h"

namespace zrval::projection {

double improved_mortality(double q, double improvement, std::int32_t base_year, std::int32_t projection_year) {
    require_probability(q, "Base mortality");
    require_probability(improvement, "Mortality improvement");
    if (base_year <= 0 || projection_year < base_year || projection_year > 9999) {
        throw std::invalid_argument("Mortality projection year must not precede base year.");
    }
    // No improvement leaves q exactly as it is (1 to any power is 1).
    if (improvement == 0.0) return q;
    return q * std::pow(1.0 - improvement, static_cast<double>(projection_year - base_year));
}

double interval_probability(double q, double start_fraction, double duration, bool uniform_deaths) {
    require_probability(q, "Annual probability");
    require_finite(start_fraction, "Start fraction");
    require_finite(duration, "Duration");
    if (!(start_fraction >= 0.0 && start_fraction <= 1.0 && duration >= 0.0 && duration <= 1.0 &&
          start_fraction + duration <= 1.0 + 1e-12)) {
        throw std::invalid_argument("Probability interval must lie within a single annual table interval.");
    }
    if (duration == 0.0) return 0.0;
    if (!uniform_deaths) {
        // Constant force over the year of age: where the interval starts does
        // not matter.
        if (q == 1.0) return 1.0;
        return -std::expm1(duration * std::log1p(-q));
    }
    const double remaining = 1.0 - q * start_fraction;
    if (remaining <= 0.0) throw std::invalid_argument("UDD interval starts after survival is exhausted.");
    const double probability = duration * q / remaining;
    return probability > 1.0 ? 1.0 : probability;
}

double monthly_probability(double q, double age, bool uniform_deaths) {
    const double month = month_of_year_of_age(age);
    double start = month / 12.0;
    if (start < 0.0) start = 0.0;
    if (start > 11.0 / 12.0) start = 11.0 / 12.0;
    return interval_probability(q, start, 1.0 / 12.0, uniform_deaths);
}

double annual_mortality(const mortality_context& context, std::string_view id, std::int32_t month, double age) {
    table_by_id table{context.tables.tables, id};
    return annual_mortality(context, table, month, age);
}

double annual_mortality(const mortality_context& context, table_by_id& table, std::int32_t month, double age) {
    improvement_memo none;
    return annual_mortality(context, table, month, age, none);
}

double annual_mortality(const mortality_context& context, table_by_id& table, std::int32_t month, double age,
                        improvement_memo& memo) {
    if (month < 0 || static_cast<std::size_t>(month) >= context.services.size()) {
        throw std::invalid_argument("Projection month out of range.");
    }
    const auto m = static_cast<std::size_t>(month);
    const double q = table_value_at_month(context.tables, table, month, age, context.services[m]);
    // The name is composed only when the check fails.
    if (!(std::isfinite(q) && q >= 0.0 && q <= 1.0)) {
        throw_named("Annual mortality in " + std::string(table.id()), " must be in [0,1].");
    }
    const mortality_improvement_terms& terms = context.improvement;
    if (!terms.failure.empty()) throw std::invalid_argument(terms.failure);
    const std::int32_t base_year = terms.base_year.value_or(context.valuation_year);
    const std::int32_t year = context.tables.month_dates[m].year;
    // Without improvement, q (checked above) passes improved_mortality's
    // checks unchanged; they are made here without the call.
    if (terms.improvement == 0.0 && base_year > 0 && year >= base_year && year <= 9999) return q;
    // improved_mortality passed its checks on these same inputs.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(q);
    if (memo.held && memo.q_bits == bits && memo.year == year) return memo.improved;
    const double improved = improved_mortality(q, terms.improvement, base_year, year);
    memo = {true, bits, year, improved};
    return improved;
}

} // namespace zrval::projection
