// Reading one participant of a project request and the formula inputs that
// every formula of that participant sees.
#include <array>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "valuation/kernels/guards.h"
#include "valuation/model/kernel_inputs.h"
#include "valuation/model/member_table.h"
#include "valuation/model/participant_schema.h"
#include "valuation/projection/project.h"

namespace zrval::projection {

namespace {

// A participant's members, by their place in kParticipantMembers.
enum participant_member : std::size_t {
    // Each enumerator is an index into kParticipantMembers, so this order must match the names
    // below one for one: moving or inserting a name without the matching enumerator makes
    // member_table read the wrong member.
    p_id, p_status, p_birth_date, p_hire_date, p_annual_salary, p_salary_growth, p_forced_retirement_age,
    p_spouse_birth_date, p_dependent_birth_date, p_benefits, p_formula_schema, p_formula_values,
    p_mortality_table, p_spouse_mortality_table, p_dependent_mortality_table, p_mortality_improvement,
    p_mortality_base_year, p_retirement_table, p_termination_table, p_disability_table, p_allocation_basis
};
// Twenty-one names, one per enumerator; formulaValues and allocationBasis are listed here but are
// read straight from the raw object, in set_formula_inputs and in the allocation schedule.
constexpr member_names kParticipantMembers(std::array<std::string_view, 21>{
    "id",          "status",         "birthDate",           "hireDate",
    "annualSalary", "salaryGrowth",  "forcedRetirementAge", "spouseBirthDate",
    "dependentBirthDate", "benefits", "formulaSchema",      "formulaValues",
    "mortalityTable", "spouseMortalityTable", "dependentMortalityTable", "mortalityImprovement",
    "mortalityBaseYear", "retirementTable", "terminationTable", "disabilityTable",
    "allocationBasis"});

civil_date read_date(const member_table& members, participant_member place) {
    return parse_iso_date(members.text(place));
}

// An optional date member; null counts as absent.
std::optional<civil_date> read_optional_date(const member_table& members, participant_member place) {
    // An absent member and an explicit JSON null both give nullopt; any other value must parse as
    // an ISO date.
    const json* value = members.find(place);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return read_date(members, place);
}

std::string text_or(const member_table& members, participant_member place, const std::string& fallback) {
    return members.contains(place) ? members.text(place) : fallback;
}

// A text shorter than the prefix yields the whole text from substr, which then differs from the
// prefix: "ee" against "ee." gives false.
bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

participant read_participant(const json& object, const valuation_basis& basis, formula_cache* formulas) {
    const member_table members(object, kParticipantMembers);
    participant p;
    p.id = members.text(p_id);
    p.status = members.enum_text(p_status, {"Active", "Retiree", "Disabled", "Terminated", "Survivor"}, "");
    p.active = p.status == "Active";

    p.birth_date = read_date(members, p_birth_date);
    p.hire_date = read_date(members, p_hire_date);
    const std::int32_t valuation_day = days_from_civil(basis.valuation_date);
    // Equal dates pass, so birth <= hire <= valuation is the rule; a hire date one day after the
    // valuation date throws.
    if (days_from_civil(p.birth_date) > days_from_civil(p.hire_date) || days_from_civil(p.hire_date) > valuation_day) {
        throw std::invalid_argument("Birth/hire/valuation dates must be ordered for " + p.id);
    }

    p.annual_salary = members.number(p_annual_salary);
    p.salary_growth = members.number(p_salary_growth);
    p.forced_retirement_age = members.number(p_forced_retirement_age);
    // The test is negated so that NaN fails too. A salary of 0 passes; a retirement age must lie
    // in (0, terminal_age].
    if (!(p.annual_salary >= 0.0 && p.forced_retirement_age > 0.0 && p.forced_retirement_age <= basis.terminal_age)) {
        throw std::invalid_argument("Invalid salary or retirement age for " + p.id);
    }
    // The result is discarded: the call is made only so that an unusable salary growth rate is
    // rejected here, before any projection.
    compound_annual_rate(p.salary_growth, 1.0);

    p.spouse_birth_date = read_optional_date(members, p_spouse_birth_date);
    p.dependent_birth_date = read_optional_date(members, p_dependent_birth_date);
    // Only the valuation date bounds these dates; a spouse or dependent may be born before or
    // after the member.
    if (p.spouse_birth_date && days_from_civil(*p.spouse_birth_date) > valuation_day) {
        throw std::invalid_argument("Spouse born after valuation date.");
    }
    if (p.dependent_birth_date && days_from_civil(*p.dependent_birth_date) > valuation_day) {
        throw std::invalid_argument("Dependent born after valuation date.");
    }

    // With a cache, the schema comes from it and gets the formulaSchema member, or null when that
    // member is absent; without one, a schema is built from the whole object.
    p.schema = formulas != nullptr ? formulas->participant_schema(object, members.find(p_formula_schema))
                                   : build_shared_participant_schema(object);
    p.benefits = read_request_benefit_list(members.at(p_benefits), p.schema, formulas);
    // "Dependent" needs the dependent's birth date; any recipient other than "Member" or
    // "Dependent" needs the spouse's birth date.
    for (const benefit_definition& b : p.benefits) {
        if (b.recipient == "Dependent") {
            if (!p.dependent_birth_date) throw std::invalid_argument("Dependent date of birth required by " + b.id);
        } else if (b.recipient != "Member" && !p.spouse_birth_date) {
            throw std::invalid_argument("Spouse date of birth required by " + b.id);
        }
    }

    p.mortality_table = members.text(p_mortality_table);
    // The spouse and dependent tables fall back to the member's own table when their members are
    // absent.
    p.spouse_mortality_table = text_or(members, p_spouse_mortality_table, p.mortality_table);
    p.dependent_mortality_table = text_or(members, p_dependent_mortality_table, p.mortality_table);
    p.mortality_improvement =
        read_mortality_improvement(members.find(p_mortality_improvement), members.find(p_mortality_base_year));
    p.retirement_table = read_participant_rate_table(members.find(p_retirement_table), "retirementTable");
    p.termination_table = read_participant_rate_table(members.find(p_termination_table), "terminationTable");
    p.disability_table = read_participant_rate_table(members.find(p_disability_table), "disabilityTable");
    return p;
}

void set_formula_inputs(formula_context& context, const participant& member, const json& object,
                        const participant_grid& grid) {
    // The context can be the request's shared one, left over from the participant before, so
    // earlier lookups are cleared first.
    context.found.clear();
    const auto date_value = [](const civil_date& d) {
        return formula::value{formula::value_type::date_type, days_from_civil(d), 0.0};
    };
    // The member's own fields.
    std::array<named_value, 6> own;
    // Four entries are always set and the two optional dates add at most two, so six slots
    // suffice; only the first count are passed on.
    std::size_t count = 0;
    if (member.dependent_birth_date) own[count++] = {field_id::ee_dependent_dob, date_value(*member.dependent_birth_date)};
    own[count++] = {field_id::ee_dob, date_value(member.birth_date)};
    own[count++] = {field_id::ee_doh, date_value(member.hire_date)};
    own[count++] = {field_id::ee_salary, formula::make_double_value(member.annual_salary)};
    // Service at grid month 0, the valuation date.
    own[count++] = {field_id::ee_service, formula::make_double_value(grid.service.at(0))};
    if (member.spouse_birth_date) own[count++] = {field_id::ee_spouse_dob, date_value(*member.spouse_birth_date)};
    set_only_values(context, std::span(own.data(), count));

    // Read from the raw object; a missing or non-object formulaValues is ignored. Only schema
    // fields are looked up, so other keys have no effect.
    const auto supplied = object.find("formulaValues");
    if (supplied != object.end() && supplied->is_object()) {
        for (const formula::field_definition& field : member.schema->fields) {
            const auto given = supplied->find(field.identity);
            if (given == supplied->end()) continue;
            // The "ee." and "current." names belong to the built-in values set above and the
            // scenario, so supplying one throws instead of replacing them.
            if (starts_with(field.identity, "ee.") || starts_with(field.identity, "current.")) {
                throw std::invalid_argument("Built-in formula fields cannot be overridden.");
            }
            const std::string& text = require_text_value(*given, field.identity);
            // Each supplied value must be text and is parsed by the field's declared type.
            value_slot(context.values, &context.spare, field.identity) = formula::parse_typed_value(field.type, text);
        }
    }
    // The counters are reset for each participant, since the record and warning count read them
    // after its benefits are valued.
    context.table_fallback_count = 0;
    context.evaluation_count = 0;
    context.participant_id = member.id;
}

} // namespace zrval::projection
