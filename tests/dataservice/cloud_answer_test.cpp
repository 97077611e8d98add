// Reading a data-service answer on its own: the fields, the cuts toward
// zero and the numbers that their integers cannot hold.
#include <gtest/gtest.h>

#include <stdexcept>

#include "dataservice/cloud_answer.h"

namespace {

TEST(CloudAnswer, NumbersAreCutTowardZeroWithinTheirRange) {
    struct Case {
        const char* text;
        std::int32_t type;
        std::uint64_t stamp;
    };
    const Case cases[] = {
        {R"({"data":"","type":true,"timestamp":1700000000000.9})", 1, 1700000000000u},
        {R"({"data":"","type":-7.8,"timestamp":-0.5})", -7, 0},
        {R"({"data":"","type":2147483647,"timestamp":18446744073709551615})", 2147483647, 18446744073709551615u},
        {R"({"data":"","type":-2147483648.9,"timestamp":0})", -2147483648, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const qnCloudDataAnswer answer = qnCloudParseDataAnswer(c.text);
        EXPECT_TRUE(answer.reply.empty());
        EXPECT_EQ(answer.type, c.type);
        EXPECT_EQ(answer.stamp, c.stamp);
    }
    EXPECT_EQ(qnCloudParseDataAnswer(R"({"data":"AAE=","type":0,"timestamp":0})").reply,
              (std::vector<std::uint8_t>{0, 1}));
}

TEST(CloudAnswer, MalformedAnswersThrow) {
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
        EXPECT_STREQ(e.what(), "Malformed data-service answer: type out of range");
    }
}

TEST(CloudAnswer, DeniedMessageIsTheServiceTextOrTheDefault) {
    EXPECT_EQ(qnCloudDeniedMessage(R"({"error":"DEMO_ITEM_NOT_FOUND"})"), "DEMO_ITEM_NOT_FOUND");
    for (const char* body : {"", "not json", R"({"error":5})", R"(["error"])", R"({"error":"x")"})
        EXPECT_EQ(qnCloudDeniedMessage(body), "QN API request denied") << body;
}

}  // namespace
