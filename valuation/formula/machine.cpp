/*
 * Executes compiled bytecode on a fixed-size value stack, either handing a bare value to the
 * caller or writing a JSON result document. run_program first resolves every referenced field,
 * either from a value map (optionally with entries found beforehand) or from context text parsed
 * into strings. It then steps through instructions, counting work units, until return_value; each
 * instruction pops its operands and pushes its result. Arithmetic and comparisons go through
 * apply_binary_op, functions through apply_builtin, and table lookups binary-search each axis.
 * Failures are rethrown or written as a failure document, depending on whether a value result was
 * requested.
 */
#include "valuation/formula/machine.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>
#include <utility>

#include "valuation/formula/builtins.h"
#include "valuation/formula/schema.h"

namespace zrval::formula {

namespace {

// The comparison is exact, so -0.0 also counts as zero.
bool is_zero(double x) { return x == 0.0; }

// A value slot that is not initialized on construction; assigning its member
// (trivial assignment) begins the value's lifetime.
union raw_value {
    raw_value() {}
    value v;
};

// Compares by number only when the left operand is a double; every other type compares by its
// integer payload.
value compare(opcode code, const value& a, const value& b) {
    const bool by_double = a.type == value_type::double_type;
    const bool eq = by_double ? a.number == b.number : a.integer == b.integer;
    const bool lt = by_double ? a.number < b.number : a.integer < b.integer;
    switch (code) {
    case opcode::equal: return make_bool_value(eq);
    case opcode::not_equal: return make_bool_value(!eq);
    case opcode::less: return make_bool_value(lt);
    case opcode::less_equal: return make_bool_value(lt || eq);
    case opcode::greater: return make_bool_value(!lt && !eq);
    // The default case is greater_equal.
    default: return make_bool_value(!lt);
    }
}

// The key text of a lookup: the keys' text forms joined by ",".
std::string key_text(const value* keys, std::size_t count) {
    // Yields the keys' text forms joined by commas, with no spaces.
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += format_value(keys[i]);
    }
    return text;
}

void append_number(std::string& out, std::int64_t n) { out += std::to_string(n); }

// Builds one TableFallback warning that names the table, the keys tried and the fallback value,
// along with the instruction's line and column.
std::string warning_json(const table_definition& table, const std::string& keys, source_position at) {
    std::string out = "{\"code\":\"TableFallback\",\"tableId\":";
    append_json_string(out, table.identity);
    out += ",\"message\":";
    append_json_string(out, table.symbol + "[" + keys + "] returned configured fallback " + format_value(table.fallback));
    out += ",\"line\":";
    append_number(out, at.line);
    out += ",\"column\":";
    append_number(out, at.column);
    out += '}';
    return out;
}

// The inputs of the fields a program references, found once per run so
// that loading one costs no search of the value map.
class resolved_inputs {
public:
    // Holds at most 16 entries and drops further adds, which find then reports as unresolved so
    // the caller searches the map. A null pointer records an optional field known to be absent.
    void add(std::int32_t field, const value* found) {
        if (count_ < capacity) entries_[count_++] = {field, found};
    }
    // The entry of the field; false when it was not resolved up front.
    bool find(std::int32_t field, const value*& found) const {
        // A linear scan, bounded by the 16-entry capacity.
        for (std::size_t i = 0; i < count_; ++i) {
            if (entries_[i].field != field) continue;
            found = entries_[i].found;
            return true;
        }
        return false;
    }

private:
    static constexpr std::size_t capacity = 16;
    struct entry {
        std::int32_t field;
        const value* found;
    };
    entry entries_[capacity];
    std::size_t count_ = 0;
};

// Double sums, differences and products, the bulk of what formulas do, are
// worked out on the stack in place: a value handed through a call comes back
// through memory, in small stores that a whole copy then has to wait for. Whatever
// is not finite is left to the general way, which fails on it.
inline bool combined_in_place(opcode code, value& left, const value& right) {
    // Only double pairs qualify; integer arithmetic needs the overflow checks in apply_binary_op.
    if (left.type != value_type::double_type || right.type != value_type::double_type) return false;
    double x = 0.0;
    switch (code) {
    case opcode::add: x = left.number + right.number; break;
    case opcode::subtract: x = left.number - right.number; break;
    case opcode::multiply: x = left.number * right.number; break;
    // Division and comparisons return false and go the general way, so the zero-divisor check and
    // bool results stay there.
    default: return false;
    }
    // A non-finite result leaves the slot untouched and returns false, so apply_binary_op
    // recomputes from the original operands.
    if (!std::isfinite(x)) return false;
    if (left.integer != 0) left.integer = 0; // a Double's integer payload is 0
    // A zero result is stored as +0.0, so the -0.0 from -1.0 * 0.0 is normalized.
    left.number = x == 0.0 ? 0.0 : x;
    return true;
}

} // namespace

value apply_binary_op(opcode code, const value& left, const value& right) {
    if (left.type != right.type) throw Failure("Bytecode", "Operand types differ");
    // Relies on equal through greater_equal, and add through divide, each forming a contiguous
    // range of the opcode enum.
    if (code >= opcode::equal && code <= opcode::greater_equal) return compare(code, left, right);
    if (code < opcode::add || code > opcode::divide) throw Failure("Bytecode", "Invalid arithmetic operation");

    if (left.type == value_type::double_type) {
        switch (code) {
        case opcode::add: return make_double_value(left.number + right.number);
        case opcode::subtract: return make_double_value(left.number - right.number);
        case opcode::multiply: return make_double_value(left.number * right.number);
        default:
            // Only a divisor of exactly zero fails; any other divisor divides.
            if (is_zero(right.number)) throw Failure("DivisionByZero", "Division by zero");
            return make_double_value(left.number / right.number);
        }
    }
    // Arithmetic on bools or dates is rejected here.
    if (left.type != value_type::integer_type) throw Failure("Bytecode", "Invalid arithmetic type");
    std::int64_t out = 0;
    switch (code) {
    case opcode::add:
        // Overflow is reported rather than wrapped, so the int64 maximum + 1 fails with Overflow.
        if (__builtin_add_overflow(left.integer, right.integer, &out))
            throw Failure("Overflow", "Integer addition overflow");
        return make_integer_value(out);
    case opcode::subtract:
        if (__builtin_sub_overflow(left.integer, right.integer, &out))
            throw Failure("Overflow", "Integer subtraction overflow");
        return make_integer_value(out);
    case opcode::multiply:
        if (__builtin_mul_overflow(left.integer, right.integer, &out))
            throw Failure("Overflow", "Integer multiplication overflow");
        return make_integer_value(out);
    // Integer divide lands here; "/" reaches the machine as a double operation because the
    // compiler widens both its operands.
    default: throw Failure("Bytecode", "Invalid arithmetic operation");
    }
}

void append_trace_row(trace_log& trace, const instruction& at, std::string_view action, const value& shown) {
    if (!trace.enabled) return;
    // Once max_trace_rows rows exist, further rows are dropped and the log is marked truncated,
    // which the success document reports.
    if (trace.rows.size() >= max_trace_rows) {
        trace.truncated = true;
        return;
    }
    std::string row = "{\"line\":";
    append_number(row, at.position.line);
    row += ",\"column\":";
    append_number(row, at.position.column);
    row += ",\"action\":";
    append_json_string(row, action);
    row += ",\"value\":";
    append_json_string(row, format_value(shown));
    row += '}';
    trace.rows.push_back(std::move(row));
}

// A failure document holding one Error diagnostic with the failure's category, message and
// position.
std::string write_failure_json(const Failure& failure) {
    std::string out = "{\"success\":false,\"diagnostics\":[{\"severity\":\"Error\",\"code\":";
    append_json_string(out, failure.category);
    out += ",\"message\":";
    append_json_string(out, failure.what());
    out += ",\"line\":";
    append_number(out, failure.position.line);
    out += ",\"column\":";
    append_number(out, failure.position.column);
    out += "}]}";
    return out;
}

namespace {

// The entry of the field in the inputs: the one found beforehand, else
// searched for by identity (null when absent).
const value* input_entry(const value_map& inputs, const field_definition& field, const value* found) {
    if (found != nullptr) return found;
    const auto entry = inputs.find(field.identity);
    return entry != inputs.end() ? &entry->second : nullptr;
}

} // namespace

// With a result pointer, the value is stored there, an empty string is returned and Failure
// propagates. Without one, the return is a JSON document for success or failure. A non-null inputs
// selects typed values, otherwise the context text is parsed. prefound, when given, is indexed by
// field index.
std::string run_program(const program& code, std::string_view context, bool trace_on, const value_map* inputs,
                        value* result, std::int64_t* fallbacks, const value* const* prefound) {
    // Runs only what the verifier let through; operands it cannot produce
    // still never reach memory out of bounds (std::out_of_range instead).
    if (code.local_types.size() > max_locals) throw std::out_of_range("program has too many local slots");

    // Position of the instruction being run, given to failures that carry none.
    source_position current;
    context_map texts;
    trace_log trace;
    trace.enabled = trace_on;
    // Warnings are only written into documents, so a run that hands back a
    // bare value does not collect them.
    const bool writes_json = result == nullptr;
    std::vector<std::string> warnings;
    // Counts fallbacks per table and source position so each lookup site warns once.
    std::map<std::string, std::int64_t, std::less<>> fallback_uses;
    // Counts executed instructions and binary-search probes together against max_work_units.
    std::int64_t work = 0;
    resolved_inputs resolved;

    // Stack and slots are written before they are read, so they are left
    // uninitialized: clearing 9 KB would cost more than a short formula.
    raw_value stack[max_machine_stack + 1];
    std::size_t depth = 0;
    raw_value locals[max_locals];
    bool assigned[max_locals];
    // Only the program's own slots are cleared; load_local checks this array before reading a
    // slot.
    std::memset(assigned, 0, code.local_types.size());

    try {
        // In text mode the whole context is parsed once up front.
        if (inputs == nullptr) texts = parse_context(context);

        // Pre-pass over referenced fields so missing required inputs fail before any instruction
        // runs. In map mode each present entry is type-checked and cached, and an absent optional
        // field is cached as null. In text mode a required field is parsed only to validate it,
        // and the parsed value is discarded.
        for (std::int32_t index : code.referenced_fields) {
            const field_definition& field = code.fields().at(static_cast<std::size_t>(index));
            if (inputs != nullptr) {
                // A null element of prefound means nothing was found beforehand, so input_entry
                // searches by identity.
                const value* before = prefound != nullptr ? prefound[static_cast<std::size_t>(index)] : nullptr;
                const value* entry = input_entry(*inputs, field, before);
                if (entry == nullptr) {
                    if (field.required) throw Failure("MissingInput", "Required input absent: " + field.symbol);
                    resolved.add(index, nullptr);
                    continue;
                }
                if (entry->type != field.type) throw Failure("Context", "Input type differs: " + field.symbol);
                resolved.add(index, entry);
            } else if (field.required) {
                const auto entry = texts.find(field.identity);
                // Empty text counts as absent.
                if (entry == texts.end() || entry->second.empty())
                    throw Failure("MissingInput", "Required input absent: " + field.symbol);
                parse_typed_value(field.type, entry->second);
            }
        }

        const std::size_t count = code.instructions.size();
        std::size_t pc = 0;
        for (;;) {
            // Running off the end without return_value fails.
            if (pc >= count) throw Failure("Bytecode", "Missing return");
            const instruction& ins = code.instructions[pc];
            current = ins.position;
            if (++work > max_work_units) throw Failure("Limit", "Evaluation work budget exceeded", ins.position);
            // Defaults to the following instruction; jumps overwrite it.
            std::size_t next = pc + 1;

            auto pop = [&]() -> value {
                if (depth == 0) throw Failure("Bytecode", "Stack underflow", ins.position);
                return stack[--depth].v;
            };
            auto push = [&](const value& v) {
                // A push at depth max_machine_stack lands in the spare slot, and the check after
                // the instruction then fails.
                if (depth > max_machine_stack) throw Failure("Limit", "Evaluation stack limit exceeded");
                stack[depth++].v = v;
            };
            auto slot_of = [&]() -> std::size_t {
                // Slot operands are bounds-checked against the program's declared locals.
                if (ins.operand < 0 || static_cast<std::size_t>(ins.operand) >= code.local_types.size())
                    throw std::out_of_range("local slot out of range");
                return static_cast<std::size_t>(ins.operand);
            };

            switch (ins.code) {
            case opcode::push_constant: push(ins.constant); break;
            case opcode::load_field:
            case opcode::field_missing: {
                const field_definition& field = code.fields().at(static_cast<std::size_t>(ins.operand));
                const value* found = nullptr;
                std::string_view text;
                if (inputs != nullptr) {
                    // A field not cached up front is searched by identity on every load.
                    if (!resolved.find(ins.operand, found)) {
                        const auto entry = inputs->find(field.identity);
                        if (entry != inputs->end()) found = &entry->second;
                    }
                } else {
                    const auto entry = texts.find(field.identity);
                    if (entry != texts.end()) text = entry->second;
                }
                // Presence means a map entry in map mode and non-empty text in text mode.
                const bool present = inputs != nullptr ? found != nullptr : !text.empty();
                // field_missing pushes true when absent and neither loads nor type-checks the
                // field.
                if (ins.code == opcode::field_missing) {
                    push(make_bool_value(!present));
                    break;
                }
                // Reading an absent optional field without an ismissing test fails here at run
                // time.
                if (!present) throw Failure("MissingInput", "Optional input absent: " + field.symbol, ins.position);
                value loaded;
                if (found != nullptr) {
                    if (found->type != field.type) throw Failure("Context", "Input type differs: " + field.symbol);
                    loaded = *found;
                } else {
                    // Text inputs are parsed again on every load.
                    loaded = parse_typed_value(field.type, text);
                }
                push(loaded);
                if (trace.enabled) append_trace_row(trace, ins, field.symbol, loaded);
                break;
            }
            case opcode::load_local: {
                const std::size_t slot = slot_of();
                if (!assigned[slot]) throw Failure("Bytecode", "Uninitialized local");
                push(locals[slot].v);
                break;
            }
            case opcode::store_local: {
                const std::size_t slot = slot_of();
                locals[slot].v = pop();
                assigned[slot] = true;
                if (trace.enabled) append_trace_row(trace, ins, ins.name + " =", locals[slot].v);
                break;
            }
            case opcode::integer_to_double: push(integer_to_double_exact(pop())); break;
            case opcode::negate: {
                const value v = pop();
                if (v.type == value_type::double_type) {
                    push(make_double_value(-v.number));
                } else {
                    if (v.integer == std::numeric_limits<std::int64_t>::min())
                        throw Failure("Overflow", "Integer negation overflow");
                    push(make_integer_value(-v.integer));
                }
                break;
            }
            // Bools live in the integer payload; any nonzero value counts as true.
            case opcode::logical_not: push(make_bool_value(pop().integer == 0)); break;
            case opcode::add:
            case opcode::subtract:
            case opcode::multiply:
            case opcode::divide:
            case opcode::equal:
            case opcode::not_equal:
            case opcode::less:
            case opcode::less_equal:
            case opcode::greater:
            case opcode::greater_equal: {
                // Fast path: when the top two values are doubles with a finite result, the result
                // overwrites the left slot and the right is dropped, with no pop or push.
                // Otherwise the general path pops right, then left.
                if (depth >= 2 && combined_in_place(ins.code, stack[depth - 2].v, stack[depth - 1].v)) {
                    --depth;
                    break;
                }
                const value right = pop();
                const value left = pop();
                push(apply_binary_op(ins.code, left, right));
                break;
            }
            // The operand goes through uint32, so a negative one becomes a large index that fails
            // the pc check on the next step.
            case opcode::jump: next = static_cast<std::size_t>(static_cast<std::uint32_t>(ins.operand)); break;
            case opcode::jump_if_false: {
                const value condition = pop();
                if (trace.enabled) append_trace_row(trace, ins, "condition", condition);
                // Zero means false, so the jump is taken; otherwise execution falls through.
                if (condition.integer == 0) next = static_cast<std::size_t>(static_cast<std::uint32_t>(ins.operand));
                break;
            }
            case opcode::invoke_builtin: {
                // At most three arguments, date's count.
                if (ins.operand < 0 || ins.operand > 3) throw std::out_of_range("argument count out of range");
                value arguments[3];
                const auto n = static_cast<std::size_t>(ins.operand);
                // Popped in reverse so arguments[0] is the first argument as written.
                for (std::size_t i = n; i-- > 0;) arguments[i] = pop();
                const value called = apply_builtin(ins.name, std::span<const value>(arguments, n));
                push(called);
                if (trace.enabled) append_trace_row(trace, ins, ins.name + "()", called);
                break;
            }
            case opcode::table_lookup: {
                const table_definition& table = code.tables().at(static_cast<std::size_t>(ins.operand));
                const std::size_t axes = table.axes.size();
                // Only one- and two-axis tables run.
                if (axes == 0 || axes > 2) throw std::out_of_range("table axis count out of range");
                value keys[2];
                // Keys come off the stack last first, so keys[0] belongs to the first axis.
                for (std::size_t a = axes; a-- > 0;) keys[a] = pop();
                bool hit = true;
                std::size_t cell = 0;
                for (std::size_t a = 0; a < axes; ++a) {
                    const std::vector<value>& axis = table.axes[a].keys;
                    const bool by_double = table.axes[a].key_type == value_type::double_type;
                    const value& key = keys[a];
                    // Lower-bound search, which needs the axis sorted ascending; start ends at the
                    // first key not less than the sought one. For axis 10, 20, 30 and key 20:
                    // probe 20, remaining 1; probe 10, start 1; axis[1] equals 20, so it is found.
                    std::size_t start = 0;
                    std::size_t remaining = axis.size();
                    while (remaining > 0) {
                        const std::size_t half = remaining / 2;
                        if (++work > max_work_units) throw Failure("Limit", "Lookup work budget exceeded");
                        const value& probe = axis[start + half];
                        if (by_double ? probe.number < key.number : probe.integer < key.integer) {
                            start += half + 1;
                            remaining -= half + 1;
                        } else {
                            remaining = half;
                        }
                    }
                    const bool found = start < axis.size() && (by_double ? axis[start].number == key.number
                                                                         : axis[start].integer == key.integer);
                    // Row-major index: with axis sizes 3 and 4 and hits at 2 and 1, cell is 2 * 4
                    // + 1 = 9.
                    if (found)
                        cell = cell * axis.size() + start;
                    else
                        hit = false;
                }
                value looked_up;
                if (hit) {
                    looked_up = table.cells.at(cell);
                } else {
                    // The counter rises on every miss, even when no fallback is allowed and the
                    // lookup then fails.
                    if (fallbacks != nullptr) ++*fallbacks;
                    if (!table.fallback_allowed)
                        throw Failure("TableBounds", "No cell in " + table.symbol + "[" + key_text(keys, axes) + "]",
                                      ins.position);
                    looked_up = table.fallback;
                    if (writes_json) {
                        // Keyed by table identity and instruction position, so one site warns once
                        // however many times it falls back.
                        std::string use = table.identity + ":" + std::to_string(ins.position.line) + ":" +
                                          std::to_string(ins.position.column);
                        if (++fallback_uses[use] == 1)
                            warnings.push_back(warning_json(table, key_text(keys, axes), ins.position));
                    }
                }
                push(looked_up);
                if (trace.enabled)
                    append_trace_row(trace, ins, table.symbol + "[" + key_text(keys, axes) + "]", looked_up);
                break;
            }
            case opcode::return_value: {
                // Read where it lies rather than copied out first (see above).
                if (depth == 0) throw Failure("Bytecode", "Stack underflow", ins.position);
                // A reference into the stack; the popped slot is not reused before the return.
                const value& returned = stack[--depth].v;
                if (trace.enabled) append_trace_row(trace, ins, "return", returned);
                // Value mode returns an empty string, and its trace is discarded.
                if (result != nullptr) {
                    *result = returned;
                    return std::string();
                }
                std::string out = "{\"success\":true,\"status\":";
                // Warnings are collected only in document mode, and any of them changes the
                // status.
                out += warnings.empty() ? "\"Success\"" : "\"SuccessWithWarnings\"";
                out += ",\"type\":";
                append_json_string(out, value_type_name(returned.type));
                out += ",\"value\":";
                append_json_string(out, format_value(returned));
                out += ",\"workUnits\":";
                append_number(out, work);
                out += ",\"traceTruncated\":";
                out += trace.truncated ? "true" : "false";
                out += ",\"trace\":[";
                for (std::size_t i = 0; i < trace.rows.size(); ++i) {
                    if (i > 0) out += ',';
                    out += trace.rows[i];
                }
                out += "],\"warnings\":[";
                for (std::size_t i = 0; i < warnings.size(); ++i) {
                    if (i > 0) out += ',';
                    out += warnings[i];
                }
                out += "],\"diagnostics\":[]}";
                return out;
            }
            default: throw Failure("Bytecode", "Unknown opcode");
            }

            // Checked after every instruction, catching a push into the spare slot.
            if (depth > max_machine_stack) throw Failure("Limit", "Evaluation stack limit exceeded");
            pc = next;
        }
    } catch (Failure& failure) {
        // A default position counts as none, so the current instruction's position is supplied.
        if (failure.position == source_position{}) failure.position = current;
        // In value mode the failure propagates; std::out_of_range is not caught here in either
        // mode.
        if (result != nullptr) throw;
        return write_failure_json(failure);
    }
}

value evaluate_formula(const program& code, const value_map& inputs, std::int64_t* fallbacks) {
    return evaluate_formula(code, inputs, nullptr, fallbacks);
}

value evaluate_formula(const program& code, const value_map& inputs, const value* const* found,
                       std::int64_t* fallbacks) {
    // Reset per evaluation, then raised on each table miss.
    if (fallbacks != nullptr) *fallbacks = 0;
    value result;
    run_program(code, std::string_view(), false, &inputs, &result, fallbacks, found);
    return result;
}

// Document mode: inputs come from context text, with no value result and no fallback count.
std::string evaluate_formula_json(const program& code, std::string_view context, bool trace) {
    return run_program(code, context, trace, nullptr, nullptr, nullptr);
}

} // namespace zrval::formula
