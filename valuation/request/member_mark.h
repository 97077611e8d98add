#pragma once
// A cheap, exact stand-in for a short name: what the duplicate-name guard
// holds the names of an open object by.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace zrval::projection {

// A name's length and its first and last eight bytes (little-endian words,
// zero past the end of a shorter name). Equal names have equal marks, and a
// name of at most 16 bytes is given in full by its mark: only longer names
// that share a mark need comparing byte by byte.
struct member_mark {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::size_t size = 0;

    static constexpr std::size_t whole_name_bytes = 16;

    constexpr explicit member_mark(std::string_view name) : size(name.size()) {
        const std::size_t n = name.size();
        if (std::is_constant_evaluated()) {
            for (std::size_t i = 0; i < 8 && i < n; ++i) head |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
            for (std::size_t i = 0; n > 8 && i < 8; ++i) {
                tail |= std::uint64_t{static_cast<unsigned char>(name[n - 8 + i])} << (8 * i);
            }
        } else {
            static_assert(std::endian::native == std::endian::little, "marks are read as little-endian words");
            head = n >= 8 ? word_at(name.data()) : short_head(name.data(), n);
            if (n > 8) tail = word_at(name.data() + n - 8);
        }
    }
    constexpr bool operator==(const member_mark&) const = default;
    // Whether the mark alone tells its name from every other name.
    constexpr bool holds_whole_name() const { return size <= whole_name_bytes; }

    // For two names of `n` bytes that share a mark: whether the bytes
    // between their first and last eight agree, read a word at a time.
    static bool same_middle(const char* a, const char* b, std::size_t n) {
        for (std::size_t i = 8; i + 8 < n; i += 8) {
            if (word_at(a + i) != word_at(b + i)) return false;
        }
        return true;
    }

private:
    static std::uint64_t word_at(const char* bytes) {
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        return word;
    }
    // The bytes of a name shorter than eight, read in at most two loads
    // (overlapping ones put the same byte in the same place) rather than
    // through a copy of variable length.
    static std::uint64_t short_head(const char* bytes, std::size_t n) {
        if (n >= 4) {
            std::uint32_t first;
            std::uint32_t last;
            std::memcpy(&first, bytes, 4);
            std::memcpy(&last, bytes + n - 4, 4);
            return first | (std::uint64_t{last} << (8 * (n - 4)));
        }
        if (n == 0) return 0;
        const auto byte = [bytes](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i); };
        return byte(0) | byte(n / 2) | byte(n - 1);
    }
};

} // namespace zrval::projection
