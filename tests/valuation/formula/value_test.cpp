#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/valuation/formula/failure_matchers.h"
#include "valuation/formula/value.h"

using namespace zrval::formula;
using formula_test::fails_with;

namespace {

constexpr value_type I = value_type::integer_type;
constexpr value_type D = value_type::double_type;
constexpr value_type T = value_type::date_type;
constexpr value_type B = value_type::bool_type;

TEST(FormulaFailure, IsRuntimeErrorWithDefaultPosition) {
    try {
        throw Failure("Date", "Invalid Gregorian date");
    } catch (const std::exception& e) {
        const auto* failure = dynamic_cast<const Failure*>(&e);
        ASSERT_NE(failure, nullptr);
        EXPECT_STREQ(e.what(), "Invalid Gregorian date");
        EXPECT_EQ(failure->category, "Date");
        EXPECT_EQ(failure->position, (source_position{1, 1}));
    }
    const Failure copy = Failure("Syntax", "x", {3, 7});
    EXPECT_EQ(copy.position, (source_position{3, 7}));
}

struct parse_case {
    value_type type;
    std::string text;
    std::string formatted; // expected text form when it reads
    std::string category;  // expected failure otherwise
    std::string message;
};

TEST(FormulaValueParse, TextsReadOrFailInOrder) {
    const std::vector<parse_case> cases = {
        {B, "true", "true", "", ""},
        {B, "TRUE", "true", "", ""},
        {B, "False", "false", "", ""},
        {B, "yes", "", "Type", "Bool must be true or false"},
        {B, "1", "", "Type", "Bool must be true or false"},
        {T, "2024-02-29", "2024-02-29", "", ""},
        {T, "0001-01-01", "0001-01-01", "", ""},
        {T, "9999-12-31", "9999-12-31", "", ""},
        {T, "2023-02-29", "", "Date", "Invalid Gregorian date"},
        {T, "0000-01-01", "", "Date", "Invalid Gregorian date"},
        {T, "2024-2-29", "", "Date", "Use yyyy-MM-dd"},
        {T, "2024/02/29", "", "Date", "Use yyyy-MM-dd"},
        {T, "2024-02-291", "", "Date", "Use yyyy-MM-dd"},
        {T, "2024-0a-29", "", "Date", "Invalid date digits"},
        {T, "2024-+1-29", "", "Date", "Invalid date digits"},
        {T, "2024--1-29", "", "Date", "Invalid Gregorian date"}, // -1 reads, then is no month
        {D, "1.5", "1.5", "", ""},
        {D, "-0", "0", "", ""},
        {D, ".5", "0.5", "", ""},
        {D, "7.", "7", "", ""},
        {D, "1E3", "1000", "", ""},
        {D, "2.5e-3", "0.0025", "", ""},
        {D, "1e400", "", "Number", "Invalid or out-of-range Double"},
        {D, "1e-400", "", "Number", "Invalid or out-of-range Double"},
        {D, "inf", "", "Arithmetic", "Non-finite numeric result"},
        {D, "NaN", "", "Arithmetic", "Non-finite numeric result"},
        {D, "+1", "", "Number", "Invalid or out-of-range Double"},
        {D, " 1", "", "Number", "Invalid or out-of-range Double"},
        {D, "1 ", "", "Number", "Invalid or out-of-range Double"},
        {D, "0x10", "", "Number", "Invalid or out-of-range Double"},
        {D, "1e", "", "Number", "Invalid or out-of-range Double"},
        {D, "1.2.3", "", "Number", "Invalid or out-of-range Double"},
        {I, "42", "42", "", ""},
        {I, "-9223372036854775808", "-9223372036854775808", "", ""},
        {I, "9223372036854775807", "9223372036854775807", "", ""},
        {I, "9223372036854775808", "", "Integer", "Invalid or out-of-range Integer"},
        {I, "+1", "", "Integer", "Invalid or out-of-range Integer"},
        {I, "1.0", "", "Integer", "Invalid or out-of-range Integer"},
        {I, "1e3", "", "Integer", "Invalid or out-of-range Integer"},
        {I, "-", "", "Integer", "Invalid or out-of-range Integer"},
    };
    for (const parse_case& c : cases) {
        SCOPED_TRACE(value_type_name(c.type) + " from '" + c.text + "'");
        if (c.category.empty()) {
            const value v = parse_typed_value(c.type, c.text);
            EXPECT_EQ(v.type, c.type);
            EXPECT_EQ(format_value(v), c.formatted);
        } else {
            EXPECT_TRUE(fails_with([&] { parse_typed_value(c.type, c.text); }, c.category, c.message));
        }
    }
    for (value_type type : {I, D, T, B})
        EXPECT_TRUE(fails_with([&] { parse_typed_value(type, ""); }, "MissingInput", "Missing value"));
}

TEST(FormulaValueParse, PayloadsFollowTheType) {
    EXPECT_EQ(parse_typed_value(T, "2024-02-29").integer, 19782);
    EXPECT_EQ(parse_typed_value(T, "1970-01-01").integer, 0);
    EXPECT_EQ(parse_typed_value(T, "0001-01-01").integer, min_day_number);
    EXPECT_EQ(parse_typed_value(T, "9999-12-31").integer, max_day_number);
    const value minus_zero = parse_typed_value(D, "-0");
    EXPECT_FALSE(std::signbit(minus_zero.number));
    EXPECT_EQ(minus_zero.integer, 0);
    EXPECT_EQ(parse_typed_value(B, "true").integer, 1);
    EXPECT_EQ(parse_typed_value(I, "7").number, 0.0);
}

TEST(FormulaValueDates, DayNumbersAgreeWithTheCalendarOverTheWholeRange) {
    std::int64_t expected = min_day_number;
    for (std::int64_t year = 1; year <= 9999; ++year)
        for (std::int64_t month = 1; month <= 12; ++month)
            for (std::int64_t day = 1; day <= days_in_month(year, month); ++day) {
                const value v = make_date_value(year, month, day);
                ASSERT_EQ(v.integer, expected) << year << "-" << month << "-" << day;
                const civil_day back = require_date(v);
                ASSERT_TRUE(back.year == year && back.month == month && back.day == day);
                ++expected;
            }
    EXPECT_EQ(expected - 1, max_day_number);
}

TEST(FormulaValueDates, InvalidDaysAndTypes) {
    for (const auto& ymd : std::vector<std::array<std::int64_t, 3>>{
             {2023, 2, 29}, {1900, 2, 29}, {0, 1, 1}, {10000, 1, 1}, {2024, 13, 1}, {2024, 0, 1}, {2024, 4, 31}, {-1, 1, 1}, {2024, 1, 0}})
        EXPECT_TRUE(fails_with([&] { make_date_value(ymd[0], ymd[1], ymd[2]); }, "Date", "Invalid Gregorian date"));
    EXPECT_EQ(make_date_value(2000, 2, 29).integer, 11016);
    EXPECT_TRUE(fails_with([] { require_date(make_integer_value(3)); }, "Type", "Date required"));
    // A hand-built record with a day outside years 1 to 9999 is refused, not converted.
    for (std::int64_t bad : {min_day_number - 1, max_day_number + 1, std::numeric_limits<std::int64_t>::max()}) {
        const value broken{T, bad, 0.0};
        EXPECT_TRUE(fails_with([&] { require_date(broken); }, "Date", "Invalid Gregorian date"));
        EXPECT_TRUE(fails_with([&] { format_value(broken); }, "Date", "Invalid Gregorian date"));
    }
}

TEST(FormulaValueDouble, OnlyFiniteValuesAndNoNegativeZero) {
    EXPECT_FALSE(std::signbit(make_double_value(-0.0).number));
    EXPECT_EQ(make_double_value(-2.5).number, -2.5);
    for (double x : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(fails_with([&] { make_double_value(x); }, "Arithmetic", "Non-finite numeric result"));
}

TEST(FormulaValueDouble, ExactIntegerConversionDecidedOnTheBits) {
    struct exact_case {
        std::int64_t integer;
        bool exact;
    };
    const std::vector<exact_case> cases = {
        {0, true},
        {9007199254740992, true},           // 2^53
        {9007199254740993, false},          // 2^53 + 1
        {9007199254740994, true},
        {-9007199254740993, false},
        {std::int64_t{1} << 60, true},
        {(std::int64_t{1} << 60) + 256, true}, // 53 significant bits
        {(std::int64_t{1} << 60) + 128, false},
        {std::numeric_limits<std::int64_t>::min(), true},
        {std::numeric_limits<std::int64_t>::max(), false},
    };
    for (const exact_case& c : cases) {
        SCOPED_TRACE(c.integer);
        if (c.exact) {
            const value v = integer_to_double_exact(make_integer_value(c.integer));
            EXPECT_EQ(v.type, D);
            EXPECT_EQ(v.number, static_cast<double>(c.integer));
        } else {
            EXPECT_TRUE(fails_with([&] { integer_to_double_exact(make_integer_value(c.integer)); }, "PrecisionLoss",
                                   "Integer cannot be represented exactly as Double"));
        }
    }
    const value d = make_double_value(2.5);
    EXPECT_EQ(integer_to_double_exact(d).number, 2.5);
    EXPECT_TRUE(fails_with([] { integer_to_double_exact(make_bool_value(true)); }, "Type", "Numeric value required"));
    EXPECT_TRUE(fails_with([] { integer_to_double_exact(make_date_value(2000, 1, 1)); }, "Type", "Numeric value required"));
}

TEST(FormulaValueFormat, TextForms) {
    const std::vector<std::pair<double, std::string>> doubles = {
        {1234567, "1.234567e+06"}, {123456, "123456"},   {100000, "100000"},    {1000000, "1e+06"},
        {123456.7, "123456.7"},    {0.0001, "0.0001"},   {0.00001, "1e-05"},    {0.1, "0.1"},
        {1.5, "1.5"},              {2, "2"},             {1e100, "1e+100"},     {-2.5e-7, "-2.5e-07"},
        {0.0, "0"},                {12345678.9, "1.23456789e+07"}, {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"}, {-0.00012, "-0.00012"}, {1.005, "1.005"},
    };
    for (const auto& [x, text] : doubles) EXPECT_EQ(format_value(make_double_value(x)), text) << x;
    EXPECT_EQ(format_value(make_integer_value(-5)), "-5");
    EXPECT_EQ(format_value(make_integer_value(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
    EXPECT_EQ(format_value(make_bool_value(true)), "true");
    EXPECT_EQ(format_value(make_bool_value(false)), "false");
    EXPECT_EQ(format_value(value{T, 0, 0.0}), "1970-01-01");
    EXPECT_EQ(format_value(value{T, -719162, 0.0}), "0001-01-01");
    EXPECT_EQ(format_value(make_date_value(987, 3, 1)), "0987-03-01");
}

TEST(FormulaValueFormat, DoubleTextReadsBackExactly) {
    // Shortest text must round-trip through the reader for awkward values.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        double x;
        std::memcpy(&x, &state, sizeof x);
        if (!std::isfinite(x)) continue;
        const value v = make_double_value(x);
        const std::string text = format_value(v);
        ASSERT_EQ(parse_typed_value(D, text).number, v.number) << text;
    }
}

TEST(FormulaValueFormat, NonFiniteDoubleCannotBeFormatted) {
    const value broken{D, 0, std::numeric_limits<double>::infinity()};
    EXPECT_TRUE(fails_with([&] { format_value(broken); }, "Number", "Cannot format Double"));
}

TEST(FormulaValueTypes, NamesAndKeywords) {
    EXPECT_EQ(value_type_name(I), "Integer");
    EXPECT_EQ(value_type_name(D), "Double");
    EXPECT_EQ(value_type_name(T), "Date");
    EXPECT_EQ(value_type_name(B), "Bool");
    EXPECT_TRUE(fails_with([] { value_type_name(static_cast<value_type>(4)); }, "Type", "Unknown type"));
    EXPECT_EQ(parse_type_keyword("DOUBLE"), D);
    EXPECT_EQ(parse_type_keyword("Integer"), I);
    EXPECT_EQ(parse_type_keyword("date"), T);
    EXPECT_EQ(parse_type_keyword("bOOl"), B);
    EXPECT_TRUE(fails_with([] { parse_type_keyword("Text"); }, "Type", "Expected Double, Integer, Date or Bool: Text"));
    EXPECT_TRUE(fails_with([] { parse_type_keyword(""); }, "Type", "Expected Double, Integer, Date or Bool: "));
}

TEST(FormulaValueText, LowerCaseTouchesOnlyAsciiLetters) {
    EXPECT_EQ(to_lower_ascii("EE.Salary_1"), "ee.salary_1");
    EXPECT_EQ(to_lower_ascii("\xC3\x84@[Z"), "\xC3\x84@[z");
}

TEST(FormulaValueText, JsonStringLiterals) {
    EXPECT_EQ(append_json_string("\"\\\t\x01"), "\"\\\"\\\\\\t?\"");
    EXPECT_EQ(append_json_string("a\nb\rc"), "\"a\\nb\\rc\"");
    EXPECT_EQ(append_json_string("\x7F\xC3\xA9/"), "\"\x7F\xC3\xA9/\"");
    EXPECT_EQ(append_json_string(""), "\"\"");
    EXPECT_EQ(append_json_string(std::string("a\0b", 3)), "\"a?b\"");
    std::string out = "[";
    append_json_string(out, "x");
    EXPECT_EQ(out, "[\"x\"");
}

TEST(FormulaValueCompare, PayloadByType) {
    EXPECT_TRUE(value_less(make_double_value(1.5), make_double_value(2.0)));
    EXPECT_TRUE(values_equal(make_double_value(2.0), make_double_value(2.0)));
    EXPECT_TRUE(value_less(make_bool_value(false), make_bool_value(true)));
    EXPECT_TRUE(value_less(make_date_value(2000, 1, 1), make_date_value(2000, 1, 2)));
    EXPECT_FALSE(value_less(make_integer_value(3), make_integer_value(3)));
}

} // namespace
