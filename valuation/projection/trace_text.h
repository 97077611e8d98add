#pragma once
// The text that a traced participant's trace rows take in the answer,
// counted as the rows are made. The rows are most of a traced answer (tens
// of MiB over a long horizon), and they lie in the result's tree, whose
// room is sized before it is written: counted here, they need no pass of
// their own.
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zrval::projection {

// 0.0 as opposed to -0.0: the rows' text writes it "0.0", and -0.0 "-0.0".
inline bool is_positive_zero(double x) {
    return std::bit_cast<std::uint64_t>(x) == 0;
}

// The fewest bytes a floating number takes ("0.0").
inline constexpr std::size_t least_number_bytes = 3;

// Trace rows' text: at least how many bytes it takes, each floating number
// at its shortest, and how many of those numbers are not positive zeros
// (which are written "0.0" and take no more).
struct trace_text {
    std::size_t least_bytes = 0;
    std::size_t numbers = 0;

    trace_text& operator+=(const trace_text& other) {
        least_bytes += other.least_bytes;
        numbers += other.numbers;
        return *this;
    }
};

// How many of a row's floating numbers take more than the shortest text:
// all but the positive zeros.
template <std::size_t N>
std::size_t numbers_past_least(const std::array<double, N>& row) {
    std::size_t count = 0;
    for (const double x : row) count += is_positive_zero(x) ? 0 : 1;
    return count;
}

// The bytes of an object's text without its values: its braces, each
// member's quoted name and colon, and the commas between the members.
template <std::size_t N>
constexpr std::size_t object_bytes_without_values(const std::array<std::string_view, N>& names) {
    std::size_t bytes = 2 + (N > 0 ? N - 1 : 0);
    for (const std::string_view name : names) bytes += name.size() + 3;
    return bytes;
}

// The bytes of an integer's text: its digits and sign.
inline std::size_t integer_bytes(std::int32_t n) {
    char text[12];
    return static_cast<std::size_t>(std::to_chars(text, text + sizeof text, n).ptr - text);
}

} // namespace zrval::projection
