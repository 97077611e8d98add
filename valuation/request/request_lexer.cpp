#include "valuation/request/request_lexer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/entry/kept_until_unload.h"
#include "valuation/request/plain_text.h"
#include "valuation/request/request_builder.h"

namespace zrval::projection {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The character a one-letter escape stands for, or 0 for any other letter.
char unescaped(char letter) {
    switch (letter) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
    }
}

// The size of the UTF-8 character at first when it is one the library takes
// (shortest form, no surrogates, at most U+10FFFF), else 0.
std::size_t utf8_size(const char* first, const char* last) {
    const auto lead = static_cast<unsigned char>(first[0]);
    std::size_t size = 0;
    unsigned lowest = 0x80;
    unsigned highest = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        if (lead == 0xE0) lowest = 0xA0;
        if (lead == 0xED) highest = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        if (lead == 0xF0) lowest = 0x90;
        if (lead == 0xF4) highest = 0x8F;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(last - first) < size) return 0;
    for (std::size_t i = 1; i < size; ++i) {
        const auto next = static_cast<unsigned char>(first[i]);
        if (next < (i == 1 ? lowest : 0x80) || next > (i == 1 ? highest : 0xBF)) return 0;
    }
    return size;
}

// Four hex digits (either case) as a number; false when they are not.
bool hex4(const char* first, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = first[i];
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return false;
        }
        value = value * 16 + digit;
    }
    return true;
}

void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Digits that fit an unsigned 64-bit integer, as the library's strtoull
// reads them; false when they do not fit.
bool unsigned_value(const char* first, const char* last, std::uint64_t& value) {
    value = 0;
    for (; first != last; ++first) {
        if (__builtin_mul_overflow(value, 10u, &value) ||
            __builtin_add_overflow(value, static_cast<std::uint64_t>(*first - '0'), &value)) {
            return false;
        }
    }
    return true;
}

class plain_lexer {
public:
    plain_lexer(std::string_view text, request_builder& builder)
        : at_(text.data()), end_(text.data() + text.size()), builder_(builder) {}

    // True when the whole text was read and built; false when it needs the
    // library.
    bool run();

private:
    static constexpr std::size_t kMostOpen = 64; // the guard stops at 33

    bool next_is(char c) const { return at_ != end_ && *at_ == c; }
    void skip_whitespace();
    bool open_container(bool is_object, bool& empty);
    bool after_value(bool& done);
    bool member_name();
    bool scalar();
    bool plain_run(std::string_view& run);
    bool escaped_rest(std::string& out);
    bool escape(std::string& out);
    bool unicode_escape(std::string& out);
    bool number();
    bool literal(std::string_view word);

    const char* at_;
    const char* end_;
    request_builder& builder_;
    std::array<bool, kMostOpen> is_object_{};
    std::size_t open_ = 0;
};

void plain_lexer::skip_whitespace() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
}

bool plain_lexer::run() {
    if (end_ - at_ >= 3 && std::memcmp(at_, "\xEF\xBB\xBF", 3) == 0) at_ += 3;
    for (;;) {
        skip_whitespace();
        if (at_ == end_) return false;
        const char c = *at_;
        if (c == '{' || c == '[') {
            ++at_;
            bool empty = false;
            if (!open_container(c == '{', empty)) return false;
            if (!empty) continue; // its first value is next
        } else if (!scalar()) {
            return false;
        }
        bool done = false;
        if (!after_value(done)) return false;
        if (done) return true;
    }
}

// Reads what follows '{' or '[' up to the first value: an empty container
// is closed at once (empty is set), and an object's first member name is
// read.
bool plain_lexer::open_container(bool is_object, bool& empty) {
    if (is_object) {
        builder_.start_object(std::string::npos);
    } else {
        builder_.start_array(std::string::npos);
    }
    skip_whitespace();
    if (next_is(is_object ? '}' : ']')) {
        ++at_;
        if (is_object) {
            builder_.end_object();
        } else {
            builder_.end_array();
        }
        empty = true;
        return true;
    }
    if (open_ == kMostOpen) return false;
    is_object_[open_++] = is_object;
    return !is_object || member_name();
}

// After a value: closes the containers it ends and reads the separator
// before the next value. done is set once the outermost value is complete
// and only whitespace follows.
bool plain_lexer::after_value(bool& done) {
    for (;;) {
        skip_whitespace();
        if (open_ == 0) {
            done = at_ == end_;
            return done;
        }
        if (at_ == end_) return false;
        const char c = *at_++;
        const bool in_object = is_object_[open_ - 1];
        if (c == ',') return !in_object || member_name();
        if (c != (in_object ? '}' : ']')) return false;
        if (in_object) {
            builder_.end_object();
        } else {
            builder_.end_array();
        }
        --open_;
    }
}

bool plain_lexer::member_name() {
    skip_whitespace();
    if (!next_is('"')) return false;
    std::string_view run;
    if (!plain_run(run)) return false;
    if (*at_ == '"') {
        ++at_;
        builder_.key_text(run);
    } else {
        std::string name(run);
        if (!escaped_rest(name)) return false;
        builder_.key(name);
    }
    skip_whitespace();
    if (!next_is(':')) return false;
    ++at_;
    return true;
}

bool plain_lexer::scalar() {
    switch (*at_) {
    case '"': {
        std::string_view run;
        if (!plain_run(run)) return false;
        if (*at_ == '"') {
            ++at_;
            return builder_.string_text(run);
        }
        std::string text(run);
        return escaped_rest(text) && builder_.string(text);
    }
    case 't':
        return literal("true") && builder_.boolean(true);
    case 'f':
        return literal("false") && builder_.boolean(false);
    case 'n':
        return literal("null") && builder_.null();
    default:
        return number();
    }
}

// From a string's opening quote: the run of plain bytes that starts it,
// leaving at_ on the closing quote or the first byte that is not plain.
bool plain_lexer::plain_run(std::string_view& run) {
    const char* first = ++at_;
    at_ = plain_run_end(at_, end_);
    run = std::string_view(first, static_cast<std::size_t>(at_ - first));
    return at_ != end_;
}

// The rest of a string from its first byte that is not plain.
bool plain_lexer::escaped_rest(std::string& out) {
    while (at_ != end_) {
        const auto c = static_cast<unsigned char>(*at_);
        if (c == '"') {
            ++at_;
            return true;
        }
        if (c == '\\') {
            if (!escape(out)) return false;
        } else {
            const std::size_t size = utf8_size(at_, end_);
            if (size == 0) return false; // a control byte or malformed UTF-8
            out.append(at_, size);
            at_ += size;
        }
        const char* first = at_;
        at_ = plain_run_end(at_, end_);
        out.append(first, static_cast<std::size_t>(at_ - first));
    }
    return false;
}

bool plain_lexer::escape(std::string& out) {
    if (end_ - at_ < 2) return false;
    if (at_[1] == 'u') return unicode_escape(out);
    const char c = unescaped(at_[1]);
    if (c == 0) return false;
    out += c;
    at_ += 2;
    return true;
}

// A \uXXXX escape, or a surrogate pair of two, written as UTF-8 as the
// library writes it; a lone surrogate goes to the library.
bool plain_lexer::unicode_escape(std::string& out) {
    if (end_ - at_ < 6) return false;
    std::uint32_t code = 0;
    if (!hex4(at_ + 2, code) || (code >= 0xDC00 && code <= 0xDFFF)) return false;
    at_ += 6;
    if (code >= 0xD800 && code <= 0xDBFF) {
        std::uint32_t low = 0;
        if (end_ - at_ < 6 || at_[0] != '\\' || at_[1] != 'u' || !hex4(at_ + 2, low) || low < 0xDC00 ||
            low > 0xDFFF) {
            return false;
        }
        at_ += 6;
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, code);
    return true;
}

bool plain_lexer::literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::memcmp(at_, word.data(), word.size()) != 0) {
        return false;
    }
    at_ += word.size();
    return true;
}

// A number as the library reads it: an integer without '-' that fits 64
// unsigned bits is unsigned, one with '-' that fits 64 signed bits is signed,
// and anything else is the correctly rounded double of the whole token
// (from_chars rounds as the library's strtod does). A token that is not a
// whole JSON number, or whose double is not finite, goes to the library.
bool plain_lexer::number() {
    const char* first = at_;
    const bool negative = next_is('-');
    if (negative) ++at_;
    const char* digits = at_;
    if (next_is('0')) {
        ++at_;
    } else {
        if (at_ == end_ || !is_digit(*at_)) return false;
        while (at_ != end_ && is_digit(*at_)) ++at_;
    }
    const char* digits_end = at_;
    bool is_integer = true;
    if (next_is('.')) {
        ++at_;
        if (at_ == end_ || !is_digit(*at_)) return false;
        while (at_ != end_ && is_digit(*at_)) ++at_;
        is_integer = false;
    }
    if (next_is('e') || next_is('E')) {
        ++at_;
        if (next_is('+') || next_is('-')) ++at_;
        if (at_ == end_ || !is_digit(*at_)) return false;
        while (at_ != end_ && is_digit(*at_)) ++at_;
        is_integer = false;
    }
    std::uint64_t magnitude = 0;
    if (is_integer && unsigned_value(digits, digits_end, magnitude)) {
        constexpr std::uint64_t most_negative = std::uint64_t{1} << 63;
        if (!negative) return builder_.number_unsigned(magnitude);
        if (magnitude < most_negative) return builder_.number_integer(-static_cast<std::int64_t>(magnitude));
        if (magnitude == most_negative) return builder_.number_integer(std::numeric_limits<std::int64_t>::min());
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(first, at_, value);
    if (error != std::errc() || stop != at_ || !std::isfinite(value)) return false;
    // Kept through an exit: readers on other threads may still use it.
    static qn::entry::KeptUntilUnload<const std::string> no_token_text;
    return builder_.number_float(value, *no_token_text);
}

} // namespace

std::optional<json> lex_plain_request(std::string_view text) {
    request_builder builder;
    try {
        if (!plain_lexer(text, builder).run()) return std::nullopt;
    } catch (const std::invalid_argument&) {
        // The guard refused the text: the library's parse reports it, or an
        // earlier fault of the text, with its own words.
        return std::nullopt;
    }
    return builder.take();
}

} // namespace zrval::projection
