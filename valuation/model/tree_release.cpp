#include "valuation/model/tree_release.h"

namespace zrval::projection {

json copy_tree(const json& tree, std::size_t spare_members) {
    if (const json::array_t* items = tree.get_ptr<const json::array_t*>()) {
        json copy = json::array();
        const tree_release_on_failure release_copy(copy);
        json::array_t& copied = copy.get_ref<json::array_t&>();
        copied.reserve(items->size());
        // Within the room reserved, appending moves the element in and
        // cannot fail.
        for (const json& item : *items) copied.push_back(copy_tree(item, spare_members));
        return copy;
    }
    if (const json::object_t* members = tree.get_ptr<const json::object_t*>()) {
        json copy = object_with_room(members->size() + spare_members);
        const tree_release_on_failure release_copy(copy);
        json::object_t& copied = copy.get_ref<json::object_t&>();
        // Each member is made, name and null, before its value is copied
        // into it.
        for (const auto& [name, value] : *members) {
            copied.emplace_back(name, nullptr);
            copied.back().second = copy_tree(value, spare_members);
        }
        return copy;
    }
    return tree;
}

json object_with_room(std::size_t members) {
    json object = json::object();
    object.get_ref<json::object_t&>().reserve(members);
    return object;
}

} // namespace zrval::projection
