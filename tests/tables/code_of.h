#pragma once
#include <cstdint>

// The integer code a table operation throws, or -1 when it returns.
template <class F> std::int32_t CodeOf(F&& f) {
    try {
        f();
    } catch (std::int32_t code) {
        return code;
    }
    return -1;
}
