// Life annuity and insurance payment rows on one or two lives, from survival
// curves given at each period boundary.
#include <stdexcept>

#include "valuation/kernels/guards.h"
#include "valuation/kernels/kernels.h"
#include "valuation/kernels/tables.h"

namespace zrval::projection {

namespace {

// The first five values match life_contingency's numbering. member_with_spouse and unknown come
// after them, and combined_survival throws on both.
enum class contingency_kind { member, second_life, joint, last_survivor, survivor, member_with_spouse, unknown };
// The header's inline survival relies on the same numbering.
static_assert(static_cast<int>(contingency_kind::member) == life_contingency::member &&
              static_cast<int>(contingency_kind::second_life) == life_contingency::second_life &&
              static_cast<int>(contingency_kind::joint) == life_contingency::joint &&
              static_cast<int>(contingency_kind::last_survivor) == life_contingency::last_survivor &&
              static_cast<int>(contingency_kind::survivor) == life_contingency::survivor);

// The text is classified once per call so that the row loop compares no
// texts; an unknown text fails only when a period asks for it.
contingency_kind classify(std::string_view text) {
    if (text == "Member") return contingency_kind::member;
    // Both texts map to second_life, so only the raw text can tell them apart later;
    // life_insurance_pv uses it to refuse "Dependent".
    if (text == "Spouse" || text == "Dependent") return contingency_kind::second_life;
    if (text == "Joint") return contingency_kind::joint;
    if (text == "LastSurvivor") return contingency_kind::last_survivor;
    if (text == "Survivor") return contingency_kind::survivor;
    if (text == "MemberWithSpouse") return contingency_kind::member_with_spouse;
    return contingency_kind::unknown;
}

// Example with pm = 0.9 and ps = 0.8: joint gives 0.72, last_survivor gives 0.98 and survivor
// gives 0.08 (member dead, second life alive). Both inputs are checked even when the kind reads
// only one.
double combined_survival(double pm, double ps, contingency_kind kind) {
    require_probability(pm, "Member survival");
    require_probability(ps, "Spouse survival");
    switch (kind) {
    case contingency_kind::member: return pm;
    case contingency_kind::second_life: return ps;
    case contingency_kind::joint: return pm * ps;
    case contingency_kind::last_survivor: return (pm + ps) - pm * ps;
    case contingency_kind::survivor: return (1.0 - pm) * ps;
    default: throw std::invalid_argument("Unknown life contingency.");
    }
}

void check_event_inputs(std::span<const double> member_curve, std::span<const double> second_curve,
                        double event_mass, double coverage) {
    check_survival_vector(member_curve);
    check_survival_vector(second_curve);
    require_probability(event_mass, "Event mass");
    require_probability(coverage, "Coverage given event");
}

} // namespace

life_contingency classify_life_contingency(std::string_view contingency) {
    contingency_kind kind = classify(contingency);
    // Paying on the member's death while the spouse lives is an insurance
    // event, not a survival status.
    if (kind == contingency_kind::member_with_spouse) kind = contingency_kind::unknown;
    // The int carries the kind across the header. MemberWithSpouse therefore reaches annuity code
    // as unknown and fails only when a survival is computed.
    return {static_cast<int>(kind)};
}

double checked_life_contingency_survival(double member, double second_life, life_contingency contingency) {
    return combined_survival(member, second_life, static_cast<contingency_kind>(contingency.kind));
}

double life_contingency_survival(double member, double second_life, std::string_view contingency) {
    return life_contingency_survival(member, second_life, classify_life_contingency(contingency));
}

void check_survival_vector(std::span<const double> curve) {
    // An empty curve is rejected, so a curve always has at least the starting point.
    if (curve.empty() || curve.size() > max_survival_points) {
        throw std::invalid_argument("Survival vector must contain 1..2401 values.");
    }
    // Starting at 1.0 makes the first value need no special case. The 1e-14 margin lets rounding
    // noise in a flat stretch pass, while a real rise fails.
    double previous = 1.0;
    for (double value : curve) {
        require_probability(value, "Survival");
        if (value > previous + 1e-14) throw std::invalid_argument("Survival must be nonincreasing.");
        previous = value;
    }
}

std::vector<payment_row> life_annuity_payments(std::span<const double> amounts, std::span<const double> member_curve,
                                               std::span<const double> second_curve, double discount_rate,
                                               std::int32_t payments_per_year, bool due, double event_mass,
                                               double coverage, std::string_view contingency,
                                               std::int32_t guarantee_periods) {
    require_max_points(amounts, "Payment amounts");
    const std::size_t n = amounts.size();
    // A guarantee may cover every period (guarantee_periods == n) but no more.
    if (payments_per_year < 1 || payments_per_year > 365 || guarantee_periods < 0 ||
        static_cast<std::size_t>(guarantee_periods) > n) {
        throw std::invalid_argument("Invalid frequency/guarantee periods.");
    }
    // Index k holds the survival at the start of period k, so n periods need n + 1 points, as
    // survival_curve produces.
    if (member_curve.size() != n + 1 || second_curve.size() != n + 1) {
        throw std::invalid_argument("Survival arrays must include the beginning and every period end.");
    }
    check_event_inputs(member_curve, second_curve, event_mass, coverage);

    // With no amounts the loop never runs, so an unknown or MemberWithSpouse contingency raises
    // nothing.
    const auto kind = static_cast<contingency_kind>(classify_life_contingency(contingency).kind);
    // Example with 12 per year: a due payment k = 0 uses curve[0] at t = 0, while an arrears
    // payment uses curve[1] at t = 1/12.
    const std::size_t offset = due ? 0 : 1;
    const double p = static_cast<double>(payments_per_year);
    const std::size_t guaranteed = static_cast<std::size_t>(guarantee_periods);

    std::vector<payment_row> rows(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t at = k + offset;
        const double t = static_cast<double>(at) / p;
        double w = combined_survival(member_curve[at], second_curve[at], kind);
        // combined_survival still runs first, so an unknown contingency fails even in a guaranteed
        // period.
        if (k < guaranteed) w = 1.0;
        const double e = ((event_mass * amounts[k]) * coverage) * w;
        const double v = discount_factor(discount_rate, t);
        require_finite(e, "Expected payment");
        // remaining_pv starts at 0 here and is filled once every row's present value exists.
        rows[k] = payment_row{t, amounts[k], w, event_mass, coverage, v, e, v * e, 0.0};
    }
    remaining_pv(rows, discount_rate, payments_per_year);
    return rows;
}

std::vector<payment_row> life_insurance_pv(std::span<const double> amounts, std::span<const double> member_curve,
                                           std::span<const double> second_curve, double discount_rate,
                                           std::int32_t payments_per_year, double event_mass, double coverage,
                                           std::string_view contingency) {
    require_max_points(amounts, "Insured amounts");
    const std::size_t n = amounts.size();
    if (payments_per_year < 1 || payments_per_year > 365 || member_curve.size() != n + 1 ||
        second_curve.size() != n + 1) {
        throw std::invalid_argument("Invalid insurance frequency/survival arrays.");
    }
    check_event_inputs(member_curve, second_curve, event_mass, coverage);

    // classify is used, not classify_life_contingency, so MemberWithSpouse keeps its own kind
    // here.
    const contingency_kind kind = classify(contingency);
    // No insurance is written on a survivor or on a dependent's life.
    const bool refused = kind == contingency_kind::survivor || contingency == "Dependent";
    const double p = static_cast<double>(payments_per_year);
    std::vector<payment_row> rows(n);
    for (std::size_t k = 0; k < n; ++k) {
        double d = 0.0;
        if (kind == contingency_kind::member_with_spouse) {
            // The member dies during the period and the spouse is alive at its end. Example:
            // member 0.95 to 0.90 with spouse 0.8 at the end gives d = 0.04.
            d = (member_curve[k] - member_curve[k + 1]) * second_curve[k + 1];
        } else if (refused) {
            throw std::invalid_argument("Insurance requires Member, Spouse, Joint, LastSurvivor or MemberWithSpouse.");
        } else {
            const double before = combined_survival(member_curve[k], second_curve[k], kind);
            const double after = combined_survival(member_curve[k + 1], second_curve[k + 1], kind);
            d = before - after;
        }
        // Drops beneath 1e-14 are rounding and are set to 0. Anything more negative means survival
        // rose and is rejected.
        if (d < -1e-14) throw std::invalid_argument("Negative death probability.");
        if (d < 0.0) d = 0.0;
        // Death benefits are timed at period end: period k pays at (k + 1) / p.
        const double t = static_cast<double>(k + 1) / p;
        const double v = discount_factor(discount_rate, t);
        const double e = ((event_mass * amounts[k]) * coverage) * d;
        rows[k] = payment_row{t, amounts[k], d, event_mass, coverage, v, e, e * v, 0.0};
    }
    remaining_pv(rows, discount_rate, payments_per_year);
    return rows;
}

void remaining_pv(std::span<payment_row> rows, double discount_rate, std::int32_t payments_per_year) {
    const double p = static_cast<double>(payments_per_year);
    compensated_sum later;
    // The index counts down from rows.size() to 0 without wrapping the unsigned value, so each row
    // sees the sum of itself and every later row.
    for (std::size_t k = rows.size(); k-- > 0;) {
        compensated_add(later, rows[k].present_value);
        // The summed present values are carried to time k / p. Example: at 5% yearly with later
        // PVs summing to 100, row k = 12 at 12 per year gets 100 × 1.05 = 105, if discount_factor
        // is (1 + rate)^-t.
        const double value = later.sum / discount_factor(discount_rate, static_cast<double>(k) / p);
        require_finite(value, "Remaining PV");
        rows[k].remaining_pv = value;
    }
}

// Each point is the running product of (1 - q). Example: q = 0.1 then 0.2 gives 1, 0.9, 0.72,
// which is n + 1 points for n intervals.
std::vector<double> survival_curve(std::span<const double> interval_probabilities) {
    require_max_points(interval_probabilities, "Mortality series");
    std::vector<double> curve;
    curve.reserve(interval_probabilities.size() + 1);
    curve.push_back(1.0);
    for (double q : interval_probabilities) {
        require_probability(q, "Interval probability");
        curve.push_back((1.0 - q) * curve.back());
    }
    return curve;
}

} // namespace zrval::projection
