// Worksheet rows of the plan-limit and pay-average functions.
// The texts are the ones Excel users see, kept letter for letter (typos and
// double blanks included): workbooks and help pages quote them.
// Every family file ends in the same form: an array of pointers to its rows,
// k<Family>Rows, in the order the descriptors are linked.
#pragma once

#include <string_view>

#include "addin/function_row.h"
#include "worksheet/categories.h"

namespace qn::worksheet::limits {

using addin::ArgRow;
using addin::ArgType;
using addin::FunctionRow;
using addin::ListItem;
using addin::ValueList;
using addin::kEntryBoth;
using addin::kThreadSafe;

// Argument help texts shared by several functions.
inline constexpr std::u16string_view kHelpLawYear =
    u"Project the limit from this year";
inline constexpr std::u16string_view kHelpLimitYear =
    u"Calculate the limit as of this year";
inline constexpr std::u16string_view kHelpIsRounded =
    u"Determines whether limit is rounded.  Default=true";
inline constexpr std::u16string_view kHelpLimitGrowth =
    u"Assumed growth rate in limit";
inline constexpr std::u16string_view kHelpSalaryHistory =
    u"Range holding the salary history";
inline constexpr std::u16string_view kHelpBonusHistory =
    u"OPTIONAL Range holding bonus history";

// Value lists, shared where functions offer the same choices.
inline constexpr ListItem kLimitTypeItems[] = {
    {0, u"Sec 401a Compensation"},
    {1, u"Sec 415 DB Dollar"},
    {2, u"Sec 415 DC Dollar"},
    {3, u"Sec 401k Deferral"},
    {4, u"Sec 401k SIMPLE Deferral"},
    {5, u"Sec 401k Catch Up"},
    {6, u"Sec 401k SIMPLE Catch Up"},
};
inline constexpr ValueList kLimitTypeList{true, kLimitTypeItems};

inline constexpr ListItem kUSPensionLimitRequestItems[] = {
    {0, u"Rounded limit"},
    {1, u"Unrounded limit"},
    {2, u"Description"},
    {3, u"Description w/ Comments"},
    {4, u"PublishedReference"},
};
inline constexpr ValueList kUSPensionLimitRequestList{true, kUSPensionLimitRequestItems};

inline constexpr ListItem kAvgOptionItems[] = {
    {0, u"Consecutive Avg"},
    {1, u"Non-consecutive Avg"},
};
inline constexpr ValueList kAvgOptionList{true, kAvgOptionItems};

inline constexpr ListItem kFinalAvgCompRequestItems[] = {
    {0, u"Value of final avg at DOT"},
    {1, u"Annual Projection Detail"},
    {2, u"Monthly Projection Detail"},
    {-1, u"Annual Projection Columns"},
    {-2, u"Monthly Projection Columns"},
};
inline constexpr ValueList kFinalAvgCompRequestList{true, kFinalAvgCompRequestItems};

inline constexpr ListItem kFinalAvgComp2RequestItems[] = {
    {0, u"Value of final avg at DOT"},
    {1, u"Detailed Exhibit"},
    {2, u"Annual Exhibit"},
    {-1, u"Sal Bon Projection"},
    {-2, u"Sal Bon Avg Projection"},
};
inline constexpr ValueList kFinalAvgComp2RequestList{true, kFinalAvgComp2RequestItems};

inline constexpr ListItem kMonthItems[] = {
    {1, u"January"},
    {2, u"February"},
    {3, u"March"},
    {4, u"April"},
    {5, u"May"},
    {6, u"June"},
    {7, u"July"},
    {8, u"August"},
    {9, u"September"},
    {10, u"October"},
    {11, u"November"},
    {12, u"December"},
};
inline constexpr ValueList kMonthList{true, kMonthItems};

inline constexpr ArgRow kDBDollarLimitArgs[] = {
    {u"LawYear", ArgType::Int, 0, {}, kHelpLawYear},
    {u"LimitYear", ArgType::Int, 0, {}, kHelpLimitYear},
    {u"CPI", ArgType::Double, 0, {}, u"Assumed growth rate in DB Limit"},
    {u"IsRounded", ArgType::Boolean, 32, u"true", kHelpIsRounded},
};
inline constexpr FunctionRow kDBDollarLimitRow{
    u"DBDollarLimit", 5040,
    u"Calculates the U.S. defined benefit dollar limit for a DB Plan.",
    kCategoryPension, 1, kThreadSafe, 'U', kEntryBoth, kDBDollarLimitArgs};

inline constexpr ArgRow kCompLimitArgs[] = {
    {u"LawYear", ArgType::Int, 0, {}, kHelpLawYear},
    {u"LimitYear", ArgType::Int, 0, {}, kHelpLimitYear},
    {u"CPI", ArgType::Double, 0, {}, kHelpLimitGrowth},
    {u"IsRounded", ArgType::Boolean, 32, u"true", kHelpIsRounded},
};
inline constexpr FunctionRow kCompLimitRow{
    u"CompLimit", 5030,
    u"Calculates the U.S. compensation limit for Sec 401 qualified plans.",
    kCategoryPension, 1, kThreadSafe, 'U', kEntryBoth, kCompLimitArgs};

inline constexpr ArgRow kDCDollarLimitArgs[] = {
    {u"LawYear", ArgType::Int, 0, {}, kHelpLawYear},
    {u"LimitYear", ArgType::Int, 0, {}, kHelpLimitYear},
    {u"CPI", ArgType::Double, 0, {}, kHelpLimitGrowth},
    {u"IsRounded", ArgType::Boolean, 32, u"true", kHelpIsRounded},
};
inline constexpr FunctionRow kDCDollarLimitRow{
    u"DCDollarLimit", 5050,
    u"Calculates the U.S. defined contribution limit for DC plans.",
    kCategoryPension, 1, kThreadSafe, 'U', kEntryBoth, kDCDollarLimitArgs};

inline constexpr ArgRow kDefLimitArgs[] = {
    {u"LawYear", ArgType::Int, 0, {}, kHelpLawYear},
    {u"LimitYear", ArgType::Int, 0, {}, kHelpLimitYear},
    {u"CPI", ArgType::Double, 0, {}, kHelpLimitGrowth},
    {u"IsRounded", ArgType::Boolean, 32, u"true", kHelpIsRounded},
};
inline constexpr FunctionRow kDefLimitRow{
    u"DefLimit", 5060,
    u"Maximum US 401(k) plan deferral.",
    kCategoryPension, 1, kThreadSafe, 'U', kEntryBoth, kDefLimitArgs};

inline constexpr ArgRow kDefLimitSimpleArgs[] = {
    {u"LawYear", ArgType::Int, 0, {}, kHelpLawYear},
    {u"LimitYear", ArgType::Int, 0, {}, kHelpLimitYear},
    {u"CPI", ArgType::Double, 0, {}, kHelpLimitGrowth},
    {u"IsRounded", ArgType::Boolean, 32, u"true", kHelpIsRounded},
};
inline constexpr FunctionRow kDefLimitSimpleRow{
    u"DefLimitSimple", 5070,
    u"Maximum SIMPLE US 401(k) plan deferral.",
    kCategoryPension, 1, kThreadSafe, 'U', kEntryBoth, kDefLimitSimpleArgs};

inline constexpr ArgRow kCatchUpLimitArgs[] = {
    {u"LawYear", ArgType::Int, 0, {}, kHelpLawYear},
    {u"LimitYear", ArgType::Int, 0, {}, kHelpLimitYear},
    {u"CPI", ArgType::Double, 0, {}, kHelpLimitGrowth},
    {u"IsRounded", ArgType::Boolean, 32, u"true", kHelpIsRounded},
};
inline constexpr FunctionRow kCatchUpLimitRow{
    u"CatchUpLimit", 5010,
    u"Maximum catch up deferral for US 401(k) plan.",
    kCategoryPension, 1, kThreadSafe, 'U', kEntryBoth, kCatchUpLimitArgs};

inline constexpr ArgRow kCatchUpLimitSimpleArgs[] = {
    {u"LawYear", ArgType::Int, 0, {}, kHelpLawYear},
    {u"LimitYear", ArgType::Int, 0, {}, kHelpLimitYear},
    {u"CPI", ArgType::Double, 0, {}, kHelpLimitGrowth},
    {u"IsRounded", ArgType::Boolean, 32, u"true", kHelpIsRounded},
};
inline constexpr FunctionRow kCatchUpLimitSimpleRow{
    u"CatchUpLimitSimple", 5020,
    u"Maximum SIMPLE catch up deferral for US 401(k) plan.",
    kCategoryPension, 1, kThreadSafe, 'U', kEntryBoth, kCatchUpLimitSimpleArgs};

inline constexpr ArgRow kUSPensionLimitArgs[] = {
    {u"LimitType", ArgType::ShortInt, 0, {}, u"Which limit?", &kLimitTypeList},
    {u"LawYear", ArgType::Int, 0, {}, kHelpLawYear},
    {u"LimitYear", ArgType::Int, 0, {}, kHelpLimitYear},
    {u"CPI", ArgType::Double, 0, {}, kHelpLimitGrowth},
    {u"Request", ArgType::ShortInt, 240, u"0",
        u"What info should be returned?", &kUSPensionLimitRequestList},
};
inline constexpr FunctionRow kUSPensionLimitRow{
    u"USPensionLimit", 5100,
    u"Calculates limits established on US pension plans.",
    kCategoryPension, 1, kThreadSafe, 'U', kEntryBoth, kUSPensionLimitArgs};

inline constexpr ArgRow kQnHighAvgArgs[] = {
    {u"CompData", ArgType::Value, 0, {}, u"Column or row of compensation values"},
    {u"NumberInAverage", ArgType::Int, 0, {}, u"Number of data items in average"},
    {u"AvgOption", ArgType::ShortInt, 224, u"0", u"Averaging Options", &kAvgOptionList},
};
inline constexpr FunctionRow kQnHighAvgRow{
    u"qnHighAvg", 5009,
    u"Calculates an average compensation from the compensation input.",
    kCategoryPension, 1, kThreadSafe, 'U', kEntryBoth, kQnHighAvgArgs};

inline constexpr ArgRow kFinalAvgCompArgs[] = {
    {u"Assumptions", ArgType::Value, 0, {}, u"Range holding the assumptions"},
    {u"SalaryHistory", ArgType::Value, 0, {}, kHelpSalaryHistory},
    {u"BonusHistory", ArgType::Value, 0, {}, kHelpBonusHistory},
    {u"Request", ArgType::ShortInt, 0, {}, u"Controls what is returned", &kFinalAvgCompRequestList},
};
inline constexpr FunctionRow kFinalAvgCompRow{
    u"FinalAvgComp", 5900,
    u"Projects salary and bonus and calculates final average compensation.",
    kCategoryPension, 1, kThreadSafe, 'U', kEntryBoth, kFinalAvgCompArgs};

// The members of the one argument group, Assumptions.
inline constexpr ArgRow kFinalAvgComp2AssumptionMembers[] = {
    {u"DOB", ArgType::Double, 0, {}, u"Date of Birth"},
    {u"DOH", ArgType::Double, 0, {}, u"Date of Hire"},
    {u"EarningsAsOf", ArgType::Double, 0, {}, u"Date the earnings history is current through"},
    {u"ValuationDate", ArgType::Double, 0, {}, u"Date of the valuation"},
    {u"DOT", ArgType::Double, 0, {}, u"Date of termination"},
    {u"CPI", ArgType::Double, 160, u"0", u"Assumed increases in consumer price index"},
    {u"NAWI", ArgType::Double, 160, u"0", u"Assumed increases in national average wage"},
    {u"LawYear", ArgType::Int, 160, u"2015", u"Year from which regulatory limits are projected"},
    {u"BackwardSalaryScale", ArgType::Double, 160, u"0", u"Assumed past increases in salary"},
    {u"ForwardSalaryScale", ArgType::Double, 160, u"0", u"Assumed future increases in salary"},
    {u"RaiseMonth", ArgType::ShortInt, 160, u"1", u"Month salaries raises occur", &kMonthList},
    {u"PastTargetBonus", ArgType::Double, 160, u"0", u"Assumed past bonus percent"},
    {u"FutureTargetBonus", ArgType::Double, 240, u"0", u"Assumed future bonus percent"},
    {u"MonthBonusPaid", ArgType::ShortInt, 160, u"1",
        u"Month bonus is determined and paid", &kMonthList},
    {u"BonusAllocationMethod", ArgType::String, 160, u"\"ToMonthPaid\"",
        u"Method used to allocate bonus to months"},
    {u"BonusCalcMethod", ArgType::String, 160, u"\"UsePriorCalendarYearSalary\"",
        u"Method used to calculate bonus"},
    {u"PlanYearStartMonth", ArgType::ShortInt, 160, u"1",
        u"Month starting the plan year", &kMonthList},
    {u"AveragePeriod", ArgType::Int, 160, u"1", u"Number of months or years averaged "},
    {u"LookbackPeriod", ArgType::Int, 160, u"1",
        u"Number of months or year in final average period"},
    {u"AverageType", ArgType::String, 160, u"\"Months\"", u"Method used to average"},
    {u"Consecutive", ArgType::Boolean, 160, u"true", u"True if average is consecutive, else false"},
    {u"WholeMonthsOrYears", ArgType::Boolean, 160, u"false",
        u"True if only whole months or years considered, else false"},
    {u"Apply401a17Limits", ArgType::Boolean, 160, u"0",
        u"True if compensation is limited to 401a17 limits"},
    {u"SSDOC", ArgType::Double, 160, u"-1", u"Social security date of commencement"},
    {u"PostDOTEarnings", ArgType::String, 160, u"\"Level\"",
        u"Assumed earnings after DOT for SS calcs"},
};
inline constexpr ArgRow kFinalAvgComp2Args[] = {
    {u"Assumptions", ArgType::Group, 0, {}, {}, nullptr, kFinalAvgComp2AssumptionMembers},
    {u"SalaryHistory", ArgType::Value, 0, {}, kHelpSalaryHistory},
    {u"BonusHistory", ArgType::Value, 0, {}, kHelpBonusHistory},
    // The published text went on to offer "-3=Annual Salary, Bonus if used,
    // Final Avg", a code the set refuses with #VALUE!; that clause is left out.
    {u"Request", ArgType::ShortInt, 0, {},
        u"Controls what is returned.  0 = Final Avg at DOT; 1=Annual Detail;  "
        u"2=Monthly Detail;  -1=Annual Salary;  -2=Annual Salary, Bonus,Total",
        &kFinalAvgComp2RequestList},
};
inline constexpr FunctionRow kFinalAvgComp2Row{
    u"FinalAvgComp2", 5901,
    u"Projects salary and bonus and calculates final average compensation.",
    kCategoryPension, 1, kThreadSafe, 'U', kEntryBoth, kFinalAvgComp2Args};

inline constexpr const FunctionRow* kPensionRows[] = {
    &kDBDollarLimitRow, &kCompLimitRow, &kDCDollarLimitRow, &kDefLimitRow,
    &kDefLimitSimpleRow, &kCatchUpLimitRow, &kCatchUpLimitSimpleRow,
    &kUSPensionLimitRow, &kQnHighAvgRow, &kFinalAvgCompRow, &kFinalAvgComp2Row,
};

}  // namespace qn::worksheet::limits
