#include "valuation/formula/value.h"

#include "runtime/civil_days.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

namespace zrval::formula {

value make_double_value(double x) {
    if (!std::isfinite(x)) throw Failure("Arithmetic", "Non-finite numeric result");
    if (x == 0.0) x = 0.0; // folds negative zero
    return value{value_type::double_type, 0, x};
}

bool is_leap_year(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int64_t days_in_month(std::int64_t year, std::int64_t month) {
    static constexpr std::int64_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap_year(year)) return 29;
    return lengths[month - 1];
}

std::int64_t day_number_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
    return qn::runtime::DaysFromCivil(year, month, day);
}

civil_day civil_from_day_number(std::int64_t z) {
    const qn::runtime::CivilDay date = qn::runtime::CivilFromDays(z);
    return civil_day{date.year, date.month, date.day};
}

value make_date_value(std::int64_t year, std::int64_t month, std::int64_t day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
        throw Failure("Date", "Invalid Gregorian date");
    return value{value_type::date_type, day_number_from_civil(year, month, day), 0.0};
}

namespace {

// Day numbers outside years 1 to 9999 never come from the factories; a record
// built by hand with one is refused rather than converted.
civil_day checked_civil(std::int64_t day_number) {
    if (day_number < min_day_number || day_number > max_day_number) throw Failure("Date", "Invalid Gregorian date");
    return civil_from_day_number(day_number);
}

} // namespace

civil_day require_date(const value& v) {
    if (v.type != value_type::date_type) throw Failure("Type", "Date required");
    return checked_civil(v.integer);
}

namespace {

// An optional '-' and at least one digit, nothing else.
bool read_date_field(std::string_view field, std::int64_t& out) {
    const char* first = field.data();
    const char* last = first + field.size();
    auto [ptr, ec] = std::from_chars(first, last, out, 10);
    return ec == std::errc() && ptr == last;
}

} // namespace

value parse_typed_value(value_type wanted, std::string_view text) {
    if (text.empty()) throw Failure("MissingInput", "Missing value");
    const char* first = text.data();
    const char* last = first + text.size();
    switch (wanted) {
    case value_type::bool_type:
        if (equals_lower_ascii(text, "true")) return make_bool_value(true);
        if (equals_lower_ascii(text, "false")) return make_bool_value(false);
        throw Failure("Type", "Bool must be true or false");
    case value_type::date_type: {
        if (text.size() != 10 || text[4] != '-' || text[7] != '-') throw Failure("Date", "Use yyyy-MM-dd");
        std::int64_t year = 0, month = 0, day = 0;
        if (!read_date_field(text.substr(0, 4), year) || !read_date_field(text.substr(5, 2), month) ||
            !read_date_field(text.substr(8, 2), day))
            throw Failure("Date", "Invalid date digits");
        return make_date_value(year, month, day);
    }
    case value_type::double_type: {
        // from_chars takes no '+', no white space and no hexadecimal in the
        // general format; it reads infinity and NaN, which the factory refuses.
        double x = 0.0;
        auto [ptr, ec] = std::from_chars(first, last, x, std::chars_format::general);
        if (ec != std::errc() || ptr != last) throw Failure("Number", "Invalid or out-of-range Double");
        return make_double_value(x);
    }
    case value_type::integer_type: {
        std::int64_t x = 0;
        auto [ptr, ec] = std::from_chars(first, last, x, 10);
        if (ec != std::errc() || ptr != last) throw Failure("Integer", "Invalid or out-of-range Integer");
        return make_integer_value(x);
    }
    }
    throw Failure("Type", "Unknown type");
}

value integer_to_double_exact(const value& v) {
    if (v.type == value_type::double_type) return v;
    if (v.type != value_type::integer_type) throw Failure("Type", "Numeric value required");
    const std::uint64_t magnitude =
        v.integer < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v.integer) : static_cast<std::uint64_t>(v.integer);
    if (magnitude != 0) {
        const int highest = 63 - __builtin_clzll(magnitude);
        if (highest > 52) {
            const std::uint64_t dropped = (std::uint64_t{1} << (highest - 52)) - 1;
            if ((magnitude & dropped) != 0)
                throw Failure("PrecisionLoss", "Integer cannot be represented exactly as Double");
        }
    }
    return make_double_value(static_cast<double>(v.integer));
}

std::size_t format_double(double x, char* out) {
    if (!std::isfinite(x)) throw Failure("Number", "Cannot format Double");
    if (x == 0.0) {
        out[0] = '0';
        return 1;
    }
    // Shortest round-trip digits in scientific form (d.ddde+XX), then laid
    // out in fixed notation when the exponent lies in -4..5.
    char sci[40];
    auto [end, ec] = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific);
    if (ec != std::errc()) throw Failure("Number", "Cannot format Double");
    const char* p = sci;
    std::size_t n = 0;
    if (*p == '-') {
        out[n++] = '-';
        ++p;
    }
    char digits[24];
    std::size_t count = 0;
    const char* e = p;
    while (e < end && *e != 'e') {
        if (*e != '.') digits[count++] = *e;
        ++e;
    }
    int exponent = 0;
    if (e < end) {
        const char* q = e + 1;
        if (*q == '+') ++q;
        std::from_chars(q, end, exponent);
    }
    if (exponent >= -4 && exponent <= 5) {
        if (exponent < 0) {
            out[n++] = '0';
            out[n++] = '.';
            for (int i = -1; i > exponent; --i) out[n++] = '0';
            std::memcpy(out + n, digits, count);
            n += count;
        } else {
            const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
            for (std::size_t i = 0; i < whole; ++i) out[n++] = i < count ? digits[i] : '0';
            if (count > whole) {
                out[n++] = '.';
                std::memcpy(out + n, digits + whole, count - whole);
                n += count - whole;
            }
        }
        return n;
    }
    out[n++] = digits[0];
    if (count > 1) {
        out[n++] = '.';
        std::memcpy(out + n, digits + 1, count - 1);
        n += count - 1;
    }
    out[n++] = 'e';
    out[n++] = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) out[n++] = '0';
    auto r = std::to_chars(out + n, out + n + 4, magnitude);
    return static_cast<std::size_t>(r.ptr - out);
}

std::string format_value(const value& v) {
    switch (v.type) {
    case value_type::bool_type:
        return v.integer != 0 ? "true" : "false";
    case value_type::integer_type:
        return std::to_string(v.integer);
    case value_type::date_type: {
        const civil_day d = checked_civil(v.integer);
        char buffer[48];
        const int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", static_cast<long long>(d.year),
                                    static_cast<long long>(d.month), static_cast<long long>(d.day));
        return std::string(buffer, static_cast<std::size_t>(n));
    }
    case value_type::double_type: {
        char buffer[40];
        return std::string(buffer, format_double(v.number, buffer));
    }
    }
    throw Failure("Type", "Unknown type");
}

std::string value_type_name(value_type type) {
    switch (type) {
    case value_type::integer_type: return "Integer";
    case value_type::double_type: return "Double";
    case value_type::date_type: return "Date";
    case value_type::bool_type: return "Bool";
    }
    throw Failure("Type", "Unknown type");
}

value_type parse_type_keyword(std::string_view text) {
    if (equals_lower_ascii(text, "integer")) return value_type::integer_type;
    if (equals_lower_ascii(text, "double")) return value_type::double_type;
    if (equals_lower_ascii(text, "date")) return value_type::date_type;
    if (equals_lower_ascii(text, "bool")) return value_type::bool_type;
    throw Failure("Type", "Expected Double, Integer, Date or Bool: " + std::string(text));
}

std::string to_lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool equals_lower_ascii(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

void append_json_string(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
        }
    }
    out.push_back('"');
}

std::string append_json_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    append_json_string(out, text);
    return out;
}

bool values_equal(const value& a, const value& b) {
    return a.type == value_type::double_type ? a.number == b.number : a.integer == b.integer;
}

bool value_less(const value& a, const value& b) {
    return a.type == value_type::double_type ? a.number < b.number : a.integer < b.integer;
}

} // namespace zrval::formula
