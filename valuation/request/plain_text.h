#pragma once
// Plain JSON string bytes: printable ASCII other than '"' and '\\', which a
// JSON text holds as they are. Reading and writing both skip runs of them.
#include <cstdint>
#include <cstring>

namespace zrval::projection {

inline bool is_plain_byte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x80 && u != '"' && u != '\\';
}

inline std::uint64_t load_word(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

// True when all eight bytes of word are plain. The borrow of a subtraction
// reaches a byte's high bit only if some byte of the word is below the
// bound, so a word is never wrongly taken as plain; and a word of plain
// bytes borrows nowhere, so it is never wrongly refused.
inline bool is_plain_word(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const std::uint64_t quotes = word ^ (ones * '"');
    const std::uint64_t backslashes = word ^ (ones * '\\');
    const std::uint64_t stops = (word - ones * 0x20) | (quotes - ones) | (backslashes - ones);
    return (((stops & ~word) | word) & highs) == 0;
}

// The high bit of each byte of word that is not plain, and no other bit.
// Each test works on the low seven bits of a byte, whose sums never carry
// into the next byte, so the mask is exact byte by byte (unlike the borrow
// of is_plain_word) and its lowest bit marks the first stop.
inline std::uint64_t stop_mask(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7Fu;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const auto is_zero = [](std::uint64_t w) { return ~(((w & lows) + lows) | w) & highs; };
    const std::uint64_t controls = ~(((word & lows) + ones * (0x80 - 0x20)) | word) & highs;
    return controls | (word & highs) | is_zero(word ^ (ones * '"')) | is_zero(word ^ (ones * '\\'));
}

// The end of the run of plain bytes from first on, eight at a time while a
// whole word is left: the first stop of a word is its lowest marked byte.
inline const char* plain_run_end(const char* first, const char* last) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte must be the lowest");
    for (; last - first >= 8; first += 8) {
        if (const std::uint64_t stops = stop_mask(load_word(first))) return first + __builtin_ctzll(stops) / 8;
    }
    while (first != last && is_plain_byte(*first)) ++first;
    return first;
}

} // namespace zrval::projection
