#include "platform/win/case_map.h"

#include <locale.h>
#include <wctype.h>

#include "platform/win/utf.h"

namespace qn::win {

namespace {

// The Unicode tables of the C library, through a locale object of our own so
// that whatever locale the host process has set does not change the result.
locale_t UnicodeLocale() {
    static const locale_t locale = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (l == nullptr) l = ::newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
        if (l == nullptr) l = ::newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return locale;
}

// Without the tables, Latin-1 is still mapped.
char32_t FallbackUpper(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 32;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    if (c == 0xFF) return 0x178;
    return c;
}
char32_t FallbackLower(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c == 0x178) return 0xFF;
    return c;
}

template <char32_t (*Map)(char32_t)>
std::size_t MapBuffer(char16_t* text, std::size_t n) {
    for (std::size_t i = 0; i < n;) {
        if (text[i] < 0x80) {  // the common case: no tables, no decoding
            text[i] = static_cast<char16_t>(Map(text[i]));
            ++i;
            continue;
        }
        std::size_t units;
        const char32_t c = DecodeUtf16At(std::u16string_view(text, n), i, &units);
        if (units == 1 && c >= 0xD800 && c <= 0xDFFF) {  // lone surrogate
            ++i;
            continue;
        }
        const char32_t mapped = Map(c);
        // Keep the length: a mapping that would cross between one and two
        // units (none exists among the simple mappings) is not applied.
        if ((mapped >= 0x10000) == (units == 2) && !(mapped >= 0xD800 && mapped <= 0xDFFF)) {
            if (units == 1) {
                text[i] = static_cast<char16_t>(mapped);
            } else {
                const char32_t v = mapped - 0x10000;
                text[i] = static_cast<char16_t>(0xD800 + (v >> 10));
                text[i + 1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
            }
        }
        i += units;
    }
    return n;
}

}  // namespace

char32_t ToUpper(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') ? c - 32 : c;
    if (locale_t l = UnicodeLocale()) return static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), l));
    return FallbackUpper(c);
}

char32_t ToLower(char32_t c) {
    if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    if (locale_t l = UnicodeLocale()) return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), l));
    return FallbackLower(c);
}

std::size_t CharUpperBuff(char16_t* text, std::size_t n) { return MapBuffer<ToUpper>(text, n); }
std::size_t CharLowerBuff(char16_t* text, std::size_t n) { return MapBuffer<ToLower>(text, n); }

std::u16string UpperCased(std::u16string_view text) {
    std::u16string copy(text);
    CharUpperBuff(copy.data(), copy.size());
    return copy;
}

std::u16string LowerCased(std::u16string_view text) {
    std::u16string copy(text);
    CharLowerBuff(copy.data(), copy.size());
    return copy;
}

}  // namespace qn::win
