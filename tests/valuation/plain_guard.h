#pragma once
// The request guard by the plain path: nesting deeper than the limit and a
// member name repeated within one object are refused with the engine's
// texts, the names of each open object held whole in a set of their own.
// None of the engine's guard (marks, filter, table) takes part; the plain
// answer parses under it, and tests and benchmarks set it beside the
// engine's parse_guard.
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "valuation/request/readers.h"

namespace zrval::projection::plain {

class name_guard {
public:
    // As parse_guard::check: every event's depth, and each key event's name
    // against the names of the object it is read in.
    void check(int depth, json::parse_event_t event, std::string_view key) {
        if (depth > parse_guard::max_depth) throw std::invalid_argument("Input nesting exceeds 32 levels.");
        switch (event) {
        case json::parse_event_t::object_start: open_.emplace_back(); break;
        case json::parse_event_t::object_end:
            if (!open_.empty()) open_.pop_back();
            break;
        case json::parse_event_t::key:
            if (!open_.empty() && !open_.back().emplace(key).second) {
                throw std::invalid_argument("Duplicate JSON property.");
            }
            break;
        default: break;
        }
    }

    // The JSON library's parse callback.
    bool operator()(int depth, json::parse_event_t event, json& parsed) {
        const bool named = event == json::parse_event_t::key && parsed.is_string();
        check(depth, event, named ? std::string_view(parsed.get_ref<const std::string&>()) : std::string_view());
        return true;
    }

private:
    std::vector<std::set<std::string, std::less<>>> open_;
};

} // namespace zrval::projection::plain
