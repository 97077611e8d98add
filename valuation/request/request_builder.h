#pragma once
// The builder that turns parse events into a request tree under parse_guard.
// Both the JSON library's parser and our own request lexer drive it, so the
// two build the same tree from the same events.
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "valuation/model/json_internals.h"
#include "valuation/model/result_tree.h"
#include "valuation/request/readers.h"

namespace zrval::projection {

using json_internals::member_vector;

// Builds the request tree from the parser's events, running parse_guard on
// each event before it is applied. The members of an open object are
// gathered, name and value, in a buffer of their own and moved into the
// object, in order, when it closes: the object's own insertion searches its
// keys linearly, and its vector would copy every (constant) key, and every
// value, each time it grows. A member name is thus built once by the
// parser and only moved after.
class request_builder {
public:
    request_builder() {
        // Room for the nesting of a usual request, so that the parse of a
        // small one does not spend its time growing these.
        stack_.reserve(kUsualDepth);
        member_buffers_.reserve(kUsualDepth);
    }
    // A parse that does not complete leaves a half-built tree: the root and
    // the members not yet moved into their objects. However it ends (a
    // failure, or a reader that gives the text up), the tree is taken apart
    // leaves-first, since the library's destructor needs memory for a tree
    // with children, and the failure may be that memory ran out.
    ~request_builder() {
        if (handed_over_) return;
        release_tree(root_);
        for (auto& pending : member_buffers_) {
            for (auto& member : pending) release_tree(member.second);
        }
    }
    request_builder(const request_builder&) = delete;
    request_builder& operator=(const request_builder&) = delete;

    // The tree read, for a parse that completed; the builder is done.
    json take() noexcept {
        handed_over_ = true;
        return std::move(root_);
    }

    bool null() { return place(json(nullptr)); }
    bool boolean(bool v) { return place(json(v)); }
    bool number_integer(json::number_integer_t v) { return place(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return place(json(v)); }
    bool number_float(json::number_float_t v, const std::string&) { return place(json(v)); }
    bool string(std::string& v) { return place(json(std::move(v))); }
    // A text read in place (no escapes), built once, in the value.
    bool string_text(std::string_view v) { return place(json(v)); }
    bool binary(json::binary_t& v) { return place(json(std::move(v))); }

    bool start_object(std::size_t) {
        guard_.check(depth(), json::parse_event_t::object_start, {});
        json* target = append(json(json::value_t::object));
        if (objects_open_ == member_buffers_.size()) member_buffers_.emplace_back().reserve(kUsualMembers);
        ++objects_open_;
        stack_.push_back({target, true});
        return true;
    }

    // The guard refuses a repeated name; the value follows as the next
    // event and takes the member's place.
    bool key(std::string& name) {
        guard_.check_key(depth(), name);
        member_buffers_[objects_open_ - 1].emplace_back(std::move(name), nullptr);
        return true;
    }
    // A name read in place (no escapes), built once, in the member.
    bool key_text(std::string_view name) {
        guard_.check_key(depth(), name);
        member_buffers_[objects_open_ - 1].emplace_back(std::piecewise_construct, std::forward_as_tuple(name),
                                                        std::forward_as_tuple());
        return true;
    }

    bool end_object() {
        auto& pending = member_buffers_[--objects_open_];
        auto& members = static_cast<member_vector&>(*stack_.back().value->get_ptr<json::object_t*>());
        members.reserve(pending.size());
        for (auto& [name, value] : pending) members.emplace_back(std::move(name), std::move(value));
        guard_.check(depth() - 1, json::parse_event_t::object_end, {});
        pending.clear();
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
    static constexpr std::size_t kUsualDepth = 8;
    static constexpr std::size_t kUsualMembers = 16;

    struct open_container {
        json* value;
        bool is_object;
    };

    int depth() const { return static_cast<int>(stack_.size()); }

    // Puts a value where it belongs: the root, the end of the open array, or
    // the member of the open object's buffer whose name was read last. The
    // address stays valid while the value is open because its container
    // grows only after it closes.
    json* append(json&& value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        const open_container& container = stack_.back();
        if (container.is_object) {
            json& slot = member_buffers_[objects_open_ - 1].back().second;
            slot.swap(value); // the slot held null, which the caller's temporary now ends
            return &slot;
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

    json root_;
    std::vector<open_container> stack_;
    // One buffer per open object, kept (with its capacity) for the next
    // object at its depth. Its names are not constant, so the buffer moves
    // them, and the values, when it grows.
    std::vector<std::vector<std::pair<std::string, json>>> member_buffers_;
    std::size_t objects_open_ = 0;
    parse_guard guard_;
    bool handed_over_ = false;
};

} // namespace zrval::projection
