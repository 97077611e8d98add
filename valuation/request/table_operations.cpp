// The single-calculation operations on tables and dates: "lookup",
// "lookup2D", "calendar" and "monthlyGrid".
#include <stdexcept>
#include <utility>

#include "valuation/kernels/civil_date.h"
#include "valuation/kernels/tables.h"
#include "valuation/model/kernel_inputs.h"
#include "valuation/model/result_tree.h"
#include "valuation/request/operations.h"

namespace zrval::projection {

namespace {

inline constexpr std::size_t max_2d_cells = 100000;

civil_date read_date_member(const json& request, std::string_view name) {
    return parse_iso_date(require_text_member(request, name));
}

} // namespace

void run_lookup(const json& request, json& result) {
    const table_snapshot table = read_table_snapshot(request.at("table"));
    const double key = read_finite_number(request, "key");
    const table_lookup_result r = table_lookup(table, key);
    object_builder out(result, 4);
    out.add("value", r.value);
    out.add("lowerKey", r.lower_key);
    out.add("upperKey", r.upper_key);
    out.add("fraction", r.fraction);
}

void run_lookup_2d(const json& request, json& result) {
    table_snapshot rows = read_table_snapshot(request.at("rows"));
    const table_snapshot columns = read_table_snapshot(request.at("columns"));
    const std::vector<double> cells = read_number_array(request, "cells", max_2d_cells);
    const std::size_t width = columns.keys.size();
    if (cells.size() != width * rows.keys.size()) {
        throw std::invalid_argument("2D table cells must form a complete row-major rectangle.");
    }
    // The column axis first, row by row, with the column snapshot's rules;
    // one table is reused for every row.
    table_snapshot row_table;
    row_table.keys = columns.keys;
    row_table.interpolation = columns.interpolation;
    row_table.boundary = columns.boundary;
    std::vector<double> row_values(rows.keys.size());
    const double column = read_finite_number(request, "column");
    for (std::size_t i = 0; i < rows.keys.size(); ++i) {
        const auto first = cells.begin() + static_cast<std::ptrdiff_t>(i * width);
        row_table.values.assign(first, first + static_cast<std::ptrdiff_t>(width));
        row_values[i] = table_lookup(row_table, column).value;
    }
    rows.values = std::move(row_values);
    const double row = read_finite_number(request, "row");
    object_builder out(result, 1);
    out.add("value", table_lookup(rows, row).value);
}

void run_calendar(const json& request, json& result) {
    const civil_date start = read_date_member(request, "start");
    const civil_date end = read_date_member(request, "end");
    const std::string& convention = require_text_member(request, "convention");
    object_builder out(result, 5);
    out.add("years", age_service_between(start, end, convention));
    out.add("completedMonths", months_between(start, end));
    out.add("days", days_from_civil(end) - days_from_civil(start));
    out.add("nextMonth", format_iso_date(month_start(end, false)));
    out.add("nearestMonth", format_iso_date(month_start(end, true)));
}

void run_monthly_grid(const json& request, json& result) {
    const civil_date start = read_date_member(request, "start");
    const std::int32_t months = read_int_in_range(request, "months", 1, 2400);
    object_builder out(result, 1);
    json& rows = out.add("rows");
    rows = json::array();
    rows.get_ref<json::array_t&>().reserve(static_cast<std::size_t>(months) + 1);
    for (std::int32_t m = 0; m <= months; ++m) {
        object_builder row(rows.emplace_back(), 3);
        row.add("month", m);
        row.add("date", format_iso_date(add_months(start, m)));
        row.add("years", static_cast<double>(m) / 12.0);
    }
}

} // namespace zrval::projection
