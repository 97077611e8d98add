#pragma once
// The counted strings of the operand structures: the first unit holds the
// length, the text follows. Allocated with new[], given back with delete[].
#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "platform/excel/xlapi.h"

namespace qn::excel {

template <class I>
using CountedView = std::basic_string_view<typename I::Char>;

// A new counted string of interface I, cut to the interface's limit.
template <class I>
typename I::Char* NewCountedString(CountedView<I> text) {
    const std::size_t n = std::min<std::size_t>(text.size(), I::kMaxString);
    auto* s = new typename I::Char[n + 1];
    s[0] = static_cast<typename I::Char>(n);
    if (n) std::memcpy(s + 1, text.data(), n * sizeof(typename I::Char));
    return s;
}

// The text of a counted string (empty for null); the length unit is read
// unsigned.
template <class I>
CountedView<I> ViewCounted(const typename I::Char* s) {
    if (!s) return {};
    using Unit = std::make_unsigned_t<typename I::Char>;
    return {s + 1, static_cast<std::size_t>(static_cast<Unit>(s[0]))};
}

}  // namespace qn::excel
