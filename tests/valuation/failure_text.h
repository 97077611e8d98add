#pragma once
// The text a call fails with, or "" when it does not fail: tests compare
// failures by their exact text.
#include <exception>
#include <string>

template <class F>
std::string failure_of(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}
