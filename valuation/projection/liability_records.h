#pragma once
// The records that the stages of the project operation share: the eight
// running liability figures of a benefit, a participant and the project, what
// one participant's projection hands back, the liability object written from
// the figures, and the compact records a participant's result is kept as
// while the response is written as text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "valuation/kernels/guards.h"
#include "valuation/model/member_readers.h"
#include "valuation/model/result_tree.h"

namespace zrval::projection {

struct liability_totals {
    compensated_sum pvfb;
    compensated_sum ean_accrued_liability;
    compensated_sum ean_normal_cost;
    compensated_sum puc_accrued_liability;
    compensated_sum puc_normal_cost;
    compensated_sum expected_payments; // undiscounted
    compensated_sum expected_endpoint_ean_liability;
    compensated_sum expected_endpoint_puc_liability;
};

struct participant_result {
    std::vector<double> expected_payments;        // by month 0..H-1
    std::vector<compensated_sum> present_values;  // by month 0..H-1
    double working_life_years = 0.0;
    liability_totals totals;
    std::int64_t warning_count = 0; // the entries of the result's "warnings"
    // The traced participant's payment rows take more than the answer may
    // hold; they are not in its result, and the answer must fail.
    bool trace_too_long = false;
};

// The eight figures of a liability object, in its order.
using liability_figures = std::array<double, 8>;

// The liability object's member names, in its order: the one list that the
// object written as JSON and the response's text both follow.
inline constexpr std::array<std::string_view, std::tuple_size_v<liability_figures>> liability_figure_names = {
    "pvfb",
    "eanAccruedLiability",
    "eanNormalCost",
    "pucAccruedLiability",
    "pucNormalCost",
    "expectedPayments",
    "expectedEndpointEanLiability",
    "expectedEndpointPucLiability",
};
liability_figures figures_of(const liability_totals& totals);

// What a benefit's result object holds: the liability object, "id" and
// "eligibleExitCohorts".
struct benefit_record {
    std::string id;
    liability_figures figures{};
    std::int32_t eligible_exit_cohorts = 0;
};

// What a participant's result object holds, without the object: its
// benefits are `benefit_count` records from `first_benefit` of the request's
// benefit records, its monthly rows the request's row set `rows`, and its
// warnings follow from the exposure flag and the fallback count.
struct participant_record {
    std::string id;
    std::string status;
    liability_figures summary{};
    double working_life_years = 0.0;
    std::size_t first_benefit = 0;
    std::size_t benefit_count = 0;
    std::size_t rows = 0;
    bool unextinguished_exposure = false;
    double terminal_exposure = 0.0;
    std::uint64_t formula_evaluations = 0;
    std::int64_t table_fallback_count = 0;
};

// The warning texts of a participant's result: the exposure left at the
// horizon, and the count of table look-ups that fell back, written between
// a head and a tail.
inline constexpr char unextinguished_exposure_warning[] =
    "Projection stops with unextinguished exposure; values cover this finite horizon only.";
inline constexpr char table_fallback_warning_head[] = "Formula table fallback used ";
inline constexpr char table_fallback_warning_tail[] = " times.";
std::string table_fallback_warning(std::int64_t count);

// A participant's warnings, in order, into a sink of array elements that
// takes a fixed text through text(literal) and the fallback warning through
// count_text(head, count, tail).
template <class Sink>
void emit_warnings(Sink& sink, bool unextinguished_exposure, std::int64_t table_fallback_count) {
    if (unextinguished_exposure) sink.text(unextinguished_exposure_warning);
    if (table_fallback_count > 0) {
        sink.count_text(table_fallback_warning_head, table_fallback_count, table_fallback_warning_tail);
    }
}

// Adds each of the benefit's eight running sums into the participant's, in
// the order of the record; a compensation term is never carried over.
void add_liability_totals(liability_totals& into, const liability_totals& from);

// The liability object, written in `place`: the figures of figures_of under
// liability_figure_names, each the running sum as a float; and the same
// object handed out whole.
void write_liabilities(json& place, const liability_totals& totals);
json write_liabilities(const liability_totals& totals);

// The members of the result's records, each written once for both of the
// result's forms: a JSON object (json_member_sink) and the response's text.
// A sink takes members in order through number(name, double),
// text(name, std::string) and integer(name, integer).

// The liability object's members.
template <class Sink>
void emit_liability_members(Sink& sink, const liability_figures& figures) {
    for (std::size_t i = 0; i < figures.size(); ++i) sink.number(liability_figure_names[i], figures[i]);
}

// A benefit's result object's members: the liability object's, "id" and
// "eligibleExitCohorts".
template <class Sink>
void emit_benefit_members(Sink& sink, const liability_figures& figures, const std::string& id,
                          std::int32_t eligible_exit_cohorts) {
    emit_liability_members(sink, figures);
    sink.text("id", id);
    sink.integer("eligibleExitCohorts", eligible_exit_cohorts);
}

// A participant's result object's members: its own, with the members only
// one form holds asked of the sink by name. Besides number, text and integer
// the sink takes liabilities(name, figures) (a liability object),
// warnings(name, unextinguished_exposure, table_fallback_count) (the
// warnings array), benefits(name) (the benefits' result objects) and
// monthly(name) (the participant's monthly rows).
template <class Sink>
void emit_participant_members(Sink& sink, const participant_record& record) {
    sink.text("id", record.id);
    sink.text("status", record.status);
    sink.liabilities("summary", record.summary);
    sink.number("workingLifeYears", record.working_life_years);
    sink.benefits("benefits");
    sink.monthly("monthly");
    sink.warnings("warnings", record.unextinguished_exposure, record.table_fallback_count);
    sink.number("terminalExposureIndicator", record.terminal_exposure);
    sink.integer("formulaEvaluations", record.formula_evaluations);
    sink.integer("tableFallbackCount", record.table_fallback_count);
}

// Members appended in order to a JSON object built in place, whose names
// are known to be distinct (no look-up); its room is the count of the
// emitter (member_count).
class json_member_sink {
public:
    explicit json_member_sink(object_builder& object) : object_(object) {}
    void number(std::string_view name, double x) { object_.add(name, x); }
    void text(std::string_view name, const std::string& value) { object_.add(name, value); }
    template <typename Integer>
    void integer(std::string_view name, Integer n) {
        object_.add(name, n);
    }
    void liabilities(std::string_view name, const liability_figures& figures);
    void warnings(std::string_view name, bool unextinguished_exposure, std::int64_t table_fallback_count);

protected:
    object_builder& object_;
};

// Warnings appended to a JSON array.
class json_warning_sink {
public:
    explicit json_warning_sink(json& warnings) : warnings_(warnings) {}
    void text(const char* warning) { warnings_.push_back(warning); }
    void count_text(const char*, std::int64_t count, const char*) {
        warnings_.push_back(table_fallback_warning(count));
    }

private:
    json& warnings_;
};

} // namespace zrval::projection
