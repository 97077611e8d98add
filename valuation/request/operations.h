#pragma once
// The valuation engine's one entry: a JSON request text in, a JSON response
// text out, with the dispatch on the request's "operation" and the
// operations that run single calculations on values given in the request.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "valuation/request/readers.h"
#include "valuation/request/response_buffer.h"

namespace zrval::projection {

inline constexpr std::size_t max_request_bytes = 16777216;  // 16 MiB, inclusive
inline constexpr std::size_t max_response_bytes = 67108864; // 64 MiB, inclusive

// The most of a failure text that a failure envelope carries. Library parse
// errors quote the token last read, which can be most of the request; a
// longer text keeps its beginning and its end around "...".
inline constexpr std::size_t max_error_bytes = 4096;

// Answers one request. Failures of the request or its calculation (anything
// derived from std::exception) come back as the failure envelope; only a
// failure to write that envelope leaves as an exception. The answer is
// written where a C caller can take it over without a copy.
response_text evaluate_response(std::string_view request_text);

// evaluate_response's answer as a string, for C++ callers that keep it.
std::string evaluate_json(std::string_view request_text);

// The success envelope of a result, written compactly; fails when the text
// exceeds max_response_bytes or the result holds a non-finite number.
response_text write_success_envelope(const std::string& operation, const json& result);

// Runs the operation that the request's "operation" names, its result built
// in `result`, which lies under the caller's root (result_tree.h).
void dispatch_operation(const json& request, json& result);
// The same result handed out whole, for a caller that keeps it.
json dispatch_operation(const json& request);

// One operation of the dispatch, which builds its result in place in
// `result` (result_tree.h). A null handler is an operation that this build
// does not offer yet: it answers "Operation not yet available: " and the
// name.
using operation_handler = void (*)(const json& request, json& result);
struct operation_entry {
    std::string_view name;
    operation_handler handler;
};
std::span<const operation_entry> operation_table();

// The built-in sample project request, as text (compact) and parsed.
std::string_view sample_request_text();
json sample_request();

// Single-calculation operations on tables and dates.
void run_lookup(const json& request, json& result);
void run_lookup_2d(const json& request, json& result);
void run_calendar(const json& request, json& result);
void run_monthly_grid(const json& request, json& result);
void run_sample(const json& request, json& result);

// Single-calculation operations on the actuarial kernels.
void run_mortality(const json& request, json& result);
void run_decrements(const json& request, json& result);
void run_life_annuity(const json& request, json& result);
void run_life_insurance(const json& request, json& result);
void run_puc(const json& request, json& result);
void run_ean(const json& request, json& result);
void run_medical_cost(const json& request, json& result);
void run_working_life(const json& request, json& result);
void run_earsl(const json& request, json& result);
void run_gain_loss(const json& request, json& result);

// The liability object of "puc" and "ean", written in `place`: the five
// figures and their reconciliation, PVFB - accrued liability - PV of future
// normal costs.
struct liability_result;
void write_valuation_result(json& place, const liability_result& result);

} // namespace zrval::projection
