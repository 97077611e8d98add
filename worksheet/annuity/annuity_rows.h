// Worksheet rows of the annuity functions: certain, single-life, joint-life,
// last-survivor and reversionary annuities.
// The texts are the ones Excel users see, kept letter for letter (typos and
// double blanks included): workbooks and help pages quote them.
// Every family file ends in the same form: an array of pointers to its rows,
// k<Family>Rows, in the order the descriptors are linked.
#pragma once

#include <string_view>

#include "addin/function_row.h"
#include "worksheet/categories.h"

namespace qn::worksheet::annuity {

using addin::ArgRow;
using addin::ArgType;
using addin::FunctionRow;
using addin::ListItem;
using addin::ValueList;
using addin::kEntryBoth;
using addin::kThreadSafe;
using addin::kNoCalcInWizard;

// Argument help texts shared by several functions.
inline constexpr std::u16string_view kHelpInterestRates = u"Interest rate(s)";
inline constexpr std::u16string_view kHelpCola =
    u"Cost of living adjustment (OPTIONAL)";
inline constexpr std::u16string_view kHelpValuationDateForDates =
    u"Must provide valuation date when passing dates for other arguments.  "
    u"(OPTIONAL)";
inline constexpr std::u16string_view kHelpRequest =
    u"Controls what information is returned.  Default false, or zero.  (OPTIONAL)";
inline constexpr std::u16string_view kHelpYearsPaid = u"Number of years paid";
inline constexpr std::u16string_view kHelpPaymentsPerYear =
    u"Payments per year";
inline constexpr std::u16string_view kHelpIsImmediate =
    u"If true, then annuity is deferred one period.  Default= false.  (OPTIONAL)";
inline constexpr std::u16string_view kHelpYearsDeferred =
    u"Number of years deferred";
inline constexpr std::u16string_view kHelpInterestRate = u"Interest rate";
inline constexpr std::u16string_view kHelpAnnuitantAge =
    u"Current age of annuitant";
inline constexpr std::u16string_view kHelpMortalityTable = u"Mortality table";
inline constexpr std::u16string_view kHelpSelectAge =
    u"Age at time of selection";
inline constexpr std::u16string_view kHelpColas =
    u"Cost of living adjustment(s).  (OPTIONAL)";
inline constexpr std::u16string_view kHelpValuationDateForAgeDates =
    u"Must provide valuation date when passing date of birth and date of "
    u"selection for Age and SelectAge (OPTIONAL)";
inline constexpr std::u16string_view kHelpYearsToPayment =
    u"Number of years before payment";
inline constexpr std::u16string_view kHelpDeferralMortalityHandling =
    u"Determines how mortality is handling during the deferral period.  Default = "
    u"false, or 0.  (OPTIONAL)";
inline constexpr std::u16string_view kHelpYearsPaidOrUntilDeath =
    u"Number of years paid or until death of the annuitant";
inline constexpr std::u16string_view kHelpYearsCertain =
    u"Number of years of certain payments";
inline constexpr std::u16string_view kHelpAgeLife1 = u"Current age of life 1";
inline constexpr std::u16string_view kHelpAgeLife2 = u"Current age of life 2";
inline constexpr std::u16string_view kHelpTableLife1 =
    u"Mortality table for life 1";
inline constexpr std::u16string_view kHelpTableLife2 =
    u"Mortality table for life 2";
inline constexpr std::u16string_view kHelpSelectAgeLife1 =
    u"Age at time of selection for life 1 (OPTIONAL)";
inline constexpr std::u16string_view kHelpSelectAgeLife2 =
    u"Age at time of selection for life 2 (OPTIONAL)";
inline constexpr std::u16string_view kHelpValuationDateForAges =
    u"Must provide valuation date when dates used for ages (OPTIONAL)";
inline constexpr std::u16string_view kHelpYearsToFirstPayment =
    u"Number of years before the first payment";
inline constexpr std::u16string_view kHelpContinuingToLife1 =
    u"Percentage of benefit continuing to life 1 upon the death of life 2";
inline constexpr std::u16string_view kHelpContinuingToLife2 =
    u"Percentage of benefit continuing to life 2 upon the death of life 1";
inline constexpr std::u16string_view kHelpDeferralMortalityHandled =
    u"Determines how mortality is handled during the deferral period.  Default = "
    u"false, or 0.  (OPTIONAL)";
inline constexpr std::u16string_view kHelpYearsOfPayments =
    u"Number of years of payments";

// Value lists, shared where functions offer the same choices.
inline constexpr ListItem kRequestLowercaseValueItems[] = {
    {0, u"value"},
    {1, u"Per payment detail"},
    {2, u"Annual detail"},
    {3, u"Quarterly detail"},
    {-1, u"Single equivalent rate"},
    {-2, u"Annual cash flow, PV"},
    {-3, u"Quarterly cash flow, PV"},
};
inline constexpr ValueList kRequestLowercaseValueList{false, kRequestLowercaseValueItems};

inline constexpr ListItem kRequestItems[] = {
    {0, u"Value"},
    {1, u"Per payment detail"},
    {2, u"Annual detail"},
    {3, u"Quarterly detail"},
    {-1, u"Single equivalent rate"},
    {-2, u"Annual cash flow, PV"},
    {-3, u"Quarterly cash flow, PV"},
};
inline constexpr ValueList kRequestList{false, kRequestItems};

// The certain annuities' Requests: the others' and the stacked cash flow,
// which all three answer (vn's list keeps its lower-case first label).
inline constexpr ListItem kVnRequestItems[] = {
    {0, u"value"},
    {1, u"Per payment detail"},
    {2, u"Annual detail"},
    {3, u"Quarterly detail"},
    {-1, u"Single equivalent rate"},
    {-2, u"Annual cash flow, PV"},
    {-3, u"Quarterly cash flow, PV"},
    {-4, u"Stacked annual CF, PV"},
};
inline constexpr ValueList kVnRequestList{false, kVnRequestItems};

inline constexpr ListItem kNacRequestItems[] = {
    {0, u"Value"},
    {1, u"Per payment detail"},
    {2, u"Annual detail"},
    {3, u"Quarterly detail"},
    {-1, u"Single equivalent rate"},
    {-2, u"Annual cash flow, PV"},
    {-3, u"Quarterly cash flow, PV"},
    {-4, u"Stacked annual CF, PV"},
};
inline constexpr ValueList kNacRequestList{false, kNacRequestItems};

inline constexpr ListItem kAxRequestItems[] = {
    {0, u"Function Value"},
    {1, u"Per payment detail"},
    {2, u"Annual detail"},
    {3, u"Quarterly detail"},
    {-1, u"Single equivalent rate"},
    {-2, u"Annual cash flow, PV"},
    {-3, u"Quarterly cash flow, PV"},
};
inline constexpr ValueList kAxRequestList{false, kAxRequestItems};

inline constexpr ListItem kDeferralMortalityItems[] = {
    {0, u"Apply mort during deferral"},
    {1, u"No mort during deferral"},
};
inline constexpr ValueList kDeferralMortalityList{false, kDeferralMortalityItems};

inline constexpr ListItem kCertainDeferralMortalityItems[] = {
    {0, u"Mort on contingent payments"},
    {1, u"No mort during deferral"},
    {-1, u"Mort on all payments"},
};
inline constexpr ValueList kCertainDeferralMortalityList{false, kCertainDeferralMortalityItems};

inline constexpr ListItem kJointDeferralMortalityItems[] = {
    {0, u"Apply mort during deferral"},
    {1, u"No mort during deferral"},
    {-1, u"Life1 mort during deferral"},
    {-2, u"Life2 mort during deferral"},
};
inline constexpr ValueList kJointDeferralMortalityList{false, kJointDeferralMortalityItems};

inline constexpr ListItem kJointCertainDeferralMortalityItems[] = {
    {0, u"Mort on contingent payments"},
    {1, u"No mort during deferral"},
    {-1, u"Life1 mort on all payments"},
    {-2, u"Life2 mort on all payments"},
};
inline constexpr ValueList kJointCertainDeferralMortalityList{false, kJointCertainDeferralMortalityItems};

inline constexpr ListItem kLastSurvivorCertainDeferralMortalityItems[] = {
    {0, u"Mort on contingent payments"},
    {1, u"No mort during deferral"},
    {-1, u"Life1 mort during deferral"},
    {-2, u"Life2 mort during deferral"},
};
inline constexpr ValueList kLastSurvivorCertainDeferralMortalityList{false, kLastSurvivorCertainDeferralMortalityItems};

inline constexpr ArgRow kVnArgs[] = {
    {u"TimeOfPayment", ArgType::Value, 0, {}, u"Payment occurs at this time"},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kVnRequestList},
};
inline constexpr FunctionRow kVnRow{
    u"vn", 1028,
    u"Present value of a single future payment (optionally adjusted with COLA)",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kVnArgs};

inline constexpr ArgRow kAcArgs[] = {
    {u"YearsPaid", ArgType::Value, 0, {}, kHelpYearsPaid},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"COLA", ArgType::Value, 0, {}, u"Cost of living adjustment(s)  (OPTIONAL)"},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kNacRequestList},
};
inline constexpr FunctionRow kAcRow{
    u"ac", 1000,
    u"Certain annuity",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kAcArgs};

inline constexpr ArgRow kNacArgs[] = {
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsDeferred},
    {u"YearsPaid", ArgType::Value, 0, {}, kHelpYearsPaid},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRate},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"IsImmediate", ArgType::Value, 0, {}, u"Is it an annuity immediate (OPTIONAL)"},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kNacRequestList},
};
inline constexpr FunctionRow kNacRow{
    u"nac", 1019,
    u"Deferred certain annuity",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kNacArgs};

inline constexpr ArgRow kAxArgs[] = {
    {u"Age", ArgType::Value, 0, {}, kHelpAnnuitantAge},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTable},
    {u"SelectAge", ArgType::Value, 0, {}, kHelpSelectAge},
    {u"COLA", ArgType::Value, 0, {}, kHelpColas},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAgeDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kAxRequestList},
};
inline constexpr FunctionRow kAxRow{
    u"ax", 1001,
    u"Single life annuity",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kAxArgs};

inline constexpr ArgRow kNExArgs[] = {
    {u"Age", ArgType::Value, 0, {}, u"Current age"},
    {u"YearsToPayment", ArgType::Value, 0, {}, kHelpYearsToPayment},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName", ArgType::Value, 0, {}, u"Mortality table name"},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandling, &kDeferralMortalityList},
    {u"SelectAge", ArgType::Value, 0, {}, u"Age at time of selection (OPTIONAL)"},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAgeDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kNExRow{
    u"nEx", 1024,
    u"Present value of a single future payment discounted for mortality and "
    u"interest",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kNExArgs};

inline constexpr ArgRow kNaxArgs[] = {
    {u"Age", ArgType::Value, 0, {}, kHelpAnnuitantAge},
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsDeferred},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTable},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandling, &kDeferralMortalityList},
    {u"SelectAge", ArgType::Value, 0, {}, kHelpSelectAge},
    {u"COLA", ArgType::Value, 0, {}, kHelpColas},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAgeDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kNaxRow{
    u"nax", 1020,
    u"Deferred single life annuity",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kNaxArgs};

inline constexpr ArgRow kAxnArgs[] = {
    {u"Age", ArgType::Value, 0, {}, kHelpAnnuitantAge},
    {u"YearsPaid", ArgType::Value, 0, {}, kHelpYearsPaidOrUntilDeath},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTable},
    {u"SelectAge", ArgType::Value, 0, {}, kHelpSelectAge},
    {u"COLA", ArgType::Value, 0, {}, kHelpColas},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAgeDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kAxnRow{
    u"axn", 1003,
    u"Temporary single life annuity",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kAxnArgs};

inline constexpr ArgRow kMnaxArgs[] = {
    {u"Age", ArgType::Value, 0, {}, kHelpAnnuitantAge},
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsDeferred},
    {u"YearsPaid", ArgType::Value, 0, {}, kHelpYearsPaidOrUntilDeath},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTable},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandling, &kDeferralMortalityList},
    {u"SelectAge", ArgType::Value, 0, {}, kHelpSelectAge},
    {u"COLA", ArgType::Value, 0, {}, kHelpColas},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAgeDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kMnaxRow{
    u"mnax", 1013,
    u"Deferred and temporary single life annuity",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kMnaxArgs};

inline constexpr ArgRow kAxcArgs[] = {
    {u"Age", ArgType::Value, 0, {}, kHelpAnnuitantAge},
    {u"YearsCertain", ArgType::Value, 0, {}, kHelpYearsCertain},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTable},
    {u"SelectAge", ArgType::Value, 0, {}, kHelpSelectAge},
    {u"COLA", ArgType::Value, 0, {}, kHelpColas},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAgeDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kAxcRow{
    u"axc", 1002,
    u"Single life annuity with certain period",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kAxcArgs};

inline constexpr ArgRow kAxncArgs[] = {
    {u"Age", ArgType::Value, 0, {}, kHelpAnnuitantAge},
    {u"YearsCertain", ArgType::Value, 0, {}, kHelpYearsCertain},
    {u"YearsPaid", ArgType::Value, 0, {}, u"Total number of years of payments"},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTable},
    {u"SelectAge", ArgType::Value, 0, {}, kHelpSelectAge},
    {u"COLA", ArgType::Value, 0, {}, kHelpColas},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAgeDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kAxncRow{
    u"axnc", 1004,
    u"Temporary single life annuity with certain period",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kAxncArgs};

inline constexpr ArgRow kNaxcArgs[] = {
    {u"Age", ArgType::Value, 0, {}, kHelpAnnuitantAge},
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsDeferred},
    {u"YearsCertain", ArgType::Value, 0, {}, kHelpYearsCertain},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTable},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandling, &kCertainDeferralMortalityList},
    {u"SelectAge", ArgType::Value, 0, {}, kHelpSelectAge},
    {u"COLA", ArgType::Value, 0, {}, kHelpColas},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAgeDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kNaxcRow{
    u"naxc", 1021,
    u"Deferred single life annuity with certain period",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kNaxcArgs};

inline constexpr ArgRow kMnaxcArgs[] = {
    {u"Age", ArgType::Value, 0, {}, kHelpAnnuitantAge},
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsDeferred},
    {u"YearsCertain", ArgType::Value, 0, {}, kHelpYearsCertain},
    {u"YearsPaid", ArgType::Value, 0, {}, u"Total number of years paid"},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTable},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandling, &kCertainDeferralMortalityList},
    {u"SelectAge", ArgType::Value, 0, {}, kHelpSelectAge},
    {u"COLA", ArgType::Value, 0, {}, kHelpColas},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAgeDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kMnaxcRow{
    u"mnaxc", 1014,
    u"Deferred and temporary single life annuity with certain period",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kMnaxcArgs};

inline constexpr ArgRow kNExyArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"YearsToPayment", ArgType::Value, 0, {}, kHelpYearsToPayment},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandling, &kJointDeferralMortalityList},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAgeDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kNExyRow{
    u"nExy", 1025,
    u"Present value of a joint life future payment discounted for mortality and "
    u"interest",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kNExyArgs};

inline constexpr ArgRow kAxyArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kAxyRow{
    u"axy", 1005,
    u"Joint life annuity (paid until the first death)",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kAxyArgs};

inline constexpr ArgRow kNaxyArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsToFirstPayment},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandling, &kJointDeferralMortalityList},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kNaxyRow{
    u"naxy", 1022,
    u"Deferred joint life annuity (paid until the first death)",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kNaxyArgs};

inline constexpr ArgRow kAxynArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"YearsPaid", ArgType::Value, 0, {}, kHelpYearsPaid},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kAxynRow{
    u"axyn", 1007,
    u"Temporary joint life annuity (paid until the first death)",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kAxynArgs};

inline constexpr ArgRow kMnaxyArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsToFirstPayment},
    {u"YearsPaid", ArgType::Value, 0, {}, kHelpYearsPaid},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandling, &kJointDeferralMortalityList},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kMnaxyRow{
    u"mnaxy", 1015,
    u"Deferred and temporary oint life annuity (paid until the first death)",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kMnaxyArgs};

inline constexpr ArgRow kAxycArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"YearsCertain", ArgType::Value, 0, {}, kHelpYearsCertain},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kAxycRow{
    u"axyc", 1006,
    u"Joint life annuity with a certain period (paid until the later of the "
    u"number of years certain or the first death)",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kAxycArgs};

inline constexpr ArgRow kAxyncArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"YearsCertain", ArgType::Value, 0, {}, kHelpYearsCertain},
    {u"YearsPaid", ArgType::Value, 0, {}, kHelpYearsPaid},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kAxyncRow{
    u"axync", 1008,
    u"Temporary joint life annuity with a certain period (paid until the later of "
    u"the number of years certain or the first death, but not beyond YearsPaid)",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kAxyncArgs};

inline constexpr ArgRow kNaxycArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsToFirstPayment},
    {u"YearsCertain", ArgType::Value, 0, {}, kHelpYearsCertain},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandling, &kJointCertainDeferralMortalityList},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestLowercaseValueList},
};
inline constexpr FunctionRow kNaxycRow{
    u"naxyc", 1023,
    u"Deferred joint life annuity with a certain period (paid until the first "
    u"death)",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kNaxycArgs};

inline constexpr ArgRow kMnaxycArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsToFirstPayment},
    {u"YearsCertain", ArgType::Value, 0, {}, kHelpYearsCertain},
    {u"YearsPaid", ArgType::Value, 0, {}, kHelpYearsPaid},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandling, &kJointCertainDeferralMortalityList},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kMnaxycRow{
    u"mnaxyc", 1016,
    u"Deferred and temporary joint life annuity with a certain period (paid until "
    u"the first death)",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kMnaxycArgs};

inline constexpr ArgRow kLSAArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"ContinueTo1", ArgType::Value, 0, {}, kHelpContinuingToLife1},
    {u"ContinueTo2", ArgType::Value, 0, {}, kHelpContinuingToLife2},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestLowercaseValueList},
};
inline constexpr FunctionRow kLSARow{
    u"LSA", 1009,
    u"Last-survivor annuity",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kLSAArgs};

inline constexpr ArgRow kLSAnArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"YearsPaid", ArgType::Value, 0, {}, kHelpYearsPaid},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"ContinueTo1", ArgType::Value, 0, {}, kHelpContinuingToLife1},
    {u"ContinueTo2", ArgType::Value, 0, {}, kHelpContinuingToLife2},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kLSAnRow{
    u"LSAn", 1011,
    u"Temporary last-survivor annuity",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kLSAnArgs};

inline constexpr ArgRow kLSAcArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"YearsCertain", ArgType::Value, 0, {}, kHelpYearsCertain},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"ContinueTo1", ArgType::Value, 0, {}, kHelpContinuingToLife1},
    {u"ContinueTo2", ArgType::Value, 0, {}, kHelpContinuingToLife2},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kLSAcRow{
    u"LSAc", 1010,
    u"Last-survivor annuity with a certain period",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kLSAcArgs};

inline constexpr ArgRow kLSAncArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"YearsCertain", ArgType::Value, 0, {}, kHelpYearsCertain},
    {u"YearsPaid", ArgType::Value, 0, {}, kHelpYearsPaid},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"ContinueTo1", ArgType::Value, 0, {}, kHelpContinuingToLife1},
    {u"ContinueTo2", ArgType::Value, 0, {}, kHelpContinuingToLife2},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kLSAncRow{
    u"LSAnc", 1012,
    u"Temporary last-survivor annuity with a certain period",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kLSAncArgs};

inline constexpr ArgRow kNLSAArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsDeferred},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"ContinueTo1", ArgType::Value, 0, {}, kHelpContinuingToLife1},
    {u"ContinueTo2", ArgType::Value, 0, {}, kHelpContinuingToLife2},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandled, &kJointDeferralMortalityList},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kNLSARow{
    u"nLSA", 1026,
    u"Deferred last-survivor annuity",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kNLSAArgs};

inline constexpr ArgRow kNLSAcArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsDeferred},
    {u"YearsCertain", ArgType::Value, 0, {}, kHelpYearsCertain},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"ContinueTo1", ArgType::Value, 0, {}, kHelpContinuingToLife1},
    {u"ContinueTo2", ArgType::Value, 0, {}, kHelpContinuingToLife2},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandled, &kLastSurvivorCertainDeferralMortalityList},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kNLSAcRow{
    u"nLSAc", 1027,
    u"Deferred last-survivor annuity with a certain period",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kNLSAcArgs};

inline constexpr ArgRow kMnLSAArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsDeferred},
    {u"YearsPaid", ArgType::Value, 0, {}, kHelpYearsOfPayments},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"ContinueTo1", ArgType::Value, 0, {}, kHelpContinuingToLife1},
    {u"ContinueTo2", ArgType::Value, 0, {}, kHelpContinuingToLife2},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandled, &kJointDeferralMortalityList},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kMnLSARow{
    u"mnLSA", 1017,
    u"Deferred and temporary last-survivor annuity",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kMnLSAArgs};

inline constexpr ArgRow kMnLSAcArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsDeferred},
    {u"YearsCertain", ArgType::Value, 0, {}, kHelpYearsCertain},
    {u"YearsPaid", ArgType::Value, 0, {}, kHelpYearsOfPayments},
    {u"PPY", ArgType::Value, 0, {}, kHelpPaymentsPerYear},
    {u"ContinueTo1", ArgType::Value, 0, {}, kHelpContinuingToLife1},
    {u"ContinueTo2", ArgType::Value, 0, {}, kHelpContinuingToLife2},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandled, &kLastSurvivorCertainDeferralMortalityList},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"IsImmediate", ArgType::Value, 0, {}, kHelpIsImmediate},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kMnLSAcRow{
    u"mnLSAc", 1018,
    u"Deferred and temporary last-survivor annuity with a certain period",
    kCategoryAnnuity, 1, kThreadSafe, 'U', kEntryBoth, kMnLSAcArgs};

inline constexpr ArgRow kReversionAnnuityArgs[] = {
    {u"MemberValAge", ArgType::Double, 0, {}, u"Age of member on Val Date"},
    {u"MemberDecAge", ArgType::Double, 0, {}, u"Member age at decrement"},
    {u"MemberBenStartAge", ArgType::Double, 0, {},
        u"Member age at first potential time reversion annuity could be paid"},
    {u"SpouseValAge", ArgType::Double, 0, {}, u"Spouse age on Val Date"},
    {u"SpouseDecAge", ArgType::Double, 0, {}, u"Spouse age at member's decrement"},
    {u"SpouseBenStartAge", ArgType::Double, 0, {},
        u"Spouse age at first potential time reversion annuity could be paid"},
    {u"PaymentsStart", ArgType::Double, 0, {},
        u"Number of years [0-20) payments deferred;  Or SPOUSE age [20+) payments "
        u"start following death of member"},
    {u"CertainTo", ArgType::Double, 0, {},
        u"Number of years [0-20) payments are certain;  Or SPOUSE age [20+) to "
        u"which payments are certain following death of member"},
    {u"StopYears", ArgType::Double, 0, {},
        u"Number of years of payments following death of member"},
    {u"SpouseStopAge", ArgType::Double, 0, {},
        u"SPOUSE age payments stop following death of member"},
    {u"MemberInsuranceStop", ArgType::Double, 0, {},
        u"Number of years [0-20), or MEMBER age [20+) that defines the end of the "
        u"period in which a member death results in benefits"},
    {u"PaymentsPerYear", ArgType::ShortInt, 0, {}, kHelpPaymentsPerYear},
    {u"BenefitSchedule", ArgType::Value, 0, {},
        u"Must be schedule of benefits specifying time and amount."},
    {u"InterestRate", ArgType::Double, 0, {}, kHelpInterestRate},
    {u"MemMortTbl", ArgType::Value, 0, {}, u"Mortality table for member"},
    {u"SpouseMortTbl", ArgType::Value, 0, {}, u"Mortality table for spouse"},
    {u"AnySpouse", ArgType::Boolean, 0, {},
        u"If true, then a spouse is assumed to be alive at the time of death.  If "
        u"false, then the probablity of spouse's survival to the point of death "
        u"is factored into the value."},
};
inline constexpr FunctionRow kReversionAnnuityRow{
    u"ReversionAnnuity", 1902,
    u"Annuity payable to spouse upon the death of participant.  The years "
    u"deferred, years certain, and years paid parameters are relative to the time "
    u"of death of life 1.  The reversionary annuity commences immediately in the "
    u"sense that an immediate death of life 1 would produce an annuity that has "
    u"the characteristics of the deferral, certain and payment parameters.  If "
    u"COLA is a stream of benefit calculations, then these payments are "
    u"considered to be a progressive schedule of payments that are made upon the "
    u"commencement of benefits.",
    kCategoryAnnuity, 1, kThreadSafe | kNoCalcInWizard, 'U', kEntryBoth, kReversionAnnuityArgs};

inline constexpr const FunctionRow* kAnnuityRows[] = {
    &kVnRow, &kAcRow, &kNacRow, &kAxRow, &kNExRow, &kNaxRow, &kAxnRow,
    &kMnaxRow, &kAxcRow, &kAxncRow, &kNaxcRow, &kMnaxcRow, &kNExyRow, &kAxyRow,
    &kNaxyRow, &kAxynRow, &kMnaxyRow, &kAxycRow, &kAxyncRow, &kNaxycRow,
    &kMnaxycRow, &kLSARow, &kLSAnRow, &kLSAcRow, &kLSAncRow, &kNLSARow,
    &kNLSAcRow, &kMnLSARow, &kMnLSAcRow, &kReversionAnnuityRow,
};

}  // namespace qn::worksheet::annuity
