#pragma once
// Values of the formula language and the one exception type that every stage
// of the language (schema reader, compiler, verifier, machine) throws.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace zrval::formula {

enum class value_type : std::int32_t {
    integer_type = 0, // 64-bit signed integer
    double_type = 1,  // finite binary64, never negative zero
    date_type = 2,    // calendar day held as a day number (0 is 1970-01-01)
    bool_type = 3,    // 1 true, 0 false
};

// One formula value. Which payload counts depends on the type: the integer
// payload holds Integers, day numbers of Dates and 0/1 of Bools; the double
// payload holds Doubles and is 0 otherwise.
struct value {
    value_type type = value_type::integer_type;
    std::int64_t integer = 0;
    double number = 0.0;
};

// Day numbers of the first and last day that Date values may hold
// (0001-01-01 and 9999-12-31).
inline constexpr std::int64_t min_day_number = -719162;
inline constexpr std::int64_t max_day_number = 2932896;

struct source_position {
    std::int32_t line = 1;
    std::int32_t column = 1;
};

inline bool operator==(const source_position& a, const source_position& b) {
    return a.line == b.line && a.column == b.column;
}

// A failure of the formula language: a category word, the message (what())
// and the source position it concerns (1:1 when none applies).
struct Failure : std::runtime_error {
    Failure(std::string category_word, const std::string& message, source_position at = {})
        : std::runtime_error(message), category(std::move(category_word)), position(at) {}

    std::string category;
    source_position position;
};

inline value make_integer_value(std::int64_t x) { return value{value_type::integer_type, x, 0.0}; }
inline value make_bool_value(bool b) { return value{value_type::bool_type, b ? 1 : 0, 0.0}; }

// The only way to make a Double: rejects infinity and NaN ("Arithmetic"),
// turns negative zero into zero.
value make_double_value(double x);

// A Date for a valid proleptic Gregorian day of years 1 to 9999, else
// "Date" / "Invalid Gregorian date".
value make_date_value(std::int64_t year, std::int64_t month, std::int64_t day);

struct civil_day {
    std::int64_t year;
    std::int64_t month;
    std::int64_t day;
};

// Calendar day of a Date value; any other type fails "Type" / "Date required".
civil_day require_date(const value& v);

bool is_leap_year(std::int64_t year);
std::int64_t days_in_month(std::int64_t year, std::int64_t month);
// Day number of a calendar day (no range check) and back.
std::int64_t day_number_from_civil(std::int64_t year, std::int64_t month, std::int64_t day);
civil_day civil_from_day_number(std::int64_t day_number);

// Reads a text as a value of the wanted type; see the .cpp for the order of
// the checks and their failures.
value parse_typed_value(value_type wanted, std::string_view text);

// A Double unchanged; an Integer as the same Double when exactly
// representable ("PrecisionLoss" otherwise); any other type fails "Type".
value integer_to_double_exact(const value& v);

// Text form of a value: true/false, decimal integers, yyyy-MM-dd, and the
// shortest round-trip digits of a Double in general notation.
std::string format_value(const value& v);

// Writes the text form of a finite Double into out (at least 32 bytes) and
// returns its length; no allocation. Fails "Number" / "Cannot format Double"
// for a value that is not finite.
std::size_t format_double(double x, char* out);

std::string value_type_name(value_type type);
value_type parse_type_keyword(std::string_view text);

std::string to_lower_ascii(std::string text);
// Whether text, with its ASCII capitals lowered, equals lower (which the
// caller gives in lower case already); no allocation.
bool equals_lower_ascii(std::string_view text, std::string_view lower);

// The text as a JSON string literal, quotes included, in the lossy escaping
// that all hand-written JSON of the formula interface shares.
std::string append_json_string(std::string_view text);
// The same, appended to out.
void append_json_string(std::string& out, std::string_view text);

// Equality and ordering of two values of one type: double payloads for
// Doubles, integer payloads for everything else.
bool values_equal(const value& a, const value& b);
bool value_less(const value& a, const value& b);

} // namespace zrval::formula
