/*
 * Runs benefit formulas against one participant's scenario map and keeps that map's entries in
 * place across months and participants. scenario_builder writes up to nine current.* values into
 * entries it finds or makes once and then reaches through kept pointers, filling only the bits a
 * program reads. value_slot and set_only_values refill nodes taken from the context's spare list
 * rather than allocating new ones. evaluate_counted runs a program with its input entries located
 * once per context, adds its table fallbacks and enforces the evaluation budget. The reads_only
 * checks tell whether a result depends on the month, or the month and age, alone.
 */
#include "valuation/projection/formula_evaluation.h"

#include <algorithm>
#include <stdexcept>

#include "runtime/expects.h"
#include "valuation/model/participant_schema.h"

namespace zrval::projection {

namespace {

// The program's entries found once, so that a run searches the values by
// name only for inputs that were absent. Null when the program names a
// field outside its schema (the machine reports that itself).
const formula::value* const* found_entries(formula_context& context, const formula::program& code) {
    // Cached lists are matched by program address, so two distinct programs with equal code each
    // get their own list.
    for (const found_inputs& known : context.found)
        if (known.code == &code) return known.by_field.data();
    const std::size_t fields = code.fields().size();
    // Every slot starts null and only referenced fields are looked up, so a field absent now stays
    // null and is searched by name on each run.
    found_inputs entries{&code, std::vector<const formula::value*>(fields, nullptr)};
    for (std::int32_t index : code.referenced_fields) {
        // A bad index returns null before anything is recorded, so the next run of the same
        // program scans again.
        if (index < 0 || static_cast<std::size_t>(index) >= fields) return nullptr;
        const auto entry = context.values.find(code.fields()[static_cast<std::size_t>(index)].identity);
        if (entry != context.values.end()) entries.by_field[static_cast<std::size_t>(index)] = &entry->second;
    }
    context.found.push_back(std::move(entries));
    return context.found.back().by_field.data();
}

} // namespace

formula::value evaluate_counted(formula_context& context, const formula::program& code) {
    std::int64_t fallbacks = 0;
    formula::value result = formula::evaluate_formula(code, context.values, found_entries(context, code), &fallbacks);
    context.table_fallback_count += fallbacks;
    ++context.evaluation_count;
    // The check comes after the run and the count, so the evaluation that takes the count from
    // 2,000,000 to 2,000,001 has its fallbacks added and then throws.
    if (context.evaluation_count > max_formula_evaluations)
        throw std::invalid_argument("Formula evaluation budget exceeded for " + context.participant_id);
    return result;
}

void throw_evaluation_budget(const formula_context& context) {
    throw std::invalid_argument("Formula evaluation budget exceeded for " + context.participant_id);
}

std::int64_t event_code(std::string_view event) {
    // Matching is exact and case-sensitive: "retirement" gives 0.
    if (event == "Retirement") return 1;
    if (event == "Termination") return 2;
    if (event == "Disability") return 3;
    if (event == "Death") return 4;
    return 0;
}

namespace {

// Whether every field the program reads is current.month, current.date or
// current.trend, or (with_age) current.age.
bool reads_only(const formula::program& code, bool with_age) {
    const auto month_field = [&](std::int32_t index) {
        // An out-of-range index counts as a non-month field, so such a program is treated as
        // reading more than the month.
        if (index < 0 || static_cast<std::size_t>(index) >= code.fields().size()) return false;
        const std::string& identity = code.fields()[static_cast<std::size_t>(index)].identity;
        return identity == field_id::current_month || identity == field_id::current_date ||
               identity == field_id::current_trend || (with_age && identity == field_id::current_age);
    };
    for (std::int32_t index : code.referenced_fields)
        if (!month_field(index)) return false;
    // The instructions too, should a load name a field the list missed.
    for (const formula::instruction& ins : code.instructions) {
        // field_missing names a field just as load_field does, so it counts as a read.
        const bool loads = ins.code == formula::opcode::load_field || ins.code == formula::opcode::field_missing;
        if (loads && !month_field(ins.operand)) return false;
    }
    return true;
}

} // namespace

bool reads_month_fields_only(const formula::program& code) {
    return reads_only(code, false);
}

bool reads_month_fields_and_age_only(const formula::program& code) {
    return reads_only(code, true);
}

double recipient_age(const participant_grid& grid, std::string_view recipient, std::int32_t t) {
    const std::size_t i = static_cast<std::size_t>(t);
    // at() throws std::out_of_range when t is negative (it becomes a huge index) or past the
    // series.
    if (recipient == "Member") return grid.member_age.at(i);
    if (recipient == "Dependent") return grid.dependent_age.at(i);
    return grid.spouse_age.at(i);
}

namespace {

// The position of each identity is its bit number in the masks of fields_read and set_fields, and
// its index in slots_.
constexpr const char* slot_identities[9] = {
    field_id::current_age,          field_id::current_service,       field_id::current_date,
    field_id::current_month,        field_id::current_event,         field_id::current_exit_age,
    field_id::current_exit_service, field_id::current_recipient_age, field_id::current_trend};

// All nine bits (0x1FF): build without a reader sets every field.
constexpr std::uint32_t all_fields = (1u << 9) - 1;
// current.service, .event, .exitage and .exitservice: read at the exit month.
constexpr std::uint32_t exit_fields = (1u << 1) | (1u << 4) | (1u << 5) | (1u << 6);

} // namespace

formula::value& scenario_builder::slot(int index) {
    // The pointer is taken on first use; value_slot returns an existing entry as it is or makes a
    // new one from a spare node, and the check then catches an entry that was erased and made
    // again.
    if (slots_[index] == nullptr) slots_[index] = &value_slot(values_, spare_, slot_identities[index]);
    QN_EXPECTS(holds_slot(index));
    return *slots_[index];
}

bool scenario_builder::holds_slot(int index) const {
    const auto found = values_.find(std::string_view(slot_identities[index]));
    return found != values_.end() && &found->second == slots_[index];
}

namespace {

// A spare entry made over into (identity, value): the key's storage is
// reused as well. `spare` must not be empty.
scenario_values::node_type reused_node(std::vector<scenario_values::node_type>& spare, std::string_view identity,
                                       const formula::value& value) {
    QN_EXPECTS(!spare.empty());
    // The extracted node keeps its allocated key string, so assign can reuse that string's
    // capacity.
    scenario_values::node_type node = std::move(spare.back());
    spare.pop_back();
    node.key().assign(identity);
    node.mapped() = value;
    return node;
}

} // namespace

formula::value& value_slot(scenario_values& values, std::vector<scenario_values::node_type>* spare,
                           std::string_view identity) {
    const auto found = values.find(identity);
    // An existing entry comes back with its old value; only a newly made entry is
    // value-initialised.
    if (found != values.end()) return found->second;
    if (spare == nullptr || spare->empty()) return values.try_emplace(std::string(identity)).first->second;
    // The identity was just found absent, so the node insert always succeeds and position is the
    // new entry.
    return values.insert(reused_node(*spare, identity, formula::value{})).position->second;
}

namespace {

// Whether the identity is one of the fields.
bool is_field(std::string_view identity, std::span<const named_value> fields) {
    for (const named_value& field : fields)
        if (field.identity == identity) return true;
    return false;
}

} // namespace

void set_only_values(formula_context& context, std::span<named_value> fields) {
    // The walk below relies on the map ordering keys the same way std::less orders these
    // string_views.
    std::ranges::sort(fields, std::less<>{}, &named_value::identity);
    // After sorting, any repeated identity sits beside its twin, so one adjacent scan finds it.
    QN_EXPECTS(std::ranges::adjacent_find(fields, std::ranges::equal_to{}, &named_value::identity) == fields.end());
    scenario_values& values = context.values;
    for (auto at = values.begin(); at != values.end();) {
        // next is taken first because extracting `at` invalidates it.
        const auto next = std::next(at);
        if (!is_field(at->first, fields)) context.spare.push_back(values.extract(at));
        at = next;
    }
    // What is left is a subset of the fields, both now sorted: walk them
    // together.
    auto at = values.begin();
    for (const named_value& field : fields) {
        // With map {a, c} and fields {a, b, c}: a is overwritten and `at` moves to c, b is
        // inserted before c, then c is overwritten.
        if (at != values.end() && at->first == field.identity) {
            at->second = field.value;
            ++at;
            continue;
        }
        // Missing: it goes in just before `at`.
        if (context.spare.empty()) {
            // The new key sorts just before `at`, so the hint lets the insert skip a search.
            values.emplace_hint(at, field.identity, field.value);
        } else {
            values.insert(at, reused_node(context.spare, field.identity, field.value));
        }
    }
}

void scenario_builder::throw_outside_grid() {
    throw std::invalid_argument("Projection month is outside monthly grid.");
}

void scenario_builder::build(std::int32_t t, const exit_cohort& cohort, const benefit_definition& benefit,
                             double g) {
    set_fields(all_fields, t, cohort, benefit, g);
}

void scenario_builder::build(std::int32_t t, const exit_cohort& cohort, const benefit_definition& benefit, double g,
                             const formula::program* reader) {
    // With a null reader the mask is 0: no field is written, but set_fields still checks the
    // months.
    set_fields(reader != nullptr ? fields_read(*reader) : 0u, t, cohort, benefit, g);
}

bool scenario_builder::reads_exit_fields(const formula::program& code) {
    return (fields_read(code) & exit_fields) != 0;
}

std::uint32_t scenario_builder::fields_read(const formula::program& code) {
    // The masks live in the context's list when one was given, so every builder of that context
    // reuses them.
    for (const auto& [program, fields] : *readers_)
        if (program == &code) return fields;
    std::uint32_t fields = 0;
    for (std::int32_t index : code.referenced_fields) {
        // at() throws std::out_of_range on a bad index, where reads_only treats the field as a
        // non-month read.
        const std::string& identity = code.fields().at(static_cast<std::size_t>(index)).identity;
        for (int i = 0; i < 9; ++i)
            if (identity == slot_identities[i]) fields |= 1u << i;
    }
    // A mask of 0 is cached too, so a program reading no scenario field is not scanned again.
    readers_->emplace_back(&code, fields);
    return fields;
}

void scenario_builder::set_fields(std::uint32_t fields, std::int32_t t, const exit_cohort& cohort,
                                  const benefit_definition& benefit, double g) {
    // The months are checked first; this is what makes the unchecked [ti] and [mi] reads below
    // stay inside member_age, dates and service.
    require_months(t, cohort);
    const std::int32_t m = cohort.exit_month;
    const std::size_t ti = static_cast<std::size_t>(t);
    const std::size_t mi = static_cast<std::size_t>(m);
    const auto wanted = [fields](int i) { return (fields & (1u << i)) != 0; };

    if (wanted(0)) slot(0) = formula::make_double_value(grid_.member_age[ti]);
    // Service is read at the exit month while age is read at t: with t = 30 and m = 12,
    // current.age is member_age[30] and current.service is service[12].
    if (wanted(1)) slot(1) = formula::make_double_value(grid_.service[mi]);
    if (wanted(2)) slot(2) = formula::value{formula::value_type::date_type, days_from_civil(grid_.dates[ti]), 0.0};
    if (wanted(3)) slot(3) = formula::make_integer_value(t);
    if (wanted(4)) slot(4) = formula::make_integer_value(event_code(cohort.event));
    if (wanted(5)) slot(5) = formula::make_double_value(grid_.member_age[mi]);
    if (wanted(6)) slot(6) = formula::make_double_value(grid_.service[mi]);
    // recipient_age reads dependent_age or spouse_age, which the month check does not cover; its
    // at() throws instead.
    if (wanted(7)) slot(7) = formula::make_double_value(recipient_age(grid_, benefit.recipient, t));
    if (wanted(8)) slot(8) = formula::make_double_value(g);
}

} // namespace zrval::projection
