// Reading a data-service answer on its own: the fields and the cuts toward
// zero.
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

TEST(CloudAnswer, DeniedMessageIsTheServiceTextOrTheDefault) {
    EXPECT_EQ(qnCloudDeniedMessage(R"({"error":"DEMO_ITEM_NOT_FOUND"})"), "DEMO_ITEM_NOT_FOUND");
    for (const char* body : {"", "not json", R"({"error":5})", R"(["error"])", R"({"error":"x")"})
        EXPECT_EQ(qnCloudDeniedMessage(body), "QN API request denied") << body;
}

}  // namespace
