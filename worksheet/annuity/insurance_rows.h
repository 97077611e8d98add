// Worksheet rows of the insurance functions: single-life, joint-life and last-
// survivor net single premium factors.
// The texts are the ones Excel users see, kept letter for letter (typos and
// double blanks included): workbooks and help pages quote them.
// Every family file ends in the same form: an array of pointers to its rows,
// k<Family>Rows, in the order the descriptors are linked.
#pragma once

#include <string_view>

#include "addin/function_row.h"
#include "worksheet/categories.h"

// The insurance texts share names with the annuity family's texts but not
// always their wording, so they live in their own namespace; only the rows
// are exported into the folder's namespace.
namespace qn::worksheet::annuity::insurance_detail {

using addin::ArgRow;
using addin::ArgType;
using addin::FunctionRow;
using addin::ListItem;
using addin::ValueList;
using addin::kEntryBoth;
using addin::kThreadSafe;

// Argument help texts shared by several functions.
inline constexpr std::u16string_view kHelpInsuredAge =
    u"Current age of insured";
inline constexpr std::u16string_view kHelpPayMode =
    u"Death benefit paid at the end of 1/PayMode part of the year";
inline constexpr std::u16string_view kHelpInterestRates = u"Interest rate(s)";
inline constexpr std::u16string_view kHelpMortalityTable = u"Mortality table";
inline constexpr std::u16string_view kHelpSelectAge =
    u"Age at time of selection";
inline constexpr std::u16string_view kHelpColas =
    u"Cost of living adjustment(s).  (OPTIONAL)";
inline constexpr std::u16string_view kHelpValuationDateForAgeDates =
    u"Must provide valuation date when passing date of birth and date of "
    u"selection for Age and SelectAge (OPTIONAL)";
inline constexpr std::u16string_view kHelpRequest =
    u"Controls what information is returned.  Default false, or zero.  (OPTIONAL)";
inline constexpr std::u16string_view kHelpYearsDeferred =
    u"Number of years deferred";
inline constexpr std::u16string_view kHelpDeferralMortalityHandling =
    u"Determines how mortality is handling during the deferral period.  Default = "
    u"false, or 0.  (OPTIONAL)";
inline constexpr std::u16string_view kHelpYearsInsured =
    u"Number of years of insurance coverage";
inline constexpr std::u16string_view kHelpInsured1Age =
    u"Current age of insured1";
inline constexpr std::u16string_view kHelpInsured2Age =
    u"Current age of insured2";
inline constexpr std::u16string_view kHelpTableLife1 =
    u"Mortality table for life 1";
inline constexpr std::u16string_view kHelpTableLife2 =
    u"Mortality table for life 2";
inline constexpr std::u16string_view kHelpDeferralMortalityHandled =
    u"Determines how mortality is handled during the deferral period.  Default = "
    u"false, or 0.  (OPTIONAL)";
inline constexpr std::u16string_view kHelpSelectAgeLife1 =
    u"Age at time of selection for life 1";
inline constexpr std::u16string_view kHelpSelectAgeLife2 =
    u"Age at time of selection for life 2";
inline constexpr std::u16string_view kHelpAgeLife1 = u"Current age of life 1";
inline constexpr std::u16string_view kHelpAgeLife2 = u"Current age of life 2";
inline constexpr std::u16string_view kHelpJointPayMode =
    u"Death benefits paid at the end of 1/PayModeth year";
inline constexpr std::u16string_view kHelpOptionalSelectAgeLife1 =
    u"Age at time of selection for life 1 (OPTIONAL)";
inline constexpr std::u16string_view kHelpOptionalSelectAgeLife2 =
    u"Age at time of selection for life 2 (OPTIONAL)";
inline constexpr std::u16string_view kHelpCola =
    u"Cost of living adjustment (OPTIONAL)";
inline constexpr std::u16string_view kHelpValuationDateForAges =
    u"Must provide valuation date when dates used for ages (OPTIONAL)";

// Value lists, shared where functions offer the same choices.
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

inline constexpr ListItem kDeferralMortalityItems[] = {
    {0, u"Apply mort during deferral"},
    {1, u"No mort during deferral"},
};
inline constexpr ValueList kDeferralMortalityList{false, kDeferralMortalityItems};

inline constexpr ListItem kJointDeferralMortalityItems[] = {
    {0, u"Apply mort during deferral"},
    {1, u"No mort during deferral"},
    {-1, u"Life1 mort during deferral"},
    {-2, u"Life2 mort during deferral"},
};
inline constexpr ValueList kJointDeferralMortalityList{false, kJointDeferralMortalityItems};

inline constexpr ListItem kLSInRequestItems[] = {
    {0, u"value"},
    {1, u"Per payment detail"},
    {2, u"Annual detail"},
    {3, u"Quarterly detail"},
    {-1, u"Single equivalent rate"},
    {-2, u"Annual cash flow, PV"},
    {-3, u"Quarterly cash flow, PV"},
};
inline constexpr ValueList kLSInRequestList{false, kLSInRequestItems};

inline constexpr ArgRow kAAxArgs[] = {
    {u"Age", ArgType::Value, 0, {}, kHelpInsuredAge},
    {u"PayMode", ArgType::Value, 0, {}, kHelpPayMode},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTable},
    {u"SelectAge", ArgType::Value, 0, {}, kHelpSelectAge},
    {u"COLA", ArgType::Value, 0, {}, kHelpColas},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAgeDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kAAxRow{
    u"AAx", 2000,
    u"Whole life insurance net single premium factor",
    kCategoryInsurance, 1, kThreadSafe, 'U', kEntryBoth, kAAxArgs};

inline constexpr ArgRow kAAxnArgs[] = {
    {u"Age", ArgType::Value, 0, {}, kHelpInsuredAge},
    {u"YearsInsured", ArgType::Value, 0, {}, u"Years of insurance coverage"},
    {u"PayMode", ArgType::Value, 0, {}, kHelpPayMode},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTable},
    {u"SelectAge", ArgType::Value, 0, {}, kHelpSelectAge},
    {u"COLA", ArgType::Value, 0, {}, kHelpColas},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAgeDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kAAxnRow{
    u"AAxn", 2001,
    u"Term insurance net single premium factor",
    kCategoryInsurance, 1, kThreadSafe, 'U', kEntryBoth, kAAxnArgs};

inline constexpr ArgRow kNAAxArgs[] = {
    {u"Age", ArgType::Value, 0, {}, kHelpInsuredAge},
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsDeferred},
    {u"PayMode", ArgType::Value, 0, {}, kHelpPayMode},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTable},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandling, &kDeferralMortalityList},
    {u"SelectAge", ArgType::Value, 0, {}, kHelpSelectAge},
    {u"COLA", ArgType::Value, 0, {}, kHelpColas},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAgeDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kNAAxRow{
    u"nAAx", 2009,
    u"Term insurance net single premium factor",
    kCategoryInsurance, 1, kThreadSafe, 'U', kEntryBoth, kNAAxArgs};

inline constexpr ArgRow kMnAAxArgs[] = {
    {u"Age", ArgType::Value, 0, {}, kHelpInsuredAge},
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsDeferred},
    {u"YearsInsured", ArgType::Value, 0, {}, kHelpYearsInsured},
    {u"PayMode", ArgType::Value, 0, {}, kHelpPayMode},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTable},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandling, &kDeferralMortalityList},
    {u"SelectAge", ArgType::Value, 0, {}, kHelpSelectAge},
    {u"COLA", ArgType::Value, 0, {}, kHelpColas},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAgeDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kMnAAxRow{
    u"mnAAx", 2006,
    u"Deferred term insurance net single premium factor",
    kCategoryInsurance, 1, kThreadSafe, 'U', kEntryBoth, kMnAAxArgs};

inline constexpr ArgRow kMnLSIArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpInsured1Age},
    {u"Age2", ArgType::Value, 0, {}, kHelpInsured2Age},
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsDeferred},
    {u"YearsInsured", ArgType::Value, 0, {}, kHelpYearsInsured},
    {u"PayMode", ArgType::Value, 0, {}, kHelpPayMode},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandled, &kJointDeferralMortalityList},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpColas},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAgeDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kMnLSIRow{
    u"mnLSI", 2008,
    u"Deferred last-survivor term insurance net single premium factor",
    kCategoryInsurance, 1, kThreadSafe, 'U', kEntryBoth, kMnLSIArgs};

inline constexpr ArgRow kLSIArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpInsured1Age},
    {u"Age2", ArgType::Value, 0, {}, kHelpInsured2Age},
    {u"PayMode", ArgType::Value, 0, {}, kHelpPayMode},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpColas},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAgeDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kLSIRow{
    u"LSI", 2004,
    u"Last-survivor whole life insurance net single premium factor",
    kCategoryInsurance, 1, kThreadSafe, 'U', kEntryBoth, kLSIArgs};

inline constexpr ArgRow kNLSIArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpInsured1Age},
    {u"Age2", ArgType::Value, 0, {}, kHelpInsured2Age},
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsDeferred},
    {u"PayMode", ArgType::Value, 0, {}, kHelpPayMode},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandled, &kJointDeferralMortalityList},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpColas},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAgeDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kNLSIRow{
    u"nLSI", 2011,
    u"Deferred last-survivor insurance net single premium factor",
    kCategoryInsurance, 1, kThreadSafe, 'U', kEntryBoth, kNLSIArgs};

inline constexpr ArgRow kLSInArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpInsured1Age},
    {u"Age2", ArgType::Value, 0, {}, kHelpInsured2Age},
    {u"YearsInsured", ArgType::Value, 0, {}, kHelpYearsInsured},
    {u"PayMode", ArgType::Value, 0, {}, kHelpPayMode},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpColas},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAgeDates},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kLSInRequestList},
};
inline constexpr FunctionRow kLSInRow{
    u"LSIn", 2005,
    u"Last-survivor term insurance net single premium factor",
    kCategoryInsurance, 1, kThreadSafe, 'U', kEntryBoth, kLSInArgs};

inline constexpr ArgRow kAAxyArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"PayMode", ArgType::Value, 0, {}, kHelpJointPayMode},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpOptionalSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpOptionalSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kAAxyRow{
    u"AAxy", 2002,
    u"Joint life insurance (paid on the first death)",
    kCategoryInsurance, 1, kThreadSafe, 'U', kEntryBoth, kAAxyArgs};

inline constexpr ArgRow kAAxynArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"YearsInsured", ArgType::Value, 0, {}, kHelpYearsInsured},
    {u"PayMode", ArgType::Value, 0, {}, kHelpJointPayMode},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpOptionalSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpOptionalSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kAAxynRow{
    u"AAxyn", 2003,
    u"Temporary joint life insurance (paid on the first death)",
    kCategoryInsurance, 1, kThreadSafe, 'U', kEntryBoth, kAAxynArgs};

inline constexpr ArgRow kNAAxyArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsDeferred},
    {u"PayMode", ArgType::Value, 0, {}, kHelpJointPayMode},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandling, &kJointDeferralMortalityList},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpOptionalSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpOptionalSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kNAAxyRow{
    u"nAAxy", 2010,
    u"Deferred joint life insurance (paid on the first death)",
    kCategoryInsurance, 1, kThreadSafe, 'U', kEntryBoth, kNAAxyArgs};

inline constexpr ArgRow kMnAAxyArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"YearsDeferred", ArgType::Value, 0, {}, kHelpYearsDeferred},
    {u"YearsInsured", ArgType::Value, 0, {}, u"Number of years insured"},
    {u"PayMode", ArgType::Value, 0, {}, kHelpJointPayMode},
    {u"InterestRate", ArgType::Value, 0, {}, kHelpInterestRates},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"DeferredMortalityAssumption", ArgType::ShortInt, 160, u"0",
        kHelpDeferralMortalityHandling, &kJointDeferralMortalityList},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpOptionalSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpOptionalSelectAgeLife2},
    {u"COLA", ArgType::Value, 0, {}, kHelpCola},
    {u"ValuationDate", ArgType::Value, 0, {}, kHelpValuationDateForAges},
    {u"Request", ArgType::ShortInt, 160, u"0", kHelpRequest, &kRequestList},
};
inline constexpr FunctionRow kMnAAxyRow{
    u"mnAAxy", 2007,
    u"Deferred and temporary joint life insurance (paid on the first death)",
    kCategoryInsurance, 1, kThreadSafe, 'U', kEntryBoth, kMnAAxyArgs};

inline constexpr const FunctionRow* kInsuranceRows[] = {
    &kAAxRow, &kAAxnRow, &kNAAxRow, &kMnAAxRow, &kMnLSIRow, &kLSIRow, &kNLSIRow,
    &kLSInRow, &kAAxyRow, &kAAxynRow, &kNAAxyRow, &kMnAAxyRow,
};

}  // namespace qn::worksheet::annuity::insurance_detail

namespace qn::worksheet::annuity {

using insurance_detail::kAAxRow;
using insurance_detail::kAAxnRow;
using insurance_detail::kNAAxRow;
using insurance_detail::kMnAAxRow;
using insurance_detail::kMnLSIRow;
using insurance_detail::kLSIRow;
using insurance_detail::kNLSIRow;
using insurance_detail::kLSInRow;
using insurance_detail::kAAxyRow;
using insurance_detail::kAAxynRow;
using insurance_detail::kNAAxyRow;
using insurance_detail::kMnAAxyRow;
using insurance_detail::kInsuranceRows;

}  // namespace qn::worksheet::annuity
