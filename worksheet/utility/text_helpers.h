#pragma once
// In-place helpers on wide argument texts: trimming the white space that
// worksheet users type around values (space, tab, carriage return, line
// feed) and upper-casing.
#include <string>
#include <string_view>

#include "runtime/text.h"

namespace qn::worksheet::utility {

constexpr bool IsTrimmedSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

inline void qnTrimLeft(std::u16string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsTrimmedSpace(text[i])) ++i;
    text.erase(0, i);
}

inline void qnTrimRight(std::u16string& text) {
    std::size_t n = text.size();
    while (n > 0 && IsTrimmedSpace(text[n - 1])) --n;
    text.resize(n);
}

inline void qnTrim(std::u16string& text) {
    qnTrimRight(text);
    qnTrimLeft(text);
}

// Every lower-case letter replaced by its upper-case form; the length never
// changes.
inline void qnToUpper(std::u16string& text) { text = qnUpperCased(text); }

}  // namespace qn::worksheet::utility
