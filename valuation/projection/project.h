#pragma once
// The "project" operation and the stages of one participant's projection:
// reading the participant, its monthly grid, the exits of an active member,
// the valuation of every benefit on every exit cohort, the liabilities of
// both funding methods and the participant's result; and the "sensitivity"
// operation that reruns a project request under shifted assumptions.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "valuation/request/basis.h"
#include "valuation/request/benefits.h"
#include "valuation/request/response_buffer.h"
#include "valuation/kernels/civil_date.h"
#include "valuation/formula/schema.h"
#include "valuation/kernels/kernels.h"
#include "valuation/projection/contractual_amount.h"
#include "valuation/projection/formula_evaluation.h"
#include "valuation/kernels/guards.h"
#include "valuation/projection/liability_records.h"
#include "valuation/request/tree_release.h"
#include "valuation/projection/monthly_conversions.h"
#include "valuation/projection/projection_inputs.h"
#include "valuation/projection/request_amounts.h"
#include "valuation/projection/survival_curves.h"
#include "valuation/request/readers.h"
#include "valuation/kernels/tables.h"

namespace zrval::projection {

inline constexpr std::size_t max_project_participants = 1000;
inline constexpr std::uint64_t max_participant_months = 250000;
inline constexpr std::uint64_t max_projection_work = 50000000;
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
    json trace_rows = json::array();       // traced participant only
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

// A result row of `count` members appended in order: the members' storage
// is reserved once, since a result holds one row per month and participant.
json::object_t& start_row(json& row, std::size_t count);

// `months` result rows of `count` members each, as a JSON array: row j's
// members are appended by fill(members, j). A failure takes apart what was
// made (see tree_release_on_failure).
template <class Fill>
json month_rows(std::size_t months, std::size_t count, Fill fill) {
    json rows = json::array();
    const tree_release_on_failure release_rows(rows);
    rows.get_ref<json::array_t&>().reserve(months);
    for (std::size_t j = 0; j < months; ++j) {
        json row;
        const tree_release release_row(row);
        fill(start_row(row, count), j);
        rows.push_back(std::move(row));
    }
    return rows;
}

// One participant's whole projection.
participant_result project_participant(const json& object, const valuation_basis& basis, const table_set& tables,
                                       bool trace);

// Participants' results kept as records and numbers while the response is
// written as text, rather than as a JSON object each (a few dozen
// allocations a participant). A result then holds, in place of each
// participant's object, a stand-in (below) for its entry of `records`; the
// traced participant keeps its object, with a stand-in for its entry of
// `participants` in place of its "monthly" array. Each entry of
// `participants` holds, per month, the expected payment, active at the
// beginning and end, and present value. The result's own "monthly" array is
// a stand-in too, its rows in `totals`: per month the request's expected
// payment and present value.
//
// The participants' rows lie set after set in one block, reserved once for
// the request: one allocation for them all rather than one a participant.
class row_sets {
public:
    // Room for `sets` more sets holding `numbers` more numbers in all.
    void reserve(std::size_t sets, std::size_t numbers) {
        ends_.reserve(ends_.size() + sets);
        values_.reserve(values_.size() + numbers);
    }
    // A new last set of `count` numbers, zero until the caller writes them.
    std::span<double> add(std::size_t count) {
        // Grown first, so that the set is not left out of `ends_` once its
        // numbers are in the block.
        if (ends_.size() == ends_.capacity()) ends_.reserve(std::max<std::size_t>(8, 2 * ends_.size()));
        const std::size_t begin = values_.size();
        values_.resize(begin + count);
        ends_.push_back(values_.size());
        return {values_.data() + begin, count};
    }
    // A new last set holding a copy of `values`.
    std::span<double> add(std::span<const double> values) {
        const std::span<double> set = add(values.size());
        std::copy(values.begin(), values.end(), set.begin());
        return set;
    }
    std::size_t size() const { return ends_.size(); }
    std::span<const double> operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return {values_.data() + begin, ends_[i] - begin};
    }
    std::span<double> operator[](std::size_t i) {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return {values_.data() + begin, ends_[i] - begin};
    }
    std::span<const double> at(std::size_t i) const {
        if (i >= ends_.size()) throw std::out_of_range("row_sets::at");
        return (*this)[i];
    }

    class const_iterator {
    public:
        const_iterator(const row_sets& sets, std::size_t i) : sets_(&sets), i_(i) {}
        std::span<const double> operator*() const { return (*sets_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }

    private:
        const row_sets* sets_;
        std::size_t i_;
    };
    const_iterator begin() const { return {*this, 0}; }
    const_iterator end() const { return {*this, size()}; }

private:
    std::vector<double> values_;
    std::vector<std::size_t> ends_; // past each set's last number
};

// 0.0 as opposed to -0.0: the rows' text writes it "0.0", and -0.0 "-0.0".
inline bool is_positive_zero(double x) {
    return std::bit_cast<std::uint64_t>(x) == 0;
}

struct monthly_rows {
    row_sets participants;
    std::vector<std::string> dates; // "YYYY-MM-DD" of months 0..H-1
    std::vector<double> totals;
    std::vector<participant_record> records;
    std::vector<benefit_record> benefits; // of every record, each record's in a run
    // How many of the participants' row numbers are +0.0 (written "0.0"),
    // counted as the rows are kept: with the rows' count it sizes the room
    // for their text without another pass over them. Rows placed or changed
    // by other means leave it off, which changes only the room (a room too
    // short grows as the text is written).
    std::size_t row_zeros = 0;
    // Set by a caller that reads only the project's summary and warning
    // count: no participant's rows or record are kept, and its place in the
    // result's "participants" holds null.
    bool summaries_only = false;
    // Set by the run when the traced participant's payment rows would take
    // more than the answer may hold; the rows were not kept, and the answer
    // fails once written.
    bool trace_too_long = false;
};

// A stand-in: a binary value (which a parsed request can never hold) whose
// subtype carries what it stands for, in its top byte, and the entry of
// `monthly_rows` it names.
enum class stand_in_kind : std::uint8_t {
    request_rows = 1,     // the result's "monthly": `totals`
    record = 2,           // an element of "participants": an entry of `records`
    participant_rows = 3, // a participant's "monthly": an entry of `participants`
};

// Made whole or not at all: the library's json::binary sets the type before
// it allocates the value, and a value left half made when memory runs out
// cannot be destroyed.
inline json stand_in(stand_in_kind kind, std::size_t index = 0) {
    json value(json::value_t::binary);
    value.get_binary().set_subtype((static_cast<std::uint64_t>(kind) << 56) | static_cast<std::uint64_t>(index));
    return value;
}
inline stand_in_kind kind_of_stand_in(const json& value) {
    return static_cast<stand_in_kind>(static_cast<std::uint64_t>(value.get_binary().subtype()) >> 56);
}
inline std::size_t index_of_stand_in(const json& value) {
    return static_cast<std::size_t>(static_cast<std::uint64_t>(value.get_binary().subtype()) &
                                    ((std::uint64_t{1} << 56) - 1));
}

// The same projection with the participant's result and monthly rows left
// in `rows` (see above; its result is then the stand-in, or null when only
// summaries are kept) and the request's shared series taken from `series`
// when given.
participant_result project_participant(const json& object, const valuation_basis& basis, const table_set& tables,
                                       bool trace, monthly_rows* rows, request_series* series = nullptr);
// The same projection written into `result`, whose storage is reused.
void project_participant(participant_result& result, const json& object, const valuation_basis& basis,
                         const table_set& tables, bool trace, monthly_rows* rows, request_series* series);

// The "project" result with its participants' monthly rows left in `rows`.
json run_project(const json& request, monthly_rows* rows);

// The compact text of {"success":true,...,"result":result} as
// write_success_envelope gives it, with the rows written in their places.
response_text write_project_envelope(const json& result, const monthly_rows& rows);

// True when a's "id" sorts before b's as unsigned bytes (shorter first when
// one is a prefix of the other).
bool compare_by_id(const json& a, const json& b);

// The "project" and "sensitivity" operations.
json run_project(const json& request);
json run_sensitivity(const json& request);

} // namespace zrval::projection
