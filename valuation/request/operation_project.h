#pragma once
// The "project" operation, which values a whole population, its answer's
// text, and the "sensitivity" operation that reruns a project request under
// shifted assumptions.
#include <cstddef>
#include <cstdint>

#include "valuation/model/member_readers.h"
#include "valuation/projection/monthly_rows.h"
#include "valuation/request/response_buffer.h"

namespace zrval::projection {

inline constexpr std::size_t max_project_participants = 1000;
inline constexpr std::uint64_t max_participant_months = 250000;
inline constexpr std::uint64_t max_projection_work = 50000000;

// The "project" result, built in `result` (result_tree.h), with its
// participants' monthly rows left in `rows` (as JSON rows when null); and the
// same result handed out whole.
void run_project(const json& request, json& result, monthly_rows* rows);
json run_project(const json& request, monthly_rows* rows);

// The compact text of {"success":true,...,"result":result} as
// write_success_envelope gives it, with the rows written in their places.
response_text write_project_envelope(const json& result, const monthly_rows& rows);

// True when a's "id" sorts before b's as unsigned bytes (shorter first when
// one is a prefix of the other).
bool compare_by_id(const json& a, const json& b);

// The "project" and "sensitivity" operations as the dispatch runs them,
// their results built in `result` (result_tree.h), and the same results
// handed out whole.
void run_project(const json& request, json& result);
void run_sensitivity(const json& request, json& result);
json run_project(const json& request);
json run_sensitivity(const json& request);

} // namespace zrval::projection
