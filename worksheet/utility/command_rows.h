// Worksheet rows of the table commands: create, change, import and delete items
// of the shared table library.
// The texts are the ones Excel users see, kept letter for letter (typos and
// double blanks included): workbooks and help pages quote them.
// Every family file ends in the same form: an array of pointers to its rows,
// k<Family>Rows, in the order the descriptors are linked.
#pragma once

#include <string_view>

#include "addin/function_row.h"
#include "worksheet/categories.h"

namespace qn::worksheet::commands {

using addin::ArgRow;
using addin::ArgType;
using addin::FailureAnswer;
using addin::FunctionRow;
using addin::kEntryBoth;
using addin::kThreadSafe;

// Argument help texts shared by several functions.
inline constexpr std::u16string_view kHelpSeriesGettingRates =
    u"Name of series getting additional rates";

inline constexpr ArgRow kQnCreateTableArgs[] = {
    {u"TableInfo", ArgType::Value, 0, {}, u"Information about the table"},
    {u"UltimateTable", ArgType::Value, 0, {}, u"Ultimate rates - two columns of age/rate"},
    {u"SelectTable", ArgType::Value, 0, {}, u"OPTIONAL Select rates grid of Age/SelYear"},
};
inline constexpr FunctionRow kQnCreateTableRow{
    u"qnCreateTable", 0,
    {},
    kCategoryCommands, 2, 0, 'U', kEntryBoth, kQnCreateTableArgs, FailureAnswer::False};

inline constexpr ArgRow kQnCreateScaleArgs[] = {
    {u"ScaleInfo", ArgType::Value, 0, {}, u"Information about scale"},
    {u"ScaleValues", ArgType::Value, 0, {}, u"The improvement rates for the scale"},
};
inline constexpr FunctionRow kQnCreateScaleRow{
    u"qnCreateScale", 0,
    u"Create a new projection scale",
    kCategoryCommands, 2, 0, 'U', kEntryBoth, kQnCreateScaleArgs, FailureAnswer::False};

inline constexpr ArgRow kQnCreateSeriesArgs[] = {
    {u"SeriesInfo", ArgType::Value, 0, {}, u"Information needed to create the scale"},
};
inline constexpr FunctionRow kQnCreateSeriesRow{
    u"qnCreateSeries", 0,
    u"Create a new interest rate series that can store interest rates by date",
    kCategoryCommands, 2, 0, 'U', kEntryBoth, kQnCreateSeriesArgs, FailureAnswer::False};

inline constexpr ArgRow kQnAddRatesArgs[] = {
    {u"SeriesName", ArgType::Value, 0, {}, kHelpSeriesGettingRates},
    {u"NewRateData", ArgType::Value, 0, {}, u"The rates to be added"},
    {u"DateForYieldCurve", ArgType::Value, 0, {},
        u"If the new rate is one yield curve, then this is the date.  Else if the "
        u"NewRateData is a list of single dates and rates, then this should be "
        u"zero."},
};
inline constexpr FunctionRow kQnAddRatesRow{
    u"qnAddRates", 0,
    u"Add interest rates to a series",
    kCategoryCommands, 2, 0, 'U', kEntryBoth, kQnAddRatesArgs, FailureAnswer::False};

inline constexpr ArgRow kQnDeleteRatesArgs[] = {
    {u"SeriesName", ArgType::Value, 0, {}, kHelpSeriesGettingRates},
    {u"RatesToDelete", ArgType::Value, 0, {}, u"List of dates specifying the rates to delete"},
};
inline constexpr FunctionRow kQnDeleteRatesRow{
    u"qnDeleteRates", 0,
    u"Delete rates on the specified dates",
    kCategoryCommands, 2, 0, 'U', kEntryBoth, kQnDeleteRatesArgs, FailureAnswer::False};

inline constexpr ArgRow kQnDeleteNamesArgs[] = {
    {u"Names", ArgType::Value, 0, {}, u"List of names that will be deleted"},
};
inline constexpr FunctionRow kQnDeleteNamesRow{
    u"qnDeleteNames", 0,
    u"Delete one or more database items",
    kCategoryCommands, 2, 0, 'U', kEntryBoth, kQnDeleteNamesArgs, FailureAnswer::False};

inline constexpr ArgRow kQnGetDisplayNameListArgs[] = {
    {u"NameType", ArgType::Int, 0, {}, u"The type of data in list"},
    {u"Filter", ArgType::String, 0, {}, u"Filter for list"},
};
inline constexpr FunctionRow kQnGetDisplayNameListRow{
    u"qnGetDisplayNameList", 0,
    u"Returns an array of names matching the type and filter",
    kCategoryCommands, 2, kThreadSafe, 'U', kEntryBoth, kQnGetDisplayNameListArgs, FailureAnswer::GettingData};

inline constexpr ArgRow kQnImportNameArgs[] = {
    {u"NameToImport", ArgType::Value, 0, {}, u"Name of item for import to Excel"},
};
inline constexpr FunctionRow kQnImportNameRow{
    u"qnImportName", 0,
    u"Imports data from your database",
    kCategoryCommands, 2, 0, 'U', kEntryBoth, kQnImportNameArgs, FailureAnswer::False};

inline constexpr FunctionRow kQnHasAdminRightsRow{
    u"qnHasAdminRights", 0,
    u"Returns true if the user has admin rights else false",
    kCategoryCommands, 2, 0, 'U', kEntryBoth, {}, FailureAnswer::False};

inline constexpr ArgRow kQnSaveArrayGroupArgs[] = {
    {u"GroupTitleCell", ArgType::Value, 0, {}, u"The upper left cell of the group array"},
    {u"AreValuesReversed", ArgType::ShortInt, 0, {},
        u"0 if values are not reversed, else not zero"},
    {u"EarliestIndex", ArgType::Int, 0, {}, u"Earliest array index of any array"},
    {u"LatestIndex", ArgType::Int, 0, {}, u"Latest array index of any array"},
    {u"EarliestIndexRow", ArgType::Int, 0, {}, u"Row offset of earliest index"},
    {u"LastestIndexRow", ArgType::Int, 0, {}, u"Row offset of latest index"},
    {u"NumberOfArrays", ArgType::Int, 0, {}, u"Number of arrays in group"},
    {u"NumberOfArrayValues", ArgType::Int, 0, {}, u"Total number of values in all the arrays"},
    {u"theComments", ArgType::String, 2, {}, u"Comments in appropriate cells"},
    {u"theNumberFormats", ArgType::String, 2, {}, u"Number formats when displayed"},
    {u"theColumnWidths", ArgType::Double, 2, {}, u"Column widths when displayed"},
};
inline constexpr FunctionRow kQnSaveArrayGroupRow{
    u"qnSaveArrayGroup", 0,
    {},
    kCategoryCommands, 2, 0, 'U', kEntryBoth, kQnSaveArrayGroupArgs};

inline constexpr const FunctionRow* kCommandRows[] = {
    &kQnCreateTableRow, &kQnCreateScaleRow, &kQnCreateSeriesRow,
    &kQnAddRatesRow, &kQnDeleteRatesRow, &kQnDeleteNamesRow,
    &kQnGetDisplayNameListRow, &kQnImportNameRow, &kQnHasAdminRightsRow,
    &kQnSaveArrayGroupRow,
};

}  // namespace qn::worksheet::commands
