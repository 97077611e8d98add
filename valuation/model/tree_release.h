#pragma once
// Guards of the trees still built outside a root (result_tree.h holds the
// rule they keep): each takes its tree apart from the leaves up should the
// tree be let go while memory may have run out.
#include <cstddef>
#include <exception>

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

// Releases the tree when the scope is left by an exception, and leaves it
// whole otherwise: for a tree that is built to be handed on. The library's
// destructor needs memory for a tree with children, and a destructor that
// fails while memory has run out ends the process; a released tree needs
// none.
class tree_release_on_failure {
public:
    explicit tree_release_on_failure(json& tree) noexcept : tree_(tree), exceptions_(std::uncaught_exceptions()) {}
    ~tree_release_on_failure() {
        if (std::uncaught_exceptions() > exceptions_) release_tree(tree_);
    }
    tree_release_on_failure(const tree_release_on_failure&) = delete;
    tree_release_on_failure& operator=(const tree_release_on_failure&) = delete;

private:
    json& tree_;
    int exceptions_;
};

} // namespace zrval::projection
