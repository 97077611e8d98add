#pragma once
// Taking a large JSON tree apart from its leaves up. The library's own
// destructor first moves every child of a container into a heap-allocated
// stack of its own, even when the children are all numbers and texts; a
// tree emptied bottom-up meets that destructor only as empty containers
// and scalars, which it frees without the stack.
#include "valuation/request/readers.h"

namespace zrval::projection {

// Empties every array and object of the tree, deepest first, leaving the
// tree an empty container (or the scalar it was). Levels below the request
// nesting limit are left to the library, so the walk never recurses deeper
// than a request can nest.
void release_tree(json& tree) noexcept;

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
