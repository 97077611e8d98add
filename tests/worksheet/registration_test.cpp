// The registration table over every real row: each descriptor follows its
// definition, the counts of lists, sets and flags the add-in promises, the
// exact texts of the edge cases, and the family order.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "addin/code_set.h"
#include "addin/registration_table.h"
#include "addin/wizard_list.h"
#include "platform/toolkit/exceptions.h"
#include "tests/addin/definition_reader.h"
#include "worksheet/limits/pension_rows.h"
#include "worksheet/limits/social_security_rows.h"
#include "worksheet/registration_order.h"

namespace {

using namespace qn::addin;
namespace ws = qn::worksheet;

const RegistrationTable& Table() {
  ws::FamiliesInRegistrationOrder();  // the order file registers while the program loads
  return AddinRegistrationTable();
}

std::u16string DefinitionOf(std::u16string_view name) {
  const FunctionDescription* d = Table().Find(name);
  return d ? d->Definition() : std::u16string();
}

TEST(RegistrationTable, EveryDescriptorFollowsItsDefinition) {
  ASSERT_EQ(Table().Descriptions().size(), 138u);
  for (const FunctionDescription& d : Table().Descriptions())
    qn::addin::testing::ExpectDescriptorFollowsDefinition(d.Descriptor());
}

TEST(RegistrationTable, FamiliesInTheirFixedOrder) {
  const auto& all = Table().Descriptions();
  EXPECT_EQ(all.front().Name(), u"SSNAW");
  EXPECT_EQ(all.back().Name(), u"qnSaveArrayGroup");
  std::vector<std::u16string> categories;
  for (const FunctionDescription& d : all)
    if (categories.empty() || categories.back() != d.Row().category) categories.emplace_back(d.Row().category);
  EXPECT_EQ(categories, (std::vector<std::u16string>{u"QN Social Security", u"QN Annuity", u"QN Date",
                                                      u"QN Insurance", u"QN Pension", u"QN Population",
                                                      u"QN Utility", u"10"}));
  // Every row reaches the toolkit's list, the last family first.
  std::vector<std::u16string> linked, expected;
  for (const CXlFunctionDescriptor* d = qn::toolkit::RegistrationListHead(); d; d = d->next)
    linked.emplace_back(d->name);
  for (auto it = all.rbegin(); it != all.rend(); ++it) expected.push_back(it->Name());
  EXPECT_EQ(linked, expected);
}

// Each row's lists, flags, macro types, categories and type texts are
// pinned exactly in rows_test.cpp; only the wizard's value separator is
// counted here.
TEST(RegistrationTable, WizardListsSeparatedByATilde) {
  int tildeLists = 0;
  for (const FunctionDescription& d : Table().Descriptions()) {
    const FunctionRow& row = d.Row();
    for (const ArgRow& arg : row.args)
      if (arg.list && HasWizardList(arg)) tildeLists += WizardValueSeparator(row, arg) == u'~' ? 1 : 0;
  }
  EXPECT_EQ(tildeLists, 41);
}

TEST(RegistrationTable, ExactTextsOfTheEdgeCases) {
  EXPECT_EQ(DefinitionOf(u"CovComp"),
            u"{CovComp,,,Calculates Covered Compensation,QN Social Security,1,1,U,{"
            u"{0,{LawYear,Int,0,,Project from this year,,,,}},"
            u"{0,{ProjectToYear,Int,0,,Calculate Covered Compensation in this year,,,,}},"
            u"{0,{NationalAvgWageIncreases,Double,0,,Assumed rate of increase in national avg wages,,,,}},"
            u"{0,{YearOfBirthOrDateOfBirth,Double,0,,Enter the year of birth or date of birth,,,,}},"
            u"{0,{Request,Short Int,32,0,Controls what information is returned,,,,,{1,1,{{0,Unrounded cov "
            u"comp},{1,Table 1 cov comp},{2,Table 2 cov comp},{3,Table 3 cov comp},{4,Detailed exhibit}}}}}"
            u"},{},3,,6010,0,,,,0,0}");
  EXPECT_NE(DefinitionOf(u"DaysInYear")
                .find(u",,,Calculate the number of days in the year.  Can input a DATE or a year.,QN Date,"),
            std::u16string::npos);
  EXPECT_NE(DefinitionOf(u"AdvanceDate").find(u",,,\"Advance a date by years, months and days\",QN Date,"),
            std::u16string::npos);
  EXPECT_NE(DefinitionOf(u"qnServiceTable")
                .find(u"{0,{DecrementModelSize,Unsigned Short Int,240,1,\"Controls the number of rows or "
                      u"columns between each decrement displayed when the Request is \\\"In rows\\\" or "
                      u"\\\"In columns\\\".  Default=1.  (OPTIONAL)\",,,,}}"),
            std::u16string::npos);
  const std::u16string pay = DefinitionOf(u"FinalAvgComp2");
  EXPECT_NE(pay.find(u"{1,{{Assumptions,Group,0,,,,,,},5,0,{{0,{DOB,Double,0,,Date of Birth,,,,}},"),
            std::u16string::npos);
  EXPECT_NE(pay.find(u"{0,{AverageType,String,160,\"\\\"Months\\\"\",Method used to average,,,,}}"),
            std::u16string::npos);
  EXPECT_NE(pay.find(u"{0,{AveragePeriod,Int,160,1,Number of months or years averaged ,,,,}}"),
            std::u16string::npos);
  const std::u16string groupHelp =
      qn::addin::testing::SplitMulti(Table().Find(u"FinalAvgComp2")->Descriptor().argHelp)[0];
  EXPECT_EQ(groupHelp.substr(0, 53), u"25 items: DOB (Date of Birth); DOH (Date of Hire); Ea");
  EXPECT_EQ(DefinitionOf(u"qnCreateTable").find(u"{qnCreateTable,,,{},10,2,0,U,"), 0u);
}

TEST(RegistrationTable, WizardListTextsOfTheRealRows) {
  const FunctionRow& covComp = ws::limits::kCovCompRow;
  EXPECT_EQ(WizardListText(covComp, covComp.args[4]),
            u"0,Unrounded cov comp;1,Table 1 cov comp;2,Table 2 cov comp;3,Table 3 cov comp;4,Detailed exhibit");
  const FunctionRow& ax = Table().Find(u"ax")->Row();
  EXPECT_EQ(WizardListText(ax, ax.args[ArgIndex(ax, u"Request")]).substr(0, 38),
            u"0~Function Value;1~Per payment detail;");
  // The certain annuities all answer the stacked cash flow, and offer it.
  for (const char16_t* name : {u"vn", u"ac", u"nac"}) {
    const FunctionRow& row = Table().Find(name)->Row();
    const std::u16string list = WizardListText(row, row.args[ArgIndex(row, u"Request")]);
    const std::u16string_view stacked = u";-4~Stacked annual CF, PV";
    EXPECT_EQ(list.substr(list.size() - std::min(list.size(), stacked.size())), stacked);
  }
}

TEST(RegistrationTable, CodeSetsOfTheRealRows) {
  const FunctionRow& pay = ws::limits::kFinalAvgComp2Row;
  const auto& request = CodeSetOf<ws::limits::kFinalAvgComp2Row, ArgIndex(pay, u"Request")>();
  EXPECT_EQ(request.CodeText(), "0,1,2,-1,-2");
  EXPECT_NO_THROW(request.Check(-2, "Request"));
  EXPECT_THROW(request.Check(-3, "Request"), CXlConversionException);
  // Its help text offers no code that the set refuses.
  EXPECT_EQ(pay.args[3].help.find(u"-3"), std::u16string_view::npos);
  const auto& month = CodeSetOf<ws::limits::kFinalAvgComp2Row, 0,
                                ArgIndex(ws::limits::kFinalAvgComp2AssumptionMembers, u"PlanYearStartMonth")>();
  EXPECT_EQ(month.CodeText(), "1,2,3,4,5,6,7,8,9,10,11,12");
  const auto& covComp = CodeSetOf<ws::limits::kCovCompRow, 4>();
  try {
    covComp.Check(7, "Request");
    ADD_FAILURE() << "7 accepted";
  } catch (const CXlConversionException& e) {
    EXPECT_STREQ(e.what(), "Expected one of 0,1,2,3,4 for Request");
  }
}

}  // namespace
