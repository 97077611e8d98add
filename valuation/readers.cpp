#include "valuation/readers.h"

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

[[noreturn]] void fail(const std::string& name, const char* suffix) {
    throw std::invalid_argument(name + suffix);
}

bool is_allowed(std::string_view word, std::initializer_list<std::string_view> allowed) {
    for (std::string_view candidate : allowed) {
        if (candidate == word) return true;
    }
    return false;
}

// Builds the request tree from the parser's events, running parse_guard on
// each event before it is applied.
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
        open(json::value_t::object);
        return true;
    }

    bool key(std::string& name) {
        guard_.check(depth(), json::parse_event_t::key, name);
        // The guard has refused a repeated name, so appending keeps names
        // unique; the value is filled in when it has been parsed.
        auto& members = static_cast<member_vector&>(*stack_.back()->get_ptr<json::object_t*>());
        members.emplace_back(std::move(name), nullptr);
        return true;
    }

    bool end_object() {
        guard_.check(depth() - 1, json::parse_event_t::object_end, {});
        stack_.pop_back();
        return true;
    }

    bool start_array(std::size_t) {
        guard_.check(depth(), json::parse_event_t::array_start, {});
        open(json::value_t::array);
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
    int depth() const { return static_cast<int>(stack_.size()); }

    // Where the next value goes: the root, the end of the open array, or the
    // member whose name was read last. The returned address stays valid while
    // the value is open because its container grows only after it closes.
    json* slot() {
        if (stack_.empty()) return &root_;
        json& container = *stack_.back();
        if (container.is_array()) {
            auto& items = *container.get_ptr<json::array_t*>();
            items.emplace_back();
            return &items.back();
        }
        auto& members = static_cast<member_vector&>(*container.get_ptr<json::object_t*>());
        return &members.back().second;
    }

    void open(json::value_t kind) {
        json* target = slot();
        *target = json(kind);
        stack_.push_back(target);
    }

    bool place(json&& value) {
        guard_.check(depth(), json::parse_event_t::value, {});
        *slot() = std::move(value);
        return true;
    }

    json& root_;
    std::vector<json*> stack_;
    parse_guard guard_;
};

// Length of the longest prefix of at most limit bytes that does not end
// inside a UTF-8 sequence.
std::size_t utf8_prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

} // namespace

std::string echo_text(std::string_view text) {
    if (text.size() <= echo_limit) return std::string(text);
    std::string bounded(text.substr(0, utf8_prefix(text, echo_limit)));
    bounded += "...";
    return bounded;
}

void require(bool condition, const std::string& message) {
    if (!condition) throw std::invalid_argument(message);
}

void require_object_keys(const json& value, std::initializer_list<std::string_view> allowed) {
    require(value.is_object(), "Expected an object.");
    for (const auto& member : value.items()) {
        if (!is_allowed(member.key(), allowed)) {
            throw std::invalid_argument("Unknown input property: " + echo_text(member.key()));
        }
    }
}

const std::string& require_text_member(const json& object, const std::string& name) {
    const json& value = object.at(name);
    if (!value.is_string()) fail(name, " must be text.");
    return value.get_ref<const std::string&>();
}

double read_finite_number(const json& object, const std::string& name) {
    const json& value = object.at(name);
    if (!value.is_number()) fail(name, " must be numeric.");
    const double x = value.get<double>();
    if (!std::isfinite(x)) fail(name, " must be finite.");
    return x;
}

std::int32_t read_int_in_range(const json& object, const std::string& name, std::int32_t lowest,
                               std::int32_t highest) {
    const double x = read_finite_number(object, name);
    if (!(x >= lowest && x <= highest && std::trunc(x) == x)) fail(name, " must be an integer in range.");
    return static_cast<std::int32_t>(x);
}

std::vector<double> read_number_array(const json& object, const std::string& name, std::uint64_t largest_count) {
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

double read_number_or(const json& value, const std::string& name, double fallback) {
    if (!value.is_object() || !value.contains(name)) return fallback;
    return read_finite_number(value, name);
}

std::string read_enum_text(const json& value, const std::string& name,
                           std::initializer_list<std::string_view> allowed, std::string_view fallback) {
    std::string text =
        value.is_object() && value.contains(name) ? require_text_member(value, name) : std::string(fallback);
    if (!is_allowed(text, allowed)) {
        throw std::invalid_argument("Unsupported " + name + ": " + echo_text(text));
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

void parse_guard::check(int depth, json::parse_event_t event, std::string_view key) {
    if (depth > max_depth) throw std::invalid_argument("Input nesting exceeds 32 levels.");
    switch (event) {
    case json::parse_event_t::object_start:
        if (open_ == names_.size()) names_.emplace_back();
        ++open_;
        break;
    case json::parse_event_t::key:
        if (open_ > 0 && !names_[open_ - 1].emplace(key).second) {
            throw std::invalid_argument("Duplicate JSON property.");
        }
        break;
    case json::parse_event_t::object_end:
        if (open_ > 0) {
            auto& closed = names_[--open_];
            // Clearing costs as much as the bucket array is long, so a set
            // grown by one large object is dropped rather than reused.
            if (closed.bucket_count() > 64) {
                closed = std::unordered_set<std::string>();
            } else {
                closed.clear();
            }
        }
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
