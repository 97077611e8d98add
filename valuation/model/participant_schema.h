#pragma once
// The formula schema of one participant: the fields every benefit formula
// can read (the employee's data and the state of the projection at the
// moment of evaluation) followed by the participant's own fields and tables.
#include <memory>
#include <string>
#include <vector>

#include "valuation/formula/schema.h"
#include "valuation/formula/value.h"
#include "valuation/model/member_readers.h"

namespace zrval::projection {

// Identities under which the projection supplies the built-in values.
namespace field_id {
inline constexpr const char* ee_dob = "ee.dob";
inline constexpr const char* ee_doh = "ee.doh";
inline constexpr const char* ee_salary = "ee.salary";
inline constexpr const char* ee_service = "ee.service";
inline constexpr const char* ee_spouse_dob = "ee.spousedob";
inline constexpr const char* ee_dependent_dob = "ee.dependentdob";
inline constexpr const char* current_age = "current.age";
inline constexpr const char* current_service = "current.service";
inline constexpr const char* current_date = "current.date";
inline constexpr const char* current_month = "current.month";
inline constexpr const char* current_event = "current.event";
inline constexpr const char* current_exit_age = "current.exitage";
inline constexpr const char* current_exit_service = "current.exitservice";
inline constexpr const char* current_recipient_age = "current.recipientage";
inline constexpr const char* current_trend = "current.trend";
} // namespace field_id

// Appends one field with exactly these values at the end of the list.
void add_builtin_field(std::vector<formula::field_definition>& fields, std::string identity, std::string symbol,
                       formula::value_type type, bool required);

// The fifteen built-in fields, then the fields of the participant's
// "formulaSchema" text in text order; the tables are that text's tables.
// Fails with formula::Failure from the schema text or std::invalid_argument.
formula::schema build_participant_schema(const json& participant);

// The participant schema as the one read-only copy that all the
// participant's compiled programs share.
std::shared_ptr<const formula::schema> build_shared_participant_schema(const json& participant);

} // namespace zrval::projection
