#pragma once
// The guard of a tree still held outside a root (result_tree.h holds the
// rule it keeps): storage that a run reuses from one participant to the
// next, such as the traced participant's rows, is taken apart from the
// leaves up when the run ends, however it ends.
#include <cstddef>

#include "valuation/model/member_readers.h"
#include "valuation/model/result_tree.h"

namespace zrval::projection {

// Releases the tree when the scope ends, on every path out of it.
class tree_release {
public:
    explicit tree_release(json& tree) noexcept : tree_(tree) {}
    ~tree_release() { release_tree(tree_); }
    tree_release(const tree_release&) = delete;
    tree_release& operator=(const tree_release&) = delete;

private:
    json& tree_;
};

} // namespace zrval::projection
