#pragma once
// The type text a function is registered with: its result and argument
// letters, and the marks for thread-safe, volatile and macro-equivalent.
#include <string>
#include <string_view>
#include <vector>

namespace qn::host::detail {

// One argument or result letter of a type text.
struct Letter {
    char code = 0;
    bool wide = false;  // "%" after C or D
};

struct Signature {
    Letter result;
    std::vector<Letter> args;
    bool threadSafe = false;
    bool isVolatile = false;
    bool macroEquivalent = false;
    std::string problem;  // non-empty: cannot be called
};

Signature ParseTypeText(std::u16string_view text);

}  // namespace qn::host::detail
