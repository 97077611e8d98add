#include "valuation/kernels/guards.h"

#include <stdexcept>
#include <string>

namespace zrval::projection {

namespace {

// Length of the longest prefix of at most limit bytes that does not end
// inside a UTF-8 sequence.
std::size_t utf8_prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

} // namespace

std::string echo_text(std::string_view text) {
    if (text.size() <= echo_limit) return std::string(text);
    std::string bounded(text.substr(0, utf8_prefix(text, echo_limit)));
    bounded += "...";
    return bounded;
}

void throw_named(std::string_view name, std::string_view suffix) {
    std::string message;
    message.reserve(name.size() + suffix.size());
    message.append(name).append(suffix);
    throw std::invalid_argument(message);
}

double compound_annual_rate(double rate, double years) {
    return compound_from_rate_log(annual_rate_log(rate), years);
}

double annual_rate_log(double rate) {
    if (!(std::isfinite(rate) && rate > -1.0 && rate <= 100.0)) {
        throw std::invalid_argument("Annual rate must be in (-1,100].");
    }
    return std::log1p(rate);
}

double compound_from_rate_log(double rate_log, double years) {
    const double factor = std::exp(years * rate_log);
    // A NaN time gives a NaN factor and fails here too.
    if (!(std::isfinite(factor) && factor > 0.0)) {
        throw std::invalid_argument("Rate projection is outside finite range.");
    }
    return factor;
}

double discount_factor(double rate, double years) {
    require_finite(rate, "Discount rate");
    require_finite(years, "Time");
    if (!(rate > -1.0 && rate <= 100.0 && std::fabs(years) <= 300.0)) {
        throw std::invalid_argument("Discount rate/time out of range.");
    }
    const double v = std::exp(-(std::log1p(rate)) * years);
    if (!(std::isfinite(v) && v > 0.0)) {
        throw std::invalid_argument("Discount factor out of range.");
    }
    return v;
}

} // namespace zrval::projection
