#pragma once
// The stages of one participant's projection: reading the participant, its
// monthly grid, the exits of an active member, the valuation of every
// benefit on every exit cohort, the liabilities of both funding methods and
// the participant's result.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "valuation/formula/schema.h"
#include "valuation/kernels/civil_date.h"
#include "valuation/kernels/guards.h"
#include "valuation/kernels/kernels.h"
#include "valuation/kernels/tables.h"
#include "valuation/model/basis.h"
#include "valuation/model/benefits.h"
#include "valuation/model/member_readers.h"
#include "valuation/model/result_tree.h"
#include "valuation/projection/contractual_amount.h"
#include "valuation/projection/formula_evaluation.h"
#include "valuation/projection/liability_records.h"
#include "valuation/projection/monthly_conversions.h"
#include "valuation/projection/monthly_rows.h"
#include "valuation/projection/projection_inputs.h"
#include "valuation/projection/request_amounts.h"
#include "valuation/projection/survival_curves.h"
#include "valuation/projection/trace_text.h"

namespace zrval::projection {

inline constexpr std::uint64_t max_cohort_months = 10000000;

// Everything a member's monthly grid reads from the member besides the
// request: the lives' dates of birth and the hire date, their mortality
// tables and the improvement. The grid is filled from this alone, so two
// members with equal keys have the same grid, to the bit.
struct grid_key {
    civil_date birth_date;
    civil_date hire_date;
    std::optional<civil_date> spouse_birth_date;
    std::optional<civil_date> dependent_birth_date;
    std::string mortality_table;
    std::string spouse_mortality_table;
    std::string dependent_mortality_table;
    mortality_improvement_terms mortality_improvement;
    bool operator==(const grid_key&) const = default;
};

// What the stages of one participant's projection share; its grid's inputs
// are its grid_key.
struct participant : grid_key {
    std::string id;
    std::string status;
    bool active = false;
    double annual_salary = 0.0;
    double salary_growth = 0.0;
    double forced_retirement_age = 0.0;
    std::shared_ptr<const formula::schema> schema;
    std::vector<benefit_definition> benefits;
    participant_rate_table retirement_table;
    participant_rate_table termination_table;
    participant_rate_table disability_table;
};

// Reads and checks one element of "participants" in the documented order,
// up to and including the mortality table ids; then the improvement and
// rate tables, whose failures wait for their first use. Failures are
// std::invalid_argument, formula::Failure or the JSON library's errors.
// With `formulas`, the schema and compiled formulas are shared through it
// with the other participants of the request. The benefits point into
// `object`, which must outlive the participant.
participant read_participant(const json& object, const valuation_basis& basis, formula_cache* formulas = nullptr);

// The exits of the member: one cohort at month 0 for a member who is not
// active, else the month-by-month masses of an active member.
struct decrement_projection {
    std::vector<exit_cohort> cohorts;      // in order of creation
    std::vector<double> active_beginning;  // months 0..H-1
    std::vector<double> active_ending;     // months 0..H-1
    double final_active = 0.0;             // active probability after month H-1
    double working_life_years = 0.0;
    tree_root trace_rows{json::array()};   // traced participant only
    trace_text trace_rows_text;            // the trace rows' text (trace_text.h)
    monthly_conversions conversions;       // of the rates, kept with the storage
};

decrement_projection project_decrements(const participant& member, const valuation_basis& basis,
                                        const table_set& tables, const participant_grid& grid, bool trace);
// The same exits written into `out`, whose storage is reused.
void fill_decrements(decrement_projection& out, const participant& member, const valuation_basis& basis,
                     const table_set& tables, const participant_grid& grid, bool trace);

// The working storage of one participant's benefits, each benefit filling
// it afresh: the member's survival after each exit, and per-month factors
// shared by the cohorts of the benefit being valued.
struct benefit_scratch {
    survival_curves curves; // member survival after the exit, 0..H, by cohort
    std::vector<double> trend_factors;
    std::vector<double> lapse_factors;
    std::vector<double> per_payment_amounts;
    formula_amounts formula_memo;
};

// The parts of a held grid that a member would fill with the same figures
// even when its own age differs: the service (same hire date) and each
// related life's age and mortality (same birth date, table and improvement;
// same hire date too, since a table may read service).
struct shared_grid_parts {
    bool service = false;
    bool spouse = false;
    bool dependent = false;
};

// The key of the grid a request's storage holds, when it holds a whole one.
class grid_inputs {
public:
    bool same_as(const grid_key& member) const { return held_ && key_ == member; }
    shared_grid_parts parts_shared_with(const grid_key& member) const;
    // Kept after the member's grid is filled; the text storage is reused.
    void keep(const grid_key& member) {
        key_ = member;
        held_ = true;
    }
    void forget() { held_ = false; }

private:
    bool held_ = false;
    grid_key key_;
};

// What every participant of one request shares on the monthly grid, worked
// out once per request: the dates of months 0..H, the discount factors of
// the flat discount rate (empty under a yield curve), and the trend factors
// of each annual trend met so far (0 where a month's is not yet computed).
struct request_series {
    std::vector<civil_date> dates;
    std::vector<double> discount_factor;
    std::map<double, std::vector<double>> trend_factors; // by annual rate
    formula_cache formulas; // compiled as the participants are read
    // Storage each participant fills afresh, kept so that it is allocated
    // once per request rather than once per participant.
    participant_grid grid;
    grid_inputs grid_of; // whose grid `grid` holds, when whole
    decrement_projection exits;
    benefit_scratch scratch;
    formula_context formula_values; // its entries reused as spare nodes
    request_amounts amounts;        // month amounts that members share
    // The grid's conversions of annual probabilities; a memory of answers
    // rather than part of the series, so a grid built on a const series
    // still adds to it.
    mutable monthly_conversions conversions;

    // The trend factors of months 0..months-1 at the annual rate.
    std::vector<double>& trend_factors_at(double rate, std::size_t months);
    // The request's memo of the benefit's formula amounts at the trend whose
    // factors (from trend_factors_at) are `trend`, when every member's
    // amounts at a month are the same; else null.
    formula_amounts* formula_memo_of(const benefit_definition& benefit, const std::vector<double>& trend);
    // Whether formula_memo_of gives the benefit a memo at every trend; the
    // benefit's cohorts then book from the request's amounts per payment.
    bool shares_formula_amounts(const benefit_definition& benefit);
};

request_series build_request_series(const valuation_basis& basis);

// The monthly grid of months 0..H: dates, ages, service, discount factors,
// death probabilities and related-life survival; with `series`, the request's
// shared dates and discount factors are taken from it.
participant_grid build_participant_grid(const grid_key& member, const valuation_basis& basis,
                                        const table_set& tables, const request_series* series = nullptr);
// The same grid written into `g`, whose storage is reused.
// The parts named in `kept` are taken to hold this member's figures already
// (see grid_inputs::parts_shared_with) and are left as they are.
void fill_participant_grid(participant_grid& g, const grid_key& member, const valuation_basis& basis,
                           const table_set& tables, const request_series* series = nullptr,
                           shared_grid_parts kept = {});

// The ee.* values and the participant's own "formulaValues".
void set_formula_inputs(formula_context& context, const participant& member, const json& object,
                        const participant_grid& grid);

// The four allocation sums of an active member's cohort by exit month m:
// the sums over months -e..m-1 (e completed months of service at the
// valuation date). They depend on the exit month only, so one running pass
// over the months of service serves every cohort of every benefit: the
// sums are extended up to the month asked for and kept for each exit month,
// which costs e + H steps per participant instead of e + m per cohort.
struct allocation_sums {
    double total = 0.0;
    double future = 0.0;      // months from the valuation date on
    double next_period = 0.0; // the first normalCostMonths months
    double endpoint = 0.0;    // months from the comparison month on
};

class allocation_schedule {
public:
    // salary_basis: weights by the salary (scaled back before the
    // valuation date by its growth), else level dollars.
    allocation_schedule(const participant& member, const valuation_basis& basis, const participant_grid& grid,
                        bool salary_basis);

    // The sums of exit month m, 1..H.
    const allocation_sums& at(std::int32_t exit_month);

private:
    const participant& member_;
    const valuation_basis& basis_;
    const participant_grid& grid_;
    bool salary_basis_;
    std::int32_t next_k_;
    compensated_sum total_, future_, next_period_, endpoint_;
    std::vector<allocation_sums> by_exit_month_; // index m; filled up to next_k_
};

// `months` result rows of `count` members each, as a JSON array written in
// `place`: row j's members are added by fill(row, j), row an object_builder
// with room for `count`.
template <class Fill>
void write_month_rows(json& place, std::size_t months, std::size_t count, Fill fill) {
    place = json::array();
    json::array_t& rows = place.get_ref<json::array_t&>();
    rows.reserve(months);
    for (std::size_t j = 0; j < months; ++j) {
        object_builder row(rows.emplace_back(), count);
        fill(row, j);
    }
}

// One participant's whole projection, its figures written into `result`,
// whose storage is reused, and its result into `place`, which lies under the
// run's root (result_tree.h). With `rows`, the participant's result and
// monthly rows are left there (see monthly_rows.h; `place` then holds the
// stand-in, or null when only summaries are kept); with `series`, the
// request's shared series are taken from it. A traced participant's payment rows are let go once their
// text would pass `trace_byte_limit`, the most that the answer may hold
// (the result's trace_too_long tells).
void project_participant(participant_result& result, json& place, const json& object, const valuation_basis& basis,
                         const table_set& tables, bool trace, monthly_rows* rows, request_series* series,
                         std::size_t trace_byte_limit);

} // namespace zrval::projection
