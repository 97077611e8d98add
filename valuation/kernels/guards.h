#pragma once
// Numeric guards shared by every kernel of the valuation engine, the two
// exponential factors (growth and discount) and compensated summation, and
// the bound on request text that a failure message repeats.
//
// A guard never repairs a number: it throws std::invalid_argument whose text
// starts with the quantity's name, and the request answers with that text.
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

namespace zrval::projection {

// The most request text a failure message repeats back: longer texts are cut
// (at a UTF-8 character boundary) and marked with "...".
inline constexpr std::size_t echo_limit = 256;

// The request text quoted in a failure message, bounded by echo_limit.
std::string echo_text(std::string_view text);

// Builds and throws the failure; kept out of line so that the passing path
// of every guard is a plain comparison with no allocation.
[[noreturn]] void throw_named(std::string_view name, std::string_view suffix);

// x must be neither infinite nor NaN: name + " must be finite.".
inline void require_finite(double x, std::string_view name) {
    if (!std::isfinite(x)) throw_named(name, " must be finite.");
}

// Finite first (" must be finite."), then 0 <= x <= 1 (" must be in [0,1].").
inline void require_probability(double x, std::string_view name) {
    require_finite(x, name);
    if (!(x >= 0.0 && x <= 1.0)) throw_named(name, " must be in [0,1].");
}

// Finite and 0 <= x <= 1 under one message: name + " must be in [0,1].".
inline void require_unit_interval(double x, std::string_view name) {
    if (!(std::isfinite(x) && x >= 0.0 && x <= 1.0)) throw_named(name, " must be in [0,1].");
}

// A running sum with one Kahan compensation term.
struct compensated_sum {
    double sum = 0.0;
    double compensation = 0.0;
};

// One Kahan step without checks, for a loop that checks where it stops.
inline void compensated_step(compensated_sum& record, double x) {
    const double y = x - record.compensation;
    const double t = record.sum + y;
    record.compensation = (t - record.sum) - y;
    record.sum = t;
}

// Adds x (finite, "Summand"); the sum must stay finite ("Sum"). When the sum
// check fails the record already holds the new sum.
inline void compensated_add(compensated_sum& record, double x) {
    require_finite(x, "Summand");
    compensated_step(record, x);
    require_finite(record.sum, "Sum");
}

// Growth factor (1 + r)^t = exp(t * log1p(r)), r in (-1, 100].
double compound_annual_rate(double rate, double years);

// compound_annual_rate in its two steps, for a caller that raises one rate
// to many times: log1p of the checked rate, then the checked factor of a
// time from it. Together they are compound_annual_rate, to the bit.
double annual_rate_log(double rate);
double compound_from_rate_log(double rate_log, double years);

// Discount factor (1 + i)^-t, i in (-1, 100] and |t| <= 300 years.
double discount_factor(double rate, double years);

} // namespace zrval::projection
