#include "valuation/model/result_tree.h"

namespace zrval::projection {

namespace {

// Levels of containers emptied here; the library takes what lies deeper.
constexpr int kReleasedLevels = max_request_depth + 1;

inline bool has_children(const json& value) {
    return value.is_structured() && !value.empty();
}

void empty_container(json& value, int levels_left) noexcept {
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

} // namespace zrval::projection
