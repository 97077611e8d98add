#pragma once
// Table snapshots: the one-axis tables that a valuation request carries
// inline, the set in which a project request holds them by id, and the
// lookup through which every table access goes.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "valuation/kernels/civil_date.h"

namespace zrval::projection {

inline constexpr std::size_t max_table_points = 2400;
inline constexpr std::size_t max_table_snapshots = 1000;

enum class interpolation_mode : std::int32_t { exact = 0, step = 1, linear = 2, compound = 3 };
enum class boundary_policy : std::int32_t { error = 0, hold = 1 };

struct table_snapshot {
    std::vector<double> keys;
    std::vector<double> values;
    interpolation_mode interpolation = interpolation_mode::exact;
    boundary_policy boundary = boundary_policy::error;
    // "Age", "Service", "Year" or "Duration"; set only for snapshots of a
    // table set.
    std::string axis;
};

struct table_lookup_result {
    double value = 0.0;
    double lower_key = 0.0;
    double upper_key = 0.0;
    double fraction = 0.0;
};

// Linear interpolation with one rounding: t*b + (1-t)*a when a and b lie on
// either side of zero, b at t = 1, otherwise fma(t, b - a, a) kept from
// overshooting b (monotonic in t).
double exact_lerp(double a, double b, double t);

// Checks the table (1..2400 matching finite keys and values, keys strictly
// increasing) and looks the key up under its interpolation and boundary.
table_lookup_result table_lookup(const table_snapshot& table, double key);

// The snapshots of one request by id. Snapshots are checked when they are
// added and cannot change afterwards, so lookups through the set skip the
// per-lookup table check that table_lookup makes (its answers are the same).
class table_set {
public:
    using map_type = std::map<std::string, table_snapshot, std::less<>>;

    // Adds a snapshot whose axis is one of the four axis words; fails with
    // the lookup's messages when the table breaks a table rule.
    void insert(std::string id, table_snapshot snapshot);

    bool contains(std::string_view id) const { return snapshots_.find(id) != snapshots_.end(); }
    // Fails with "Required table snapshot missing: " and the id.
    const table_snapshot& at(std::string_view id) const;
    std::size_t size() const { return snapshots_.size(); }
    map_type::const_iterator begin() const { return snapshots_.begin(); }
    map_type::const_iterator end() const { return snapshots_.end(); }

private:
    map_type snapshots_;
};

// The value of the snapshot with that id at the key its axis selects.
double require_table_snapshot(const table_set& tables, std::string_view id, double age, double service,
                              double year, double duration);

// A snapshot named by id and found at its first use, so that a projection
// that reads it every month searches the set once; the first use fails as
// tables.at(id) would, at the same point.
class table_by_id {
public:
    table_by_id(const table_set& tables, std::string_view id) : tables_(tables), id_(id) {}
    const table_snapshot& get() {
        if (found_ == nullptr) found_ = &tables_.at(id_);
        return *found_;
    }
    std::string_view id() const { return id_; }
    // The snapshot's value at `key`, as table_lookup gives it. A step
    // table's last interval between two keys is kept: a life's age stays
    // in one for months, with the same value.
    double value_at(double key);
    // Whether `key` lies strictly inside the kept step interval, where
    // value_at returns kept_step_value() without a search.
    bool holds_kept_step(double key) const { return key > step_lower_ && key < step_upper_; }
    double kept_step_value() const { return step_value_; }
    double kept_step_upper() const { return step_upper_; }
    // Whether the snapshot, once found, is read by age.
    bool found_by_age() const { return found_ != nullptr && found_->axis.front() == 'A'; }

private:
    const table_set& tables_;
    std::string_view id_;
    const table_snapshot* found_ = nullptr;
    double step_lower_ = 0.0; // the kept open interval; empty at first
    double step_upper_ = 0.0;
    double step_value_ = 0.0;
};

// The value of a snapshot at the key its axis selects.
double snapshot_value(const table_snapshot& table, double age, double service, double year, double duration);

// A request's tables with a participant's monthly dates (month 0 first).
struct projection_tables {
    const table_set& tables;
    std::span<const civil_date> month_dates;
};

// The snapshot's value at projection month m: the year key is the calendar
// year of month m's date and the duration key m / 12.
double table_value_at_month(const projection_tables& tables, std::string_view id, std::int32_t month,
                            double age, double service);

// The same for a snapshot already found by id.
double table_value_at_month(const projection_tables& tables, table_by_id& table, std::int32_t month, double age,
                            double service);

// A rate table that a participant names (its "retirementTable", for
// example): no id when the participant names none, which gives the rate 0.
// A name that could not be read keeps the reader's message in `failure`, and
// every lookup through it fails with that message.
struct participant_rate_table {
    std::string id;
    std::string failure;
};

// What a participant's own rate tables are looked up with.
struct participant_table_context {
    const projection_tables& tables;
    std::int32_t month = 0;
    std::span<const double> ages;     // age at each projection month
    std::span<const double> services; // service at each projection month
};

// The rate of the participant's table at the current month; 0 when it names
// none.
double lookup_snapshot_value(const participant_table_context& context, const participant_rate_table& table);

// A kernel's input series: at most 2400 entries (name + " exceeds 2400
// points."), each finite.
void require_max_points(std::span<const double> points, std::string_view name);

} // namespace zrval::projection
