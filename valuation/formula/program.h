#pragma once
// Compiled formulas: the instruction format that the compiler writes, the
// verifier checks and the stack machine runs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/entry/kept_until_unload.h"
#include "valuation/formula/schema.h"
#include "valuation/formula/value.h"

namespace zrval::formula {

inline constexpr std::size_t max_instructions = 16384;
inline constexpr std::size_t max_locals = 128;

enum class opcode : std::int32_t {
    push_constant = 0,
    load_field = 1,
    field_missing = 2,
    load_local = 3,
    store_local = 4,
    integer_to_double = 5,
    negate = 6,
    logical_not = 7,
    add = 8,
    subtract = 9,
    multiply = 10,
    divide = 11,
    equal = 12,
    not_equal = 13,
    less = 14,
    less_equal = 15,
    greater = 16,
    greater_equal = 17,
    jump = 18,
    jump_if_false = 19,
    invoke_builtin = 20,
    table_lookup = 21,
    return_value = 22,
};

struct instruction {
    opcode code = opcode::push_constant;
    // Field index, local slot, jump target, argument count or table index.
    std::int32_t operand = 0;
    value constant;   // push_constant only; Integer 0 elsewhere
    std::string name; // field symbol, local name, operator, function, table
    source_position position;
    // Type left on the stack; the local's type for store_local, the return
    // type for return_value, Integer for jump, Bool for jump_if_false.
    value_type type = value_type::integer_type;
};

struct diagnostic {
    std::string severity;
    std::string code;
    std::string message;
    std::int32_t line = 1;
    std::int32_t column = 1;
};

// A compiled formula with everything it needs to run. The schema it was
// compiled against is never changed afterwards, so the programs compiled for
// one participant share one read-only copy of it (a schema may hold tens of
// megabytes of table cells).
struct program {
    std::shared_ptr<const schema> definitions; // null reads as an empty schema
    value_type return_type = value_type::double_type;
    std::vector<instruction> instructions;
    std::vector<value_type> local_types;
    std::vector<std::string> local_names; // lower-cased, by slot
    std::set<std::int32_t> referenced_fields;
    std::vector<diagnostic> diagnostics;

    const std::vector<field_definition>& fields() const { return shared_schema().fields; }
    const std::vector<table_definition>& tables() const { return shared_schema().tables; }

private:
    const schema& shared_schema() const {
        // Kept through an exit: evaluations on other threads may still read it.
        static qn::entry::KeptUntilUnload<const schema> empty;
        return definitions ? *definitions : *empty;
    }
};

} // namespace zrval::formula
