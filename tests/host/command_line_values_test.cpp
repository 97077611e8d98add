// The host's command-line values and what a range shows: ISO dates become
// serial numbers as a sheet counts them, and an array result is cut, repeated
// or padded with #N/A to the range it is entered over.
#include <gtest/gtest.h>

#include "host/host.h"
#include "host/range_view.h"
#include "platform/excel/xlapi.h"

namespace {

using qn::host::ParseValue;
using qn::host::ShowInRange;
using qn::host::Value;

Value N(double v) { return Value::Number(v); }
Value NA() { return Value::Error(xlerrNA); }

TEST(CommandLineValues, IsoDatesAreSerialNumbers) {
    const struct {
        const char* token;
        Value expected;
    } cases[] = {
        {"2026-01-01", N(46023)},
        {"2025-01-01", N(45658)},
        {"1960-03-15", N(21990)},
        {"2024-02-29", N(45351)},
        {"1900-01-01", N(1)},   // the sheet's first day
        {"1900-02-28", N(59)},
        {"1900-03-01", N(61)},  // after the 29 February 1900 the sheet keeps
        {"9999-12-31", N(2958465)},
        {"{2026-01-01,2026-02-01}", Value::Array(1, 2, {N(46023), N(46054)})},
        // Not a date the calendar has, or not in the form: a text, as before.
        {"2026-02-29", Value::Text(std::string_view("2026-02-29"))},
        {"2026-13-01", Value::Text(std::string_view("2026-13-01"))},
        {"1899-12-31", Value::Text(std::string_view("1899-12-31"))},
        {"2026-1-1", Value::Text(std::string_view("2026-1-1"))},
        {"\"2026-01-01\"", Value::Text(std::string_view("2026-01-01"))},  // quoted: a text
    };
    for (const auto& c : cases) EXPECT_EQ(ParseValue(c.token), c.expected) << c.token;
}

TEST(RangeView, AnArrayIsCutRepeatedOrPaddedToItsRange) {
    const Value square = Value::Array(2, 2, {N(1), N(2), N(3), N(4)});
    const Value row = Value::Array(1, 2, {N(1), N(2)});
    const Value column = Value::Array(2, 1, {N(1), N(3)});
    const struct {
        const char* what;
        Value result;
        int rows, cols;
        Value expected;
    } cases[] = {
        {"same size", square, 2, 2, square},
        {"cut", square, 1, 1, Value::Array(1, 1, {N(1)})},
        {"padded", square, 3, 3, Value::Array(3, 3, {N(1), N(2), NA(), N(3), N(4), NA(), NA(), NA(), NA()})},
        {"row repeated down", row, 2, 3, Value::Array(2, 3, {N(1), N(2), NA(), N(1), N(2), NA()})},
        {"column repeated across", column, 3, 2, Value::Array(3, 2, {N(1), N(1), N(3), N(3), NA(), NA()})},
        {"single value fills", N(7), 2, 1, Value::Array(2, 1, {N(7), N(7)})},
        {"empty array", Value::Array(0, 0, {}), 1, 2, Value::Array(1, 2, {NA(), NA()})},
    };
    for (const auto& c : cases) EXPECT_EQ(ShowInRange(c.result, c.rows, c.cols), c.expected) << c.what;
}

}  // namespace
