/*
 * Releases JSON trees leaves-first and copies them in place. empty_container walks arrays and
 * objects depth-first and clears each one after its children, so the library's own teardown meets
 * only emptied containers within kReleasedLevels levels. copy_tree writes straight into the
 * caller's place: it reserves array room, and each object gets an object_builder with room for its
 * members plus spare_members.
 */
#include "valuation/model/result_tree.h"

#include <stdexcept>

namespace zrval::projection {

namespace {

// Levels of containers emptied here; the library takes what lies deeper.
constexpr int kReleasedLevels = max_request_depth + 1;

inline bool has_children(const json& value) {
    // Scalars and empty containers need no walk.
    return value.is_structured() && !value.empty();
}

void empty_container(json& value, int levels_left) noexcept {
    // At zero the container is left whole for the library to free.
    if (levels_left == 0) return;
    if (json::array_t* items = value.get_ptr<json::array_t*>()) {
        for (json& item : *items) {
            if (has_children(item)) empty_container(item, levels_left - 1);
        }
        items->clear();
    } else if (json::object_t* members = value.get_ptr<json::object_t*>()) {
        for (auto& member : *members) {
            if (has_children(member.second)) empty_container(member.second, levels_left - 1);
        }
        members->clear();
    }
}

} // namespace

void release_tree(json& tree) noexcept {
    if (has_children(tree)) empty_container(tree, kReleasedLevels);
}

void object_builder::refuse_member_past_room() {
    throw std::logic_error("A result object was given more members than its room.");
}

void copy_tree(json& place, const json& tree, std::size_t spare_members) {
    if (const json::array_t* items = tree.get_ptr<const json::array_t*>()) {
        place = json::array();
        json::array_t& copied = place.get_ref<json::array_t&>();
        // Within the room reserved, adding an element moves nothing.
        copied.reserve(items->size());
        for (const json& item : *items) copy_tree(copied.emplace_back(), item, spare_members);
        return;
    }
    if (const json::object_t* members = tree.get_ptr<const json::object_t*>()) {
        // The extra room lets the caller add spare_members members later without being refused.
        object_builder copied(place, members->size() + spare_members);
        for (const auto& [name, value] : *members) copy_tree(copied.add(name), value, spare_members);
        return;
    }
    // Scalars are assigned directly.
    place = tree;
}

} // namespace zrval::projection
