// The registration table: the list order it produces whatever order the
// family files are initialised in, every row offered, and the wizard lists
// it registers.
#include <gtest/gtest.h>

#include <vector>

#include "addin/registration_table.h"
#include "addin/wizard_list.h"
#include "platform/toolkit/app.h"
#include "platform/toolkit/wizard.h"
#include "tests/addin/definition_reader.h"
#include "tests/addin/sample_rows.h"

namespace qn::addin {
namespace {

constexpr const FunctionRow* kSocialSecurity[] = {&sample::kSSNAWRow, &sample::kSSNRARow, &sample::kCovCompRow};
constexpr const FunctionRow* kAnnuity[] = {&sample::kAxRow};
constexpr const FunctionRow* kDate[] = {&sample::kDaysInYearRow, &sample::kAdvanceDateRow};
constexpr const FunctionRow* kPension[] = {&sample::kPayAverageRow};
constexpr const FunctionRow* kPopulation[] = {&sample::kServiceTableRow};
constexpr const FunctionRow* kUtility[] = {&sample::kQnRandRow, &sample::kAboutRow, &sample::kDetachRow,
                                           &sample::kExhibitRow};
constexpr const FunctionRow* kCommands[] = {&sample::kAdminRow, &sample::kSaveArrayGroupRow};
constexpr FamilyRows kFamilies[] = {kSocialSecurity, kAnnuity, kDate, kPension, kPopulation, kUtility, kCommands};

std::vector<std::u16string> ListedNames() {
  std::vector<std::u16string> names;
  for (const CXlFunctionDescriptor* d = qn::toolkit::RegistrationListHead(); d; d = d->next)
    names.emplace_back(d->name);
  return names;
}

class RegistrationTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(RegisterFamilies(kFamilies)); }
};

TEST_F(RegistrationTableTest, ListRunsFromTheLastCommandBackToTheFirstFamily) {
  qn::toolkit::LinkToolkitDescriptors();  // what attach does before it reads the list
  const std::vector<std::u16string> expected = {
      u"RibbonCallback", u"qnSaveArrayGroup", u"qnHasAdminRights", u"qnEmployeeExhibit", u"DetachAddinCleanup",
      u"AboutQN",        u"qnRand",           u"qnServiceTable",   u"FinalAvgComp2",     u"AdvanceDate",
      u"DaysInYear",     u"ax",               u"CovComp",          u"SSNRA",             u"SSNAW"};
  std::vector<std::u16string> names = ListedNames();
  EXPECT_EQ(names, expected);
  EXPECT_EQ(CXllApp::GetApp()->BuildRegistrations(), static_cast<int>(expected.size()));
  EXPECT_FALSE(RegisterFamilies(kFamilies)) << "a second call would link every descriptor twice";
  EXPECT_EQ(ListedNames(), expected);
}

TEST_F(RegistrationTableTest, EveryDescriptorFollowsItsDefinition) {
  const RegistrationTable& table = AddinRegistrationTable();
  EXPECT_EQ(table.Descriptions().size(), 14u);
  for (const FunctionDescription& d : table.Descriptions())
    testing::ExpectDescriptorFollowsDefinition(d.Descriptor());
}

TEST_F(RegistrationTableTest, WizardListsOfRegisteredFunctions) {
  const auto* covComp = CXlWizExUIArgumentListCreator::Find(u"CovComp", 4);
  ASSERT_NE(covComp, nullptr);
  EXPECT_EQ(covComp->ListText(),
            u"0,Unrounded cov comp;1,Table 1 cov comp;2,Table 2 cov comp;3,Table 3 cov comp;4,Detailed exhibit");
  EXPECT_EQ(covComp->ValueSeparator(), u',');
  EXPECT_EQ(covComp->ItemSeparator(), u';');

  const auto* ax = CXlWizExUIArgumentListCreator::Find(u"ax", 8);
  ASSERT_NE(ax, nullptr);
  EXPECT_EQ(ax->ListText().substr(0, 38), u"0~Function Value;1~Per payment detail;");
  EXPECT_NE(ax->ListText().find(u"-2~Annual cash flow, PV;"), std::u16string::npos);
  EXPECT_EQ(ax->ValueSeparator(), u'~');

  // Group members have sets but no lists; the plain Request does.
  const auto pay = CXlWizExUIArgumentListCreator::ForFunction(u"FinalAvgComp2");
  ASSERT_EQ(pay.size(), 1u);
  EXPECT_EQ(pay[0]->ArgumentPosition(), 2);
  EXPECT_EQ(pay[0]->ListText(),
            u"0,Value of final avg at DOT;1,Detailed Exhibit;2,Annual Exhibit;-1,Sal Bon Projection;"
            u"-2,Sal Bon Avg Projection");
  EXPECT_EQ(CXlWizExUIArgumentListCreator::ForFunction(u"qnServiceTable").size(), 2u);
}

TEST(WizardListTest, BuildsItemsInOrder) {
  const ListItem items[] = {{-1, u"Beginning of year"}, {10, u"Ten"}};
  EXPECT_EQ(qnBuildWizardList(items, u',', u';'), u"-1,Beginning of year;10,Ten");
  EXPECT_EQ(qnBuildWizardList({}, u'~', u';'), u"");
}

}  // namespace
}  // namespace qn::addin
