/*
 * Builds one participant's formula schema: the fifteen built-in fields in a fixed order, then,
 * when the participant object has a "formulaSchema" member, the fields parsed from that text and
 * its tables. Built-in identities and lower-cased symbols are gathered into sets. Each custom
 * field is checked against those sets before it is appended and then added to them, so it is also
 * checked against the custom fields before it. The shared variant wraps the finished schema in a
 * shared_ptr to const.
 */
#include "valuation/model/participant_schema.h"

#include <set>
#include <stdexcept>
#include <utility>

namespace zrval::projection {

using formula::value_type;

// Appends in call order, so the order of the calls below fixes each built-in field's position in
// the schema.
void add_builtin_field(std::vector<formula::field_definition>& fields, std::string identity, std::string symbol,
                       value_type type, bool required) {
    fields.push_back(formula::field_definition{std::move(identity), std::move(symbol), type, required});
}

formula::schema build_participant_schema(const json& participant) {
    formula::schema out;
    std::vector<formula::field_definition>& fields = out.fields;
    add_builtin_field(fields, field_id::ee_dob, "EE.DOB", value_type::date_type, true);
    add_builtin_field(fields, field_id::ee_doh, "EE.DOH", value_type::date_type, true);
    add_builtin_field(fields, field_id::ee_salary, "EE.Salary", value_type::double_type, true);
    add_builtin_field(fields, field_id::ee_service, "EE.ServiceAtValuation", value_type::double_type, true);
    add_builtin_field(fields, field_id::ee_spouse_dob, "EE.SpouseDOB", value_type::date_type, false);
    add_builtin_field(fields, field_id::ee_dependent_dob, "EE.DependentDOB", value_type::date_type, false);
    add_builtin_field(fields, field_id::current_age, "Current.Age", value_type::double_type, true);
    add_builtin_field(fields, field_id::current_service, "Current.Service", value_type::double_type, true);
    add_builtin_field(fields, field_id::current_date, "Current.Date", value_type::date_type, true);
    add_builtin_field(fields, field_id::current_month, "Current.Month", value_type::integer_type, true);
    add_builtin_field(fields, field_id::current_event, "Current.Event", value_type::integer_type, true);
    add_builtin_field(fields, field_id::current_exit_age, "Current.ExitAge", value_type::double_type, true);
    add_builtin_field(fields, field_id::current_exit_service, "Current.ExitService", value_type::double_type, true);
    add_builtin_field(fields, field_id::current_recipient_age, "Current.RecipientAge", value_type::double_type,
                      true);
    add_builtin_field(fields, field_id::current_trend, "Current.TrendFactor", value_type::double_type, true);

    // A participant that is not an object, or that lacks the member, gets the built-ins alone,
    // with no tables and no error.
    if (!participant.is_object() || !participant.contains("formulaSchema")) return out;

    // Fails when the member is not text; failures from parse_schema propagate unchanged.
    formula::schema custom = formula::parse_schema(require_text_member(participant, "formulaSchema"));

    std::set<std::string, std::less<>> identities;
    std::set<std::string, std::less<>> symbols;
    for (const formula::field_definition& field : fields) {
        identities.insert(field.identity);
        // Symbols are compared in ASCII lower case, so a custom "ee.salary" collides with
        // "EE.Salary". Identities are compared exactly.
        symbols.insert(formula::to_lower_ascii(field.symbol));
    }
    fields.reserve(fields.size() + custom.fields.size());
    for (formula::field_definition& field : custom.fields) {
        std::string lowered = formula::to_lower_ascii(field.symbol);
        // A repeat among the custom fields themselves also fails, with the same built-in message.
        if (identities.count(field.identity) != 0 || symbols.count(lowered) != 0)
            throw std::invalid_argument("Custom formula field collides with built-in: " + field.symbol);
        identities.insert(field.identity);
        symbols.insert(std::move(lowered));
        // The field is moved out of `custom`; after the loop only its tables are read.
        fields.push_back(std::move(field));
    }
    // The custom text's tables replace the schema's empty table list.
    out.tables = std::move(custom.tables);
    return out;
}

std::shared_ptr<const formula::schema> build_shared_participant_schema(const json& participant) {
    return std::make_shared<const formula::schema>(build_participant_schema(participant));
}

} // namespace zrval::projection
