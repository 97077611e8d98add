// Worksheet rows of the date functions: ages, service, target dates, month and
// year boundaries, plan years.
// The texts are the ones Excel users see, kept letter for letter (typos and
// double blanks included): workbooks and help pages quote them.
// Every family file ends in the same form: an array of pointers to its rows,
// k<Family>Rows, in the order the descriptors are linked.
#pragma once

#include <string_view>

#include "addin/function_row.h"
#include "worksheet/categories.h"

namespace qn::worksheet::life {

using addin::ArgRow;
using addin::ArgType;
using addin::FailureAnswer;
using addin::FunctionRow;
using addin::ListItem;
using addin::ValueList;
using addin::kEntryBoth;
using addin::kThreadSafe;

// Argument help texts shared by several functions.
inline constexpr std::u16string_view kHelpDateOfBirth = u"Date of birth";
inline constexpr std::u16string_view kHelpDateOfCalculation =
    u"Date of calculation";
inline constexpr std::u16string_view kHelpAgeMethod =
    u"Method used to calculate age.  Uses DefaultAgeMethod if not specified. "
    u"(OPTIONAL)";
inline constexpr std::u16string_view kHelpDateOfHire = u"Date of hire";
inline constexpr std::u16string_view kHelpServiceMethod =
    u"Method used to calculate service.  Uses DefaultServiceMethod if not "
    u"provided. (OPTIONAL)";
inline constexpr std::u16string_view kHelpTargetAge = u"Target age";
inline constexpr std::u16string_view kHelpTargetService = u"Target service";
inline constexpr std::u16string_view kHelpTargetPoints = u"Target points";
inline constexpr std::u16string_view kHelpInputDate = u"Input date";
inline constexpr std::u16string_view kHelpPlanYearStartMonth =
    u"The month that starts the plan year";

// Value lists, shared where functions offer the same choices.
inline constexpr ListItem kAgeMethodItems[] = {
    {0, u"Elapsed days"},
    {1, u"Elapsed months"},
    {2, u"Calendar elapsed days"},
    {3, u"Calendar elapsed months"},
    {4, u"Age nearest birthday"},
    {5, u"Age last birthday"},
    {6, u"Age nearest month"},
    {7, u"Age last month"},
};
inline constexpr ValueList kAgeMethodList{false, kAgeMethodItems};

inline constexpr ListItem kServiceMethodItems[] = {
    {0, u"Elapsed days"},
    {1, u"Elapsed months"},
    {2, u"Calendar elapsed days"},
    {3, u"Calendar elapsed months"},
    {4, u"Whole years"},
    {5, u"Whole months"},
    {6, u"Round years"},
    {7, u"Round months"},
    {8, u"Calendar whole years"},
    {9, u"Calendar whole months"},
    {10, u"Calendar round years"},
    {11, u"Calendar round months"},
    {12, u"Coincident with or next months"},
    {13, u"Thousand hour rule"},
};
inline constexpr ValueList kServiceMethodList{false, kServiceMethodItems};

inline constexpr ListItem kPlanYearStartMonthItems[] = {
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
inline constexpr ValueList kPlanYearStartMonthList{true, kPlanYearStartMonthItems};

inline constexpr ArgRow kAgeArgs[] = {
    {u"DOB", ArgType::Value, 0, {}, kHelpDateOfBirth},
    {u"DOC", ArgType::Value, 0, {}, kHelpDateOfCalculation},
    {u"AgeMethod", ArgType::ShortInt, 160, u"-1", kHelpAgeMethod, &kAgeMethodList},
};
inline constexpr FunctionRow kAgeRow{
    u"Age", 4020,
    u"Calculate the age of an individual",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kAgeArgs};

inline constexpr ArgRow kIsLeapYearArgs[] = {
    {u"Value", ArgType::Double, 0, {}, u"Enter a Date or Year"},
};
inline constexpr FunctionRow kIsLeapYearRow{
    u"IsLeapYear", 4210,
    u"True if a leap year, else False",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kIsLeapYearArgs, FailureAnswer::HookText};

inline constexpr ArgRow kServiceArgs[] = {
    {u"DOH", ArgType::Value, 0, {}, kHelpDateOfHire},
    {u"DOC", ArgType::Value, 0, {}, kHelpDateOfCalculation},
    {u"ServiceMethod", ArgType::ShortInt, 160, u"-1", kHelpServiceMethod, &kServiceMethodList},
};
inline constexpr FunctionRow kServiceRow{
    u"Service", 4280,
    u"Calculate years of service",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kServiceArgs};

inline constexpr ArgRow kAdvanceDateArgs[] = {
    {u"InitialDate", ArgType::Double, 0, {}, u"Date to advance"},
    {u"Years", ArgType::ShortInt, 0, {}, u"Years to advance"},
    {u"Months", ArgType::ShortInt, 0, {}, u"Months to advance"},
    {u"Days", ArgType::ShortInt, 0, {}, u"Days to advance"},
};
inline constexpr FunctionRow kAdvanceDateRow{
    u"AdvanceDate", 4010,
    u"Advance a date by years, months and days",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kAdvanceDateArgs, FailureAnswer::HookText};

inline constexpr ArgRow kAgeDateArgs[] = {
    {u"DOB", ArgType::Double, 0, {}, kHelpDateOfBirth},
    {u"TargetAge", ArgType::Double, 0, {}, kHelpTargetAge},
    {u"AgeMethod", ArgType::ShortInt, 160, u"-1", kHelpAgeMethod, &kAgeMethodList},
};
inline constexpr FunctionRow kAgeDateRow{
    u"AgeDate", 4030,
    u"Returns the date an individual attains TargetAge",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kAgeDateArgs};

inline constexpr ArgRow kServiceDateArgs[] = {
    {u"DOH", ArgType::Double, 0, {}, kHelpDateOfHire},
    {u"TargetService", ArgType::Double, 0, {}, kHelpTargetService},
    {u"ServiceMethod", ArgType::ShortInt, 160, u"-1", kHelpServiceMethod, &kServiceMethodList},
};
inline constexpr FunctionRow kServiceDateRow{
    u"ServiceDate", 4290,
    u"Retruns the date an individual attains TargetService",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kServiceDateArgs};

inline constexpr ArgRow kAgeSvcDateArgs[] = {
    {u"DOB", ArgType::Double, 0, {}, kHelpDateOfBirth},
    {u"DOH", ArgType::Double, 0, {}, kHelpDateOfHire},
    {u"TargetAge", ArgType::Double, 0, {}, kHelpTargetAge},
    {u"TargetService", ArgType::Double, 0, {}, kHelpTargetService},
    {u"AgeMethod", ArgType::ShortInt, 160, u"-1",
        u"Method used to calculate age.  Uses DefaultAgeMethod if not provided.  "
        u"(OPTIONAL)", &kAgeMethodList},
    {u"ServiceMethod", ArgType::ShortInt, 160, u"-1", kHelpServiceMethod, &kServiceMethodList},
};
inline constexpr FunctionRow kAgeSvcDateRow{
    u"AgeSvcDate", 4040,
    u"Calculate the 1st date at which an individual will satisfy both an age and "
    u"service requirement.",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kAgeSvcDateArgs};

inline constexpr ArgRow kPointsDateArgs[] = {
    {u"DOB", ArgType::Double, 0, {}, kHelpDateOfBirth},
    {u"DOH", ArgType::Double, 0, {}, kHelpDateOfHire},
    {u"TargetPoints", ArgType::Double, 0, {}, kHelpTargetPoints},
    {u"AgeMethod", ArgType::ShortInt, 160, u"-1",
        u"Method used to calculate age.  Default is 0. (OPTIONAL)", &kAgeMethodList},
    {u"ServiceMethod", ArgType::ShortInt, 160, u"-1", kHelpServiceMethod, &kServiceMethodList},
};
inline constexpr FunctionRow kPointsDateRow{
    u"PointsDate", 4250,
    u"Returns 1st date at which the sum of age and service is at least "
    u"TargetPoints",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kPointsDateArgs};

inline constexpr ArgRow kAgeSvcPointsDateArgs[] = {
    {u"DOB", ArgType::Double, 0, {}, kHelpDateOfBirth},
    {u"DOH", ArgType::Double, 0, {}, kHelpDateOfHire},
    {u"TargetAge", ArgType::Double, 0, {}, kHelpTargetAge},
    {u"TargetService", ArgType::Double, 0, {}, kHelpTargetService},
    {u"TargetPoints", ArgType::Double, 0, {}, kHelpTargetPoints},
    {u"AgeMethod", ArgType::ShortInt, 160, u"-1",
        u"Method used to calculate age.  Default is DefaultAgeMethod in not "
        u"provided. (OPTIONAL)", &kAgeMethodList},
    {u"ServiceMethod", ArgType::ShortInt, 160, u"-1", kHelpServiceMethod, &kServiceMethodList},
};
inline constexpr FunctionRow kAgeSvcPointsDateRow{
    u"AgeSvcPointsDate", 4050,
    u"Returns earliest date that either AgeService or Points is attained",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kAgeSvcPointsDateArgs};

inline constexpr ArgRow kCWONArgs[] = {
    {u"DateValue", ArgType::Double, 0, {}, kHelpInputDate},
};
inline constexpr FunctionRow kCWONRow{
    u"CWON", 4060,
    u"Calculate the 1st day of the calendar month which is coincident with or "
    u"next following DATEVALUE",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kCWONArgs, FailureAnswer::HookText};

inline constexpr ArgRow kFirstOfMonthArgs[] = {
    {u"DateValue", ArgType::Double, 0, {}, kHelpInputDate},
};
inline constexpr FunctionRow kFirstOfMonthRow{
    u"FirstOfMonth", 4150,
    u"Calculate the first day of the calendar month of DATEVALUE",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kFirstOfMonthArgs, FailureAnswer::HookText};

inline constexpr ArgRow kFirstOfNextMonthArgs[] = {
    {u"DateValue", ArgType::Double, 0, {}, kHelpInputDate},
};
inline constexpr FunctionRow kFirstOfNextMonthRow{
    u"FirstOfNextMonth", 4160,
    u"Calculate the first day of the calendar month following DATEVALUE",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kFirstOfNextMonthArgs, FailureAnswer::HookText};

inline constexpr ArgRow kNearestMonthArgs[] = {
    {u"DateValue", ArgType::Double, 0, {}, kHelpInputDate},
};
inline constexpr FunctionRow kNearestMonthRow{
    u"NearestMonth", 4230,
    u"Calculate the first day of the calendar month nearest DATEVALUE",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kNearestMonthArgs, FailureAnswer::HookText};

inline constexpr ArgRow kFirstOfYearArgs[] = {
    {u"DateValue", ArgType::Double, 0, {}, kHelpInputDate},
};
inline constexpr FunctionRow kFirstOfYearRow{
    u"FirstOfYear", 4180,
    u"Calculate the date that is on January 1st in the year of DATEVALUE",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kFirstOfYearArgs, FailureAnswer::HookText};

inline constexpr ArgRow kFirstOfNextYearArgs[] = {
    {u"DateValue", ArgType::Double, 0, {}, kHelpInputDate},
};
inline constexpr FunctionRow kFirstOfNextYearRow{
    u"FirstOfNextYear", 4170,
    u"Calculate the date that is on January 1st in the year following DATEVALUE",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kFirstOfNextYearArgs, FailureAnswer::HookText};

inline constexpr ArgRow kNearestYearArgs[] = {
    {u"DateValue", ArgType::Double, 0, {}, kHelpInputDate},
};
inline constexpr FunctionRow kNearestYearRow{
    u"NearestYear", 4240,
    u"Calculate the date that is on January 1st in the year nearest DATEVALUE",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kNearestYearArgs, FailureAnswer::HookText};

inline constexpr ArgRow kDaysInMonthArgs[] = {
    {u"DateValue", ArgType::Double, 0, {}, kHelpInputDate},
};
inline constexpr FunctionRow kDaysInMonthRow{
    u"DaysInMonth", 4080,
    u"Calculate the number of days in the month of DATEVALUE",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kDaysInMonthArgs, FailureAnswer::HookText};

inline constexpr ArgRow kEDaysInMonthArgs[] = {
    {u"DateValue", ArgType::Double, 0, {}, kHelpInputDate},
};
inline constexpr FunctionRow kEDaysInMonthRow{
    u"eDaysInMonth", 4110,
    u"Calculate the number of past days in the month of DATEVALUE",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kEDaysInMonthArgs, FailureAnswer::HookText};

inline constexpr ArgRow kRDaysInMonthArgs[] = {
    {u"DateValue", ArgType::Double, 0, {}, kHelpInputDate},
};
inline constexpr FunctionRow kRDaysInMonthRow{
    u"rDaysInMonth", 4260,
    u"Calculate the number of future days in the month of DATEVALUE",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kRDaysInMonthArgs, FailureAnswer::HookText};

inline constexpr ArgRow kEDaysInYearArgs[] = {
    {u"DateValue", ArgType::Double, 0, {}, kHelpInputDate},
};
inline constexpr FunctionRow kEDaysInYearRow{
    u"eDaysInYear", 4120,
    u"Calculate the number of past days in the year of DATEVALUE",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kEDaysInYearArgs, FailureAnswer::HookText};

inline constexpr ArgRow kRDaysInYearArgs[] = {
    {u"DateValue", ArgType::Double, 0, {}, kHelpInputDate},
};
inline constexpr FunctionRow kRDaysInYearRow{
    u"rDaysInYear", 4270,
    u"Calculate the number of future days in the year of DATEVALUE",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kRDaysInYearArgs, FailureAnswer::HookText};

inline constexpr ArgRow kDaysInYearArgs[] = {
    {u"Value", ArgType::Double, 0, {}, u"Input date or year"},
};
inline constexpr FunctionRow kDaysInYearRow{
    u"DaysInYear", 4008,
    u"Calculate the number of days in the year.  Can input a DATE or a year.",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kDaysInYearArgs, FailureAnswer::HookText};

inline constexpr ArgRow kImpliedDOBArgs[] = {
    {u"ValuationDate", ArgType::Double, 0, {}, u"Date of target age"},
    {u"TargetAge", ArgType::Double, 0, {}, kHelpTargetAge},
    {u"AgeMethod", ArgType::ShortInt, 160, u"-1",
        u"Method used to calculate age.  Uses DefaultAgeMethod if not provided. "
        u"(OPTIONAL)", &kAgeMethodList},
};
inline constexpr FunctionRow kImpliedDOBRow{
    u"ImpliedDOB", 4190,
    u"Returns the implied date of birth from a valuation date and target age",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kImpliedDOBArgs};

inline constexpr ArgRow kImpliedDOHArgs[] = {
    {u"ValuationDate", ArgType::Double, 0, {}, u"Date of target service"},
    {u"TargetService", ArgType::Double, 0, {}, u"Target service as of valuation date"},
    {u"ServiceMethod", ArgType::ShortInt, 160, u"-1", kHelpServiceMethod, &kServiceMethodList},
};
inline constexpr FunctionRow kImpliedDOHRow{
    u"ImpliedDOH", 4200,
    u"Returns the implied date of hire from a valuation date and target service",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kImpliedDOHArgs};

inline constexpr ArgRow kDateToDMYArgs[] = {
    {u"ExcelDate", ArgType::Double, 0, {}, u"Date to convert"},
};
inline constexpr FunctionRow kDateToDMYRow{
    u"DateToDMY", 4070,
    u"Convert Excel date into correct day, month, and year.  Returns 3 values in "
    u"one row.",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kDateToDMYArgs};

inline constexpr ArgRow kDMYToDateArgs[] = {
    {u"Day", ArgType::Int, 0, {}, u"Day of date"},
    {u"Month", ArgType::Int, 0, {}, u"Month of date"},
    {u"Year", ArgType::Int, 0, {}, u"Year of date"},
};
inline constexpr FunctionRow kDMYToDateRow{
    u"DMYToDate", 4100,
    u"Convert a day, month, and year into an Excel date",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kDMYToDateArgs};

inline constexpr ArgRow kKHourServiceArgs[] = {
    {u"DOH", ArgType::Value, 0, {}, kHelpDateOfHire},
    {u"DOC", ArgType::Value, 0, {}, kHelpDateOfCalculation},
    {u"PlanBegin", ArgType::Value, 0, {},
        u"Plan year begin date (only month/day is used).  (OPTIONAL)"},
    {u"FlagIfClose", ArgType::Value, 0, {},
        u"If True, flags when service in a year is within 8% of hours needed for "
        u"credit.  Input can also be the hours required to flag the calculation.  "
        u"Default is false.  (OPTIONAL)"},
    {u"HoursNeededToCreditYear", ArgType::Value, 0, {},
        u"Number of service hours required to earn a year of service.  Default is "
        u"1000.  (OPTIONAL)"},
    {u"TotalHoursInYear", ArgType::Value, 0, {},
        u"Number of hours in a year.  Default is 2080.  (OPTIONAL)"},
};
inline constexpr FunctionRow kKHourServiceRow{
    u"KHourService", 4220,
    u"Calculate thousand hour rule service",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kKHourServiceArgs};

inline constexpr ArgRow kEligibilityDateArgs[] = {
    {u"DOB", ArgType::Double, 0, {}, kHelpDateOfBirth},
    {u"DOH", ArgType::Double, 0, {}, kHelpDateOfHire},
    {u"ValuationDate", ArgType::Double, 0, {}, u"Valuation Date"},
    {u"Group", ArgType::Value, 0, {},
        u"(OPTIONAL) If group is used in eligibility definition, enter this "
        u"employee's group."},
    {u"CriteriaRange", ArgType::Value, 0, {}, u"Range holding eligibility criteria"},
};
inline constexpr FunctionRow kEligibilityDateRow{
    u"EligibilityDate", 4012,
    u"Returns eligibility date or ranges of dates that satisfy an eligibility "
    u"condition.",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kEligibilityDateArgs};

inline constexpr ArgRow kEndOfMonthArgs[] = {
    {u"DateValue", ArgType::Double, 0, {}, kHelpInputDate},
};
inline constexpr FunctionRow kEndOfMonthRow{
    u"EndOfMonth", 4130,
    u"Calculate the last day of the calendar month of the date provided",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kEndOfMonthArgs, FailureAnswer::HookText};

inline constexpr ArgRow kEndOfNextMonthArgs[] = {
    {u"DateValue", ArgType::Double, 0, {}, kHelpInputDate},
};
inline constexpr FunctionRow kEndOfNextMonthRow{
    u"EndOfNextMonth", 4140,
    u"Calculate the last day of the calendar month following the month of the "
    u"date provided",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kEndOfNextMonthArgs, FailureAnswer::HookText};

inline constexpr ArgRow kFirstOfPlanYearArgs[] = {
    {u"DateValue", ArgType::Double, 0, {}, kHelpInputDate},
    {u"PlanYrStartMonth", ArgType::ShortInt, 0, {},
        kHelpPlanYearStartMonth, &kPlanYearStartMonthList},
};
inline constexpr FunctionRow kFirstOfPlanYearRow{
    u"FirstOfPlanYear", 0,
    u"Calculate the date that is on the 1st day of the plan year containing the "
    u"date provided",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kFirstOfPlanYearArgs, FailureAnswer::HookText};

inline constexpr ArgRow kFirstOfNextPlanYearArgs[] = {
    {u"DateValue", ArgType::Double, 0, {}, kHelpInputDate},
    {u"PlanYrStartMonth", ArgType::ShortInt, 0, {},
        kHelpPlanYearStartMonth, &kPlanYearStartMonthList},
};
inline constexpr FunctionRow kFirstOfNextPlanYearRow{
    u"FirstOfNextPlanYear", 0,
    u"Calculate the date that is on the 1st day of the plan year following the "
    u"date provided",
    kCategoryDate, 1, kThreadSafe, 'U', kEntryBoth, kFirstOfNextPlanYearArgs, FailureAnswer::HookText};

inline constexpr const FunctionRow* kDateRows[] = {
    &kAgeRow, &kIsLeapYearRow, &kServiceRow, &kAdvanceDateRow, &kAgeDateRow,
    &kServiceDateRow, &kAgeSvcDateRow, &kPointsDateRow, &kAgeSvcPointsDateRow,
    &kCWONRow, &kFirstOfMonthRow, &kFirstOfNextMonthRow, &kNearestMonthRow,
    &kFirstOfYearRow, &kFirstOfNextYearRow, &kNearestYearRow, &kDaysInMonthRow,
    &kEDaysInMonthRow, &kRDaysInMonthRow, &kEDaysInYearRow, &kRDaysInYearRow,
    &kDaysInYearRow, &kImpliedDOBRow, &kImpliedDOHRow, &kDateToDMYRow,
    &kDMYToDateRow, &kKHourServiceRow, &kEligibilityDateRow, &kEndOfMonthRow,
    &kEndOfNextMonthRow, &kFirstOfPlanYearRow, &kFirstOfNextPlanYearRow,
};

}  // namespace qn::worksheet::life
