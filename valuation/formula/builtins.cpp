#include "valuation/formula/builtins.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "platform/entry/kept_until_unload.h"

namespace zrval::formula {

const std::set<std::string, std::less<>>& builtin_function_names() {
    // Kept through an exit: compilations on other threads may still read it.
    static qn::entry::KeptUntilUnload<const std::set<std::string, std::less<>>> names{[] {
        std::set<std::string, std::less<>> set;
        for (const char* name : {"date", "age", "service", "year", "month", "min", "max", "abs", "round", "tointeger",
                                 "todouble", "ismissing"})
            set.insert(name);
        return set;
    }()};
    return *names;
}

namespace {

const value& argument(std::span<const value> arguments, std::size_t index) {
    if (index >= arguments.size()) throw std::out_of_range("built-in argument index out of range");
    return arguments[index];
}

// The anniversary of a day in another year; 29 February falls back to
// 28 February in years without it.
std::int64_t anniversary(std::int64_t year, const civil_day& start) {
    std::int64_t day = start.day;
    if (start.month == 2 && day == 29 && !is_leap_year(year)) day = 28;
    return make_date_value(year, start.month, day).integer;
}

struct completed_years {
    std::int64_t years;
    civil_day start;
};

completed_years count_completed_years(const value& start, const value& as_of) {
    const civil_day s = require_date(start);
    const civil_day a = require_date(as_of);
    if (as_of.integer < start.integer) throw Failure("Date", "asOf is before start");
    std::int64_t years = a.year - s.year;
    if (as_of.integer < anniversary(a.year, s)) --years;
    return completed_years{years, s};
}

value age_of(const value& start, const value& as_of) {
    return make_integer_value(count_completed_years(start, as_of).years);
}

value service_of(const value& start, const value& as_of) {
    const completed_years c = count_completed_years(start, as_of);
    const std::int64_t last = anniversary(c.start.year + c.years, c.start);
    if (last == as_of.integer) return make_double_value(static_cast<double>(c.years));
    const std::int64_t next = anniversary(c.start.year + c.years + 1, c.start);
    const double fraction = static_cast<double>(as_of.integer - last) / static_cast<double>(next - last);
    return make_double_value(static_cast<double>(c.years) + fraction);
}

value to_integer(const value& v) {
    const double x = v.number;
    // 2^63 and -2^63 are exact doubles; the range is [-2^63, 2^63).
    if (!std::isfinite(x) || x >= 9223372036854775808.0 || x < -9223372036854775808.0)
        throw Failure("Integer", "Double outside Integer range");
    return make_integer_value(static_cast<std::int64_t>(x));
}

value absolute(const value& v) {
    if (v.type == value_type::double_type) return make_double_value(std::fabs(v.number));
    if (v.integer == std::numeric_limits<std::int64_t>::min()) throw Failure("Overflow", "Integer Abs overflow");
    return make_integer_value(v.integer < 0 ? -v.integer : v.integer);
}

bool first_smaller(const value& a, const value& b) {
    return a.type == value_type::integer_type ? a.integer < b.integer : a.number < b.number;
}

} // namespace

value apply_builtin(std::string_view name, std::span<const value> arguments) {
    switch (name.size()) {
    case 3:
        if (equals_lower_ascii(name, "age")) return age_of(argument(arguments, 0), argument(arguments, 1));
        if (equals_lower_ascii(name, "min")) {
            const value& a = argument(arguments, 0);
            const value& b = argument(arguments, 1);
            return first_smaller(a, b) ? a : b;
        }
        if (equals_lower_ascii(name, "max")) {
            const value& a = argument(arguments, 0);
            const value& b = argument(arguments, 1);
            return first_smaller(a, b) ? b : a;
        }
        if (equals_lower_ascii(name, "abs")) return absolute(argument(arguments, 0));
        break;
    case 4:
        if (equals_lower_ascii(name, "date"))
            return make_date_value(argument(arguments, 0).integer, argument(arguments, 1).integer,
                                   argument(arguments, 2).integer);
        if (equals_lower_ascii(name, "year")) return make_integer_value(require_date(argument(arguments, 0)).year);
        break;
    case 5:
        if (equals_lower_ascii(name, "month")) return make_integer_value(require_date(argument(arguments, 0)).month);
        if (equals_lower_ascii(name, "round")) {
            const value& x = argument(arguments, 0);
            const std::int64_t digits = argument(arguments, 1).integer;
            if (static_cast<std::uint64_t>(digits) > 8) throw Failure("Rounding", "Round digits must be 0 through 8");
            return make_double_value(round_decimal(x.number, digits));
        }
        break;
    case 7:
        if (equals_lower_ascii(name, "service")) return service_of(argument(arguments, 0), argument(arguments, 1));
        break;
    case 8:
        if (equals_lower_ascii(name, "todouble")) return integer_to_double_exact(argument(arguments, 0));
        break;
    case 9:
        if (equals_lower_ascii(name, "tointeger")) return to_integer(argument(arguments, 0));
        break;
    default:
        break;
    }
    throw Failure("Function", "Unavailable function: " + std::string(name));
}

double round_decimal(double x, std::int64_t n) {
    if (n < 0 || n > 8) throw Failure("Rounding", "Round digits must be 0 through 8");
    char text[40];
    std::size_t length = format_double(std::fabs(x), text);

    // Split off the exponent, then drop the point: |x| = D * 10^(E - F).
    std::int64_t exponent = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == 'e' || text[i] == 'E') {
            const char* p = text + i + 1;
            if (*p == '+') ++p;
            std::from_chars(p, text + length, exponent);
            length = i;
            break;
        }
    }
    std::int64_t fraction_digits = 0;
    char digits[40];
    std::size_t count = 0;
    bool after_point = false;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '.') {
            after_point = true;
            continue;
        }
        digits[count++] = text[i];
        if (after_point) ++fraction_digits;
    }

    const std::int64_t beyond = fraction_digits - n - exponent;
    if (beyond <= 0) return x;
    const std::int64_t keep = static_cast<std::int64_t>(count) - beyond;
    const bool round_up = keep >= 0 && keep < static_cast<std::int64_t>(count) && digits[keep] >= '5';

    // Result text: sign, kept digits (with the carry), "e-", n.
    char result[64];
    std::size_t r = 0;
    if (x < 0) result[r++] = '-';
    const std::size_t kept_start = r;
    if (keep >= 1) {
        std::memcpy(result + r, digits, static_cast<std::size_t>(keep));
        r += static_cast<std::size_t>(keep);
    } else {
        result[r++] = '0';
    }
    if (round_up) {
        std::size_t i = r;
        while (i > kept_start && result[i - 1] == '9') result[--i] = '0';
        if (i > kept_start) {
            ++result[i - 1];
        } else {
            std::memmove(result + kept_start + 1, result + kept_start, r - kept_start);
            result[kept_start] = '1';
            ++r;
        }
    }
    result[r++] = 'e';
    result[r++] = '-';
    result[r++] = static_cast<char>('0' + n);

    double rounded = 0.0;
    auto [ptr, ec] = std::from_chars(result, result + r, rounded, std::chars_format::general);
    if (ec != std::errc() || ptr != result + r) throw Failure("Number", "Invalid or out-of-range Double");
    return make_double_value(rounded).number;
}

} // namespace zrval::formula
