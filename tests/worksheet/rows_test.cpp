// The worksheet rows against the registration tables: every type text, help
// topic, flag and code set as printed, row by row. The registration table's
// own tests check what it builds from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "worksheet/annuity/annuity_rows.h"
#include "worksheet/annuity/insurance_rows.h"
#include "worksheet/life/date_rows.h"
#include "worksheet/life/population_rows.h"
#include "worksheet/limits/pension_rows.h"
#include "worksheet/limits/social_security_rows.h"
#include "worksheet/utility/command_rows.h"
#include "worksheet/utility/utility_rows.h"

namespace {

using namespace qn::addin;
namespace ws = qn::worksheet;

struct Family {
  std::span<const FunctionRow* const> rows;
  std::u16string_view category;
  int wizardLists;          // non-empty lists on plain arguments
  int functionsWithLists;
};

// In the order the add-in links them.
const Family kFamilies[] = {
    {ws::limits::kSocialSecurityRows, ws::kCategorySocialSecurity, 4, 3},
    {ws::annuity::kAnnuityRows, ws::kCategoryAnnuity, 43, 29},
    {ws::life::kDateRows, ws::kCategoryDate, 14, 11},
    {ws::annuity::kInsuranceRows, ws::kCategoryInsurance, 18, 12},
    {ws::limits::kPensionRows, ws::kCategoryPension, 5, 4},
    {ws::life::kPopulationRows, ws::kCategoryPopulation, 4, 2},
    {ws::utility::kUtilityRows, ws::kCategoryUtility, 16, 13},
    {ws::commands::kCommandRows, ws::kCategoryCommands, 0, 0},
};

std::vector<const FunctionRow*> AllRows() {
  std::vector<const FunctionRow*> all;
  for (const Family& f : kFamilies) all.insert(all.end(), f.rows.begin(), f.rows.end());
  return all;
}

const FunctionRow* FindRow(std::u16string_view name) {
  for (const FunctionRow* row : AllRows())
    if (row->name == name) return row;
  return nullptr;
}

// A plain argument or a member of the function's argument group.
const ArgRow* FindArg(const FunctionRow& row, std::u16string_view name) {
  for (const ArgRow& a : row.args) {
    if (a.name == name) return &a;
    for (const ArgRow& m : a.members)
      if (m.name == name) return &m;
  }
  return nullptr;
}

std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

// The XLOPER and XLOPER12 type texts of a row: the result letter, one letter
// per argument, "$" (XLOPER12 only) for thread-safe, "!" for volatile; no
// XLOPER text without the _4 entry.
std::pair<std::string, std::string> TypeTexts(const FunctionRow& row) {
  std::string narrow = row.resultKind == 'U' ? "R" : "P";
  std::string wide = row.resultKind == 'U' ? "U" : "Q";
  for (const ArgRow& a : row.args) {
    narrow += TypeLetters(a, false);
    wide += TypeLetters(a, true);
  }
  if (row.flags & kThreadSafe) wide += '$';
  if (row.flags & kVolatile) {
    narrow += '!';
    wide += '!';
  }
  if (row.entryForms == kEntry12Only) narrow.clear();
  return {narrow, wide};
}

struct PrintedRow {
  std::u16string_view name;
  std::uint16_t help;
  const char* xloper;
  const char* xloper12;
};

struct HelpUse {
  int family;  // index into kFamilies
  std::u16string_view text;
  int uses;
};

struct CodeSet {
  std::u16string_view function;
  std::u16string_view argument;
  ArgType elementType;
  std::vector<int> codes;
};

// Every function in registration order: name, help topic and the two type
// texts as the registration tables print them ("" where there is no XLOPER
// entry).
const PrintedRow kPrinted[] = {
    // QN Social Security
    {u"SSNAW", 6070, "RJJB", "UJJB$"},
    {u"SSNRA", 6080, "RJ", "UJ$"},
    {u"SSNRDate", 6090, "RJ", "UJ$"},
    {u"SSERDate", 6050, "RJ", "UJ$"},
    {u"SSEntitlementDate", 6040, "RJ", "UJ$"},
    {u"CovComp", 6010, "RJJBBP", "UJJBBQ$"},
    {u"CovCompTable", 6020, "RJJBP", "UJJBQ$"},
    {u"SSTWB", 6100, "RJJB", "UJJB$"},
    {u"SSBendPoint", 6030, "RJJBI", "UJJBI$"},
    {u"SSMaxPIA", 6060, "RJPPPIPPI", "UJQQQIQQI$"},
    // QN Annuity
    {u"vn", 1028, "RPPPPP", "UQQQQQ$"},
    {u"ac", 1000, "RPPPPPPP", "UQQQQQQQ$"},
    {u"nac", 1019, "RPPPPPPPP", "UQQQQQQQQ$"},
    {u"ax", 1001, "RPPPPPPPPP", "UQQQQQQQQQ$"},
    {u"nEx", 1024, "RPPPPPPPPP", "UQQQQQQQQQ$"},
    {u"nax", 1020, "RPPPPPPPPPPP", "UQQQQQQQQQQQ$"},
    {u"axn", 1003, "RPPPPPPPPPP", "UQQQQQQQQQQ$"},
    {u"mnax", 1013, "RPPPPPPPPPPPP", "UQQQQQQQQQQQQ$"},
    {u"axc", 1002, "RPPPPPPPPPP", "UQQQQQQQQQQ$"},
    {u"axnc", 1004, "RPPPPPPPPPPP", "UQQQQQQQQQQQ$"},
    {u"naxc", 1021, "RPPPPPPPPPPPP", "UQQQQQQQQQQQQ$"},
    {u"mnaxc", 1014, "RPPPPPPPPPPPPP", "UQQQQQQQQQQQQQ$"},
    {u"nExy", 1025, "RPPPPPPPPPPPP", "UQQQQQQQQQQQQ$"},
    {u"axy", 1005, "RPPPPPPPPPPPP", "UQQQQQQQQQQQQ$"},
    {u"naxy", 1022, "RPPPPPPPPPPPPPP", "UQQQQQQQQQQQQQQ$"},
    {u"axyn", 1007, "RPPPPPPPPPPPPP", "UQQQQQQQQQQQQQ$"},
    {u"mnaxy", 1015, "RPPPPPPPPPPPPPPP", "UQQQQQQQQQQQQQQQ$"},
    {u"axyc", 1006, "RPPPPPPPPPPPPP", "UQQQQQQQQQQQQQ$"},
    {u"axync", 1008, "RPPPPPPPPPPPPPP", "UQQQQQQQQQQQQQQ$"},
    {u"naxyc", 1023, "RPPPPPPPPPPPPPPP", "UQQQQQQQQQQQQQQQ$"},
    {u"mnaxyc", 1016, "RPPPPPPPPPPPPPPPP", "UQQQQQQQQQQQQQQQQ$"},
    {u"LSA", 1009, "RPPPPPPPPPPPPPP", "UQQQQQQQQQQQQQQ$"},
    {u"LSAn", 1011, "RPPPPPPPPPPPPPPP", "UQQQQQQQQQQQQQQQ$"},
    {u"LSAc", 1010, "RPPPPPPPPPPPPPPP", "UQQQQQQQQQQQQQQQ$"},
    {u"LSAnc", 1012, "RPPPPPPPPPPPPPPPP", "UQQQQQQQQQQQQQQQQ$"},
    {u"nLSA", 1026, "RPPPPPPPPPPPPPPPP", "UQQQQQQQQQQQQQQQQ$"},
    {u"nLSAc", 1027, "RPPPPPPPPPPPPPPPPP", "UQQQQQQQQQQQQQQQQQ$"},
    {u"mnLSA", 1017, "RPPPPPPPPPPPPPPPPP", "UQQQQQQQQQQQQQQQQQ$"},
    {u"mnLSAc", 1018, "RPPPPPPPPPPPPPPPPPP", "UQQQQQQQQQQQQQQQQQQ$"},
    {u"ReversionAnnuity", 1902, "RBBBBBBBBBBBIPBPPA", "UBBBBBBBBBBBIQBQQA$"},
    // QN Date
    {u"Age", 4020, "RPPP", "UQQQ$"},
    {u"IsLeapYear", 4210, "RB", "UB$"},
    {u"Service", 4280, "RPPP", "UQQQ$"},
    {u"AdvanceDate", 4010, "RBIII", "UBIII$"},
    {u"AgeDate", 4030, "RBBP", "UBBQ$"},
    {u"ServiceDate", 4290, "RBBP", "UBBQ$"},
    {u"AgeSvcDate", 4040, "RBBBBPP", "UBBBBQQ$"},
    {u"PointsDate", 4250, "RBBBPP", "UBBBQQ$"},
    {u"AgeSvcPointsDate", 4050, "RBBBBBPP", "UBBBBBQQ$"},
    {u"CWON", 4060, "RB", "UB$"},
    {u"FirstOfMonth", 4150, "RB", "UB$"},
    {u"FirstOfNextMonth", 4160, "RB", "UB$"},
    {u"NearestMonth", 4230, "RB", "UB$"},
    {u"FirstOfYear", 4180, "RB", "UB$"},
    {u"FirstOfNextYear", 4170, "RB", "UB$"},
    {u"NearestYear", 4240, "RB", "UB$"},
    {u"DaysInMonth", 4080, "RB", "UB$"},
    {u"eDaysInMonth", 4110, "RB", "UB$"},
    {u"rDaysInMonth", 4260, "RB", "UB$"},
    {u"eDaysInYear", 4120, "RB", "UB$"},
    {u"rDaysInYear", 4270, "RB", "UB$"},
    {u"DaysInYear", 4008, "RB", "UB$"},
    {u"ImpliedDOB", 4190, "RBBP", "UBBQ$"},
    {u"ImpliedDOH", 4200, "RBBP", "UBBQ$"},
    {u"DateToDMY", 4070, "RB", "UB$"},
    {u"DMYToDate", 4100, "RJJJ", "UJJJ$"},
    {u"KHourService", 4220, "RPPPPPP", "UQQQQQQ$"},
    {u"EligibilityDate", 4012, "RBBBPP", "UBBBQQ$"},
    {u"EndOfMonth", 4130, "RB", "UB$"},
    {u"EndOfNextMonth", 4140, "RB", "UB$"},
    {u"FirstOfPlanYear", 0, "RBI", "UBI$"},
    {u"FirstOfNextPlanYear", 0, "RBI", "UBI$"},
    // QN Insurance
    {u"AAx", 2000, "RPPPPPPPP", "UQQQQQQQQ$"},
    {u"AAxn", 2001, "RPPPPPPPPP", "UQQQQQQQQQ$"},
    {u"nAAx", 2009, "RPPPPPPPPPP", "UQQQQQQQQQQ$"},
    {u"mnAAx", 2006, "RPPPPPPPPPPP", "UQQQQQQQQQQQ$"},
    {u"mnLSI", 2008, "RPPPPPPPPPPPPPP", "UQQQQQQQQQQQQQQ$"},
    {u"LSI", 2004, "RPPPPPPPPPPP", "UQQQQQQQQQQQ$"},
    {u"nLSI", 2011, "RPPPPPPPPPPPPP", "UQQQQQQQQQQQQQ$"},
    {u"LSIn", 2005, "RPPPPPPPPPPPP", "UQQQQQQQQQQQQ$"},
    {u"AAxy", 2002, "RPPPPPPPPPPP", "UQQQQQQQQQQQ$"},
    {u"AAxyn", 2003, "RPPPPPPPPPPPP", "UQQQQQQQQQQQQ$"},
    {u"nAAxy", 2010, "RPPPPPPPPPPPPP", "UQQQQQQQQQQQQQ$"},
    {u"mnAAxy", 2007, "RPPPPPPPPPPPPPP", "UQQQQQQQQQQQQQQ$"},
    // QN Pension
    {u"DBDollarLimit", 5040, "RJJBP", "UJJBQ$"},
    {u"CompLimit", 5030, "RJJBP", "UJJBQ$"},
    {u"DCDollarLimit", 5050, "RJJBP", "UJJBQ$"},
    {u"DefLimit", 5060, "RJJBP", "UJJBQ$"},
    {u"DefLimitSimple", 5070, "RJJBP", "UJJBQ$"},
    {u"CatchUpLimit", 5010, "RJJBP", "UJJBQ$"},
    {u"CatchUpLimitSimple", 5020, "RJJBP", "UJJBQ$"},
    {u"USPensionLimit", 5100, "RIJJBP", "UIJJBQ$"},
    {u"qnHighAvg", 5009, "RPJP", "UQJQ$"},
    {u"FinalAvgComp", 5900, "RPPPI", "UQQQI$"},
    {u"FinalAvgComp2", 5901, "RPPPI", "UQQQI$"},
    // QN Population
    {u"tpx", 3090, "RPPPPP", "UQQQQQ$"},
    {u"qx", 3060, "RPPP", "UQQQ$"},
    {u"tqx", 3110, "RPPPP", "UQQQQ$"},
    {u"tpqx", 3070, "RPPPP", "UQQQQ$"},
    {u"LifeExp", 3030, "RPPP", "UQQQ$"},
    {u"lx", 3040, "RPPP", "UQQQ$"},
    {u"tpxy", 3100, "RPPPPPPP", "UQQQQQQQ$"},
    {u"tqxy", 3120, "RPPPPPPP", "UQQQQQQQ$"},
    {u"tpqxy", 3080, "RPPPPPPP", "UQQQQQQQ$"},
    {u"lxy", 3050, "RPPPPPP", "UQQQQQQ$"},
    {u"JointLifeExp", 3020, "RPPPPPP", "UQQQQQQ$"},
    {u"qnServiceTable", 3010, "RPPPPPPPPPPP", "UQQQQQQQQQQQ$"},
    {u"qnValSvcTbl2", 3903, "RPIPPPIII", "UQIQQQIII$"},
    // QN Utility
    {u"qnOrient", 7020, "RPPPPP", "UQQQQQ$"},
    {u"qnParse", 7030, "RPPP", "UQQQ$"},
    {u"qnStack", 7080, "RPI", "UQI$"},
    {u"qnUnstack", 7130, "RPJI", "UQJI$"},
    {u"DetachAddinCleanup", 7903, "", "U"},
    {u"qnUniqueRateCount", 7120, "RP", "UQ$"},
    {u"TurboCalc", 7905, "", "U"},
    {u"AboutQN", 7907, "R", "U$"},
    {u"qnUserName", 7907, "RI", "UI$"},
    {u"qnRand", 7040, "P!", "Q$!"},
    {u"EmployeeExhibit", 7140, "RPJP", "UQJQ$"},
    {u"qnTableName", 7100, "RPPPPPPP", "UQQQQQQQ$"},
    {u"qnUniqueID", 7110, "RPPPPPP", "UQQQQQQ$"},
    {u"qnEmployeeExhibit", 7009, "RPJP", "UQJQ$"},
    {u"qnTableInfo", 7090, "RPI", "UQI$"},
    {u"qnInterestSeries", 7010, "RPPPPP", "UQQQQQ$"},
    {u"qnScaleRate", 7050, "RPPP", "UQQQ$"},
    {u"qnSkip", 0, "RPPPP", "UQQQQ$"},
    {u"qnSortV", 0, "RPPP", "UQQQ$"},
    {u"qnCell", 0, "RRIP", "UUIQ$"},
    // 10
    {u"qnCreateTable", 0, "RPPP", "UQQQ"},
    {u"qnCreateScale", 0, "RPP", "UQQ"},
    {u"qnCreateSeries", 0, "RP", "UQ"},
    {u"qnAddRates", 0, "RPPP", "UQQQ"},
    {u"qnDeleteRates", 0, "RPP", "UQQ"},
    {u"qnDeleteNames", 0, "RP", "UQ"},
    {u"qnGetDisplayNameList", 0, "RJC", "UJC%$"},
    {u"qnImportName", 0, "RP", "UQ"},
    {u"qnHasAdminRights", 0, "R", "U"},
    {u"qnSaveArrayGroup", 0, "RPIJJJJJJPPP", "UQIJJJJJJQQQ"},
};

// Shared argument help texts and how many arguments of their family use them.
const HelpUse kHelpUses[] = {
    {0, u"Project from this year", 5},
    {0, u"Date of birth", 5},
    {0, u"Assumed rate of increase in national avg wages", 2},
    {0, u"Controls what information is returned", 2},
    {0, u"Assumed rate of increases in national average wage", 2},
    {1, u"Interest rate(s)", 28},
    {1, u"Cost of living adjustment (OPTIONAL)", 20},
    {1, u"Must provide valuation date when passing dates for other arguments.  (OPTIONAL)", 3},
    {1, u"Controls what information is returned.  Default false, or zero.  (OPTIONAL)", 29},
    {1, u"Number of years paid", 8},
    {1, u"Payments per year", 27},
    {1, u"If true, then annuity is deferred one period.  Default= false.  (OPTIONAL)", 25},
    {1, u"Number of years deferred", 9},
    {1, u"Interest rate", 2},
    {1, u"Current age of annuitant", 8},
    {1, u"Mortality table", 8},
    {1, u"Age at time of selection", 8},
    {1, u"Cost of living adjustment(s).  (OPTIONAL)", 8},
    {1, u"Must provide valuation date when passing date of birth and date of selection for Age and SelectAge (OPTIONAL)", 10},
    {1, u"Number of years before payment", 2},
    {1, u"Determines how mortality is handling during the deferral period.  Default = false, or 0.  (OPTIONAL)", 10},
    {1, u"Number of years paid or until death of the annuitant", 2},
    {1, u"Number of years of certain payments", 12},
    {1, u"Current age of life 1", 17},
    {1, u"Current age of life 2", 17},
    {1, u"Mortality table for life 1", 17},
    {1, u"Mortality table for life 2", 17},
    {1, u"Age at time of selection for life 1 (OPTIONAL)", 17},
    {1, u"Age at time of selection for life 2 (OPTIONAL)", 17},
    {1, u"Must provide valuation date when dates used for ages (OPTIONAL)", 16},
    {1, u"Number of years before the first payment", 4},
    {1, u"Percentage of benefit continuing to life 1 upon the death of life 2", 8},
    {1, u"Percentage of benefit continuing to life 2 upon the death of life 1", 8},
    {1, u"Determines how mortality is handled during the deferral period.  Default = false, or 0.  (OPTIONAL)", 4},
    {1, u"Number of years of payments", 2},
    {2, u"Date of birth", 6},
    {2, u"Date of calculation", 3},
    {2, u"Method used to calculate age.  Uses DefaultAgeMethod if not specified. (OPTIONAL)", 2},
    {2, u"Date of hire", 7},
    {2, u"Method used to calculate service.  Uses DefaultServiceMethod if not provided. (OPTIONAL)", 6},
    {2, u"Target age", 4},
    {2, u"Target service", 3},
    {2, u"Target points", 2},
    {2, u"Input date", 16},
    {2, u"The month that starts the plan year", 2},
    {3, u"Current age of insured", 4},
    {3, u"Death benefit paid at the end of 1/PayMode part of the year", 8},
    {3, u"Interest rate(s)", 12},
    {3, u"Mortality table", 4},
    {3, u"Age at time of selection", 4},
    {3, u"Cost of living adjustment(s).  (OPTIONAL)", 8},
    {3, u"Must provide valuation date when passing date of birth and date of selection for Age and SelectAge (OPTIONAL)", 8},
    {3, u"Controls what information is returned.  Default false, or zero.  (OPTIONAL)", 12},
    {3, u"Number of years deferred", 6},
    {3, u"Determines how mortality is handling during the deferral period.  Default = false, or 0.  (OPTIONAL)", 4},
    {3, u"Number of years of insurance coverage", 4},
    {3, u"Current age of insured1", 4},
    {3, u"Current age of insured2", 4},
    {3, u"Mortality table for life 1", 8},
    {3, u"Mortality table for life 2", 8},
    {3, u"Determines how mortality is handled during the deferral period.  Default = false, or 0.  (OPTIONAL)", 2},
    {3, u"Age at time of selection for life 1", 4},
    {3, u"Age at time of selection for life 2", 4},
    {3, u"Current age of life 1", 4},
    {3, u"Current age of life 2", 4},
    {3, u"Death benefits paid at the end of 1/PayModeth year", 4},
    {3, u"Age at time of selection for life 1 (OPTIONAL)", 4},
    {3, u"Age at time of selection for life 2 (OPTIONAL)", 4},
    {3, u"Cost of living adjustment (OPTIONAL)", 4},
    {3, u"Must provide valuation date when dates used for ages (OPTIONAL)", 4},
    {4, u"Project the limit from this year", 8},
    {4, u"Calculate the limit as of this year", 8},
    {4, u"Determines whether limit is rounded.  Default=true", 7},
    {4, u"Assumed growth rate in limit", 7},
    {4, u"Range holding the salary history", 2},
    {4, u"OPTIONAL Range holding bonus history", 2},
    {5, u"Current age", 6},
    {5, u"Mortality table ", 6},
    {5, u"opt Age at time of selection", 6},
    {5, u"Years projected", 2},
    {5, u"Current age of life 1", 5},
    {5, u"Current age of life 2", 5},
    {5, u"Years to survive", 3},
    {5, u" Mortality table for life 1", 5},
    {5, u" Mortality table for life 2", 5},
    {5, u"Age at time of selection for life 1 (OPTIONAL)", 5},
    {5, u"Age at time of selection for life 2 (OPTIONAL)", 5},
    {5, u"Choose how the service table will appear in Excel (OPTIONAL)", 2},
    {6, u"Properly formatted range of data", 2},
    {6, u"Input the record number to be returned", 2},
    {6, u"Specify how field types are used", 2},
    {6, u"Name of mortality table", 2},
    {6, u"Name of projection scale", 2},
    {7, u"Name of series getting additional rates", 2},
};

const CodeSet kCodeSets[] = {
    {u"CovComp", u"Request", ArgType::ShortInt, {0, 1, 2, 3, 4}},
    {u"SSBendPoint", u"BendPointNumber", ArgType::ShortInt, {1, 2}},
    {u"SSMaxPIA", u"PostDOTEarnings", ArgType::ShortInt, {0, 1}},
    {u"SSMaxPIA", u"Request", ArgType::ShortInt, {0, 1}},
    {u"FirstOfPlanYear", u"PlanYrStartMonth", ArgType::ShortInt, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {u"FirstOfNextPlanYear", u"PlanYrStartMonth", ArgType::ShortInt, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {u"USPensionLimit", u"LimitType", ArgType::ShortInt, {0, 1, 2, 3, 4, 5, 6}},
    {u"USPensionLimit", u"Request", ArgType::ShortInt, {0, 1, 2, 3, 4}},
    {u"qnHighAvg", u"AvgOption", ArgType::ShortInt, {0, 1}},
    {u"FinalAvgComp", u"Request", ArgType::ShortInt, {0, 1, 2, -1, -2}},
    {u"FinalAvgComp2", u"RaiseMonth", ArgType::ShortInt, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {u"FinalAvgComp2", u"MonthBonusPaid", ArgType::ShortInt, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {u"FinalAvgComp2", u"PlanYearStartMonth", ArgType::ShortInt, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {u"FinalAvgComp2", u"Request", ArgType::ShortInt, {0, 1, 2, -1, -2}},
    {u"tpx", u"Request", ArgType::ShortInt, {0, 1}},
    {u"qnServiceTable", u"DecrementTiming", ArgType::ShortInt, {-1, 0, 1, 2}},
    {u"qnServiceTable", u"TypeOfTables", ArgType::UnsignedShortInt, {0, 1, 2}},
    {u"qnServiceTable", u"Request", ArgType::UnsignedShortInt, {0, 1, 2}},
    {u"qnParse", u"IgnoreBlanks", ArgType::UnsignedShortInt, {0, 1}},
    {u"qnStack", u"Order", ArgType::ShortInt, {0, 1}},
    {u"qnUnstack", u"Order", ArgType::ShortInt, {0, 1}},
    {u"qnUserName", u"nameType", ArgType::ShortInt, {0, 1, 2, 3, 4}},
    {u"EmployeeExhibit", u"FieldTypeOptions", ArgType::ShortInt, {0, 1, 2}},
    {u"qnUniqueID", u"SizeOfID", ArgType::ShortInt, {7, 8, 9, 10, 11, 12, 13, 14}},
    {u"qnUniqueID", u"CaseSensitivity", ArgType::ShortInt, {0, 1}},
    {u"qnUniqueID", u"ReturnType", ArgType::ShortInt, {0, 1}},
    {u"qnEmployeeExhibit", u"FieldTypeOptions", ArgType::Int, {0, 1, 2}},
    {u"qnTableInfo", u"InfoRequested", ArgType::ShortInt, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    {u"qnSkip", u"Request", ArgType::ShortInt, {0, 1, 2}},
    {u"qnSortV", u"SortOrder", ArgType::ShortInt, {0, 1}},
    {u"qnCell", u"Info", ArgType::ShortInt, {1, 2, 3, 4}},
};

TEST(WorksheetRows, NamesHelpTopicsAndTypeTextsAsPrinted) {
  const auto all = AllRows();
  ASSERT_EQ(all.size(), std::size(kPrinted));
  for (std::size_t i = 0; i < all.size(); ++i) {
    const FunctionRow& row = *all[i];
    const PrintedRow& want = kPrinted[i];
    SCOPED_TRACE(Narrow(want.name));
    EXPECT_EQ(row.name, want.name);
    EXPECT_EQ(row.help, want.help);
    const auto [narrow, wide] = TypeTexts(row);
    EXPECT_EQ(narrow, want.xloper);
    EXPECT_EQ(wide, want.xloper12);
  }
}

TEST(WorksheetRows, CategoriesAndListsPerFamily) {
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(Narrow(f.category));
    int lists = 0, functionsWithLists = 0;
    for (const FunctionRow* row : f.rows) {
      EXPECT_EQ(row->category, f.category);
      int own = 0;
      for (const ArgRow& a : row->args)
        if (a.list && !a.list->items.empty()) ++own;
      lists += own;
      functionsWithLists += own > 0;
    }
    EXPECT_EQ(lists, f.wizardLists);
    EXPECT_EQ(functionsWithLists, f.functionsWithLists);
  }
  const int expected[] = {10, 30, 32, 12, 11, 13, 20, 10};
  for (std::size_t i = 0; i < std::size(kFamilies); ++i)
    EXPECT_EQ(kFamilies[i].rows.size(), static_cast<std::size_t>(expected[i]));
}

// Each row's flags, macro type, entry forms and result kind, named row by
// row: a count per flag value would pass two rows that swapped theirs.
TEST(WorksheetRows, FunctionFlagsMacroTypesAndEntryForms) {
  const std::set<std::u16string_view> noCalcInWizard = {
      u"ReversionAnnuity", u"qnServiceTable", u"EmployeeExhibit", u"qnCell",
      u"qnEmployeeExhibit", u"qnOrient", u"qnSkip", u"qnSortV",
      u"qnStack", u"qnTableInfo", u"qnUnstack"};
  const std::set<std::u16string_view> unflagged = {
      u"DetachAddinCleanup", u"TurboCalc",      u"qnCreateTable", u"qnCreateScale",    u"qnCreateSeries",
      u"qnAddRates",         u"qnDeleteRates",  u"qnDeleteNames", u"qnImportName",     u"qnHasAdminRights",
      u"qnSaveArrayGroup"};
  const std::set<std::u16string_view> hidden = {u"AboutQN", u"DetachAddinCleanup", u"TurboCalc",
                                                u"qnUserName"};
  const std::set<std::u16string_view> only12 = {u"DetachAddinCleanup", u"TurboCalc"};
  std::set<std::u16string_view> names;
  for (const FunctionRow* row : AllRows()) {
    SCOPED_TRACE(Narrow(row->name));
    EXPECT_TRUE(names.insert(row->name).second) << "named twice";
    const int flags = noCalcInWizard.count(row->name) ? 3
                      : unflagged.count(row->name)    ? 0
                      : row->name == u"qnRand"        ? 9
                                                      : 1;
    EXPECT_EQ(row->flags, flags);
    const bool command = row->category == ws::kCategoryCommands || row->name == u"qnValSvcTbl2";
    EXPECT_EQ(row->macroType, hidden.count(row->name) ? 0 : command ? 2 : 1);
    EXPECT_EQ(row->entryForms, only12.count(row->name) ? kEntry12Only : kEntryBoth);
    EXPECT_EQ(row->resultKind, row->name == u"qnRand" ? 'B' : 'U');
  }
}

// The kinds of value list, argument by argument where a count would hide a
// swap: the restricted lists with items are the code sets below, these are
// the restricted lists without items; every other list only suggests.
TEST(WorksheetRows, RestrictedListsWithoutItemsAndArgumentFlags) {
  std::vector<std::string> emptyRestricted;
  std::set<std::uint16_t> argFlags;
  for (const FunctionRow* row : AllRows()) {
    auto note = [&](const ArgRow& a) {
      argFlags.insert(a.flags);
      if (a.list && a.list->restricted && a.list->items.empty())
        emptyRestricted.push_back(Narrow(row->name) + " " + Narrow(a.name));
    };
    for (const ArgRow& a : row->args) {
      note(a);
      for (const ArgRow& m : a.members) note(m);
    }
  }
  EXPECT_EQ(emptyRestricted, (std::vector<std::string>{"qnValSvcTbl2 DecrementTiming", "qnValSvcTbl2 TypeOfTables",
                                                       "qnValSvcTbl2 Request"}));
  EXPECT_EQ(argFlags, (std::set<std::uint16_t>{0, 2, 16, 32, 48, 160, 224, 240}));
}

TEST(WorksheetRows, SharedHelpTextsAreUsedAsOftenAsTheTablesSay) {
  for (const HelpUse& h : kHelpUses) {
    SCOPED_TRACE(Narrow(h.text));
    int uses = 0;
    for (const FunctionRow* row : kFamilies[h.family].rows)
      for (const ArgRow& a : row->args) uses += a.help == h.text;
    EXPECT_EQ(uses, h.uses);
  }
}

TEST(WorksheetRows, CodeSetsAreTheRestrictedListsWithItems) {
  for (const CodeSet& set : kCodeSets) {
    SCOPED_TRACE(Narrow(set.function) + " " + Narrow(set.argument));
    const FunctionRow* row = FindRow(set.function);
    ASSERT_NE(row, nullptr);
    const ArgRow* arg = FindArg(*row, set.argument);
    ASSERT_NE(arg, nullptr);
    EXPECT_EQ(arg->type, set.elementType);
    ASSERT_NE(arg->list, nullptr);
    EXPECT_TRUE(arg->list->restricted);
    std::vector<int> codes;
    for (const ListItem& item : arg->list->items) codes.push_back(item.value);
    EXPECT_EQ(codes, set.codes);
  }
  // And no other list is restricted to its items.
  std::vector<std::string> listed, found;
  for (const CodeSet& set : kCodeSets) listed.push_back(Narrow(set.function) + " " + Narrow(set.argument));
  for (const FunctionRow* row : AllRows()) {
    auto note = [&](const ArgRow& a) {
      if (a.list && a.list->restricted && !a.list->items.empty())
        found.push_back(Narrow(row->name) + " " + Narrow(a.name));
    };
    for (const ArgRow& a : row->args) {
      note(a);
      for (const ArgRow& m : a.members) note(m);
    }
  }
  std::sort(listed.begin(), listed.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, listed);
}

// Defaults as the definition texts write them, and the argument types and
// flags that decide how an argument reaches its body.
TEST(WorksheetRows, ConversionRulesOfSelectedArguments) {
  struct Case {
    std::u16string_view function, argument;
    ArgType type;
    std::uint16_t flags;
    std::u16string_view defaultText;
  };
  const Case cases[] = {
      {u"ax", u"Request", ArgType::ShortInt, 160, u"0"},
      {u"nAAx", u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0"},
      {u"ReversionAnnuity", u"AnySpouse", ArgType::Boolean, 0, u""},
      {u"Age", u"AgeMethod", ArgType::ShortInt, 160, u"-1"},
      {u"qx", u"SelectAge", ArgType::ShortInt, 160, u"-1.0"},
      {u"tpx", u"SelectAge", ArgType::Double, 160, u"-1.0"},
      {u"tpx", u"Request", ArgType::ShortInt, 32, u""},
      {u"qnServiceTable", u"DecrementModelSize", ArgType::UnsignedShortInt, 240, u"1"},
      {u"CovComp", u"Request", ArgType::ShortInt, 32, u"0"},
      {u"CovCompTable", u"EarliestYearOfBirth", ArgType::Value, 0, u"1906"},
      {u"DBDollarLimit", u"IsRounded", ArgType::Boolean, 32, u"true"},
      {u"USPensionLimit", u"Request", ArgType::ShortInt, 240, u"0"},
      {u"FinalAvgComp2", u"LawYear", ArgType::Int, 160, u"2015"},
      {u"FinalAvgComp2", u"FutureTargetBonus", ArgType::Double, 240, u"0"},
      {u"FinalAvgComp2", u"AverageType", ArgType::String, 160, u"\"Months\""},
      {u"FinalAvgComp2", u"WholeMonthsOrYears", ArgType::Boolean, 160, u"false"},
      {u"FinalAvgComp2", u"SSDOC", ArgType::Double, 160, u"-1"},
      {u"qnStack", u"Order", ArgType::ShortInt, 16, u""},
      {u"qnTableName", u"RoundTo", ArgType::ShortInt, 160, u"-1"},
      {u"qnUniqueID", u"SizeOfID", ArgType::ShortInt, 240, u"12"},
      {u"qnInterestSeries", u"SearchOperator", ArgType::ShortInt, 32, u"-99"},
      {u"qnScaleRate", u"CalendarYear", ArgType::ShortInt, 160, u"-1.0"},
      {u"qnSortV", u"KeyColumn", ArgType::Int, 224, u"1"},
      {u"qnCell", u"sourceRange", ArgType::Reference, 0, u""},
      {u"qnGetDisplayNameList", u"Filter", ArgType::String, 0, u""},
      {u"qnSaveArrayGroup", u"theColumnWidths", ArgType::Double, 2, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.function) + " " + Narrow(c.argument));
    const ArgRow* arg = FindArg(*FindRow(c.function), c.argument);
    ASSERT_NE(arg, nullptr);
    EXPECT_EQ(arg->type, c.type);
    EXPECT_EQ(arg->flags, c.flags);
    EXPECT_EQ(arg->defaultText, c.defaultText);
  }
}

// Texts users see are kept letter for letter, odd blanks and typos included.
TEST(WorksheetRows, TextsKeptLetterForLetter) {
  struct Case {
    std::u16string_view function, argument;  // empty argument: the description
    std::u16string_view text;
  };
  const Case cases[] = {
      {u"mnaxy", u"", u"Deferred and temporary oint life annuity (paid until the first death)"},
      {u"qnUniqueID", u"", u"Return  a unique number using up to four inputs or ranges of inputs"},
      {u"qnCreateTable", u"", u""},
      {u"qnSaveArrayGroup", u"", u""},
      {u"ac", u"COLA", u"Cost of living adjustment(s)  (OPTIONAL)"},
      {u"qx", u"TableName", u"Mortality table "},
      {u"tpxy", u"TableName1", u" Mortality table for life 1"},
      {u"qnServiceTable", u"Gender",
       u"Input participan'ts gender.  Can be any string starting with M or F, or 1=Male and 2=Female."},
      {u"qnServiceTable", u"DecrementModelSize",
       u"Controls the number of rows or columns between each decrement displayed when the Request "
       u"is \"In rows\" or \"In columns\".  Default=1.  (OPTIONAL)"},
      {u"FinalAvgComp2", u"AveragePeriod", u"Number of months or years averaged "},
      {u"AAxy", u"PayMode", u"Death benefits paid at the end of 1/PayModeth year"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.function) + " " + Narrow(c.argument));
    const FunctionRow* row = FindRow(c.function);
    ASSERT_NE(row, nullptr);
    if (c.argument.empty()) {
      EXPECT_EQ(row->description, c.text);
    } else {
      const ArgRow* arg = FindArg(*row, c.argument);
      ASSERT_NE(arg, nullptr);
      EXPECT_EQ(arg->help, c.text);
    }
  }
}

TEST(WorksheetRows, AssumptionsIsTheOnlyArgumentGroup) {
  int groups = 0;
  for (const FunctionRow* row : AllRows())
    for (const ArgRow& a : row->args) groups += a.type == ArgType::Group;
  EXPECT_EQ(groups, 1);
  const ArgRow& group = FindRow(u"FinalAvgComp2")->args[0];
  EXPECT_EQ(group.name, u"Assumptions");
  EXPECT_EQ(group.type, ArgType::Group);
  EXPECT_EQ(group.flags, 0);
  EXPECT_TRUE(group.help.empty());
  EXPECT_TRUE(group.defaultText.empty());
  ASSERT_EQ(group.members.size(), 25u);
  EXPECT_EQ(group.members.front().name, u"DOB");
  EXPECT_EQ(group.members.back().name, u"PostDOTEarnings");
  // The pay-average pair differs only in the first argument and Request.
  const FunctionRow& first = *FindRow(u"FinalAvgComp");
  EXPECT_EQ(first.args[0].type, ArgType::Value);
  EXPECT_EQ(first.description, FindRow(u"FinalAvgComp2")->description);
}

}  // namespace
