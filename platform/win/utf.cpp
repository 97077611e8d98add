/*
 * Converts between UTF-8 and UTF-16 one code point at a time. Utf8ToUtf16 checks each UTF-8
 * sequence and emits it through AppendUtf16. Utf16ToUtf8 copies ASCII units straight and decodes
 * the rest with DecodeUtf16At before encoding with AppendUtf8. Both encoders replace non-scalar
 * values with U+FFFD, so either direction yields well-formed output.
 */
#include "platform/win/utf.h"

namespace qn::win {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Excludes the surrogate range and anything past U+10FFFF; both encoders swap such values for
// U+FFFD.
bool IsScalar(char32_t c) { return c < 0x110000 && (c < 0xD800 || c > 0xDFFF); }

void AppendUtf8(std::string& out, char32_t c) {
    if (!IsScalar(c)) c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // Two bytes cover U+0080 to U+07FF: U+00E9 gives 0xC3 (0xC0 | 3) and then 0xA9 (0x80 |
        // 0x29).
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}
}  // namespace

void AppendUtf16(std::u16string& out, char32_t c) {
    if (!IsScalar(c)) c = kReplacement;
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        // U+1F600 becomes 0xF600, which splits into high part 0x3D and low part 0x200, giving D83D
        // DE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

char32_t DecodeUtf16At(std::u16string_view text, std::size_t i, std::size_t* units) {
    const char16_t u = text[i];
    // The next unit must exist, so a high surrogate at the very end falls through as a lone unit
    // of length 1.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size()) {
        const char16_t v = text[i + 1];
        if (v >= 0xDC00 && v <= 0xDFFF) {
            *units = 2;
            return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00);
        }
    }
    *units = 1;
    return u;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t need;
        char32_t c;
        char32_t min;
        if (b < 0x80) { out.push_back(b); ++i; continue; }
        // Lead bytes 0xC0, 0xC1 and 0xF5 and above can only start overlong or out-of-range
        // sequences. They land in the replacement branch, as stray continuation bytes do.
        if (b >= 0xC2 && b <= 0xDF) { need = 1; c = b & 0x1F; min = 0x80; }
        else if (b >= 0xE0 && b <= 0xEF) { need = 2; c = b & 0x0F; min = 0x800; }
        else if (b >= 0xF0 && b <= 0xF4) { need = 3; c = b & 0x07; min = 0x10000; }
        else { AppendUtf16(out, kReplacement); ++i; continue; }
        std::size_t j = 1;
        // Stops at the first byte that is not a continuation byte or at the end of the text; j
        // then counts the bytes consumed, lead byte included.
        for (; j <= need && i + j < text.size(); ++j) {
            const auto t = static_cast<unsigned char>(text[i + j]);
            if ((t & 0xC0) != 0x80) break;
            c = (c << 6) | (t & 0x3F);
        }
        // Overlong input (E0 80 80 gives 0, below the 0x800 minimum) and surrogate input (ED A0 80
        // gives D800) each yield one U+FFFD for all their bytes. A truncated E2 82 at the end
        // leaves j at 2, and both bytes are skipped.
        if (j <= need || c < min || !IsScalar(c)) {
            AppendUtf16(out, kReplacement);
            i += j;  // skip the lead byte and the continuation bytes read
            continue;
        }
        AppendUtf16(out, c);
        i += need + 1;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] < 0x80) {  // the common case: no decoding
            out.push_back(static_cast<char>(text[i++]));
            continue;
        }
        std::size_t units;
        const char32_t c = DecodeUtf16At(text, i, &units);
        AppendUtf8(out, c);
        i += units;
    }
    return out;
}

}  // namespace qn::win
