#include "valuation/request/json_text.h"

#include <charconv>
#include <cmath>

#include "valuation/request/number_text.h"

namespace zrval::projection {

namespace {

// Printable ASCII other than '"' and '\\' is written as it is; any other
// text goes to the library, which escapes and checks UTF-8.
bool is_plain(const std::string& text) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\') return false;
    }
    return true;
}

void append_library_text(std::string& out, const json& value) {
    out += value.dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::strict);
}

void append_float(std::string& out, double x) {
    if (!std::isfinite(x)) {
        out += "null";
        return;
    }
    char text[number_text_room];
    out.append(text, write_number(text, x));
}

template <typename Integer>
void append_integer(std::string& out, Integer n) {
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, n).ptr);
}

} // namespace

void append_json_text(std::string& out, const std::string& text) {
    if (!is_plain(text)) {
        append_library_text(out, json(text));
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

void append_json(std::string& out, const json& value) {
    switch (value.type()) {
    case json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : *value.get_ptr<const json::object_t*>()) {
            if (!first) out += ',';
            first = false;
            append_json_text(out, key);
            out += ':';
            append_json(out, member);
        }
        out += '}';
        return;
    }
    case json::value_t::array: {
        out += '[';
        bool first = true;
        for (const json& element : *value.get_ptr<const json::array_t*>()) {
            if (!first) out += ',';
            first = false;
            append_json(out, element);
        }
        out += ']';
        return;
    }
    case json::value_t::string: append_json_text(out, *value.get_ptr<const json::string_t*>()); return;
    case json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case json::value_t::number_integer: append_integer(out, value.get<json::number_integer_t>()); return;
    case json::value_t::number_unsigned: append_integer(out, value.get<json::number_unsigned_t>()); return;
    case json::value_t::number_float: append_float(out, value.get<double>()); return;
    case json::value_t::null: out += "null"; return;
    default: append_library_text(out, value); return; // binary, discarded
    }
}

} // namespace zrval::projection
