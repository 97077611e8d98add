// The request envelope written as text is the text the JSON library's
// compact dump writes for the same object, whatever the operation's name.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "dataservice/request_envelope.h"

namespace {

TEST(RequestEnvelope, IsTheLibrarysCompactText) {
    struct Case {
        std::string operation;
        std::string data;
    };
    const Case cases[] = {
        {"item-read", "AAE="},
        {"ping", ""},
        {"a\"quote\\and\\\\back", "QUJD"},
        {std::string("controls \b\f\n\r\t \x01\x1f\x7f end", 25), "AA=="},
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "////"},
        {std::string(1, '\0') + "nul", "+/+/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        const nlohmann::json object = {{"operation", c.operation}, {"data", c.data}};
        EXPECT_EQ(qnCloudRequestEnvelope(c.operation, c.data),
                  object.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict));
    }
}

}  // namespace
