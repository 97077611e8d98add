#include "platform/excel/xltext.h"

#include "platform/win/utf.h"

namespace qn::excel {
namespace {
// 0x80..0x9F of Windows-1252; 0 marks the five unassigned bytes.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char ToAnsi(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    if (c >= 0x80 && c < 0xA0) {
        // An unassigned byte round-trips through its C1 control.
        return kHigh[c - 0x80] == 0 ? static_cast<char>(c) : '?';
    }
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}
}  // namespace

std::u16string AnsiToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (unsigned char b : text) {
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0)
            out.push_back(kHigh[b - 0x80]);
        else
            out.push_back(static_cast<char16_t>(b));
    }
    return out;
}

std::string Utf16ToAnsi(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t units;
        const char32_t c = qn::win::DecodeUtf16At(text, i, &units);
        out.push_back(ToAnsi(c));  // a pair lies beyond 1252 and becomes '?'
        i += units;
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) { return qn::win::Utf8ToUtf16(text); }

std::string Utf16ToUtf8(std::u16string_view text) { return qn::win::Utf16ToUtf8(text); }

}  // namespace qn::excel
