// Reading a data-service answer on its own: the fields, the cuts toward
// zero and the numbers that their integers cannot hold.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "dataservice/cloud_answer.h"

namespace {

using nlohmann::json;

// What reading the answer through a whole document (the library's parse,
// keyed access and conversions) throws, or "" when it reads: the answer's
// reader, which keeps no document, must throw the same texts.
std::string DocumentError(std::string_view text) {
    // Reads the three members in the order data, type, timestamp, so the text returned is that of
    // the first one that fails: a parse error, a missing key from at(), or a type error from
    // get().
    try {
        const json answer = json::parse(text);
        (void)answer.at("data").get<std::string>();
        (void)answer.at("type").get<std::int32_t>();
        (void)answer.at("timestamp").get<std::uint64_t>();
    } catch (const std::exception& e) {
        // The library's own message text is returned, so the comparison below holds the answer's
        // reader to these exact words, not only to throwing.
        return e.what();
    }
    return "";
}

// The refusal's message read through a whole document.
std::string DocumentDeniedMessage(std::string_view body) {
    try {
        const json parsed = json::parse(body);
        if (parsed.is_object()) {
            auto it = parsed.find("error");
            if (it != parsed.end() && it->is_string()) return it->get<std::string>();
        }
    } catch (...) {
    }
    // Every failure falls back to this one default: a text that does not parse, a value that is
    // not an object, or an "error" member that is absent or not a string.
    return "QN API request denied";
}

TEST(CloudAnswer, ReadsAsAWholeDocumentWouldWithoutKeepingOne) {
    // Each text must fail the document reading too, so every case is malformed by the library's
    // rules and has a message to match; the empty text fails at the parse itself.
    const char* const malformed[] = {
        R"([1,2])",
        R"("text")",
        "null",
        "5",
        R"({"type":0,"timestamp":0})",
        R"({"nested":{"data":"AAE="},"type":0,"timestamp":0})",
        R"({"data":5,"type":0,"timestamp":0})",
        R"({"data":{"x":[1,{"y":2}]},"type":0,"timestamp":0})",
        R"({"data":[],"type":0,"timestamp":0})",
        R"({"data":"","type":"1","timestamp":0})",
        R"({"data":"","type":null,"timestamp":0})",
        R"({"data":"","type":[1],"timestamp":0})",
        R"({"data":"","type":0})",
        R"({"data":"","type":0,"timestamp":{}})",
        R"({"data":"","type":0,"timestamp":"0"})",
        R"({"data":"")",
        R"({"data":"","type":0,"timestamp":0} x)",
        R"({"data":"\x"})",
        "",
    };
    for (const char* text : malformed) {
        SCOPED_TRACE(text);
        const std::string expected = DocumentError(text);
        // Guards the list: a text the document reads would make the comparison below meaningless.
        ASSERT_FALSE(expected.empty());
        try {
            qnCloudParseDataAnswer(text);
            ADD_FAILURE() << "read";
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
    // A member given twice counts with its last value, as in a document;
    // members of nested values are not the answer's.
    const qnCloudDataAnswer twice =
        qnCloudParseDataAnswer(R"({"x":[{"data":5}],"data":"","data":"AAE=","type":1,"timestamp":2,"type":3})");
    // The reply is the decoded bytes of the last "data", not of the empty first one nor of the
    // "data" inside "x".
    EXPECT_EQ(twice.reply, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(twice.type, 3);
    EXPECT_EQ(twice.stamp, 2u);

    // Duplicates keep their last value here too, so "first" then 5 ends with no string and gives
    // the default, while "first" then "last" gives "last".
    const char* const bodies[] = {
        R"({"error":"DEMO_ITEM_NOT_FOUND"})",
        R"({"error":"first","error":"last"})",
        R"({"error":"first","error":5})",
        R"({"e":{"error":"nested"}})",
        R"({"error":["X"]})",
        R"("error")",
        R"({"error":"cut")",
        R"({"error":"trailing"} x)",
        R"({"error":"\u00e9\n\"q\""})",
    };
    // The refusal's reader is held to the same result as the document reading for each body,
    // including escapes decoded into the message.
    for (const char* body : bodies) EXPECT_EQ(qnCloudDeniedMessage(body), DocumentDeniedMessage(body)) << body;
}

TEST(CloudAnswer, NumbersAreCutTowardZeroWithinTheirRange) {
    struct Case {
        const char* text;
        std::int32_t type;
        std::uint64_t stamp;
    };
    // Traced: true reads as 1; -7.8 cuts to -7 and -0.5 to 0; 1700000000000.9 cuts to
    // 1700000000000; -2147483648.9 cuts to the int32 minimum, so it is kept rather than refused.
    const Case cases[] = {
        {R"({"data":"","type":true,"timestamp":1700000000000.9})", 1, 1700000000000u},
        {R"({"data":"","type":-7.8,"timestamp":-0.5})", -7, 0},
        {R"({"data":"","type":2147483647,"timestamp":18446744073709551615})", 2147483647, 18446744073709551615u},
        {R"({"data":"","type":-2147483648.9,"timestamp":0})", -2147483648, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const qnCloudDataAnswer answer = qnCloudParseDataAnswer(c.text);
        // An empty "data" decodes to no bytes.
        EXPECT_TRUE(answer.reply.empty());
        EXPECT_EQ(answer.type, c.type);
        EXPECT_EQ(answer.stamp, c.stamp);
    }
    EXPECT_EQ(qnCloudParseDataAnswer(R"({"data":"AAE=","type":0,"timestamp":0})").reply,
              (std::vector<std::uint8_t>{0, 1}));
}

TEST(CloudAnswer, MalformedAnswersThrow) {
    // Each text is refused for a value past its integer's range, before or after the cut, a wrong
    // type, bad base64 ("A"), a missing member or a text that does not parse;
    // 1.8446744073709552e19 is one past the largest uint64.
    const char* const texts[] = {
        R"({"data":"","type":1e20,"timestamp":0})",
        R"({"data":"","type":-2147483649,"timestamp":0})",
        R"({"data":"","type":2147483648,"timestamp":0})",
        R"({"data":"","type":-2147483649.0,"timestamp":0})",
        R"({"data":"","type":0,"timestamp":-1e30})",
        R"({"data":"","type":0,"timestamp":1.8446744073709552e19})",
        R"({"data":"","type":0,"timestamp":-1})",
        R"({"data":"","type":"1","timestamp":0})",
        R"({"data":"","type":0,"timestamp":null})",
        R"({"data":"A","type":0,"timestamp":0})",
        R"({"data":5,"type":0,"timestamp":0})",
        R"({"type":0,"timestamp":0})",
        R"([1,2])",
        R"({"data":"")",
        "",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_THROW(qnCloudParseDataAnswer(text), std::exception);
    }
    try {
        qnCloudParseDataAnswer(R"({"data":"","type":1e20,"timestamp":0})");
    } catch (const std::exception& e) {
        // The range refusal names which member is out of range.
        EXPECT_STREQ(e.what(), "Malformed data-service answer: type out of range");
    }
}

TEST(CloudAnswer, DeniedMessageIsTheServiceTextOrTheDefault) {
    EXPECT_EQ(qnCloudDeniedMessage(R"({"error":"DEMO_ITEM_NOT_FOUND"})"), "DEMO_ITEM_NOT_FOUND");
    // Each body lacks a usable "error" string (empty, not JSON, a number, an array, or cut short),
    // so each gives the default.
    for (const char* body : {"", "not json", R"({"error":5})", R"(["error"])", R"({"error":"x")"})
        EXPECT_EQ(qnCloudDeniedMessage(body), "QN API request denied") << body;
}

}  // namespace
