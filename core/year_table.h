#pragma once
// Folding the payment rows of one annuity's detail into yearly totals and
// the value at the start of each year of the payments from then on, for the
// fixed tables of 151 years that the VBA exports and the reversionary
// annuity answer.
#include <cstdint>

#include "runtime/memory_pool.h"

namespace qn::core::detail {

inline constexpr int kTableYears = 151;

// Where the two columns of a year table lie: year Y's payments at
// first[Y * stride] and its running value at second[Y * stride].
struct YearColumns {
    double* first;
    double* second;
    int stride;
};

// Year of a payment at time t from the valuation: a payment exactly at the
// end of a year belongs to that year when payments fall at the end of their
// periods. A year past the table (or NaN) answers kTableYears, one before
// the valuation -1.
std::int32_t PaymentYear(double t, bool immediate);

// Adds weight x (expected payments, running value) of the detail's rows
// (columns time, age, payment, survival, discount, value, yearly discount
// v(k)) to the columns; the running value starts at `value` and rolls
// forward as R = (R - PV of the year / v(Y)) * v(Y) / v(Y + 1). False, with
// nothing added, when the record has no rows or a payment falls past the
// table's last year.
bool FoldDetailIntoYears(const qnDetailRecord& detail, double value, double weight, bool immediate, YearColumns out);

// The same fold of a record laid out for it (qnDetailFor::YearFold: rows
// of time, expected payment and value, then the yearly discounts), for
// payments at the start of their periods.
bool FoldYearRowsIntoYears(const qnDetailRecord& detail, double value, double weight, YearColumns out);

}  // namespace qn::core::detail
