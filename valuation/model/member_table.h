#pragma once
// A request object's members found by name in one pass over the object,
// then read by their place in the list of names the object allows: a
// participant or benefit is read member by member, and looking each name
// up in the object would compare it with the object's names again and
// again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "valuation/model/member_readers.h"

namespace zrval::projection {

// The member names that one kind of request object allows, in the order in
// which its readers refer to them.
template <std::size_t N>
struct member_names {
    std::array<std::string_view, N> names{};
    constexpr explicit member_names(const std::array<std::string_view, N>& list) : names(list) {}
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
        : member_table(object, allowed.names) {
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
    member_table(const json& object, std::span<const std::string_view> names);

    const json& object_;
    std::span<const std::string_view> names_;
    // Only the first names_.size() are set (to null by the constructor):
    // clearing the whole array took longer than finding the members.
    std::array<const json*, max_names> found_;
};

} // namespace zrval::projection
