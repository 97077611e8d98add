// The add-in itself in the stand-in host: every row of every family is
// registered under its own entry, every function it registers answers a
// call without arguments with a value or an error value, and the wizard
// offers the registered lists.
#include <gtest/gtest.h>

#include <string>

#include "addin/app.h"
#include "host/host.h"
#include "worksheet/registration_order.h"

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

// A row whose entry line names another export would be dropped: the host
// finds no procedure and answers #VALUE! to its registration.
TEST_P(RegisteredEntriesTest, EveryRowIsRegisteredUnderItsOwnEntry) {
    const bool older = GetParam() < 12;
    std::size_t rows = 0;
    for (const qn::addin::FamilyRows family : qn::worksheet::FamiliesInRegistrationOrder()) {
        for (const qn::addin::FunctionRow* row : family) {
            ++rows;
            const std::u16string name(row->name);
            SCOPED_TRACE(std::string(name.begin(), name.end()));
            const auto registration = host_.Find(name);
            // The open hook withholds the obsolete pay average; FinalAvgComp2 replaces it.
            if (name == qn::addin::kFunctionWithdrawnAtOpen || (older && row->entryForms == qn::addin::kEntry12Only)) {
                EXPECT_FALSE(registration);
                continue;
            }
            ASSERT_TRUE(registration);
            EXPECT_EQ(registration->procedure, name + (older ? u"_4" : u"_12"));
        }
    }
    EXPECT_EQ(rows, 138u);
}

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
