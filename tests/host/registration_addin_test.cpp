// What the host sees of an add-in registered through the registration
// table: the registration order, the texts, the wizard lists, and a coded
// argument refused by its code set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "platform/excel/xlapi.h"

namespace {

using qn::host::Host;
using qn::host::Value;

class RegistrationAddinTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        host_.SetExcelVersion(GetParam());
        std::string problem;
        ASSERT_TRUE(host_.Load(QN_REGISTRATION_ADDIN, &problem)) << problem;
        ASSERT_EQ(host_.Open(), 1);
    }
    void TearDown() override { host_.Unload(); }
    bool Older() const { return GetParam() < 12; }
    Host host_;
};

TEST_P(RegistrationAddinTest, EveryRowRegistersLastFamilyFirst) {
    std::vector<std::u16string> names;
    for (const auto& r : host_.Registrations()) names.push_back(r.functionText);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"RibbonCallback", u"qnRand", u"ax", u"CovComp"}));
    EXPECT_TRUE(host_.Alerts().empty()) << "no registration failed";

    const auto covComp = host_.Find(u"CovComp");
    ASSERT_TRUE(covComp);
    EXPECT_EQ(covComp->typeText, Older() ? u"RJJBBP" : u"UJJBBQ$");
    EXPECT_EQ(covComp->procedure, Older() ? u"CovComp_4" : u"CovComp_12");
    EXPECT_EQ(covComp->argumentText,
              u"LawYear,ProjectToYear,NationalAvgWageIncreases,YearOfBirthOrDateOfBirth,Request");
    EXPECT_EQ(covComp->category, u"QN Social Security");
    ASSERT_EQ(covComp->argumentHelps.size(), 5u);
    EXPECT_EQ(covComp->argumentHelps[4], u"Controls what information is returned");
    EXPECT_EQ(host_.Find(u"qnRand")->typeText, Older() ? u"P!" : u"Q$!");
}

TEST_P(RegistrationAddinTest, WizardOffersTheRowsLists) {
    const auto covComp = host_.GetArgumentList(u"CovComp", 4);
    ASSERT_TRUE(covComp);
    EXPECT_EQ(covComp->text,
              u"0,Unrounded cov comp;1,Table 1 cov comp;2,Table 2 cov comp;3,Table 3 cov comp;4,Detailed exhibit");
    const auto ax = host_.GetArgumentList(u"ax", 8);
    ASSERT_TRUE(ax);
    EXPECT_EQ(ax->valueSeparator, u'~');
    EXPECT_EQ(ax->text.substr(0, 38), u"0~Function Value;1~Per payment detail;");
    EXPECT_FALSE(host_.GetArgumentList(u"CovComp", 3));

    host_.SetFunctionWizard(true);
    host_.Call("ax", {});
    EXPECT_EQ(host_.WizardFunction(), "ax");
    host_.SetFunctionWizard(false);
}

TEST_P(RegistrationAddinTest, CodedArgumentOutsideItsSetIsValueError) {
    const std::vector<Value> base = {Value::Number(2020), Value::Number(2020), Value::Number(0.03),
                                     Value::Number(1960)};
    auto with = [&](Value request) {
        auto args = base;
        args.push_back(request);
        return host_.Call("CovComp", args).value;
    };
    EXPECT_EQ(with(Value::Number(4)), Value::Number(4));
    EXPECT_EQ(with(Value::Empty()), Value::Number(0));  // flags 32: an empty cell takes the default
    EXPECT_EQ(with(Value::Number(7)), Value::Error(xlerrValue));
    EXPECT_EQ(with(Value::Number(-1)), Value::Error(xlerrValue));
}

INSTANTIATE_TEST_SUITE_P(BothInterfaces, RegistrationAddinTest, ::testing::Values(11, 16));

}  // namespace
