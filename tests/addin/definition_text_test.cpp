// Definition texts, type texts, entry names and argument texts derived from
// rows: the exact texts of the edge cases, and every descriptor rule.
#include <gtest/gtest.h>

#include "addin/definition_text.h"
#include "addin/function_description.h"
#include "addin/type_text.h"
#include "tests/addin/definition_reader.h"
#include "tests/addin/sample_rows.h"

namespace qn::addin {
namespace {

// Type texts are derived at compile time, so entries can be checked against them.
static_assert(MakeTypeText(sample::kCovCompRow, false).View() == "RJJBBP");
static_assert(MakeTypeText(sample::kCovCompRow, true).View() == "UJJBBQ$");

struct TypeCase {
  const FunctionRow* row;
  const char* entry4;
  const char* type4;  // null: no _4 entry
  const char* type12;
};

TEST(TypeTextTest, FollowsTheLetterRuleForEveryEdgeCase) {
  const TypeCase cases[] = {
      {&sample::kCovCompRow, "CovComp_4", "RJJBBP", "UJJBBQ$"},
      {&sample::kAboutRow, "AboutQN_4", "R", "U$"},
      {&sample::kAdminRow, "qnHasAdminRights_4", "R", "U"},
      {&sample::kQnRandRow, "qnRand_4", "P!", "Q$!"},
      {&sample::kDetachRow, "0", nullptr, "U"},
      {&sample::kAxRow, "ax_4", "RPPPPPPPPP", "UQQQQQQQQQ$"},
      {&sample::kPayAverageRow, "FinalAvgComp2_4", "RPPI", "UQQI$"},
      {&sample::kServiceTableRow, "qnServiceTable_4", "RPPP", "UQQQ$"},
      {&sample::kSaveArrayGroupRow, "qnSaveArrayGroup_4", "RIPP", "UIQQ"},
      {&sample::kAdvanceDateRow, "AdvanceDate_4", "RBI", "UBI$"},
  };
  for (const TypeCase& c : cases) {
    FunctionDescription d(*c.row);
    SCOPED_TRACE(c.type12);
    EXPECT_EQ(d.EntryName4(), c.entry4);
    if (c.type4) EXPECT_STREQ(d.Descriptor().typeText4, c.type4);
    else EXPECT_EQ(d.Descriptor().typeText4, nullptr);
    EXPECT_STREQ(d.Descriptor().typeText12, c.type12);
  }
}

TEST(DefinitionTextTest, CovCompIsWrittenExactly) {
  EXPECT_EQ(DefinitionText(sample::kCovCompRow),
            u"{CovComp,,,Calculates Covered Compensation,QN Social Security,1,1,U,{"
            u"{0,{LawYear,Int,0,,Project from this year,,,,}},"
            u"{0,{ProjectToYear,Int,0,,Calculate Covered Compensation in this year,,,,}},"
            u"{0,{NationalAvgWageIncreases,Double,0,,Assumed rate of increase in national avg wages,,,,}},"
            u"{0,{YearOfBirthOrDateOfBirth,Double,0,,Enter the year of birth or date of birth,,,,}},"
            u"{0,{Request,Short Int,32,0,Controls what information is returned,,,,,{1,1,{{0,Unrounded cov "
            u"comp},{1,Table 1 cov comp},{2,Table 2 cov comp},{3,Table 3 cov comp},{4,Detailed exhibit}}}}}"
            u"},{},3,,6010,0,,,,0,0}");
}

TEST(DefinitionTextTest, FunctionsWithoutArgumentsAndWithOnlyTheWideEntry) {
  EXPECT_EQ(DefinitionText(sample::kQnRandRow),
            u"{qnRand,,,Returns a random number between 0 and 1,QN Utility,1,9,B,{},{},3,,7040,0,,,,0,0}");
  EXPECT_EQ(DefinitionText(sample::kDetachRow),
            u"{DetachAddinCleanup,,,Called to cleanup after detaching,QN Utility,0,0,U,{},{},2,,7903,0,,,,0,0}");
  FunctionDescription about(sample::kAboutRow);
  EXPECT_EQ(about.ArgumentNames(), u"");
  EXPECT_EQ(about.ArgumentHelps(), std::u16string(1, u'\0'));
  EXPECT_EQ(*about.Descriptor().argHelp, u'\0');
}

TEST(DefinitionTextTest, QuotesOnlyTextsWithACommaOrAQuote) {
  // Bare with its double blank; quoted because of the commas.
  EXPECT_NE(DefinitionText(sample::kDaysInYearRow)
                .find(u",,,Calculate the number of days in the year.  Can input a DATE or a year.,QN Date,"),
            std::u16string::npos);
  EXPECT_NE(DefinitionText(sample::kAdvanceDateRow).find(u",,,\"Advance a date by years, months and days\","),
            std::u16string::npos);
  // Inner quotes are escaped; the unsigned type keeps flags 240 and default 1.
  EXPECT_NE(DefinitionText(sample::kServiceTableRow)
                .find(u"{0,{DecrementModelSize,Unsigned Short Int,240,1,\"Controls the number of rows or columns "
                      u"between each decrement displayed when the Request is \\\"In rows\\\" or \\\"In "
                      u"columns\\\".  Default=1.  (OPTIONAL)\",,,,}}"),
            std::u16string::npos);
  std::u16string out;
  AppendTextItem(out, u" edge blanks ");
  EXPECT_EQ(out, u" edge blanks ");
}

TEST(DefinitionTextTest, EmptyDescriptionArraysAndListLabelsWithCommas) {
  const std::u16string save = DefinitionText(sample::kSaveArrayGroupRow);
  EXPECT_EQ(save.substr(0, 26), u"{qnSaveArrayGroup,,,{},10,");
  EXPECT_NE(save.find(u"{0,{theComments,String,2,,Comments in appropriate cells,,{{{,},{,}}},,}}"),
            std::u16string::npos);
  EXPECT_EQ(FunctionDescription(sample::kSaveArrayGroupRow).Descriptor().description, std::u16string(u""));
  EXPECT_NE(DefinitionText(sample::kAxRow)
                .find(u"{Request,Short Int,160,0,\"Controls what information is returned.  Default false, or "
                      u"zero.  (OPTIONAL)\",,,,,{0,1,{{0,Function Value},{1,Per payment detail},"),
            std::u16string::npos);
  EXPECT_NE(DefinitionText(sample::kAxRow).find(u"{-2,\"Annual cash flow, PV\"}"), std::u16string::npos);
}

TEST(DefinitionTextTest, ArgumentGroupAndItsComposedHelp) {
  const std::u16string def = DefinitionText(sample::kPayAverageRow);
  EXPECT_NE(def.find(u"{{1,{{Assumptions,Group,0,,,,,,},5,0,{{0,{DOB,Double,0,,Date of Birth,,,,}},"
                     u"{0,{RaiseMonth,Short Int,160,1,Month salaries raises occur,,,,,{1,1,{{1,January},"),
            std::u16string::npos);
  EXPECT_NE(def.find(u"{0,{AverageType,String,160,\"\\\"Months\\\"\",Method used to average,,,,}}}}}"),
            std::u16string::npos);
  FunctionDescription d(sample::kPayAverageRow);
  EXPECT_EQ(d.ArgumentNames(), u"Assumptions,SalaryHistory,Request");
  EXPECT_EQ(testing::SplitMulti(d.Descriptor().argHelp)[0],
            u"3 items: DOB (Date of Birth); RaiseMonth (Month salaries raises occur); AverageType (Method "
            u"used to average)");
}

TEST(DefinitionTextTest, EveryDescriptorFollowsItsDefinition) {
  for (const FunctionRow* row :
       {&sample::kCovCompRow, &sample::kSSNRARow, &sample::kAxRow, &sample::kQnRandRow, &sample::kAboutRow,
        &sample::kDetachRow, &sample::kAdminRow, &sample::kDaysInYearRow, &sample::kAdvanceDateRow,
        &sample::kPayAverageRow, &sample::kServiceTableRow, &sample::kSaveArrayGroupRow,
        &sample::kExhibitRow}) {
    FunctionDescription d(*row);
    testing::ExpectDescriptorFollowsDefinition(d.Descriptor());
  }
}

}  // namespace
}  // namespace qn::addin
