#include "valuation/request/readers.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace zrval::projection {

namespace {

// The members of an ordered object as the vector they are stored in, so that
// a member can be appended without the map's linear search for its key.
using member_vector = std::vector<std::pair<const std::string, json>>;
static_assert(std::is_base_of_v<member_vector, json::object_t>,
              "the insertion-ordered object must be a vector of members");

[[noreturn]] void fail(std::string_view name, const char* suffix) {
    throw std::invalid_argument(std::string(name) + suffix);
}

bool is_allowed(std::string_view word, std::span<const std::string_view> allowed) {
    for (std::string_view candidate : allowed) {
        if (candidate == word) return true;
    }
    return false;
}

// Builds the request tree from the parser's events, running parse_guard on
// each event before it is applied. The member values of an open object are
// gathered in a buffer of their own (its names in the guard's name set) and
// moved into the object, in order, when it closes: the object's own
// insertion searches its keys linearly, and its vector would copy every
// (constant) key each time it grows.
class request_builder {
public:
    explicit request_builder(json& root) : root_(root) {}

    bool null() { return place(json(nullptr)); }
    bool boolean(bool v) { return place(json(v)); }
    bool number_integer(json::number_integer_t v) { return place(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return place(json(v)); }
    bool number_float(json::number_float_t v, const std::string&) { return place(json(v)); }
    bool string(std::string& v) { return place(json(std::move(v))); }
    bool binary(json::binary_t& v) { return place(json(std::move(v))); }

    bool start_object(std::size_t) {
        guard_.check(depth(), json::parse_event_t::object_start, {});
        json* target = append(json(json::value_t::object));
        if (objects_open_ == member_buffers_.size()) member_buffers_.emplace_back();
        ++objects_open_;
        stack_.push_back({target, true});
        return true;
    }

    bool key(std::string& name) {
        // The guard refuses a repeated name and keeps the name; the value
        // follows as the next event.
        guard_.check_key(depth(), std::move(name));
        return true;
    }

    bool end_object() {
        auto& values = member_buffers_[--objects_open_];
        std::deque<std::string>& names = guard_.innermost_names();
        auto& members = static_cast<member_vector&>(*stack_.back().value->get_ptr<json::object_t*>());
        members.reserve(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) members.emplace_back(std::move(names[i]), std::move(values[i]));
        guard_.check(depth() - 1, json::parse_event_t::object_end, {});
        values.clear();
        stack_.pop_back();
        return true;
    }

    bool start_array(std::size_t) {
        guard_.check(depth(), json::parse_event_t::array_start, {});
        stack_.push_back({append(json(json::value_t::array)), false});
        return true;
    }

    bool end_array() {
        guard_.check(depth() - 1, json::parse_event_t::array_end, {});
        stack_.pop_back();
        return true;
    }

    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& ex) {
        throw ex;
    }

private:
    struct open_container {
        json* value;
        bool is_object;
    };

    int depth() const { return static_cast<int>(stack_.size()); }

    // Puts a value where it belongs: the root, the end of the open array, or
    // the open object's value buffer (matching the name read last). The
    // address stays valid while the value is open because its container
    // grows only after it closes.
    json* append(json&& value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        const open_container& container = stack_.back();
        if (container.is_object) {
            auto& values = member_buffers_[objects_open_ - 1];
            values.emplace_back(std::move(value));
            return &values.back();
        }
        auto& items = *container.value->get_ptr<json::array_t*>();
        items.emplace_back(std::move(value));
        return &items.back();
    }

    bool place(json&& value) {
        guard_.check(depth(), json::parse_event_t::value, {});
        append(std::move(value));
        return true;
    }

    json& root_;
    std::vector<open_container> stack_;
    std::vector<std::deque<json>> member_buffers_;
    std::size_t objects_open_ = 0;
    parse_guard guard_;
};

} // namespace

void require(bool condition, const std::string& message) {
    if (!condition) throw std::invalid_argument(message);
}

void require_object_keys(const json& value, std::span<const std::string_view> allowed) {
    require(value.is_object(), "Expected an object.");
    for (const auto& member : value.items()) {
        if (!is_allowed(member.key(), allowed)) {
            throw std::invalid_argument("Unknown input property: " + echo_text(member.key()));
        }
    }
}

const std::string& require_text_member(const json& object, std::string_view name) {
    const json& value = object.at(name);
    if (!value.is_string()) fail(name, " must be text.");
    return value.get_ref<const std::string&>();
}

double read_finite_number(const json& object, std::string_view name) {
    const json& value = object.at(name);
    if (!value.is_number()) fail(name, " must be numeric.");
    const double x = value.get<double>();
    if (!std::isfinite(x)) fail(name, " must be finite.");
    return x;
}

std::int32_t read_int_in_range(const json& object, std::string_view name, std::int32_t lowest,
                               std::int32_t highest) {
    const double x = read_finite_number(object, name);
    if (!(x >= lowest && x <= highest && std::trunc(x) == x)) fail(name, " must be an integer in range.");
    return static_cast<std::int32_t>(x);
}

std::vector<double> read_number_array(const json& object, std::string_view name, std::uint64_t largest_count) {
    const json& value = object.at(name);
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

double read_number_or(const json& value, std::string_view name, double fallback) {
    if (!value.is_object() || !value.contains(name)) return fallback;
    return read_finite_number(value, name);
}

std::string read_enum_text(const json& value, std::string_view name, std::span<const std::string_view> allowed,
                           std::string_view fallback) {
    std::string text =
        value.is_object() && value.contains(name) ? require_text_member(value, name) : std::string(fallback);
    if (!is_allowed(text, allowed)) {
        throw std::invalid_argument("Unsupported " + std::string(name) + ": " + echo_text(text));
    }
    return text;
}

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

constexpr std::size_t kDirectSearchNames = 8;

std::size_t name_hash(std::string_view name) {
    return std::hash<std::string_view>{}(name);
}

} // namespace

bool parse_guard::name_set::insert(std::string&& name) {
    if (names.size() < kDirectSearchNames) {
        for (const std::string& held : names) {
            if (held == name) return false;
        }
        names.push_back(std::move(name));
        return true;
    }
    if (slots.size() < 2 * (names.size() + 1)) {
        // Grow to keep the table at most half full, re-placing every name.
        std::size_t size = slots.empty() ? 32 : slots.size() * 2;
        while (size < 2 * (names.size() + 1)) size *= 2;
        slots.assign(size, 0);
        std::uint64_t index = 0;
        for (const std::string& held : names) {
            const std::uint64_t hash = name_hash(held) >> 32 << 32;
            std::size_t at = (hash >> 32) & (size - 1);
            while (slots[at] != 0) at = (at + 1) & (size - 1);
            slots[at] = hash | ++index;
        }
    }
    const std::size_t mask = slots.size() - 1;
    const std::uint64_t hash = name_hash(name) >> 32 << 32;
    std::size_t at = (hash >> 32) & mask;
    for (; slots[at] != 0; at = (at + 1) & mask) {
        if ((slots[at] & 0xFFFFFFFF00000000u) == hash && names[(slots[at] & 0xFFFFFFFFu) - 1] == name) {
            return false;
        }
    }
    names.push_back(std::move(name));
    slots[at] = hash | names.size();
    return true;
}

void parse_guard::name_set::clear() {
    names.clear();
    // A table grown by one large object is released rather than kept.
    if (slots.capacity() > 1024) {
        slots = std::vector<std::uint64_t>();
    } else {
        slots.clear();
    }
}

void parse_guard::check_depth(int depth) const {
    if (depth > max_depth) throw std::invalid_argument("Input nesting exceeds 32 levels.");
}

void parse_guard::insert_key(std::string&& key) {
    if (open_ > 0 && !open_sets_[open_ - 1].insert(std::move(key))) {
        throw std::invalid_argument("Duplicate JSON property.");
    }
}

void parse_guard::check_key(int depth, std::string&& key) {
    check_depth(depth);
    insert_key(std::move(key));
}

void parse_guard::check(int depth, json::parse_event_t event, std::string_view key) {
    check_depth(depth);
    switch (event) {
    case json::parse_event_t::object_start:
        if (open_ == open_sets_.size()) open_sets_.emplace_back();
        ++open_;
        break;
    case json::parse_event_t::key:
        insert_key(std::string(key));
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
    json root;
    request_builder builder(root);
    json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, /*strict=*/true,
                    /*ignore_comments=*/false);
    return root;
}

} // namespace zrval::projection
