// The add-in itself in the stand-in host: every function it registers
// answers a call without arguments with a value or an error value, and the
// wizard offers the registered lists. Grows with every body that lands.
#include <gtest/gtest.h>

#include <string>

#include "host/host.h"

namespace {

using qn::host::Host;
using qn::host::Value;

class RegisteredEntriesTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        host_.SetExcelVersion(GetParam());
        std::string problem;
        ASSERT_TRUE(host_.Load(QN_ADDIN, &problem)) << problem;
        ASSERT_EQ(host_.Open(), 1);
    }
    void TearDown() override { host_.Unload(); }
    Host host_;
};

TEST_P(RegisteredEntriesTest, EveryEntryAnswersACallWithoutArguments) {
    for (const qn::host::Registration& r : host_.Registrations()) {
        if (r.functionText == u"RibbonCallback") continue;  // the toolkit's, not a worksheet function
        SCOPED_TRACE(std::string(r.procedure.begin(), r.procedure.end()));
        const qn::host::CallResult result = host_.Call(std::u16string_view(r.functionText), {});
        EXPECT_TRUE(result.called) << result.problem;
        EXPECT_NE(result.value.kind, Value::Kind::Nil);
    }
}

TEST_P(RegisteredEntriesTest, WizardListsAreOfferedForRegisteredArguments) {
    for (const qn::host::Registration& r : host_.Registrations()) {
        for (int position = 0; position < static_cast<int>(r.argumentHelps.size()); ++position) {
            auto list = host_.GetArgumentList(r.functionText, position);
            if (!list) continue;
            EXPECT_FALSE(list->text.empty());
            EXPECT_TRUE(list->valueSeparator == u',' || list->valueSeparator == u'~');
            EXPECT_EQ(list->itemSeparator, u';');
        }
    }
}

TEST_P(RegisteredEntriesTest, AnEntryOfTheOtherInterfaceRegistersUnderANameOfItsOwn) {
    const bool older = GetParam() < 12;
    qn::host::Registration twin;
    twin.procedure = older ? u"qnOrient_12" : u"qnOrient_4";
    twin.typeText = older ? u"UQQQQQ$" : u"RPPPPP";
    twin.functionText = u"qnOrientTwin";
    EXPECT_GT(host_.Register(twin), 0);
    const qn::host::CallResult result = host_.Call(std::u16string_view(u"qnOrientTwin"), {});
    EXPECT_TRUE(result.called) << result.problem;
    twin.procedure = u"NoSuchEntry_4";
    EXPECT_EQ(host_.Register(twin), 0);
}

INSTANTIATE_TEST_SUITE_P(BothInterfaces, RegisteredEntriesTest, ::testing::Values(11, 16));

}  // namespace
