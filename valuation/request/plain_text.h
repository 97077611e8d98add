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

// The end of the run of plain bytes from first on, eight at a time while a
// whole word is plain.
inline const char* plain_run_end(const char* first, const char* last) {
    while (last - first >= 8 && is_plain_word(load_word(first))) first += 8;
    while (first != last && is_plain_byte(*first)) ++first;
    return first;
}

} // namespace zrval::projection
