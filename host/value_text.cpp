#include "host/value_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/excel/xltext.h"

namespace qn::host::detail {

namespace {
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
}  // namespace

std::u16string TextOf(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Str: return v.str;
        case Value::Kind::Num: return GeneralFormat(v.num);
        case Value::Kind::Bool: return v.boolean ? u"TRUE" : u"FALSE";
        default: return {};
    }
}

std::u16string GeneralFormat(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15G", d);
    return qn::excel::AnsiToUtf16(buf);
}

bool ParseNumber(std::u16string_view s, double& out) {
    std::string t = qn::excel::Utf16ToUtf8(s);
    std::size_t b = t.find_first_not_of(' ');
    if (b == std::string::npos) return false;
    t = t.substr(b, t.find_last_not_of(' ') - b + 1);
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size() && std::isfinite(out);
}

// No copy: names are compared on every call by name.
bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

std::u16string LowerAscii(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out) c = FoldAscii(c);
    return out;
}

}  // namespace qn::host::detail
