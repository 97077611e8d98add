// The guards of a result's tree: an object's room, and the root that a tree
// is taken under.
#include "valuation/model/result_tree.h"

#include <stdexcept>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

namespace zv = zrval::projection;
using zv::json;

namespace {

// A member past the room would move every member before it, under the
// references that the builder's caller holds: it is refused, in every build,
// and the object is left as it was.
TEST(ObjectBuilder, RefusesAMemberPastItsRoomInEveryBuild) {
    json place;
    zv::object_builder object(place, 2);
    json& first = object.add("first");
    first = json::array({1, 2, 3});
    object.add("second", "two");
    EXPECT_THROW(object.add("third"), std::logic_error);
    EXPECT_THROW(object.add("third", 3), std::logic_error);
    ASSERT_EQ(place.size(), 2u);
    EXPECT_EQ(&place.at("first"), &first);
    EXPECT_EQ(place, json::parse(R"({"first":[1,2,3],"second":"two"})"));
}

template <class Tree>
concept resets_from = requires(zv::tree_root& root, Tree&& tree) { root.reset(std::forward<Tree>(tree)); };

// A tree comes under a root only when it is moved there: a copy (of the
// whole tree, by the library) cannot slip in through the constructor or a
// reset, nor a conversion happen unseen.
TEST(TreeRoot, TakesOnlyATreeMovedInAndNeverConverts) {
    EXPECT_TRUE((std::is_constructible_v<zv::tree_root, json&&>));
    EXPECT_FALSE((std::is_constructible_v<zv::tree_root, json&>));
    EXPECT_FALSE((std::is_constructible_v<zv::tree_root, const json&>));
    EXPECT_FALSE((std::is_convertible_v<json&&, zv::tree_root>));
    EXPECT_TRUE(resets_from<json>);
    EXPECT_FALSE(resets_from<json&>);
    EXPECT_FALSE(resets_from<const json&>);

    json tree = json::parse(R"({"rows":[{"month":0}]})");
    const json* rows = &tree.at("rows");
    zv::tree_root root(std::move(tree));
    EXPECT_EQ(&root.tree().at("rows"), rows) << "the tree was copied, not moved";
}

} // namespace
