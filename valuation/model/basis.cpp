/*
 * Reads the request's "basis" object into a valuation_basis, checking each member against its
 * range or its list of allowed words as it goes, so the first bad member ends the read.
 * monthly_probability then uses the basis only to choose how an annual probability becomes a
 * monthly one.
 */
#include "valuation/model/basis.h"

#include <stdexcept>
#include <string_view>

#include "valuation/kernels/guards.h"
#include "valuation/kernels/kernels.h"

namespace zrval::projection {

valuation_basis read_basis(const json& request) {
    const json& basis = request.at("basis");
    require_object_keys(basis, {"valuationDate", "horizonMonths", "comparisonMonths", "normalCostMonths",
                                "discountRate", "terminalAge", "monthConvention", "paymentTiming", "competition",
                                "mortalityConversion", "terminalPolicy", "method", "yieldCurve"});

    valuation_basis out;
    out.valuation_date = parse_iso_date(require_text_member(basis, "valuationDate"));
    out.horizon_months = read_int_in_range(basis, "horizonMonths", 1, 1800);
    // The upper bound is the horizon just read, so this read must follow it: with horizonMonths
    // 600, comparisonMonths may be 0 through 600.
    out.comparison_months = read_int_in_range(basis, "comparisonMonths", 0, out.horizon_months);
    // Absent, the member keeps its default of 12 months.
    if (basis.contains("normalCostMonths")) out.normal_cost_months = read_int_in_range(basis, "normalCostMonths", 1, 120);

    // The flat rate is checked even when a yield curve replaces it.
    out.discount_rate = read_finite_number(basis, "discountRate");
    (void)compound_annual_rate(out.discount_rate, 1.0);

    out.terminal_age = read_finite_number(basis, "terminalAge");
    // The range is open below and closed above: 0 fails and 150 passes.
    if (!(out.terminal_age > 0.0 && out.terminal_age <= 150.0))
        throw std::invalid_argument("Terminal age must be in (0,150].");

    out.month_convention = read_enum_text(
        basis, "monthConvention", {"CompletedMonths", "NextMonth", "NearestMonth", "QNCalendarMonths"}, "");
    out.payment_timing = read_enum_text(basis, "paymentTiming", {"BeginningOfMonth", "EndOfMonth"}, "");
    out.competition = read_enum_text(
        basis, "competition", {"AssociatedSingle", "Multiple", "MortalityOnlyAssociated", "ConstantForce"}, "");
    out.mortality_conversion =
        read_enum_text(basis, "mortalityConversion", {"ConstantForce", "UniformDeaths"}, "");
    out.terminal_policy = read_enum_text(basis, "terminalPolicy", {"StopAndDisclose", "RequireExtinguished"}, "");
    out.method = read_enum_text(basis, "method", {"EAN", "PUC", "Both"}, "");
    // Only the two listed words reach this line, so EndOfMonth is the only value that gives false.
    out.payments_at_beginning = out.payment_timing == "BeginningOfMonth";

    // A non-text id fails with the library's own string type error.
    if (basis.contains("yieldCurve")) out.yield_curve = basis.at("yieldCurve").get<std::string>();
    return out;
}

double monthly_probability(const valuation_basis& basis, double q, double age) {
    // Any conversion word other than UniformDeaths, including an empty one from a default basis,
    // selects the constant-force conversion.
    return monthly_probability(q, age, basis.mortality_conversion == "UniformDeaths");
}

} // namespace zrval::projection
