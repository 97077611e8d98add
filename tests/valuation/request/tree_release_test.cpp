#include "valuation/request/tree_release.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace zv = zrval::projection;
using zv::json;

namespace {

// `levels` arrays nested one in the next, the innermost holding a text.
json nested_arrays(int levels) {
    json tree = "innermost text, too long to be stored in place";
    for (int i = 0; i < levels; ++i) {
        json outer = json::array();
        outer.push_back(std::move(tree));
        tree = std::move(outer);
    }
    return tree;
}

TEST(TreeRelease, LeavesEachTreeAnEmptyContainerOrItsScalar) {
    struct Case {
        const char* name;
        json tree;
        json after;
    };
    const Case cases[] = {
        {"number", 1.5, 1.5},
        {"text", "a text long enough to live on the heap", "a text long enough to live on the heap"},
        {"null", nullptr, nullptr},
        {"empty array", json::array(), json::array()},
        {"empty object", json::object(), json::object()},
        {"scalars", json::parse(R"({"a":1,"b":"two","c":[3,4.5,"six"],"d":{}})"), json::object()},
        {"participants", json::parse(R"([{"id":"R1","benefits":[{"triggers":["InPayment"],"amount":500}]},)"
                                     R"({"id":"R2","benefits":[{"triggers":[],"formula":"return 1;"}]}])"),
         json::array()},
        {"binary", json::binary({1, 2, 3}, 7), json::binary({1, 2, 3}, 7)},
    };
    for (const Case& c : cases) {
        json tree = c.tree;
        zv::release_tree(tree);
        EXPECT_EQ(tree, c.after) << c.name;
        EXPECT_EQ(tree.type(), c.after.type()) << c.name;
    }
}

TEST(TreeRelease, NestingBeyondTheRequestLimitIsLeftToTheLibrary) {
    // Far deeper than a walk one call per level could survive on a small
    // stack; the levels past the request's limit are freed by the library.
    for (const int levels : {zv::parse_guard::max_depth, zv::parse_guard::max_depth + 2, 200000}) {
        json tree = json::array();
        tree.push_back("kept until released");
        tree.push_back(nested_arrays(levels));
        zv::release_tree(tree);
        EXPECT_EQ(tree, json::array()) << levels;
    }
}

TEST(TreeRelease, GuardReleasesOnEveryWayOut) {
    json finished = json::parse(R"({"monthly":[{"month":0},{"month":1}]})");
    { const zv::tree_release release(finished); }
    EXPECT_EQ(finished, json::object());

    json failed = json::parse(R"([[1,2],[3,[4]]])");
    try {
        const zv::tree_release release(failed);
        throw std::invalid_argument("a failure after the tree was built");
    } catch (const std::invalid_argument&) {
    }
    EXPECT_EQ(failed, json::array());
}

} // namespace
