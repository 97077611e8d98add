#include "valuation/formula/verifier.h"

#include <string>
#include <string_view>

namespace zrval::formula {

namespace {

[[noreturn]] void bytecode_failure(const char* message, source_position position = {}) {
    throw Failure("Bytecode", message, position);
}

void pop_type(std::vector<value_type>& stack, value_type wanted, source_position position) {
    if (stack.empty()) bytecode_failure("Stack underflow", position);
    if (stack.back() != wanted) bytecode_failure("Invalid stack type", position);
    stack.pop_back();
}

value_type pop_any(std::vector<value_type>& stack, source_position position) {
    if (stack.empty()) bytecode_failure("Stack underflow", position);
    const value_type t = stack.back();
    stack.pop_back();
    return t;
}

bool is_numeric(value_type t) { return t == value_type::integer_type || t == value_type::double_type; }

// Checks the signature of a built-in call and pops its arguments.
void check_builtin(const instruction& code, std::vector<value_type>& stack) {
    const std::string& name = code.name;
    const std::int32_t count = code.operand;
    const value_type type = code.type;
    const source_position at = code.position;
    using vt = value_type;
    if (name == "date") {
        if (count != 3 || type != vt::date_type) bytecode_failure("Invalid Date signature");
        for (int i = 0; i < 3; ++i) pop_type(stack, vt::integer_type, at);
    } else if (name == "age" || name == "service") {
        const vt result = name == "age" ? vt::integer_type : vt::double_type;
        if (count != 2 || type != result) bytecode_failure("Invalid date helper");
        pop_type(stack, vt::date_type, at);
        pop_type(stack, vt::date_type, at);
    } else if (name == "year" || name == "month") {
        if (count != 1 || type != vt::integer_type) bytecode_failure("Invalid date component");
        pop_type(stack, vt::date_type, at);
    } else if (name == "round") {
        if (count != 2 || type != vt::double_type) bytecode_failure("Invalid Round");
        pop_type(stack, vt::integer_type, at);
        pop_type(stack, vt::double_type, at);
    } else if (name == "todouble" || name == "tointeger") {
        const bool to_double = name == "todouble";
        if (count != 1 || type != (to_double ? vt::double_type : vt::integer_type))
            bytecode_failure("Invalid conversion");
        pop_type(stack, to_double ? vt::integer_type : vt::double_type, at);
    } else if (name == "min" || name == "max" || name == "abs") {
        const std::int32_t wanted = name == "abs" ? 1 : 2;
        if (count != wanted || !is_numeric(type)) bytecode_failure("Invalid numeric helper");
        for (std::int32_t i = 0; i < wanted; ++i) pop_type(stack, type, at);
    } else {
        bytecode_failure("Unknown function");
    }
}

void check_binary(const instruction& code, std::vector<value_type>& stack) {
    const value_type right = pop_any(stack, code.position);
    const value_type left = pop_any(stack, code.position);
    if (left != right) bytecode_failure("Operand type mismatch");
    switch (code.code) {
    case opcode::add:
    case opcode::subtract:
    case opcode::multiply:
        if (!is_numeric(left)) bytecode_failure("Invalid numeric instruction");
        push_checked_type(stack, left, code.position);
        return;
    case opcode::divide:
        if (left != value_type::double_type) bytecode_failure("Invalid numeric instruction");
        push_checked_type(stack, left, code.position);
        return;
    case opcode::equal:
    case opcode::not_equal:
        if (!is_numeric(left) && left != value_type::date_type && left != value_type::bool_type)
            bytecode_failure("Invalid Bool ordering");
        break;
    default: // the four orderings
        if (!is_numeric(left) && left != value_type::date_type) bytecode_failure("Invalid Bool ordering");
        break;
    }
    push_checked_type(stack, value_type::bool_type, code.position);
}

bool is_binary(opcode code) {
    return static_cast<std::int32_t>(code) >= static_cast<std::int32_t>(opcode::add) &&
           static_cast<std::int32_t>(code) <= static_cast<std::int32_t>(opcode::greater_equal);
}

} // namespace

void push_checked_type(std::vector<value_type>& stack, value_type type, source_position position) {
    stack.push_back(type);
    if (stack.size() > max_evaluation_stack) throw Failure("Limit", "Evaluation stack exceeds 256", position);
}

void check_local_slot(std::int32_t slot, std::size_t slots) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots) bytecode_failure("Invalid local slot");
}

void merge_branch_state(std::vector<verifier_state>& states, std::deque<std::size_t>& queue, std::size_t target,
                        const verifier_state& working) {
    if (target + 1 >= states.size()) bytecode_failure("Reachable path has no return");
    verifier_state& into = states[target];
    if (!into.visited) {
        into.visited = true;
        into.stack = working.stack;
        into.assigned = working.assigned;
        queue.push_back(target);
        return;
    }
    if (into.stack != working.stack) bytecode_failure("Incompatible stacks at branch");
    bool cleared = false;
    for (std::size_t slot = 0; slot < into.assigned.size(); ++slot) {
        if (into.assigned[slot] && !working.assigned[slot]) {
            into.assigned[slot] = false;
            cleared = true;
        }
    }
    if (cleared) queue.push_back(target);
}

void verify_program(const program& code) {
    const std::size_t n = code.instructions.size();
    const std::size_t slots = code.local_types.size();
    if (n == 0 || n > max_instructions || slots > max_locals) bytecode_failure("Invalid program size");

    for (std::size_t i = 0; i < n; ++i) {
        const instruction& ins = code.instructions[i];
        if (ins.code != opcode::jump && ins.code != opcode::jump_if_false) continue;
        if (ins.operand < 0 || static_cast<std::size_t>(ins.operand) <= i || static_cast<std::size_t>(ins.operand) > n)
            bytecode_failure("Invalid or backward jump", ins.position);
    }

    std::vector<verifier_state> states(n + 1);
    std::deque<std::size_t> queue;
    states[0].visited = true;
    states[0].assigned.assign(slots, false);
    queue.push_back(0);

    verifier_state working;
    working.visited = true;
    while (!queue.empty()) {
        const std::size_t i = queue.front();
        queue.pop_front();
        working.stack = states[i].stack;
        working.assigned = states[i].assigned;
        const instruction& ins = code.instructions[i];
        const source_position at = ins.position;
        bool falls_through = true;

        switch (ins.code) {
        case opcode::push_constant:
            if (ins.type != ins.constant.type) bytecode_failure("Invalid constant");
            push_checked_type(working.stack, ins.type, at);
            break;
        case opcode::load_field:
        case opcode::field_missing:
            if (ins.operand < 0 || static_cast<std::size_t>(ins.operand) >= code.fields().size())
                bytecode_failure("Invalid field");
            push_checked_type(working.stack,
                              ins.code == opcode::load_field ? code.fields()[static_cast<std::size_t>(ins.operand)].type
                                                             : value_type::bool_type,
                              at);
            break;
        case opcode::load_local:
            check_local_slot(ins.operand, slots);
            if (!working.assigned[static_cast<std::size_t>(ins.operand)]) bytecode_failure("Uninitialized local");
            push_checked_type(working.stack, code.local_types[static_cast<std::size_t>(ins.operand)], at);
            break;
        case opcode::store_local:
            check_local_slot(ins.operand, slots);
            pop_type(working.stack, code.local_types[static_cast<std::size_t>(ins.operand)], at);
            working.assigned[static_cast<std::size_t>(ins.operand)] = true;
            break;
        case opcode::integer_to_double:
            pop_type(working.stack, value_type::integer_type, at);
            push_checked_type(working.stack, value_type::double_type, at);
            break;
        case opcode::negate:
            if (!is_numeric(ins.type)) bytecode_failure("Invalid negation");
            pop_type(working.stack, ins.type, at);
            push_checked_type(working.stack, ins.type, at);
            break;
        case opcode::logical_not:
            pop_type(working.stack, value_type::bool_type, at);
            push_checked_type(working.stack, value_type::bool_type, at);
            break;
        case opcode::jump:
            merge_branch_state(states, queue, static_cast<std::size_t>(ins.operand), working);
            falls_through = false;
            break;
        case opcode::jump_if_false:
            pop_type(working.stack, value_type::bool_type, at);
            merge_branch_state(states, queue, static_cast<std::size_t>(ins.operand), working);
            break;
        case opcode::invoke_builtin:
            check_builtin(ins, working.stack);
            push_checked_type(working.stack, ins.type, at);
            break;
        case opcode::table_lookup: {
            if (ins.operand < 0 || static_cast<std::size_t>(ins.operand) >= code.tables().size())
                bytecode_failure("Invalid table");
            const table_definition& table = code.tables()[static_cast<std::size_t>(ins.operand)];
            for (std::size_t axis = table.axes.size(); axis-- > 0;) pop_type(working.stack, table.axes[axis].key_type, at);
            push_checked_type(working.stack, table.type, at);
            break;
        }
        case opcode::return_value:
            pop_type(working.stack, code.return_type, at);
            if (!working.stack.empty()) bytecode_failure("Stack not empty at return");
            falls_through = false;
            break;
        default:
            if (is_binary(ins.code)) {
                check_binary(ins, working.stack);
            } else {
                pop_any(working.stack, at);
                pop_any(working.stack, at);
                bytecode_failure("Unknown opcode");
            }
            break;
        }
        if (falls_through) merge_branch_state(states, queue, i + 1, working);
    }
}

} // namespace zrval::formula
