#include "valuation/model/member_table.h"

#include <algorithm>
#include <stdexcept>

namespace zrval::projection {

namespace {

// The place of the name among the allowed names, or `names.size()`. The
// search starts at `from`: requests mostly list members in the documented
// order, so the next name is usually the one after the last found.
std::size_t place_of(std::string_view name, std::span<const std::string_view> names, std::size_t from) {
    for (std::size_t i = from; i < names.size(); ++i) {
        if (names[i] == name) return i;
    }
    for (std::size_t i = 0; i < from; ++i) {
        if (names[i] == name) return i;
    }
    return names.size();
}

} // namespace

member_table::member_table(const json& object, std::span<const std::string_view> names)
    : object_(object), names_(names) {
    std::fill_n(found_.begin(), names.size(), nullptr);
    require(object.is_object(), "Expected an object.");
    std::size_t next = 0;
    for (const auto& [key, value] : *object.get_ptr<const json::object_t*>()) {
        const std::size_t place = place_of(key, names, next);
        if (place == names.size()) throw std::invalid_argument("Unknown input property: " + echo_text(key));
        next = place + 1;
        // A name held twice (possible only in a tree built in code) reads
        // as its first, as the object's own look-up finds it.
        if (found_[place] == nullptr) found_[place] = &value;
    }
}

const std::string& member_table::text(std::size_t place) const {
    return require_text_value(at(place), names_[place]);
}

double member_table::number(std::size_t place) const {
    return read_finite_value(at(place), names_[place]);
}

std::int32_t member_table::int_in_range(std::size_t place, std::int32_t lowest, std::int32_t highest) const {
    return read_int_value_in_range(at(place), names_[place], lowest, highest);
}

std::string_view member_table::enum_text(std::size_t place, std::initializer_list<std::string_view> allowed,
                                         std::string_view fallback) const {
    const std::string_view word = found_[place] != nullptr ? std::string_view(text(place)) : fallback;
    for (std::string_view candidate : allowed) {
        if (candidate == word) return candidate;
    }
    throw_unsupported_text(word, names_[place]);
}

} // namespace zrval::projection
