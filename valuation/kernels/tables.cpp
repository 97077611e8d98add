/*
 * Checks one-axis tables and looks keys up in them. Out-of-range keys either fail or hold the edge
 * value, and between keys the value comes from step, linear or compound interpolation. table_set
 * checks each snapshot once on insert, so its later lookups go straight to lookup_checked.
 * table_by_id finds its snapshot on first use and keeps the last step interval it met. The
 * month-based lookups take the year key from month m's date and the duration key from m / 12.
 */
#include "valuation/kernels/tables.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "valuation/kernels/guards.h"

namespace zrval::projection {

namespace {

void validate_table(const table_snapshot& table) {
    const std::size_t n = table.keys.size();
    // n is at least 1, so lookup_checked can read keys.front() and keys.back().
    if (n == 0 || n != table.values.size() || n > max_table_points) {
        throw std::invalid_argument("Table needs 1..2400 matching keys and values.");
    }
    const double* keys = table.keys.data();
    const double* values = table.values.data();
    for (std::size_t i = 0; i < n; ++i) {
        require_finite(keys[i], "Table key");
        require_finite(values[i], "Table value");
        // Equal keys are rejected, so upper - lower in lookup_checked is never zero.
        if (i > 0 && !(keys[i] > keys[i - 1])) {
            throw std::invalid_argument("Table keys must be strictly increasing.");
        }
    }
}

// The lookup proper, on a table that has passed validate_table.
table_lookup_result lookup_checked(const table_snapshot& table, double x) {
    require_finite(x, "Lookup key");
    const std::vector<double>& keys = table.keys;
    const std::vector<double>& values = table.values;
    const std::size_t n = keys.size();
    if (x < keys.front() || x > keys.back()) {
        if (table.boundary != boundary_policy::hold) throw std::invalid_argument("Lookup outside table range.");
        // A held edge returns lower_key == upper_key and fraction 0, which table_by_id::value_at
        // treats as not being an interval it can keep.
        const std::size_t edge = x < keys.front() ? 0 : n - 1;
        return {values[edge], keys[edge], keys[edge], 0.0};
    }
    // lower_bound gives the first key >= x. Because x <= keys.back(), k < n. Example: keys {60,
    // 65, 70} and x = 62 give k = 1, lower 60, upper 65 and w = 0.4.
    const std::size_t k = static_cast<std::size_t>(std::lower_bound(keys.begin(), keys.end(), x) - keys.begin());
    // An exact key hit returns its value under every interpolation mode, exact included.
    if (keys[k] == x) return {values[k], x, x, 0.0};

    // keys[k - 1] < x < keys[k]; k >= 1 because x >= keys.front().
    if (table.interpolation == interpolation_mode::exact) throw std::invalid_argument("No exact table key.");
    const double lower = keys[k - 1];
    const double upper = keys[k];
    const double w = (x - lower) / (upper - lower);
    const double a = values[k - 1];
    const double b = values[k];
    double value;
    switch (table.interpolation) {
    case interpolation_mode::step:
        value = a;
        break;
    case interpolation_mode::linear:
        value = exact_lerp(a, b, w);
        break;
    // Geometric interpolation: a = 0.01, b = 0.04 and w = 0.5 give exp of the mean of the logs,
    // which is 0.02.
    case interpolation_mode::compound:
        if (!(a > 0.0 && b > 0.0)) {
            throw std::invalid_argument("Compound interpolation requires positive values.");
        }
        value = std::exp(exact_lerp(std::log(a), std::log(b), w));
        break;
    default:
        throw std::invalid_argument("Unknown interpolation mode.");
    }
    require_finite(value, "Interpolated value");
    return {value, lower, upper, w};
}

bool is_axis(std::string_view axis) {
    return axis == "Age" || axis == "Service" || axis == "Year" || axis == "Duration";
}

} // namespace

double exact_lerp(double a, double b, double t) {
    // When one value is zero or they have opposite signs, the two-product form is used.
    if ((a <= 0.0 && b >= 0.0) || (a >= 0.0 && b <= 0.0)) return t * b + (1.0 - t) * a;
    if (t == 1.0) return b;
    const double x = std::fma(t, b - a, a);
    // The fma result is clamped to b on the side b lies on: for t <= 1 it cannot go past b, and
    // for t > 1 it cannot fall back short of b.
    return (t > 1.0) == (b > a) ? (b < x ? x : b) : (b > x ? x : b);
}

table_lookup_result table_lookup(const table_snapshot& table, double key) {
    require_finite(key, "Lookup key");
    // The key is checked before the table, so a nonfinite key reports the key error even when the
    // table is also bad.
    validate_table(table);
    return lookup_checked(table, key);
}

void table_set::insert(std::string id, table_snapshot snapshot) {
    // The axis is checked before the table rules. A duplicate id throws and leaves the snapshot
    // already held under that id.
    if (!is_axis(snapshot.axis)) throw std::invalid_argument("Unsupported axis: " + echo_text(snapshot.axis));
    validate_table(snapshot);
    if (!snapshots_.emplace(std::move(id), std::move(snapshot)).second) {
        throw std::invalid_argument("Table IDs must be nonempty and unique.");
    }
}

const table_snapshot& table_set::at(std::string_view id) const {
    const auto found = snapshots_.find(id);
    if (found == snapshots_.end()) {
        throw std::invalid_argument("Required table snapshot missing: " + echo_text(id));
    }
    return found->second;
}

namespace {

// The key that the snapshot's axis selects.
double axis_key(const table_snapshot& table, double age, double service, double year, double duration) {
    // The four axis words start with distinct letters, so the first letter picks the key.
    switch (table.axis.front()) { // one of the four axis words, checked on insert
    case 'A':
        return age;
    case 'S':
        return service;
    case 'Y':
        return year;
    default:
        return duration;
    }
}

} // namespace

double snapshot_value(const table_snapshot& table, double age, double service, double year, double duration) {
    // lookup_checked does not check the table, so this relies on the snapshot having passed
    // validate_table, as every table_set snapshot has.
    return lookup_checked(table, axis_key(table, age, service, year, duration)).value;
}

// The kept interval starts empty at (0, 0), so the first call always searches. It is strict
// because at the upper key a step table gives that key's value, not the kept one.
double table_by_id::value_at(double key) {
    const table_snapshot& table = get();
    const bool step = table.interpolation == interpolation_mode::step;
    // Strictly inside the kept interval: in range, finite, on no key.
    if (step && key > step_lower_ && key < step_upper_) return step_value_;
    const table_lookup_result found = lookup_checked(table, key);
    // Only a key strictly between two keys is kept; exact hits and held edges leave the previous
    // interval.
    if (step && found.lower_key < found.upper_key) {
        step_lower_ = found.lower_key;
        step_upper_ = found.upper_key;
        step_value_ = found.value;
    }
    return found.value;
}

double require_table_snapshot(const table_set& tables, std::string_view id, double age, double service,
                              double year, double duration) {
    return snapshot_value(tables.at(id), age, service, year, duration);
}

namespace {

// Month m's calendar year; fails when m lies outside the dates.
double year_at_month(const projection_tables& tables, std::int32_t month) {
    if (month < 0 || static_cast<std::size_t>(month) >= tables.month_dates.size()) {
        throw std::invalid_argument("Projection month out of range.");
    }
    return static_cast<double>(tables.month_dates[static_cast<std::size_t>(month)].year);
}

} // namespace

double table_value_at_month(const projection_tables& tables, std::string_view id, std::int32_t month,
                            double age, double service) {
    table_by_id table(tables.tables, id);
    return table_value_at_month(tables, table, month, age, service);
}

double table_value_at_month(const projection_tables& tables, table_by_id& table, std::int32_t month, double age,
                            double service) {
    const double year = year_at_month(tables, month);
    // Example: month 18 gives the duration key 1.5 and the calendar year of month_dates[18].
    return table.value_at(axis_key(table.get(), age, service, year, static_cast<double>(month) / 12.0));
}

double lookup_snapshot_value(const participant_table_context& context, const participant_rate_table& table) {
    if (!table.failure.empty()) throw std::invalid_argument(table.failure);
    const std::string& id = table.id;
    // A participant naming no table gets rate 0 before the month is checked at all.
    if (id.empty()) return 0.0;
    // The cast happens first, but the bound test checks month < 0 before comparing m.
    const auto m = static_cast<std::size_t>(context.month);
    if (context.month < 0 || m >= context.ages.size() || m >= context.services.size()) {
        throw std::invalid_argument("Projection month out of range.");
    }
    return table_value_at_month(context.tables, id, context.month, context.ages[m], context.services[m]);
}

void require_max_points(std::span<const double> points, std::string_view name) {
    // The size is checked before any value, so an oversized series fails with the size message
    // even if it holds nonfinite values.
    if (points.size() > max_table_points) throw_named(name, " exceeds 2400 points.");
    for (double x : points) require_finite(x, name);
}

} // namespace zrval::projection
