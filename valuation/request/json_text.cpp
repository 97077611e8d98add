/*
 * Writes a JSON value's compact text by walking the library's value tree directly. append_json
 * recurses through objects and arrays. Strings and member names that is_plain accepts are quoted
 * and copied as they are. Every other string, and any other kind of value, goes through the
 * library's strict dump. Doubles go to write_number. Short plain texts are assembled in a stack
 * buffer so that each takes a single append.
 */
#include "valuation/request/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "valuation/request/number_text.h"
#include "valuation/request/plain_text.h"

namespace zrval::projection {

namespace {

void append_library_text(std::string& out, const json& value) {
    out += value.dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::strict);
}

void append_float(std::string& out, double x) {
    // write_number handles only finite doubles, so NaN and infinities are written as null here.
    if (!std::isfinite(x)) {
        out += "null";
        return;
    }
    char text[number_text_room];
    out.append(text, write_number(text, x));
}

template <typename Integer>
void append_integer(std::string& out, Integer n) {
    // 24 bytes is enough for any 64-bit integer (at most 20 characters with its sign), so to_chars
    // cannot run out of room.
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, n).ptr);
}

} // namespace

bool is_plain(std::string_view text) {
    // Member names and short texts are most of what is tested: a text of
    // eight bytes or more ends with one overlapping word, a shorter one is
    // padded to a word with a plain byte, instead of testing a byte at a time.
    const std::size_t n = text.size();
    if (n < 8) {
        // Every byte starts as the plain byte 'a', and memcpy then overwrites only the low n
        // bytes. For "id", the text's two bytes lead and six 'a's follow, so only the text's own
        // bytes can fail the test.
        std::uint64_t word = 0x0101010101010101u * 'a';
        std::memcpy(&word, text.data(), n);
        return is_plain_word(word);
    }
    // Full words are tested up to `last`, which overlaps them. For n = 12, the word at 0 is tested
    // and then the word at 4 covers bytes 4 to 11; for n = 8 the loop never runs.
    const char* last = text.data() + n - 8;
    for (const char* p = text.data(); p < last; p += 8) {
        if (!is_plain_word(load_word(p))) return false;
    }
    return is_plain_word(load_word(last));
}

// Short plain texts go in one append: a result has many small members, and
// each append costs a call.
constexpr std::size_t short_text_bytes = 60;

void append_json_text(std::string& out, const std::string& text) {
    if (!is_plain(text)) {
        append_library_text(out, json(text));
        return;
    }
    if (text.size() > short_text_bytes) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    // Room for the opening quote, at most short_text_bytes bytes of text and the closing quote.
    char quoted[short_text_bytes + 2];
    quoted[0] = '"';
    std::memcpy(quoted + 1, text.data(), text.size());
    quoted[text.size() + 1] = '"';
    out.append(quoted, text.size() + 2);
}

void append_member_name(std::string& out, bool first, const std::string& name) {
    // A long or non-plain name is written in three parts, with the library escaping its text.
    if (name.size() > short_text_bytes || !is_plain(name)) {
        if (!first) out += ',';
        append_json_text(out, name);
        out += ':';
        return;
    }
    // Room for a comma, two quotes, a colon and up to short_text_bytes bytes of name.
    char text[short_text_bytes + 4];
    char* p = text;
    if (!first) *p++ = ',';
    *p++ = '"';
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = '"';
    *p++ = ':';
    out.append(text, static_cast<std::size_t>(p - text));
}

void append_json(std::string& out, const json& value) {
    switch (value.type()) {
    case json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : *value.get_ptr<const json::object_t*>()) {
            append_member_name(out, first, key);
            first = false;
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
    case json::value_t::number_float: append_float(out, *value.get_ptr<const json::number_float_t*>()); return;
    case json::value_t::null: out += "null"; return;
    // The library's dump may throw on these.
    default: append_library_text(out, value); return; // binary, discarded
    }
}

} // namespace zrval::projection
