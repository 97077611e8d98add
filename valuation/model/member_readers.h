#pragma once
// The member readers that every reader of a request uses, the request edge's
// and the projection's alike, and the JSON value they read. Each reader fails
// with std::invalid_argument whose text starts with the member's name, or
// with the JSON library's own error.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "valuation/kernels/guards.h" // echo_text, the bound on request text in a message

namespace zrval::projection {

// Requests and results are insertion-ordered, so members are written in the
// order in which they are inserted.
using json = nlohmann::ordered_json;

// Throws std::invalid_argument carrying the message when condition is false.
inline void require(bool condition, const char* message) {
    if (!condition) throw std::invalid_argument(message);
}
void require(bool condition, const std::string& message);

// Fails unless value is an object all of whose member names are allowed.
void require_object_keys(const json& value, std::span<const std::string_view> allowed);
inline void require_object_keys(const json& value, std::initializer_list<std::string_view> allowed) {
    require_object_keys(value, std::span<const std::string_view>(allowed.begin(), allowed.size()));
}

const std::string& require_text_member(const json& object, std::string_view name);
double read_finite_number(const json& object, std::string_view name);
std::int32_t read_int_in_range(const json& object, std::string_view name, std::int32_t lowest,
                               std::int32_t highest);
std::vector<double> read_number_array(const json& object, std::string_view name, std::uint64_t largest_count);
double read_number_or(const json& value, std::string_view name, double fallback);
std::string read_enum_text(const json& value, std::string_view name, std::span<const std::string_view> allowed,
                           std::string_view fallback);
inline std::string read_enum_text(const json& value, std::string_view name,
                                  std::initializer_list<std::string_view> allowed, std::string_view fallback) {
    return read_enum_text(value, name, std::span<const std::string_view>(allowed.begin(), allowed.size()), fallback);
}

// The same readers on a member already found; `name` names it in failures.
const std::string& require_text_value(const json& value, std::string_view name);
double read_finite_value(const json& value, std::string_view name);
std::int32_t read_int_value_in_range(const json& value, std::string_view name, std::int32_t lowest,
                                     std::int32_t highest);
// Fails with "Unsupported <name>: <text>" unless the text is allowed.
void require_allowed_text(std::string_view text, std::string_view name, std::span<const std::string_view> allowed);
[[noreturn]] void throw_unsupported_text(std::string_view text, std::string_view name);

// The deepest nesting of arrays and objects that a request may hold; reading
// refuses a deeper one.
inline constexpr int max_request_depth = 32;

} // namespace zrval::projection
