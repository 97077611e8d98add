// Worksheet rows of the life-table and service-table functions.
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
using addin::FunctionRow;
using addin::ListItem;
using addin::ValueList;
using addin::kEntryBoth;
using addin::kThreadSafe;
using addin::kNoCalcInWizard;

// Argument help texts shared by several functions.
inline constexpr std::u16string_view kHelpCurrentAge = u"Current age";
inline constexpr std::u16string_view kHelpMortalityTable = u"Mortality table ";
inline constexpr std::u16string_view kHelpSelectAge =
    u"opt Age at time of selection";
inline constexpr std::u16string_view kHelpYearsProjected = u"Years projected";
inline constexpr std::u16string_view kHelpAgeLife1 = u"Current age of life 1";
inline constexpr std::u16string_view kHelpAgeLife2 = u"Current age of life 2";
inline constexpr std::u16string_view kHelpYearsToSurvive = u"Years to survive";
inline constexpr std::u16string_view kHelpTableLife1 =
    u" Mortality table for life 1";
inline constexpr std::u16string_view kHelpTableLife2 =
    u" Mortality table for life 2";
inline constexpr std::u16string_view kHelpSelectAgeLife1 =
    u"Age at time of selection for life 1 (OPTIONAL)";
inline constexpr std::u16string_view kHelpSelectAgeLife2 =
    u"Age at time of selection for life 2 (OPTIONAL)";
inline constexpr std::u16string_view kHelpServiceTableLayout =
    u"Choose how the service table will appear in Excel (OPTIONAL)";

// Value lists, shared where functions offer the same choices.
inline constexpr ListItem kTpxRequestItems[] = {
    {0, u"tpx"},
    {1, u"Years that match prob passed to Years parameter"},
};
inline constexpr ValueList kTpxRequestList{true, kTpxRequestItems};

inline constexpr ListItem kDecrementTimingItems[] = {
    {-1, u"Beginning of year"},
    {0, u"Middle of year"},
    {1, u"End of year"},
    {2, u"On birthday"},
};
inline constexpr ValueList kDecrementTimingList{true, kDecrementTimingItems};

inline constexpr ListItem kTypeOfTablesItems[] = {
    {0, u"Associated single decrement tables"},
    {1, u"Multi-decrement tables (probabilities)"},
    {2, u"Only death is associated single decrement"},
};
inline constexpr ValueList kTypeOfTablesList{true, kTypeOfTablesItems};

inline constexpr ListItem kServiceTableRequestItems[] = {
    {0, u"In columns"},
    {1, u"In rows"},
    {2, u"In table (checking)"},
};
inline constexpr ValueList kServiceTableRequestList{true, kServiceTableRequestItems};

// Restricted, without items: no code set and no wizard list.
inline constexpr ValueList kValSvcTbl2CodesList{true, {}};

inline constexpr ArgRow kTpxArgs[] = {
    {u"Age", ArgType::Value, 0, {}, kHelpCurrentAge},
    {u"Years", ArgType::Value, 0, {},
        u"Years, or if Request=1, the probability to calculate number of years."},
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTable},
    {u"SelectAge", ArgType::Double, 160, u"-1.0", kHelpSelectAge},
    {u"Request", ArgType::ShortInt, 32, {},
        u"Controls what information is returned.  Default 0, or false. (OPTIONAL)", &kTpxRequestList},
};
inline constexpr FunctionRow kTpxRow{
    u"tpx", 3090,
    u"Probabilty an individual survives the specified number of years",
    kCategoryPopulation, 1, kThreadSafe, 'U', kEntryBoth, kTpxArgs};

inline constexpr ArgRow kQxArgs[] = {
    {u"Age", ArgType::Value, 0, {}, kHelpCurrentAge},
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTable},
    {u"SelectAge", ArgType::ShortInt, 160, u"-1.0", kHelpSelectAge},
};
inline constexpr FunctionRow kQxRow{
    u"qx", 3060,
    u"Mortality rate for integer age specified",
    kCategoryPopulation, 1, kThreadSafe, 'U', kEntryBoth, kQxArgs};

inline constexpr ArgRow kTqxArgs[] = {
    {u"Age", ArgType::Value, 0, {}, kHelpCurrentAge},
    {u"Years", ArgType::Value, 0, {}, kHelpYearsProjected},
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTable},
    {u"SelectAge", ArgType::Double, 160, u"-1.0", kHelpSelectAge},
};
inline constexpr FunctionRow kTqxRow{
    u"tqx", 3110,
    u"Probabilty an individual dies within the specified number of years",
    kCategoryPopulation, 1, kThreadSafe, 'U', kEntryBoth, kTqxArgs};

inline constexpr ArgRow kTpqxArgs[] = {
    {u"Age", ArgType::Value, 0, {}, kHelpCurrentAge},
    {u"Years", ArgType::Value, 0, {}, kHelpYearsProjected},
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTable},
    {u"SelectAge", ArgType::Double, 160, u"-1.0", kHelpSelectAge},
};
inline constexpr FunctionRow kTpqxRow{
    u"tpqx", 3070,
    u"Probabilty an individual survives the specified number of years and then "
    u"dies within 1 year",
    kCategoryPopulation, 1, kThreadSafe, 'U', kEntryBoth, kTpqxArgs};

inline constexpr ArgRow kLifeExpArgs[] = {
    {u"Age", ArgType::Value, 0, {}, kHelpCurrentAge},
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTable},
    {u"SelectAge", ArgType::Double, 160, u"-1.0", kHelpSelectAge},
};
inline constexpr FunctionRow kLifeExpRow{
    u"LifeExp", 3030,
    u"Future life expectancy for an individual",
    kCategoryPopulation, 1, kThreadSafe, 'U', kEntryBoth, kLifeExpArgs};

inline constexpr ArgRow kLxArgs[] = {
    {u"Age", ArgType::Value, 0, {}, kHelpCurrentAge},
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTable},
    {u"SelectAge", ArgType::Double, 160, u"-1.0", kHelpSelectAge},
};
inline constexpr FunctionRow kLxRow{
    u"lx", 3040,
    u"Number of lives remaining at specified age from an original radix of "
    u"1,000,000",
    kCategoryPopulation, 1, kThreadSafe, 'U', kEntryBoth, kLxArgs};

inline constexpr ArgRow kTpxyArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"Years", ArgType::Value, 0, {}, kHelpYearsToSurvive},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
};
inline constexpr FunctionRow kTpxyRow{
    u"tpxy", 3100,
    u"Probabilty that two lives survive the specified number of years",
    kCategoryPopulation, 1, kThreadSafe, 'U', kEntryBoth, kTpxyArgs};

inline constexpr ArgRow kTqxyArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"Years", ArgType::Value, 0, {}, kHelpYearsToSurvive},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
};
inline constexpr FunctionRow kTqxyRow{
    u"tqxy", 3120,
    u"Probabilty that at least one of two lives will not survive the specified "
    u"number of years",
    kCategoryPopulation, 1, kThreadSafe, 'U', kEntryBoth, kTqxyArgs};

inline constexpr ArgRow kTpqxyArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"Years", ArgType::Value, 0, {}, kHelpYearsToSurvive},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
};
inline constexpr FunctionRow kTpqxyRow{
    u"tpqxy", 3080,
    u"Probabilty that two lives will survive the specified number of years and "
    u"then at least one will die within 1 year",
    kCategoryPopulation, 1, kThreadSafe, 'U', kEntryBoth, kTpqxyArgs};

inline constexpr ArgRow kLxyArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
};
inline constexpr FunctionRow kLxyRow{
    u"lxy", 3050,
    u"Number of joint lives surviving from a large group of joint lives",
    kCategoryPopulation, 1, kThreadSafe, 'U', kEntryBoth, kLxyArgs};

inline constexpr ArgRow kJointLifeExpArgs[] = {
    {u"Age1", ArgType::Value, 0, {}, kHelpAgeLife1},
    {u"Age2", ArgType::Value, 0, {}, kHelpAgeLife2},
    {u"TableName1", ArgType::Value, 0, {}, kHelpTableLife1},
    {u"TableName2", ArgType::Value, 0, {}, kHelpTableLife2},
    {u"SelectAge1", ArgType::Value, 0, {}, kHelpSelectAgeLife1},
    {u"SelectAge2", ArgType::Value, 0, {}, kHelpSelectAgeLife2},
};
inline constexpr FunctionRow kJointLifeExpRow{
    u"JointLifeExp", 3020,
    u"Future life expectancy for a joint life (i.e. number of years both lives "
    u"are expected to survive)",
    kCategoryPopulation, 1, kThreadSafe, 'U', kEntryBoth, kJointLifeExpArgs};

inline constexpr ArgRow kQnServiceTableArgs[] = {
    {u"InputRange", ArgType::Value, 0, {},
        u"Input a prescribed format for specifying decrement tables"},
    {u"ValuationDate", ArgType::Value, 0, {}, u"Valuation date that begins the service table"},
    {u"DOBorValAge", ArgType::Value, 0, {},
        u"Input the participant's date of birth or age on the valuation date"},
    {u"DOHorHireAge", ArgType::Value, 0, {},
        u"Input the participant's date of hire or age at hire (Required if tables "
        u"are select tables)"},
    {u"Gender", ArgType::Value, 0, {},
        u"Input participan'ts gender.  Can be any string starting with M or F, or "
        u"1=Male and 2=Female."},
    {u"DecrementTiming", ArgType::ShortInt, 48, {},
        u"Choose when the decrements will occur within each year (OPTIONAL)", &kDecrementTimingList},
    {u"TypeOfTables", ArgType::UnsignedShortInt, 48, {},
        u"Specify how to interpret the input tables (OPTIONAL)", &kTypeOfTablesList},
    {u"DelayDecrements", ArgType::Value, 0, {},
        u"Specify date or years to delay decrements (OPTIONAL)"},
    {u"UniformRand", ArgType::Value, 0, {},
        u"Input a uniform random variable to obtain a monte carlo decrement "
        u"(OPTIONAL)"},
    {u"Request", ArgType::UnsignedShortInt, 48, {},
        kHelpServiceTableLayout, &kServiceTableRequestList},
    {u"DecrementModelSize", ArgType::UnsignedShortInt, 240, u"1",
        u"Controls the number of rows or columns between each decrement displayed "
        u"when the Request is \"In rows\" or \"In columns\".  Default=1.  (OPTIONAL)"},
};
inline constexpr FunctionRow kQnServiceTableRow{
    u"qnServiceTable", 3010,
    u"Returns a service table reflecting the tables and options choosen",
    kCategoryPopulation, 1, kThreadSafe | kNoCalcInWizard, 'U', kEntryBoth, kQnServiceTableArgs};

inline constexpr ArgRow kQnValSvcTbl2Args[] = {
    {u"TableGrid", ArgType::Value, 0, {}, u"Service table ranges"},
    {u"TableGridRows", ArgType::ShortInt, 0, {}, u"Number of rows in table grid"},
    {u"Tables", ArgType::Value, 0, {}, u"Six tables"},
    {u"RetEligLbls", ArgType::Value, 0, {}, u"Labels for ret dec"},
    {u"ValDates", ArgType::Value, 0, {}, u"ValDate, DelayDecDate, DOB, DOH"},
    {u"DecrementTiming", ArgType::ShortInt, 0, {}, u"Timing of decrements", &kValSvcTbl2CodesList},
    {u"TypeOfTables", ArgType::ShortInt, 0, {}, u"Types of tables", &kValSvcTbl2CodesList},
    {u"Request", ArgType::ShortInt, 0, {}, kHelpServiceTableLayout, &kValSvcTbl2CodesList},
};
inline constexpr FunctionRow kQnValSvcTbl2Row{
    u"qnValSvcTbl2", 3903,
    u"Returns a service table reflecting the tables and options choosen",
    kCategoryPopulation, 2, kThreadSafe, 'U', kEntryBoth, kQnValSvcTbl2Args};

inline constexpr const FunctionRow* kPopulationRows[] = {
    &kTpxRow, &kQxRow, &kTqxRow, &kTpqxRow, &kLifeExpRow, &kLxRow, &kTpxyRow,
    &kTqxyRow, &kTpqxyRow, &kLxyRow, &kJointLifeExpRow, &kQnServiceTableRow,
    &kQnValSvcTbl2Row,
};

}  // namespace qn::worksheet::life
