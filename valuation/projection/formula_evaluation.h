#pragma once
// Benefit and eligibility formulas run inside the projection: the scenario
// values a formula sees at a month, and the evaluation counted against the
// participant's budget.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "valuation/formula/machine.h"
#include "valuation/formula/program.h"
#include "valuation/model/benefits.h"
#include "valuation/projection/projection_inputs.h"

namespace zrval::projection {

inline constexpr std::uint64_t max_formula_evaluations = 2000000;

// Field identity to value, handed to the stack machine as it is.
using scenario_values = formula::value_map;

// A program's input entries in `values`, by field index, found at its
// first run for the participant (null: absent then, searched each run).
struct found_inputs {
    const formula::program* code = nullptr;
    std::vector<const formula::value*> by_field;
};

struct formula_context {
    scenario_values values;
    // Entries of an earlier participant, kept as nodes so that the next one
    // fills them instead of allocating its own (see value_slot).
    std::vector<scenario_values::node_type> spare;
    // Entries stay where they are (values only gains entries while a
    // participant is projected); cleared whenever values is.
    std::vector<found_inputs> found;
    // Lookups that found no cell. Kept in 64 bits: 2,000,000 evaluations of
    // many lookups each can pass the range of a 32-bit count.
    std::int64_t table_fallback_count = 0;
    std::uint64_t evaluation_count = 0;
    std::string participant_id;
    // The scenario fields each program reads (see scenario_builder), which
    // depend on the program alone: kept for as long as the context, whose
    // programs outlive it.
    std::vector<std::pair<const formula::program*, std::uint32_t>> fields_read;
};

// The entry of `identity` in values, made (value-initialised) from a spare
// node when there is one.
formula::value& value_slot(scenario_values& values, std::vector<scenario_values::node_type>* spare,
                           std::string_view identity);
// An entry that a member's values must hold.
struct named_value {
    std::string_view identity;
    formula::value value;
};

// Leaves in values exactly the `fields` (each identity once, in any order)
// with their values; every other entry goes to spare. The fields are sorted
// by identity in place, so that they can be walked beside the map: a
// member's own fields are mostly those of the member before, so most
// entries stay where they are, and a missing one is made in its place
// without a search.
void set_only_values(formula_context& context, std::span<named_value> fields);

// Runs the program on the context's values, adds its fallbacks to the
// context's count and counts the evaluation; above 2,000,000 evaluations
// (checked after running) "Formula evaluation budget exceeded for " + id.
formula::value evaluate_counted(formula_context& context, const formula::program& code);

[[noreturn]] void throw_evaluation_budget(const formula_context& context);

// Counts an evaluation whose result is reused from an earlier run of the
// same program on the same values, exactly as running it again would: its
// fallbacks are added and the budget is checked.
inline void count_reused_evaluation(formula_context& context, std::int64_t fallbacks) {
    context.table_fallback_count += fallbacks;
    ++context.evaluation_count;
    if (context.evaluation_count > max_formula_evaluations) throw_evaluation_budget(context);
}

// Whether every field the program reads is current.month, current.date or
// current.trend: its result then depends on the month alone, whoever the
// participant is.
bool reads_month_fields_only(const formula::program& code);
// The same, current.age allowed too: the result then depends on the month
// and the member's age at it.
bool reads_month_fields_and_age_only(const formula::program& code);

// 1 Retirement, 2 Termination, 3 Disability, 4 Death, 0 any other event.
std::int64_t event_code(std::string_view event);

// Sets the current.* values of one participant's scenario in place. The
// entries are made on first use and then only overwritten, so a month's
// scenario costs no allocation. The builder keeps pointers to those
// entries: the map may gain other entries but must not lose these (no
// clear or erase) while the builder is in use.
class scenario_builder {
public:
    scenario_builder(scenario_values& values, const participant_grid& grid)
        : values_(values), grid_(grid), readers_(&own_readers_) {}
    // Entries it makes are taken from the context's spare nodes first, and
    // the fields a program reads are found once for the context.
    scenario_builder(formula_context& context, const participant_grid& grid)
        : values_(context.values), grid_(grid), spare_(&context.spare), readers_(&context.fields_read) {}
    scenario_builder(const scenario_builder&) = delete;
    scenario_builder& operator=(const scenario_builder&) = delete;

    const participant_grid& grid() const { return grid_; }

    // The scenario of month t for the cohort (exit month m) and benefit with
    // trend factor g: current.age, .service (at m), .date, .month, .event,
    // .exitage, .exitservice, .recipientage (at t), .trend. Fails when t or
    // m lies outside the grid or a value is not finite.
    void build(std::int32_t t, const exit_cohort& cohort, const benefit_definition& benefit, double g);
    // The same for one program: only the fields it reads are set (null: a
    // scenario nobody reads; the months are still checked).
    void build(std::int32_t t, const exit_cohort& cohort, const benefit_definition& benefit, double g,
               const formula::program* reader);

    // Whether the program reads a field that depends on the exit cohort
    // (service and age at exit, the event) rather than on the month alone.
    bool reads_exit_fields(const formula::program& code);

    // The month check of build alone, for amounts that read no scenario.
    // Every series the scenario reads must hold both months; the grid stage
    // makes them all H + 1 long.
    void require_months(std::int32_t t, const exit_cohort& cohort) const {
        const std::int32_t m = cohort.exit_month;
        const std::size_t ages = grid_.member_age.size();
        const bool inside = t >= 0 && m >= 0 && static_cast<std::size_t>(t) < std::min(ages, grid_.dates.size()) &&
                            static_cast<std::size_t>(m) < std::min(ages, grid_.service.size());
        if (!inside) throw_outside_grid();
    }

private:
    [[noreturn]] static void throw_outside_grid();
    formula::value& slot(int index);
    // Whether the entry kept for slot `index` is still the map's entry.
    bool holds_slot(int index) const;
    // Bit i set when the program reads scenario field i; worked out once
    // per program.
    std::uint32_t fields_read(const formula::program& code);
    void set_fields(std::uint32_t fields, std::int32_t t, const exit_cohort& cohort, const benefit_definition& benefit,
                    double g);

    scenario_values& values_;
    const participant_grid& grid_;
    std::vector<scenario_values::node_type>* spare_ = nullptr;
    formula::value* slots_[9] = {};
    std::vector<std::pair<const formula::program*, std::uint32_t>> own_readers_;
    std::vector<std::pair<const formula::program*, std::uint32_t>>* readers_;
};

inline void build_scenario_fields(scenario_builder& builder, std::int32_t t, const exit_cohort& cohort,
                                  const benefit_definition& benefit, double trend_factor) {
    builder.build(t, cohort, benefit, trend_factor);
}

// The recipient's age at month t: the member's for "Member", the
// dependent's for "Dependent", the spouse's for any other recipient.
double recipient_age(const participant_grid& grid, std::string_view recipient, std::int32_t t);

} // namespace zrval::projection
