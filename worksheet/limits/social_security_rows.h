// Worksheet rows of the Social Security functions.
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
inline constexpr std::u16string_view kHelpSSLawYear = u"Project from this year";
inline constexpr std::u16string_view kHelpDateOfBirth = u"Date of birth";
inline constexpr std::u16string_view kHelpAvgWageIncrease =
    u"Assumed rate of increase in national avg wages";
inline constexpr std::u16string_view kHelpRequest =
    u"Controls what information is returned";
inline constexpr std::u16string_view kHelpAverageWageIncreases =
    u"Assumed rate of increases in national average wage";

// Value lists, shared where functions offer the same choices.
inline constexpr ListItem kCovCompRequestItems[] = {
    {0, u"Unrounded cov comp"},
    {1, u"Table 1 cov comp"},
    {2, u"Table 2 cov comp"},
    {3, u"Table 3 cov comp"},
    {4, u"Detailed exhibit"},
};
inline constexpr ValueList kCovCompRequestList{true, kCovCompRequestItems};

inline constexpr ListItem kBendPointNumberItems[] = {
    {1, u"1st Bend Point"},
    {2, u"2nd Bend Point"},
};
inline constexpr ValueList kBendPointNumberList{true, kBendPointNumberItems};

inline constexpr ListItem kPostDOTEarningsItems[] = {
    {0, u"Earnings zero"},
    {1, u"Earnings level"},
};
inline constexpr ValueList kPostDOTEarningsList{true, kPostDOTEarningsItems};

inline constexpr ListItem kSSMaxPIARequestItems[] = {
    {0, u"Value of maximum PIA"},
    {1, u"Exhibit showing calculation"},
};
inline constexpr ValueList kSSMaxPIARequestList{true, kSSMaxPIARequestItems};

inline constexpr ArgRow kSSNAWArgs[] = {
    {u"LawYear", ArgType::Int, 0, {}, kHelpSSLawYear},
    {u"ProjectToYear", ArgType::Int, 0, {}, u"Calculate nat'l avg wages in this year"},
    {u"NationalAvgWageIncreases", ArgType::Double, 0, {}, u"Assumed rate of increases in NAW"},
};
inline constexpr FunctionRow kSSNAWRow{
    u"SSNAW", 6070,
    u"Calculate US National Average Wage",
    kCategorySocialSecurity, 1, kThreadSafe, 'U', kEntryBoth, kSSNAWArgs};

inline constexpr ArgRow kSSNRAArgs[] = {
    {u"DOB", ArgType::Int, 0, {}, kHelpDateOfBirth},
};
inline constexpr FunctionRow kSSNRARow{
    u"SSNRA", 6080,
    u"Social Security Normal Retirement Age",
    kCategorySocialSecurity, 1, kThreadSafe, 'U', kEntryBoth, kSSNRAArgs};

inline constexpr ArgRow kSSNRDateArgs[] = {
    {u"DOB", ArgType::Int, 0, {}, kHelpDateOfBirth},
};
inline constexpr FunctionRow kSSNRDateRow{
    u"SSNRDate", 6090,
    u"Social Security Normal Retirement Date",
    kCategorySocialSecurity, 1, kThreadSafe, 'U', kEntryBoth, kSSNRDateArgs};

inline constexpr ArgRow kSSERDateArgs[] = {
    {u"DOB", ArgType::Int, 0, {}, kHelpDateOfBirth},
};
inline constexpr FunctionRow kSSERDateRow{
    u"SSERDate", 6050,
    u"Social Security Earliest Retirement Date",
    kCategorySocialSecurity, 1, kThreadSafe, 'U', kEntryBoth, kSSERDateArgs};

inline constexpr ArgRow kSSEntitlementDateArgs[] = {
    {u"DOB", ArgType::Int, 0, {}, kHelpDateOfBirth},
};
inline constexpr FunctionRow kSSEntitlementDateRow{
    u"SSEntitlementDate", 6040,
    u"Date entitled to Social Security",
    kCategorySocialSecurity, 1, kThreadSafe, 'U', kEntryBoth, kSSEntitlementDateArgs};

inline constexpr ArgRow kCovCompArgs[] = {
    {u"LawYear", ArgType::Int, 0, {}, kHelpSSLawYear},
    {u"ProjectToYear", ArgType::Int, 0, {}, u"Calculate Covered Compensation in this year"},
    {u"NationalAvgWageIncreases", ArgType::Double, 0, {}, kHelpAvgWageIncrease},
    {u"YearOfBirthOrDateOfBirth", ArgType::Double, 0, {},
        u"Enter the year of birth or date of birth"},
    {u"Request", ArgType::ShortInt, 32, u"0", kHelpRequest, &kCovCompRequestList},
};
inline constexpr FunctionRow kCovCompRow{
    u"CovComp", 6010,
    u"Calculates Covered Compensation",
    kCategorySocialSecurity, 1, kThreadSafe, 'U', kEntryBoth, kCovCompArgs};

inline constexpr ArgRow kCovCompTableArgs[] = {
    {u"LawYear", ArgType::Int, 0, {}, kHelpSSLawYear},
    {u"TableYear", ArgType::Int, 0, {}, u"Calculate table for this year"},
    {u"NationalAvgWageIncreases", ArgType::Double, 0, {}, kHelpAvgWageIncrease},
    {u"EarliestYearOfBirth", ArgType::Value, 0, u"1906", u"Earliest year of birth in table"},
};
inline constexpr FunctionRow kCovCompTableRow{
    u"CovCompTable", 6020,
    u"Calculates Covered Compensation",
    kCategorySocialSecurity, 1, kThreadSafe, 'U', kEntryBoth, kCovCompTableArgs};

inline constexpr ArgRow kSSTWBArgs[] = {
    {u"LawYear", ArgType::Int, 0, {}, kHelpSSLawYear},
    {u"ProjectToYear", ArgType::Int, 0, {}, u"Calculate taxable wage base for this year"},
    {u"NationalAvgWageIncreases", ArgType::Double, 0, {}, kHelpAverageWageIncreases},
};
inline constexpr FunctionRow kSSTWBRow{
    u"SSTWB", 6100,
    u"US Social Security Taxable Wage Base",
    kCategorySocialSecurity, 1, kThreadSafe, 'U', kEntryBoth, kSSTWBArgs};

inline constexpr ArgRow kSSBendPointArgs[] = {
    {u"LawYear", ArgType::Int, 0, {}, kHelpSSLawYear},
    {u"ProjectToYear", ArgType::Int, 0, {}, u"Calculate bend point to in this year"},
    {u"NationalAvgWageIncreases", ArgType::Double, 0, {}, kHelpAverageWageIncreases},
    {u"BendPointNumber", ArgType::ShortInt, 0, {},
        u"Enter 1st or 2nd bend point", &kBendPointNumberList},
};
inline constexpr FunctionRow kSSBendPointRow{
    u"SSBendPoint", 6030,
    u"Calculate a Social Security PIA bend point",
    kCategorySocialSecurity, 1, kThreadSafe, 'U', kEntryBoth, kSSBendPointArgs};

inline constexpr ArgRow kSSMaxPIAArgs[] = {
    {u"LawYear", ArgType::Int, 0, {}, u"Law year of calculation"},
    {u"DOB", ArgType::Value, 0, {}, kHelpDateOfBirth},
    {u"DOT", ArgType::Value, 0, {}, u"Date of termination"},
    {u"SSDOC", ArgType::Value, 0, {}, u"Social security benefit commencement date"},
    {u"PostDOTEarnings", ArgType::ShortInt, 0, {},
        u"Assumption about earnings after date of termination", &kPostDOTEarningsList},
    {u"CPI", ArgType::Value, 0, {}, u"CPI inflation assumption"},
    {u"NAWI", ArgType::Value, 0, {}, u"National average wage increase assumption"},
    {u"Request", ArgType::ShortInt, 0, {}, kHelpRequest, &kSSMaxPIARequestList},
};
inline constexpr FunctionRow kSSMaxPIARow{
    u"SSMaxPIA", 6060,
    u"Maximum primary insurance amount possible",
    kCategorySocialSecurity, 1, kThreadSafe, 'U', kEntryBoth, kSSMaxPIAArgs};

inline constexpr const FunctionRow* kSocialSecurityRows[] = {
    &kSSNAWRow, &kSSNRARow, &kSSNRDateRow, &kSSERDateRow,
    &kSSEntitlementDateRow, &kCovCompRow, &kCovCompTableRow, &kSSTWBRow,
    &kSSBendPointRow, &kSSMaxPIARow,
};

}  // namespace qn::worksheet::limits
