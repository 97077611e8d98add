#pragma once
// Reading valuation requests: the guarded parse (size is tested by the
// caller, nesting and repeated member names here) and the check that a
// result holds only finite numbers. The member readers are the model's
// (member_readers.h).
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "valuation/model/member_readers.h"
#include "valuation/request/member_mark.h"

namespace zrval::projection {

// Fails on the first floating number of a result that is infinite or NaN.
void finite_guard(const json& value);

// The per-parse checks on nesting depth and repeated member names. It can be
// handed to the JSON library as a parse callback; parse_request calls check()
// directly so that no value is built for the callback.
class parse_guard {
public:
    static constexpr int max_depth = max_request_depth;

    // Depth is the number of arrays and objects that enclose the element
    // reported; key is the member name for key events and ignored otherwise.
    void check(int depth, json::parse_event_t event, std::string_view key);

    // The key event alone, for a builder that reports the name as a view.
    void check_key(int depth, std::string_view key);

    bool operator()(int depth, json::parse_event_t event, json& parsed);

private:
    // The member names of one open object, each held as its mark (length,
    // first and last eight bytes), which gives a name of up to 16 bytes in
    // full; only the bytes of longer names are kept, end to end in one
    // buffer, so that a name costs no allocation of its own. Small objects
    // are searched directly, and only when a 256-bit filter of their marks
    // says the name may be there: names are rarely repeated. From a few
    // dozen names on, an open-addressing table keeps each test constant-time
    // without a node per name. A slot holds the name's hash in its high half
    // and its index + 1 in its low half (0 is empty). A set keeps its
    // capacity when cleared, for the next object at its depth.
    struct name_set {
        struct held_name {
            member_mark mark;
            std::size_t offset; // into long_names, for a name over 16 bytes
        };
        std::string long_names;
        std::vector<held_name> names;
        std::uint64_t filter[4] = {};
        std::vector<std::uint64_t> slots;
        bool insert(std::string_view name);
        bool holds(const held_name& held, const member_mark& mark, std::string_view name) const;
        bool may_hold(const member_mark& mark);
        bool directly_holds(const member_mark& mark, std::string_view name) const;
        std::string_view long_name(const held_name& held) const;
        void clear();
    };

    void check_depth(int depth) const;
    void insert_key(std::string_view key);

    // One set per open object; sets are kept for reuse when an object closes.
    std::vector<name_set> open_sets_;
    std::size_t open_ = 0;
};

// Parses one JSON text under parse_guard. The whole text must be one value
// (only whitespace after it; a leading byte-order mark is skipped; comments
// are refused). Objects are built by appending members, so a text of n
// members takes time linear in n while keeping their order. Plain texts are
// read by our own lexer (request_lexer.h) and any other by the library
// (parse_request_by_library): either way the value or failure is the
// library's.
json parse_request(std::string_view text);

// The same parse with the JSON library's lexer for every text.
json parse_request_by_library(std::string_view text);

} // namespace zrval::projection
