// The "project" operation: values a whole population month by month and adds
// the participants' figures in participant-ID order, so that every digit of
// the result is independent of the order in which the request lists them.
#include "valuation/request/operation_project.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "valuation/kernels/guards.h"
#include "valuation/model/kernel_inputs.h"
#include "valuation/model/result_tree.h"
#include "valuation/projection/project.h"
#include "valuation/request/operations.h"

namespace zrval::projection {

namespace {

constexpr const char* kConventions[] = {
    "Stable participant-ID reduction order; binary64 with compensated aggregate sums.",
    "Monthly employment exits occur at interval end; payments follow explicit due/arrears timing.",
    "Independent member and related-life mortality; death-event survivors retain related-life survival from "
    "valuation.",
    "EAN individual salary/level-dollar allocation from completed hire months; no EAN_IG history reconstruction.",
    "PUC service fractions; next-period normal cost uses explicitly stated normalCostMonths.",
    "Expected endpoint liabilities reattribute remaining benefits at comparisonMonths on original cohort "
    "probabilities; state-conditional T2 decomposition is not yet implemented.",
    "Explicit finite-horizon values; terminal exposure is disclosed or rejected, never silently discarded.",
};

struct identified_participant {
    const std::string* id; // null when missing or not text
    const json* object;
};

} // namespace

bool compare_by_id(const json& a, const json& b) {
    // std::string orders its characters as unsigned bytes, a prefix first.
    return require_text_member(a, "id") < require_text_member(b, "id");
}

namespace {

// The participants in id order, each id read once rather than at every
// comparison. When a member of two or more has no text id, the sort by
// compare_by_id runs instead and fails at the comparison that meets it.
std::vector<identified_participant> sort_by_id(const json& participants) {
    std::vector<identified_participant> sorted;
    sorted.reserve(participants.size());
    bool all_text = true;
    for (const json& p : participants) {
        const auto id = p.find("id");
        const bool text = id != p.end() && id->is_string();
        all_text = all_text && text;
        sorted.push_back({text ? &id->get_ref<const std::string&>() : nullptr, &p});
    }
    if (!all_text) {
        if (sorted.size() > 1) {
            std::vector<const json*> objects;
            for (const json& p : participants) objects.push_back(&p);
            std::sort(objects.begin(), objects.end(),
                      [](const json* a, const json* b) { return compare_by_id(*a, *b); });
        }
        return sorted;
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const identified_participant& a, const identified_participant& b) { return *a.id < *b.id; });
    return sorted;
}

// Adds a participant's monthly figures into the request's, month by month.
void add_monthly_figures(std::vector<compensated_sum>& expected, std::vector<compensated_sum>& present,
                         const participant_result& r, std::size_t h) {
    for (std::size_t j = 0; j < h; ++j) {
        compensated_add(expected[j], r.expected_payments[j]);
        compensated_add(present[j], r.present_values[j].sum);
    }
}

// The request's monthly rows, written in `place`: as JSON rows, or, when the
// rows go straight to the text, as a stand-in with the numbers kept in
// `rows` (a JSON row costs a few allocations a month, on every request).
void write_monthly_totals(json& place, const valuation_basis& basis, const std::vector<civil_date>& series_dates,
                          const std::vector<compensated_sum>& expected, const std::vector<compensated_sum>& present,
                          monthly_rows* rows) {
    const std::size_t h = expected.size();
    // The request's dates where it has them (it has none when they fail).
    const auto iso_date = [&](std::size_t j) {
        return format_iso_date(j < series_dates.size()
                                   ? series_dates[j]
                                   : add_months(basis.valuation_date, static_cast<std::int32_t>(j)));
    };
    if (rows != nullptr) {
        // Two numbers a month, in the order of request_row_names.
        static_assert(request_row_columns == 2);
        rows->dates.reserve(rows->dates.size() + h);
        rows->totals.reserve(rows->totals.size() + request_row_columns * h);
        for (std::size_t j = 0; j < h; ++j) {
            rows->dates.push_back(iso_date(j));
            rows->totals.push_back(expected[j].sum);
            rows->totals.push_back(present[j].sum);
        }
        place = stand_in(stand_in_kind::request_rows);
        return;
    }
    write_month_rows(place, h, request_row_names.size(), [&](object_builder& object, std::size_t j) {
        json_member_sink row(object);
        emit_month_row(row, request_row_names, j, iso_date(j), {expected[j].sum, present[j].sum});
    });
}

// The expected payments of each projection year, as the result's "annual"
// rows written in `place`.
void write_annual_rows(json& place, const std::vector<compensated_sum>& expected) {
    const std::size_t h = expected.size();
    place = json::array();
    for (std::size_t s = 0; s < h; s += 12) {
        compensated_sum year;
        for (std::size_t j = s; j < std::min(s + 12, h); ++j) compensated_add(year, expected[j].sum);
        object_builder row(place.emplace_back(), 2);
        row.add("projectionYear", static_cast<std::int32_t>(s / 12 + 1));
        row.add("expectedPayment", year.sum);
    }
}

} // namespace

json run_project(const json& request, monthly_rows* rows) {
    tree_root result;
    run_project(request, result.tree(), rows);
    return result.take();
}

json run_project(const json& request) {
    return run_project(request, nullptr);
}

void run_project(const json& request, json& result) {
    run_project(request, result, nullptr);
}

void run_project(const json& request, json& result, monthly_rows* rows) {
    require_object_keys(request, {"operation", "basis", "tables", "participants", "traceParticipant", "sourceCaseId",
                                  "sourceValuationId", "title", "notes"});
    const valuation_basis basis = read_basis(request);
    const table_set tables = read_table_snapshots(request);

    const json& participants = request.at("participants");
    if (!participants.is_array() || participants.empty() || participants.size() > max_project_participants) {
        throw std::invalid_argument("Project requires 1..1000 participants.");
    }
    const std::int32_t horizon = basis.horizon_months;
    const std::uint64_t months = static_cast<std::uint64_t>(horizon);
    if (participants.size() * months > max_participant_months) {
        throw std::invalid_argument("Debug batch exceeds 250000 participant-months; split the run.");
    }

    // The work of the run, estimated before anything is projected: an active
    // member's cohorts can each pay over the horizon.
    std::uint64_t work = 0;
    std::size_t benefit_total = 0;
    for (const json& p : participants) {
        const std::string status = p.contains("status") ? p.at("status").get<std::string>() : std::string();
        const std::uint64_t benefit_count = p.at("benefits").size();
        benefit_total += benefit_count;
        work += status == "Active" ? benefit_count * months * months : benefit_count * months;
        if (work > max_projection_work) {
            throw std::invalid_argument("Debug projection work budget exceeded; split the run.");
        }
    }

    const std::vector<identified_participant> sorted = sort_by_id(participants);

    const std::string trace_id =
        request.contains("traceParticipant") ? request.at("traceParticipant").get<std::string>() : std::string();

    const std::size_t h = static_cast<std::size_t>(horizon);
    std::vector<compensated_sum> expected(h);
    std::vector<compensated_sum> present(h);
    liability_totals totals;
    compensated_sum working_life;
    std::int64_t warning_count = 0;
    bool trace_found = false;
    bool trace_too_long = false;
    request_series series = build_request_series(basis);
    // The result's members in their order, each filled in its place.
    object_builder out(result, 9);
    json& basis_object = out.add("basis");
    json& participant_count = out.add("participantCount");
    json& summary = out.add("summary");
    json& earsl_years = out.add("earslYears");
    json& warnings = out.add("warningCount");
    json& monthly = out.add("monthly");
    json& annual = out.add("annual");
    json& participant_results = out.add("participants");
    json& conventions = out.add("conventions");
    participant_results = json::array();
    participant_results.get_ref<json::array_t&>().reserve(sorted.size());

    if (rows != nullptr && !rows->summaries_only) {
        rows->participants.reserve(sorted.size(), sorted.size() * participant_row_columns * h);
        rows->records.reserve(rows->records.size() + sorted.size());
        rows->benefits.reserve(rows->benefits.size() + benefit_total);
    }
    participant_result r; // its storage serves every participant in turn
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        const json* p = sorted[k].object;
        // A lone member is never compared: a missing or non-text id fails here.
        const std::string& id = sorted[k].id != nullptr ? *sorted[k].id : require_text_member(*p, "id");
        // Sorted, a repeated id follows its first holder at once.
        if (id.empty() || (k > 0 && id == *sorted[k - 1].id)) {
            throw std::invalid_argument("Participant IDs must be nonempty and unique.");
        }
        const bool traced = id == trace_id;
        trace_found = trace_found || traced;
        try {
            project_participant(r, participant_results.emplace_back(), *p, basis, tables, traced, rows, &series,
                                max_response_bytes);
            add_monthly_figures(expected, present, r, h);
            add_liability_totals(totals, r.totals);
            compensated_add(working_life, r.working_life_years);
            warning_count += r.warning_count;
            trace_too_long = trace_too_long || r.trace_too_long;
        } catch (const std::bad_alloc&) {
            // Memory that runs out is the engine's failure, not the
            // participant's: it leaves as it would outside the participant.
            throw;
        } catch (const std::exception& failure) {
            throw std::invalid_argument("Participant " + id + ": " + failure.what());
        }
    }
    if (!trace_id.empty() && !trace_found) {
        throw std::invalid_argument("Trace participant not found.");
    }

    // The basis is all scalars (read_basis refuses anything else), so the
    // library's copy may copy it.
    basis_object = request.at("basis");
    participant_count = static_cast<std::uint64_t>(participant_results.size());
    write_liabilities(summary, totals);
    earsl_years = working_life.sum / static_cast<double>(participant_results.size());
    warnings = warning_count;
    write_monthly_totals(monthly, basis, series.dates, expected, present, rows);
    write_annual_rows(annual, expected);
    conventions = json::array();
    for (const char* sentence : kConventions) conventions.push_back(sentence);
    if (trace_too_long) {
        // The traced participant's payment rows were let go: the answer
        // would pass its limit. That limit is tested on the written text,
        // after every other check, so the text is still written when rows
        // are kept, and the result still checked for finite numbers.
        if (rows != nullptr) {
            rows->trace_too_long = true;
        } else {
            finite_guard(result);
            throw std::invalid_argument(result_too_large_message);
        }
    }
}

} // namespace zrval::projection
