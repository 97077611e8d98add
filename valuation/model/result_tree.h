#pragma once
// How the engine builds JSON trees so that running out of memory answers the
// failure envelope instead of ending the process, in one place. The JSON
// library needs memory to let go of a tree with children, and a few of its
// operations leave trees that it must let go of when they fail part way
// (json_internals.h names them). So:
//
// 1. Every tree lives under a tree_root, which empties it leaves-first
//    (release_tree) however its scope is left. The dispatcher owns the roots
//    of the request and of its result, and an operation builds its result
//    in place, in the `json&` it is handed: no tree with children is ever a
//    local of its own that unwinding would hand to the library.
// 2. An object that will hold trees is given its room before any member
//    joins: an object_builder holds the count and checks it in every build,
//    or takes it from the emitter of the object's members (member_count). A
//    full object that grows copies every member before it, trees and all,
//    and moves them from under the references its builder's caller holds.
// 3. A tree is copied with copy_tree, never with the library's copy, unless
//    it is all scalars.
//
// Storage that a run reuses from one participant to the next holds its
// trees in roots of its own: the traced participant's decrement and payment
// rows, made while it is valued and before its object exists, are moved
// from theirs into that object. The request's reader (request_builder.h)
// takes its half-read tree apart itself before it hands the whole tree to
// the dispatcher's root.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "valuation/model/json_internals.h"
#include "valuation/model/member_readers.h"

namespace zrval::projection {

// Empties every array and object of the tree, deepest first, leaving the
// tree an empty container (or the scalar it was). Levels below the request
// nesting limit are left to the library, so the walk never recurses deeper
// than a request can nest.
void release_tree(json& tree) noexcept;

// A tree and the one guard it needs: it is emptied leaves-first however its
// scope is left, so that letting it go needs no memory.
class tree_root {
public:
    tree_root() = default;
    // The tree moved under the root (a copy would be the library's, which
    // lets go of what it copied with memory it may not have).
    explicit tree_root(json&& tree) noexcept : tree_(std::move(tree)) {}
    tree_root(tree_root&& other) noexcept : tree_(std::move(other.tree_)) {}
    tree_root& operator=(tree_root&& other) noexcept {
        reset(std::move(other.tree_));
        return *this;
    }
    tree_root(const tree_root&) = delete;
    tree_root& operator=(const tree_root&) = delete;
    ~tree_root() { release_tree(tree_); }

    json& tree() noexcept { return tree_; }
    const json& tree() const noexcept { return tree_; }
    // Lets go of the tree held now, leaves-first, and holds `tree` (moved
    // in) instead, or null.
    void reset(json&& tree) noexcept {
        release_tree(tree_);
        tree_ = std::move(tree);
    }
    void reset() noexcept { reset(json()); }
    // The finished tree, handed on whole; the root is left null. For a
    // caller that keeps the tree past the root (the tree is then its own to
    // let go).
    json take() noexcept { return std::move(tree_); }

private:
    json tree_;
};

// An object built in place, member after member, with its room given first:
// `members` members whose names are distinct (no look-up). Adding a member
// never moves the ones before it, so a tree may join at any point, and the
// caller may hold the members' places while it adds more. A member past the
// room is refused (std::logic_error) in every build, before it is added:
// it would move the members from under those places.
class object_builder {
public:
    object_builder(json& place, std::size_t members) : members_(make_object(place)), room_(members) {
        members_.reserve(members);
    }
    object_builder(const object_builder&) = delete;
    object_builder& operator=(const object_builder&) = delete;

    // The place of a new last member, null until the caller fills it.
    json& add(std::string_view name) {
        require_room();
        members_.emplace_back(std::string(name), nullptr);
        return members_.back().second;
    }
    // A new last member holding `value`.
    template <class Value>
    void add(std::string_view name, Value&& value) {
        require_room();
        members_.emplace_back(std::string(name), std::forward<Value>(value));
    }

private:
    void require_room() const {
        if (members_.size() >= room_) [[unlikely]] refuse_member_past_room();
    }
    [[noreturn]] static void refuse_member_past_room();

    static json::object_t& make_object(json& place) {
        place = json::object();
        return place.get_ref<json::object_t&>();
    }

    json::object_t& members_;
    std::size_t room_;
};

// The number of members that an emitter of an object's members writes, for
// the room of an object_builder: emit(counter) calls the counter once a
// member, through the sink methods that the emitters of liability_records.h
// call.
struct member_counter {
    std::size_t count = 0;
    template <class... Args>
    void number(Args&&...) noexcept { ++count; }
    template <class... Args>
    void text(Args&&...) noexcept { ++count; }
    template <class... Args>
    void integer(Args&&...) noexcept { ++count; }
    template <class... Args>
    void liabilities(Args&&...) noexcept { ++count; }
    template <class... Args>
    void warnings(Args&&...) noexcept { ++count; }
    template <class... Args>
    void benefits(Args&&...) noexcept { ++count; }
    template <class... Args>
    void monthly(Args&&...) noexcept { ++count; }
};
template <class Emit>
std::size_t member_count(Emit emit) {
    member_counter counter;
    emit(counter);
    return counter.count;
}

// A copy of a request's tree (its nesting bounded by the parse), built in
// `place`. Each object of the copy has room for `spare_members` more
// members, so that adding them copies nothing.
void copy_tree(json& place, const json& tree, std::size_t spare_members = 0);

} // namespace zrval::projection
