// Code generation: post-order instructions from typed expression trees, with
// short-circuit jump sequences for the logical operators.
#include <utility>

#include "valuation/formula/compiler.h"

namespace zrval::formula {

std::size_t compiler::emit(instruction code) {
    if (program.instructions.size() >= max_instructions)
        throw Failure("Limit", "Bytecode instruction limit exceeded", code.position);
    program.instructions.push_back(std::move(code));
    return program.instructions.size() - 1;
}

namespace {

instruction jump_instruction(opcode code, source_position position) {
    instruction i;
    i.code = code;
    i.position = position;
    i.type = code == opcode::jump_if_false ? value_type::bool_type : value_type::integer_type;
    return i;
}

instruction bool_constant(bool truth, source_position position) {
    instruction i;
    i.code = opcode::push_constant;
    i.constant = make_bool_value(truth);
    i.position = position;
    i.type = value_type::bool_type;
    return i;
}

} // namespace

// Recursion is bounded by the node height limit of the expression layer.
void compiler::generate(std::int32_t index) {
    // The node list does not grow while code is generated, so this reference
    // stays valid across the recursive calls.
    const expression_node& node = nodes[static_cast<std::size_t>(index)];
    const bool logical_and = node.name == "&&";
    const bool logical_or = node.name == "||";
    if ((logical_and || logical_or) && node.children.size() == 2 && node.type == value_type::bool_type &&
        node.code == opcode::jump_if_false) {
        const source_position position = node.position;
        const std::int32_t left = node.children[0];
        const std::int32_t right = node.children[1];
        generate(left);
        const std::size_t j1 = emit(jump_instruction(opcode::jump_if_false, position));
        if (logical_and) {
            generate(right);
            const std::size_t j2 = emit(jump_instruction(opcode::jump, position));
            program.instructions[j1].operand = static_cast<std::int32_t>(program.instructions.size());
            emit(bool_constant(false, position));
            program.instructions[j2].operand = static_cast<std::int32_t>(program.instructions.size());
        } else {
            emit(bool_constant(true, position));
            const std::size_t j2 = emit(jump_instruction(opcode::jump, position));
            program.instructions[j1].operand = static_cast<std::int32_t>(program.instructions.size());
            generate(right);
            program.instructions[j2].operand = static_cast<std::int32_t>(program.instructions.size());
        }
        return;
    }

    for (std::int32_t child : node.children) generate(child);
    instruction code;
    code.code = node.code;
    code.operand = node.operand;
    code.constant = node.constant;
    code.name = node.name;
    code.position = node.position;
    code.type = node.type;
    emit(std::move(code));
}

} // namespace zrval::formula
