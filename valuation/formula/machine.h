#pragma once
// The stack machine that runs verified programs, and the JSON documents of
// an evaluation (result, failure, trace rows, warnings).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "valuation/formula/program.h"
#include "valuation/formula/value.h"

namespace zrval::formula {

inline constexpr std::int64_t max_work_units = 100000;
inline constexpr std::size_t max_machine_stack = 256;
inline constexpr std::size_t max_trace_rows = 1000;

// Input values by field identity (exact case), as the valuation engine
// hands them to a run.
using value_map = std::map<std::string, value, std::less<>>;

// Trace rows of one text-mode run: at most max_trace_rows, the rest dropped
// and counted as truncation.
struct trace_log {
    bool enabled = false;
    bool truncated = false;
    std::vector<std::string> rows;
};

// Runs the program on a value map and returns its result. The fallback
// counter, when given, is set to 0 and then counts the lookups that found no
// cell. Failures propagate with the running instruction's position.
value evaluate_formula(const program& code, const value_map& inputs, std::int64_t* fallbacks = nullptr);

// The same with the inputs' entries found beforehand: found[i], when not
// null, is the entry of the program's field i in `inputs` (one per field of
// the program's schema); a null one is searched for as above.
value evaluate_formula(const program& code, const value_map& inputs, const value* const* found,
                       std::int64_t* fallbacks);

// Runs the program on an evaluation-context text and returns the result
// document, or the failure document; a Failure never escapes.
std::string evaluate_formula_json(const program& code, std::string_view context, bool trace);

// The machine behind both: value-map mode when inputs is given. With a
// result slot the value goes there, the text returned is empty and failures
// are rethrown; without one the result or failure document is returned.
std::string run_program(const program& code, std::string_view context, bool trace, const value_map* inputs,
                        value* result, std::int64_t* fallbacks, const value* const* prefound = nullptr);

// The ten binary instructions (add to greater_equal) on two values.
value apply_binary_op(opcode code, const value& left, const value& right);

// Appends one trace row when tracing is on.
void append_trace_row(trace_log& trace, const instruction& at, std::string_view action, const value& shown);

// {"success":false,"diagnostics":[{"severity":"Error","code":...,...}]}
std::string write_failure_json(const Failure& failure);

} // namespace zrval::formula
