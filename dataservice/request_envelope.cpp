#include "dataservice/request_envelope.h"

namespace {

// A JSON string's text, escaped as the JSON library escapes it when it
// writes UTF-8 as it is: the quote, the backslash and the control
// characters, the last by their short forms where JSON has one.
void AppendQuoted(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out.push_back(kHex[byte >> 4]);
                out.push_back(kHex[byte & 0xF]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

}  // namespace

std::string qnCloudRequestEnvelope(std::string_view operation, std::string_view base64) {
    std::string text;
    text.reserve(base64.size() + operation.size() + 32);
    text += "{\"data\":";
    AppendQuoted(text, base64);
    text += ",\"operation\":";
    AppendQuoted(text, operation);
    text.push_back('}');
    return text;
}
