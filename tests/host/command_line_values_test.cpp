// The host's command-line values and what a range shows: ISO dates become
// serial numbers as a sheet counts them, and an array result is cut to the
// range it is entered over, the rest of the range told (repeated or #N/A).
#include <gtest/gtest.h>

#include "host/host.h"
#include "host/range_view.h"

namespace {

using qn::host::ParseValue;
using qn::host::RangeLines;
using qn::host::RangeShown;
using qn::host::ShowInRange;
using qn::host::Value;

Value N(double v) { return Value::Number(v); }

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

TEST(RangeView, TheResultCutToTheRangeAndHowTheRestFills) {
    const Value square = Value::Array(2, 2, {N(1), N(2), N(3), N(4)});
    const Value row = Value::Array(1, 2, {N(1), N(2)});
    const Value column = Value::Array(2, 1, {N(1), N(3)});
    const Value sorted = Value::Array(3, 2, {N(3), N(1), N(2), N(3), N(1), N(2)});
    const struct {
        const char* what;
        Value result;
        int rows, cols;
        Value cells;
        const char* rest;
    } cases[] = {
        {"same size", square, 2, 2, square, ""},
        {"cut", square, 1, 1, Value::Array(1, 1, {N(1)}), ""},
        {"padded", square, 3, 3, square, "#N/A in column 3; #N/A in row 3"},
        {"row repeated down", row, 2, 3, row, "#N/A in column 3; row 1 repeated in row 2"},
        {"column repeated across", column, 3, 2, column, "column 1 repeated in column 2; #N/A in row 3"},
        {"single value fills", N(7), 2, 1, Value::Array(1, 1, {N(7)}), "row 1 repeated in row 2"},
        {"empty array", Value::Array(0, 0, {}), 1, 2, Value::Array(0, 0, {}), "#N/A in row 1"},
        // The whole sheet: told, never built.
        {"whole sheet", sorted, 1048576, 16384, sorted, "#N/A in columns 3-16384; #N/A in rows 4-1048576"},
        {"whole sheet, one column", column, 1048576, 16384, column,
         "column 1 repeated in columns 2-16384; #N/A in rows 3-1048576"},
    };
    for (const auto& c : cases) {
        const RangeShown shown = ShowInRange(c.result, c.rows, c.cols);
        EXPECT_EQ(shown.cells, c.cells) << c.what;
        EXPECT_EQ(shown.rest, c.rest) << c.what;
    }
}

TEST(RangeView, LinesOfTheCellsThenTheRest) {
    const Value padded = Value::Array(4, 2, {N(10), Value::Text(std::string_view("ten")), N(2.5), Value::Empty(),
                                             Value::Text(std::string_view("")), Value::Empty(), Value::Empty(),
                                             Value::Text(std::string_view(""))});
    EXPECT_EQ(RangeLines(ShowInRange(padded, 1048576, 16384)),
              "     10   ten\n"
              "     2.5\n"
              "     (rows 3-4 empty)\n"
              "     (#N/A in columns 3-16384; #N/A in rows 5-1048576)\n");
    EXPECT_EQ(RangeLines(ShowInRange(padded, 3, 2)),
              "     10   ten\n"
              "     2.5\n"
              "     (row 3 empty)\n");
}

}  // namespace
