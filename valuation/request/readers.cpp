#include "valuation/request/readers.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <utility>

#include "valuation/request/request_builder.h"
#include "valuation/request/request_lexer.h"

namespace zrval::projection {

void finite_guard(const json& value) {
    switch (value.type()) {
    case json::value_t::number_float:
        if (!std::isfinite(value.get<double>())) {
            throw std::invalid_argument("Calculation exceeded finite numeric range.");
        }
        break;
    case json::value_t::object:
        for (const auto& member : *value.get_ptr<const json::object_t*>()) finite_guard(member.second);
        break;
    case json::value_t::array:
        for (const json& element : value) finite_guard(element);
        break;
    default:
        break;
    }
}

namespace {

constexpr std::size_t kDirectSearchNames = 32;
// Room that a new set makes at once, so that most objects never grow it.
constexpr std::size_t kUsualNames = 16;
// Past this many bytes a set's buffer of long names is released on clearing
// rather than kept for the next object.
constexpr std::size_t kKeptNameBytes = 16384;

} // namespace

inline bool parse_guard::name_set::holds(const held_name& held, const member_mark& mark, std::string_view name) const {
    if (held.mark != mark) return false;
    return mark.holds_whole_name() || member_mark::same_middle(long_names.data() + held.offset, name.data(), name.size());
}

// Whether a name may be held already, as the filter of marks tells; marks
// the filter for it.
inline bool parse_guard::name_set::may_hold(const member_mark& mark) {
    const std::uint64_t bit = ((mark.head ^ (mark.tail * 0xC2B2AE3D27D4EB4Fu) ^ mark.size) * 0x9E3779B97F4A7C15u) >> 56;
    std::uint64_t& word = filter[bit >> 6];
    const std::uint64_t flag = std::uint64_t{1} << (bit & 63);
    const bool seen = (word & flag) != 0;
    word |= flag;
    return seen;
}

bool parse_guard::name_set::directly_holds(const member_mark& mark, std::string_view name) const {
    for (const held_name& held : names) {
        if (holds(held, mark, name)) return true;
    }
    return false;
}

std::string_view parse_guard::name_set::long_name(const held_name& held) const {
    return std::string_view(long_names).substr(held.offset, held.mark.size);
}

namespace {

// The table's hash of a name: a mix of its mark when that gives the name in
// full, else of all its bytes, so that long names sharing their ends do not
// all meet in one slot.
std::uint64_t table_hash(const member_mark& mark, std::string_view long_name) {
    if (!mark.holds_whole_name()) return std::hash<std::string_view>{}(long_name) >> 32 << 32;
    const std::uint64_t mixed = (mark.head * 0x9E3779B97F4A7C15u) ^ ((mark.tail + mark.size) * 0xC2B2AE3D27D4EB4Fu);
    return (mixed ^ (mixed >> 29)) >> 32 << 32;
}

} // namespace

bool parse_guard::name_set::insert(std::string_view name) {
    const member_mark mark(name);
    if (names.size() < kDirectSearchNames) {
        if (may_hold(mark) && directly_holds(mark, name)) return false;
    } else {
        if (slots.size() < 2 * (names.size() + 1)) {
            // Grow to keep the table at most half full, re-placing every name.
            std::size_t size = slots.empty() ? 32 : slots.size() * 2;
            while (size < 2 * (names.size() + 1)) size *= 2;
            slots.assign(size, 0);
            for (std::uint64_t index = 0; index < names.size(); ++index) {
                const held_name& held = names[index];
                const std::uint64_t hash = table_hash(held.mark, long_name(held));
                std::size_t at = (hash >> 32) & (size - 1);
                while (slots[at] != 0) at = (at + 1) & (size - 1);
                slots[at] = hash | (index + 1);
            }
        }
        const std::size_t mask = slots.size() - 1;
        const std::uint64_t hash = table_hash(mark, name);
        std::size_t at = (hash >> 32) & mask;
        for (; slots[at] != 0; at = (at + 1) & mask) {
            if ((slots[at] & 0xFFFFFFFF00000000u) == hash && holds(names[(slots[at] & 0xFFFFFFFFu) - 1], mark, name)) {
                return false;
            }
        }
        slots[at] = hash | (names.size() + 1);
    }
    names.push_back({mark, long_names.size()});
    if (!mark.holds_whole_name()) long_names.append(name);
    return true;
}

void parse_guard::name_set::clear() {
    names.clear();
    std::fill(std::begin(filter), std::end(filter), 0);
    // Buffers grown by one large object are released rather than kept.
    if (long_names.capacity() > kKeptNameBytes) {
        long_names = std::string();
    } else {
        long_names.clear();
    }
    if (slots.capacity() > 1024) {
        slots = std::vector<std::uint64_t>();
    } else {
        slots.clear();
    }
}

void parse_guard::check_depth(int depth) const {
    if (depth > max_depth) throw std::invalid_argument("Input nesting exceeds 32 levels.");
}

void parse_guard::insert_key(std::string_view key) {
    if (open_ > 0 && !open_sets_[open_ - 1].insert(key)) {
        throw std::invalid_argument("Duplicate JSON property.");
    }
}

void parse_guard::check_key(int depth, std::string_view key) {
    check_depth(depth);
    insert_key(key);
}

void parse_guard::check(int depth, json::parse_event_t event, std::string_view key) {
    check_depth(depth);
    switch (event) {
    case json::parse_event_t::object_start:
        if (open_ == open_sets_.size()) open_sets_.emplace_back().names.reserve(kUsualNames);
        ++open_;
        break;
    case json::parse_event_t::key:
        insert_key(key);
        break;
    case json::parse_event_t::object_end:
        if (open_ > 0) open_sets_[--open_].clear();
        break;
    default:
        break;
    }
}

bool parse_guard::operator()(int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::key && parsed.is_string()) {
        check(depth, event, parsed.get_ref<const std::string&>());
    } else {
        check(depth, event, {});
    }
    return true;
}

json parse_request(std::string_view text) {
    if (std::optional<json> plain = lex_plain_request(text)) return std::move(*plain);
    return parse_request_by_library(text);
}

json parse_request_by_library(std::string_view text) {
    request_builder builder;
    json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, /*strict=*/true,
                    /*ignore_comments=*/false);
    return builder.take();
}

} // namespace zrval::projection
