#include "host/type_text.h"

#include <cstring>

namespace qn::host::detail {

namespace {
// Reads one character into the signature; false (with the problem) stops.
bool ReadTypeCharacter(char16_t c, Signature& s, std::vector<Letter>& letters) {
    if (c == u'$') {
        s.threadSafe = true;
    } else if (c == u'!') {
        s.isVolatile = true;
    } else if (c == u'#') {
        s.macroEquivalent = true;
    } else if (c == u'%') {
        if (letters.empty() || (letters.back().code != 'C' && letters.back().code != 'D')) {
            s.problem = "misplaced % in type text";
            return false;
        }
        letters.back().wide = true;
    } else if (c >= u'1' && c <= u'9') {
        s.problem = "results returned in place are not supported";
        return false;
    } else if (c < 0x80 && std::strchr("ABCDEHIJLMNPQRU", static_cast<char>(c))) {
        letters.push_back(Letter{static_cast<char>(c), false});
    } else {
        s.problem = "unsupported type letter '" + std::string(1, static_cast<char>(c & 0x7F)) + "'";
        return false;
    }
    return true;
}
}  // namespace

Signature ParseTypeText(std::u16string_view text) {
    Signature s;
    std::vector<Letter> letters;
    for (char16_t c : text)
        if (!ReadTypeCharacter(c, s, letters)) return s;
    if (letters.empty()) {
        s.problem = "empty type text";
        return s;
    }
    s.result = letters.front();
    s.args.assign(letters.begin() + 1, letters.end());
    return s;
}

}  // namespace qn::host::detail
