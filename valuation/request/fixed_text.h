#pragma once
// Texts composed at compile time from a result's member names, so that a
// writer of a result's text copies its fixed parts as literals while the
// names stay written once, in the list that the JSON writers read too.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace zrval::projection {

// A text fixed at compile time, such as a member's name with its quotes
// and colon.
template <std::size_t N>
struct fixed_text {
    static constexpr std::size_t size = N;
    char chars[N];
};

// Copies the text to p and returns its end.
template <std::size_t N>
char* put(char* p, const fixed_text<N>& text) {
    std::memcpy(p, text.chars, N);
    return p + N;
}

// A literal's text, without its NUL.
template <std::size_t N>
constexpr fixed_text<N - 1> text_of(const char (&literal)[N]) {
    fixed_text<N - 1> text{};
    std::copy_n(literal, N - 1, text.chars);
    return text;
}

// The two texts one after the other.
template <std::size_t A, std::size_t B>
constexpr fixed_text<A + B> operator+(const fixed_text<A>& a, const fixed_text<B>& b) {
    fixed_text<A + B> text{};
    std::copy_n(a.chars, A, text.chars);
    std::copy_n(b.chars, B, text.chars + A);
    return text;
}

// `"name":` for member I of the name list Names, after a comma but for the
// first member: the text before the member's value.
template <const auto& Names, std::size_t I>
constexpr auto member_head() {
    constexpr std::string_view name = Names[I];
    constexpr std::size_t comma = I > 0 ? 1 : 0;
    fixed_text<comma + name.size() + 3> head{};
    char* p = head.chars;
    if (comma != 0) *p++ = ',';
    *p++ = '"';
    p = std::copy(name.begin(), name.end(), p);
    *p++ = '"';
    *p = ':';
    return head;
}

} // namespace zrval::projection
