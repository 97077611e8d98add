// Our request lexer must build what the library's parse builds, value kinds
// and double bits included, and hand every text it does not read, or that
// fails, back to the library.
#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "valuation/request/operations.h"
#include "valuation/request/readers.h"
#include "valuation/request/request_lexer.h"

namespace zv = zrval::projection;
using zv::json;

namespace {

// The tree with every value's kind, and a double's exact bits, spelled out:
// dump() alone does not tell 5 stored signed from 5 stored unsigned.
void append_typed(const json& value, std::string& out) {
    switch (value.type()) {
    case json::value_t::object:
        out += '{';
        for (const auto& member : value.items()) {
            out += json(member.key()).dump() + ':';
            append_typed(member.value(), out);
            out += ',';
        }
        out += '}';
        break;
    case json::value_t::array:
        out += '[';
        for (const json& element : value) {
            append_typed(element, out);
            out += ',';
        }
        out += ']';
        break;
    case json::value_t::number_float: {
        char bits[40];
        std::snprintf(bits, sizeof bits, "f%a", value.get<double>());
        out += bits;
        break;
    }
    case json::value_t::number_unsigned: out += 'u' + value.dump(); break;
    case json::value_t::number_integer: out += 'i' + value.dump(); break;
    default: out += value.dump(); break;
    }
}

std::string typed_text(const json& value) {
    std::string out;
    append_typed(value, out);
    return out;
}

template <class Parse>
std::string outcome(Parse&& parse) {
    try {
        return typed_text(parse());
    } catch (const std::exception& failure) {
        return std::string("failure: ") + failure.what();
    }
}

struct Case {
    std::string text;
    bool plain; // read by our lexer rather than handed to the library
};

TEST(RequestLexer, BuildsWhatTheLibraryBuilds) {
    std::string deep_33, deep_32;
    for (int i = 0; i < 33; ++i) deep_33 += "{\"a\":";
    deep_33 += "1" + std::string(33, '}');
    deep_32 = deep_33.substr(5, deep_33.size() - 6);
    const Case cases[] = {
        {std::string(zv::sample_request_text()), true},
        {"\xEF\xBB\xBF {\"a\" : [ 1 , 2 ] }\r\n\t ", true},
        {"[0,-0,1e5,1E+5,-0.0,0.1,1.7976931348623157e308,4.9e-324,2.4703282292062328e-324]", true},
        {"[18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809]", true},
        {"[123456789012345678901234567890,9007199254740993,1e-0,0E-5,true,false,null,{},[]]", true},
        {"[\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\", \"\", \"\x7F\"]", true},
        {deep_32, true},
        {"1e400", false},
        {"[1.5e-400]", false}, // a double that rounds to zero
        {"[-1e400]", false},
        {"1.7976931348623159e308", false},
        {"00", false},
        {"01", false},
        {"1.", false},
        {".5", false},
        {"+1", false},
        {"-", false},
        {"1e+", false},
        {R"(["\u00e9\ud83d\ude00\u0000\u20AC"])", true},
        {R"(["\ud83d"])", false},
        {R"(["\ude00"])", false},
        {"[\"\xED\xA0\x80\"]", false}, // an encoded surrogate
        {"[\"\xC0\xAF\"]", false},      // an overlong form
        {"[\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"]", true},
        {"[\"\xC3\"]", false},
        {"[\"a\tb\"]", false},
        {R"(["\x"])", false},
        {"\xEF\xBB{}", false},
        {"{} x", false},
        {"{\"a\":1,}", false},
        {"[1 2]", false},
        {"{\"a\":1,\"a\":2}", false},
        {"{\"a\":1,\"b\":[{\"a\":2}],\"a\":[1 2]}", false},
        {deep_33, false},
        {std::string("[1]\0", 4), false},
        {"", false},
        {"tru", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const std::string library = outcome([&] { return zv::parse_request_by_library(c.text); });
        EXPECT_EQ(outcome([&] { return zv::parse_request(c.text); }), library);
        const std::optional<json> lexed = zv::lex_plain_request(c.text);
        EXPECT_EQ(lexed.has_value(), c.plain);
        if (lexed) {
            EXPECT_EQ(typed_text(*lexed), library);
        }
    }
}

// Every cut of a plain text is either read alike or handed to the library.
TEST(RequestLexer, EveryTruncationMatchesTheLibrary) {
    const std::string text = R"({"id":"R1","v":[1,-2.5e-3,{"k":"a\nb"}],"t":true,"n":null})";
    for (std::size_t size = 0; size < text.size(); ++size) {
        const std::string cut = text.substr(0, size);
        SCOPED_TRACE(cut);
        EXPECT_EQ(outcome([&] { return zv::parse_request(cut); }),
                  outcome([&] { return zv::parse_request_by_library(cut); }));
    }
}

} // namespace
