/*
 * Implements the member readers for JSON requests: each one checks a member's type, finiteness,
 * integer range or allowed word, and fails with std::invalid_argument whose text names the member.
 * The forms that take an object look the member up with `at`, so a missing member fails with the
 * JSON library's own error. They then hand the found value to the matching value form, so each
 * check is written once. The `_or` and enum readers look up with `find` and use the fallback only
 * when the member is absent. Unknown property names and unsupported words reach messages only
 * through echo_text.
 */
#include "valuation/model/member_readers.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace zrval::projection {

namespace {

// The message is the member's name followed by the suffix, e.g. "age" with " must be text." gives
// "age must be text.".
[[noreturn]] void fail(std::string_view name, const char* suffix) {
    throw std::invalid_argument(std::string(name) + suffix);
}

// A plain comparison with each allowed word in turn; an empty list allows nothing.
bool is_allowed(std::string_view word, std::span<const std::string_view> allowed) {
    for (std::string_view candidate : allowed) {
        if (candidate == word) return true;
    }
    return false;
}

} // namespace

void require(bool condition, const std::string& message) {
    if (!condition) throw std::invalid_argument(message);
}

// Only member names are checked, not their values; the first unknown name in the object's order
// ends the check.
void require_object_keys(const json& value, std::span<const std::string_view> allowed) {
    require(value.is_object(), "Expected an object.");
    for (const auto& member : value.items()) {
        if (!is_allowed(member.key(), allowed)) {
            throw std::invalid_argument("Unknown input property: " + echo_text(member.key()));
        }
    }
}

const std::string& require_text_member(const json& object, std::string_view name) {
    return require_text_value(object.at(name), name);
}

const std::string& require_text_value(const json& value, std::string_view name) {
    if (!value.is_string()) fail(name, " must be text.");
    // The reference points into the JSON value, so it is valid only as long as that value lives
    // unchanged.
    return value.get_ref<const std::string&>();
}

double read_finite_number(const json& object, std::string_view name) {
    return read_finite_value(object.at(name), name);
}

double read_finite_value(const json& value, std::string_view name) {
    if (!value.is_number()) fail(name, " must be numeric.");
    const double x = value.get<double>();
    if (!std::isfinite(x)) fail(name, " must be finite.");
    return x;
}

std::int32_t read_int_in_range(const json& object, std::string_view name, std::int32_t lowest,
                               std::int32_t highest) {
    return read_int_value_in_range(object.at(name), name, lowest, highest);
}

std::int32_t read_int_value_in_range(const json& value, std::string_view name, std::int32_t lowest,
                                     std::int32_t highest) {
    const double x = read_finite_value(value, name);
    // Written as one negated test so that any failing part fails: with range 0..10, 3.5 fails on
    // trunc and 11 fails on range. Passing both makes the cast below exact.
    if (!(x >= lowest && x <= highest && std::trunc(x) == x)) fail(name, " must be an integer in range.");
    return static_cast<std::int32_t>(x);
}

std::vector<double> read_number_array(const json& object, std::string_view name, std::uint64_t largest_count) {
    const json& value = object.at(name);
    // A non-array and an over-long array share one message, and the size is checked before any
    // element is converted.
    if (!value.is_array() || value.size() > largest_count) fail(name, " exceeds array limit.");
    std::vector<double> numbers;
    numbers.reserve(value.size());
    for (const json& element : value) {
        if (!element.is_number()) fail(name, " must contain numbers.");
        const double x = element.get<double>();
        if (!std::isfinite(x)) fail(name, " must contain finite values.");
        numbers.push_back(x);
    }
    return numbers;
}

// Only absence selects the fallback; a member that is present but null or non-numeric fails.
double read_number_or(const json& value, std::string_view name, double fallback) {
    const auto member = value.find(name);
    return member != value.end() ? read_finite_value(*member, name) : fallback;
}

std::string read_enum_text(const json& value, std::string_view name, std::span<const std::string_view> allowed,
                           std::string_view fallback) {
    const auto member = value.find(name);
    const std::string_view text =
        member != value.end() ? std::string_view(require_text_value(*member, name)) : fallback;
    require_allowed_text(text, name, allowed);
    // Copied because the view may point into the JSON value or at the caller's fallback.
    return std::string(text);
}

void require_allowed_text(std::string_view text, std::string_view name, std::span<const std::string_view> allowed) {
    if (!is_allowed(text, allowed)) throw_unsupported_text(text, name);
}

void throw_unsupported_text(std::string_view text, std::string_view name) {
    throw std::invalid_argument("Unsupported " + std::string(name) + ": " + echo_text(text));
}

} // namespace zrval::projection
