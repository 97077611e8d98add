#pragma once
// The actuarial kernels of the valuation engine: mortality improvement and
// fractional-year conversion, competing decrements, life annuity and
// insurance payment rows, entry-age and projected-unit-credit liabilities,
// working life and EARSL, the gain and loss bridge and the medical cost of a
// year of retiree coverage.
//
// Every kernel checks its inputs with the guards of guards.h and throws
// std::invalid_argument with a fixed message; nothing is clamped or rescaled
// silently beyond what each kernel states.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "valuation/kernels/tables.h"

namespace zrval::projection {

// ---- Mortality ------------------------------------------------------------

// q * (1 - improvement)^(year - base year); the years must satisfy
// 0 < base year <= year <= 9999.
double improved_mortality(double q, double improvement, std::int32_t base_year, std::int32_t projection_year);

// The probability of death over `duration` years starting `start_fraction`
// into the year of age, from the annual probability q, under uniform deaths
// or (when uniform_deaths is false) a constant force over the year of age.
double interval_probability(double q, double start_fraction, double duration, bool uniform_deaths);

// The month of the year of age (0 to 11 for ages in range, unclamped) in
// which `age` lies. An age short of a whole month by less than 1e-9 of a
// month counts as that month, so that ages built from month counts land
// where meant. The monthly conversion and the memory of its answers both
// ask it here, so that they agree on the month.
inline double month_of_year_of_age(double age) { return std::floor((age - std::floor(age)) * 12.0 + 1e-9); }

// The probability of death within the month of age that begins at `age`;
// uniform_deaths is the basis's "mortalityConversion" == "UniformDeaths".
double monthly_probability(double q, double age, bool uniform_deaths);

// A participant's mortality improvement. A participant whose improvement
// could not be read keeps the reader's message in `failure`: its projection
// fails with it at the first mortality lookup, the first place that needs
// the improvement, so the failures that a lookup finds first still come
// first.
struct mortality_improvement_terms {
    double improvement = 0.0;              // 0 when not given
    std::optional<std::int32_t> base_year; // the valuation year when not given
    std::string failure;

    // Equal when every figure worked out from them is: the rate by its bits,
    // so that -0 and +0 are not taken for one.
    bool operator==(const mortality_improvement_terms& other) const {
        return std::bit_cast<std::uint64_t>(improvement) == std::bit_cast<std::uint64_t>(other.improvement) &&
               base_year == other.base_year && failure == other.failure;
    }
};

// What a participant's mortality is looked up with during its projection.
struct mortality_context {
    const projection_tables& tables;
    std::span<const double> services; // service at each projection month
    const mortality_improvement_terms& improvement;
    std::int32_t valuation_year = 0;  // the default base year
};

// The annual probability of death of the table `id` for projection month m,
// improved to the calendar year of that month.
double annual_mortality(const mortality_context& context, std::string_view id, std::int32_t month, double age);

// The same for a table that the caller keeps across months.
double annual_mortality(const mortality_context& context, table_by_id& table, std::int32_t month, double age);

// The last improvement a life's lookups made: the table's probability and
// the calendar year it was improved to, and the result. Improvement is the
// same for every month of a life, so the same two give the same result.
struct improvement_memo {
    bool held = false;
    std::uint64_t q_bits = 0;
    std::int32_t year = 0;
    double improved = 0.0;
};

// The same, the improvement taken from `memo` when it holds this month's
// probability and year, and kept there otherwise.
double annual_mortality(const mortality_context& context, table_by_id& table, std::int32_t month, double age,
                        improvement_memo& memo);

// ---- Competing decrements -------------------------------------------------

// How the three rates of an interval compete.
enum class competition_mode : std::int32_t {
    associated_single = 0,         // associated single-decrement rates
    multiple = 1,                  // multiple-decrement probabilities as given
    mortality_only_associated = 2, // only death is a single-decrement rate
    constant_force = 3,            // single-decrement rates under constant forces (3 and above)
};

// Index 0 retirement or termination, 1 disability, 2 death.
struct competing_decrement_result {
    std::array<double, 3> conditional{}; // dependent probabilities
    std::array<double, 3> event_mass{};  // beginning * dependent probability
    double beginning = 0.0;
    double ending = 0.0;
};

competing_decrement_result competing_decrements(double exit_rate, double disability_rate, double death_rate,
                                                double beginning, std::int32_t mode);

// ---- Life annuities and insurance -----------------------------------------

// One period of a payment series; the field order is the record's own, the
// operations write expected payment before discount factor.
struct payment_row {
    double time_years = 0.0;
    double amount = 0.0;
    double life_weight = 0.0;
    double event_mass = 0.0;
    double coverage = 0.0;
    double discount_factor = 0.0;
    double expected_payment = 0.0;
    double present_value = 0.0;
    double remaining_pv = 0.0;
};

inline constexpr std::size_t max_payment_periods = 2400;
inline constexpr std::size_t max_survival_points = 2401;

// Survival of a life contingency ("Member", "Spouse", "Dependent", "Joint",
// "LastSurvivor", "Survivor") from the member's and the second life's.
double life_contingency_survival(double member, double second_life, std::string_view contingency);

// The same with the text classified once for many calls; an unknown text
// still fails only when a survival is asked for.
struct life_contingency {
    // The kinds of a survival status; any other value is unknown.
    static constexpr int member = 0;
    static constexpr int second_life = 1; // "Spouse" or "Dependent"
    static constexpr int joint = 2;
    static constexpr int last_survivor = 3;
    static constexpr int survivor = 4;
    int kind = member;
};
life_contingency classify_life_contingency(std::string_view contingency);

// Checks both survivals and the kind, then combines them; the failures of
// life_contingency_survival.
double checked_life_contingency_survival(double member, double second_life, life_contingency contingency);

// Two survivals already found in [0,1] combined for a known kind, for
// callers that check them their own way.
template <int Kind>
inline double combine_valid_survivals(double member, double second_life) {
    if constexpr (Kind == life_contingency::member) return member;
    else if constexpr (Kind == life_contingency::second_life) return second_life;
    else if constexpr (Kind == life_contingency::joint) return member * second_life;
    else if constexpr (Kind == life_contingency::last_survivor) return (member + second_life) - member * second_life;
    else {
        static_assert(Kind == life_contingency::survivor);
        return (1.0 - member) * second_life;
    }
}

// Inline because a projection asks for it once per payment: two valid
// survivals of a known kind are combined here with the same operations,
// anything else takes the checked path and fails there.
inline double life_contingency_survival(double member, double second_life, life_contingency contingency) {
    if (member >= 0.0 && member <= 1.0 && second_life >= 0.0 && second_life <= 1.0) {
        using c = life_contingency;
        switch (contingency.kind) {
        case c::member: return combine_valid_survivals<c::member>(member, second_life);
        case c::second_life: return combine_valid_survivals<c::second_life>(member, second_life);
        case c::joint: return combine_valid_survivals<c::joint>(member, second_life);
        case c::last_survivor: return combine_valid_survivals<c::last_survivor>(member, second_life);
        case c::survivor: return combine_valid_survivals<c::survivor>(member, second_life);
        default: break;
        }
    }
    return checked_life_contingency_survival(member, second_life, contingency);
}

// 1..2401 probabilities, each at most 1e-14 above the one before (1 before
// the first).
void check_survival_vector(std::span<const double> curve);

// Payments while the contingency holds (certainly for the first `guarantee`
// periods); due = payments at the start of each period.
std::vector<payment_row> life_annuity_payments(std::span<const double> amounts, std::span<const double> member_curve,
                                               std::span<const double> second_curve, double discount_rate,
                                               std::int32_t payments_per_year, bool due, double event_mass,
                                               double coverage, std::string_view contingency,
                                               std::int32_t guarantee_periods);

// Payments at the end of the period in which the contingency fails;
// "MemberWithSpouse" pays on the member's death while the second life lives.
std::vector<payment_row> life_insurance_pv(std::span<const double> amounts, std::span<const double> member_curve,
                                           std::span<const double> second_curve, double discount_rate,
                                           std::int32_t payments_per_year, double event_mass, double coverage,
                                           std::string_view contingency);

// Fills each row's value, at the start of its period, of that row and the
// rows after it.
void remaining_pv(std::span<payment_row> rows, double discount_rate, std::int32_t payments_per_year);

// The survival curve 1, (1 - q0), (1 - q0)(1 - q1), ... of interval
// probabilities.
std::vector<double> survival_curve(std::span<const double> interval_probabilities);

// ---- Funding methods ------------------------------------------------------

struct liability_result {
    double pvfb = 0.0;
    double accrued_liability = 0.0;
    double normal_cost = 0.0;
    double pv_future_normal_costs = 0.0;
    double allocation_rate = 0.0;
};

// Entry age normal: the PVFB spread in proportion to the allocation PVs.
liability_result ean_liability(double pvfb, double total_allocation_pv, double future_allocation_pv,
                               double next_year_allocation_pv);

// Projected unit credit: the PVFB spread in proportion to service.
liability_result puc_liability(double pvfb, double past_service, double total_service, double next_service);

// ---- Working life and EARSL -----------------------------------------------

// Expected years in active service from the probabilities of being active at
// the start (and, mid-period, the end) of each period.
double working_life(std::span<const double> beginning, std::int32_t periods_per_year, bool mid_period,
                    std::span<const double> ending);

// Remaining service averaged with the population weights (at most 100000
// lives).
double earsl(std::span<const double> remaining_service, std::span<const double> weights);

// ---- Gain and loss --------------------------------------------------------

struct reconciliation_result {
    double expected_endpoint = 0.0;
    double experience_delta = 0.0;
    double model_change = 0.0;
    double total_variance = 0.0;
    double interaction_residual = 0.0;
    std::vector<double> sequential_changes;
};

reconciliation_result reconcile_liabilities(std::span<const double> probabilities,
                                            std::span<const double> conditional_liabilities, double actual_old,
                                            double actual_new, std::span<const double> sequential_liabilities,
                                            std::span<const double> standalone_changes);

// ---- Medical cost ---------------------------------------------------------

struct medical_cost_result {
    double premium = 0.0;
    double claims = 0.0;
    double contribution = 0.0;
    double explicit_subsidy = 0.0;
    double implicit_subsidy = 0.0;
    double total_employer_cost = 0.0;
};

medical_cost_result medical_cost_projection(double premium, double claims, double contribution, double age_factor,
                                            double calibration, double administration_load, double trend_factor,
                                            double employer_share, double employer_cap, bool cap_enabled);

// The inputs of one year of coverage, in the order of the call above.
struct medical_cost_inputs {
    double premium = 0.0;
    double claims = 0.0;
    double contribution = 0.0;
    double age_factor = 0.0;
    double calibration = 0.0;
    double administration_load = 0.0;
    double trend_factor = 0.0;
    double employer_share = 0.0;
    double employer_cap = 0.0;
    bool cap_enabled = false;
};

medical_cost_result medical_cost_projection(const medical_cost_inputs& inputs);

} // namespace zrval::projection
