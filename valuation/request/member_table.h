#pragma once
// A request object's members found by name in one pass over the object,
// then read by their place in the list of names the object allows: a
// participant or benefit is read member by member, and looking each name
// up in the object would compare it with the object's names again and
// again.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "valuation/request/readers.h"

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

// Whether two texts (names, enum words) are equal, compared through their
// marks and words instead of a call to compare their bytes.
inline bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const member_mark mark(a);
    return mark == member_mark(b) && (mark.holds_whole_name() || member_mark::same_middle(a.data(), b.data(), a.size()));
}

// The member names that one kind of request object allows, in the order in
// which its readers refer to them, with their marks worked out at compile
// time.
template <std::size_t N>
struct member_names {
    std::array<std::string_view, N> names{};
    std::array<member_mark, N> marks;
    constexpr explicit member_names(const std::array<std::string_view, N>& list)
        : names(list), marks(marks_of(list, std::make_index_sequence<N>{})) {}

private:
    template <std::size_t... I>
    static constexpr std::array<member_mark, N> marks_of(const std::array<std::string_view, N>& list,
                                                         std::index_sequence<I...>) {
        return {member_mark(list[I])...};
    }
};

// The members of one object by their place in its allowed names. Built, it
// has checked the object as require_object_keys does (same failures, same
// order). A member the object lacks is read through the object, so that
// its failure is the JSON library's own; the readers fail as the member
// readers of readers.h do.
class member_table {
public:
    static constexpr std::size_t max_names = 32;

    template <std::size_t N>
    member_table(const json& object, const member_names<N>& allowed)
        : member_table(object, allowed.names, allowed.marks) {
        static_assert(N <= max_names);
    }

    const json* find(std::size_t place) const { return found_[place]; }
    bool contains(std::size_t place) const { return found_[place] != nullptr; }
    const json& at(std::size_t place) const {
        return found_[place] != nullptr ? *found_[place] : object_.at(names_[place]);
    }

    const std::string& text(std::size_t place) const;
    double number(std::size_t place) const;
    std::int32_t int_in_range(std::size_t place, std::int32_t lowest, std::int32_t highest) const;
    // The member's text, or `fallback` when absent; either must be allowed.
    // The word returned is the allowed one, so it lives as long as the
    // allowed list's texts (literals, in every reader).
    std::string_view enum_text(std::size_t place, std::initializer_list<std::string_view> allowed,
                               std::string_view fallback) const;

private:
    member_table(const json& object, std::span<const std::string_view> names, std::span<const member_mark> marks);

    const json& object_;
    std::span<const std::string_view> names_;
    // Only the first names_.size() are set (to null by the constructor):
    // clearing the whole array took longer than finding the members.
    std::array<const json*, max_names> found_;
};

} // namespace zrval::projection
