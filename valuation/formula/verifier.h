#pragma once
// The bytecode verifier: proves a program well formed on every path before
// the stack machine may run it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "valuation/formula/program.h"

namespace zrval::formula {

inline constexpr std::size_t max_evaluation_stack = 256;

// Abstract state of one instruction index: the types on the stack on
// arrival (bottom first) and the slots assigned on every path reaching it.
struct verifier_state {
    bool visited = false;
    std::vector<value_type> stack;
    std::vector<bool> assigned;
};

// Returns when every reachable path is well typed and ends in a return;
// throws Failure ("Bytecode" or "Limit") at the first violation.
void verify_program(const program& code);

// Flows a working state into index target: the first arrival takes a copy;
// later arrivals must bring an equal stack and keep only the slots assigned
// on both, queueing the target again when that cleared a slot.
void merge_branch_state(std::vector<verifier_state>& states, std::deque<std::size_t>& queue, std::size_t target,
                        const verifier_state& working);

// Pushes a type, failing "Limit" / "Evaluation stack exceeds 256" at the
// given position on the 257th entry.
void push_checked_type(std::vector<value_type>& stack, value_type type, source_position position);

// "Bytecode" / "Invalid local slot" unless 0 <= slot < slots.
void check_local_slot(std::int32_t slot, std::size_t slots);

} // namespace zrval::formula
