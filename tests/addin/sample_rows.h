// A few real rows, copied from the worksheet families, on which the
// registration mechanism is tested without the whole table.
#pragma once

#include "addin/function_row.h"

namespace qn::addin::sample {

inline constexpr std::u16string_view kSocialSecurity = u"QN Social Security";

inline constexpr ListItem kCovCompRequestItems[] = {
    {0, u"Unrounded cov comp"}, {1, u"Table 1 cov comp"}, {2, u"Table 2 cov comp"},
    {3, u"Table 3 cov comp"},   {4, u"Detailed exhibit"},
};
inline constexpr ValueList kCovCompRequestList{true, kCovCompRequestItems};
inline constexpr ArgRow kCovCompArgs[] = {
    {u"LawYear", ArgType::Int, 0, {}, u"Project from this year"},
    {u"ProjectToYear", ArgType::Int, 0, {}, u"Calculate Covered Compensation in this year"},
    {u"NationalAvgWageIncreases", ArgType::Double, 0, {}, u"Assumed rate of increase in national avg wages"},
    {u"YearOfBirthOrDateOfBirth", ArgType::Double, 0, {}, u"Enter the year of birth or date of birth"},
    {u"Request", ArgType::ShortInt, kArgEmptyMissing, u"0", u"Controls what information is returned",
     &kCovCompRequestList},
};
inline constexpr FunctionRow kCovCompRow{u"CovComp", 6010, u"Calculates Covered Compensation",
                                         kSocialSecurity, 1, kThreadSafe, 'U', kEntryBoth, kCovCompArgs};

inline constexpr ArgRow kSSNRAArgs[] = {{u"DOB", ArgType::Int, 0, {}, u"Date of birth"}};
inline constexpr FunctionRow kSSNRARow{u"SSNRA", 6080, u"Social Security Normal Retirement Age",
                                       kSocialSecurity, 1, kThreadSafe, 'U', kEntryBoth, kSSNRAArgs};
inline constexpr FunctionRow kSSNAWRow{u"SSNAW", 6070, u"Calculate US National Average Wage",
                                       kSocialSecurity, 1, kThreadSafe, 'U', kEntryBoth, kSSNRAArgs};

inline constexpr ListItem kAxRequestItems[] = {
    {0, u"Function Value"},        {1, u"Per payment detail"},   {2, u"Annual detail"},
    {3, u"Quarterly detail"},      {-1, u"Single equivalent rate"}, {-2, u"Annual cash flow, PV"},
    {-3, u"Quarterly cash flow, PV"},
};
inline constexpr ValueList kAxRequestList{false, kAxRequestItems};
inline constexpr std::uint16_t kCodedValue = kArgEmptyMissing | kArgEmptyTextMissing;
inline constexpr ArgRow kAxArgs[] = {
    {u"Age", ArgType::Value, 0, {}, u"Current age of annuitant"},
    {u"PPY", ArgType::Value, 0, {}, u"Payments per year"},
    {u"InterestRate", ArgType::Value, 0, {}, u"Interest rate(s)"},
    {u"TableName", ArgType::Value, 0, {}, u"Mortality table"},
    {u"SelectAge", ArgType::Value, 0, {}, u"Age at time of selection"},
    {u"COLA", ArgType::Value, 0, {}, u"Cost of living adjustment(s).  (OPTIONAL)"},
    {u"IsImmediate", ArgType::Value, 0, {},
     u"If true, then annuity is deferred one period.  Default= false.  (OPTIONAL)"},
    {u"ValuationDate", ArgType::Value, 0, {},
     u"Must provide valuation date when passing date of birth and date of selection for Age and "
     u"SelectAge (OPTIONAL)"},
    {u"Request", ArgType::ShortInt, kCodedValue, u"0",
     u"Controls what information is returned.  Default false, or zero.  (OPTIONAL)", &kAxRequestList},
};
inline constexpr FunctionRow kAxRow{u"ax", 1001, u"Single life annuity", u"QN Annuity", 1, kThreadSafe, 'U',
                                    kEntryBoth, kAxArgs};

inline constexpr FunctionRow kQnRandRow{u"qnRand", 7040, u"Returns a random number between 0 and 1",
                                        u"QN Utility", 1, kThreadSafe | kVolatile, 'B', kEntryBoth, {}};
inline constexpr FunctionRow kAboutRow{u"AboutQN", 7907, u"Returns information about this version of Quennel",
                                       u"QN Utility", 0, kThreadSafe, 'U', kEntryBoth, {}};
inline constexpr FunctionRow kDetachRow{u"DetachAddinCleanup", 7903, u"Called to cleanup after detaching",
                                        u"QN Utility", 0, 0, 'U', kEntry12Only, {}};
inline constexpr FunctionRow kAdminRow{u"qnHasAdminRights", 0,
                                       u"Returns true if the user has admin rights else false", u"10", 2, 0,
                                       'U', kEntryBoth, {}};
inline constexpr ArgRow kDaysInYearArgs[] = {{u"Value", ArgType::Double, 0, {}, u"Input date or year"}};
inline constexpr FunctionRow kDaysInYearRow{
    u"DaysInYear", 4008, u"Calculate the number of days in the year.  Can input a DATE or a year.", u"QN Date",
    1, kThreadSafe, 'U', kEntryBoth, kDaysInYearArgs};
inline constexpr ArgRow kAdvanceDateArgs[] = {
    {u"InitialDate", ArgType::Double, 0, {}, u"Date to advance"},
    {u"Years", ArgType::ShortInt, 0, {}, u"Years to advance"},
};
inline constexpr FunctionRow kAdvanceDateRow{u"AdvanceDate", 4010, u"Advance a date by years, months and days",
                                             u"QN Date", 1, kThreadSafe, 'U', kEntryBoth, kAdvanceDateArgs};

// The pay-average function with its assumptions group cut to three members
// and its history arguments to one.
inline constexpr ListItem kMonthItems[] = {{1, u"January"}, {2, u"February"}, {3, u"March"},
                                           {4, u"April"},   {5, u"May"},      {6, u"June"},
                                           {7, u"July"},    {8, u"August"},   {9, u"September"},
                                           {10, u"October"}, {11, u"November"}, {12, u"December"}};
inline constexpr ValueList kMonthList{true, kMonthItems};
inline constexpr ArgRow kAssumptionMembers[] = {
    {u"DOB", ArgType::Double, 0, {}, u"Date of Birth"},
    {u"RaiseMonth", ArgType::ShortInt, kCodedValue, u"1", u"Month salaries raises occur", &kMonthList},
    {u"AverageType", ArgType::String, kCodedValue, u"\"Months\"", u"Method used to average"},
};
inline constexpr ListItem kPayAverageRequestItems[] = {{0, u"Value of final avg at DOT"},
                                                       {1, u"Detailed Exhibit"},
                                                       {2, u"Annual Exhibit"},
                                                       {-1, u"Sal Bon Projection"},
                                                       {-2, u"Sal Bon Avg Projection"}};
inline constexpr ValueList kPayAverageRequestList{true, kPayAverageRequestItems};
inline constexpr ArgRow kPayAverageArgs[] = {
    {u"Assumptions", ArgType::Group, 0, {}, {}, nullptr, kAssumptionMembers},
    {u"SalaryHistory", ArgType::Value, 0, {}, u"Range holding the salary history"},
    {u"Request", ArgType::ShortInt, 0, {}, u"Controls what is returned", &kPayAverageRequestList},
};
inline constexpr FunctionRow kPayAverageRow{
    u"FinalAvgComp2", 5901, u"Projects salary and bonus and calculates final average compensation.",
    u"QN Pension", 1, kThreadSafe, 'U', kEntryBoth, kPayAverageArgs};

inline constexpr ListItem kServiceRequestItems[] = {
    {0, u"In columns"}, {1, u"In rows"}, {2, u"In table (checking)"}};
inline constexpr ValueList kServiceRequestList{true, kServiceRequestItems};
inline constexpr ListItem kTimingItems[] = {
    {-1, u"Beginning of year"}, {0, u"Middle of year"}, {1, u"End of year"}, {2, u"On birthday"}};
inline constexpr ValueList kTimingList{true, kTimingItems};
inline constexpr ArgRow kServiceTableArgs[] = {
    {u"DecrementTiming", ArgType::ShortInt, 48, {},
     u"Choose when the decrements will occur within each year (OPTIONAL)", &kTimingList},
    {u"Request", ArgType::UnsignedShortInt, 48, {},
     u"Choose how the service table will appear in Excel (OPTIONAL)", &kServiceRequestList},
    {u"DecrementModelSize", ArgType::UnsignedShortInt, 240, u"1",
     u"Controls the number of rows or columns between each decrement displayed when the Request is \"In "
     u"rows\" or \"In columns\".  Default=1.  (OPTIONAL)"},
};
inline constexpr FunctionRow kServiceTableRow{
    u"qnServiceTable", 3010, u"Returns a service table reflecting the tables and options choosen",
    u"QN Population", 1, kThreadSafe | kNoCalcInWizard, 'U', kEntryBoth, kServiceTableArgs};

// Three of the command's eleven arguments.
inline constexpr ArgRow kSaveArrayGroupArgs[] = {
    {u"AreValuesReversed", ArgType::ShortInt, 0, {}, u"0 if values are not reversed, else not zero"},
    {u"theComments", ArgType::String, kArgArray, {}, u"Comments in appropriate cells"},
    {u"theColumnWidths", ArgType::Double, kArgArray, {}, u"Column widths when displayed"},
};
inline constexpr FunctionRow kSaveArrayGroupRow{u"qnSaveArrayGroup", 0, u"", u"10", 2, 0, 'U', kEntryBoth,
                                                kSaveArrayGroupArgs};

inline constexpr ListItem kFieldTypeItems[] = {
    {0, u"Use field types"}, {1, u"Field types not checked"}, {2, u"No field types"}};
inline constexpr ValueList kFieldTypeList{true, kFieldTypeItems};
inline constexpr ArgRow kExhibitArgs[] = {
    {u"FieldTypeOptions", ArgType::Int, 224, u"0", u"Specify how field types are used", &kFieldTypeList}};
inline constexpr FunctionRow kExhibitRow{u"qnEmployeeExhibit", 7009, u"Returns an individual record from data",
                                         u"QN Utility", 1,
                                         kThreadSafe | kNoCalcInWizard, 'U', kEntryBoth, kExhibitArgs};

}  // namespace qn::addin::sample
