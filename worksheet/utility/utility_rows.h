// Worksheet rows of the utility functions: range tools, employee records, table
// and series helpers, housekeeping.
// The texts are the ones Excel users see, kept letter for letter (typos and
// double blanks included): workbooks and help pages quote them.
// Every family file ends in the same form: an array of pointers to its rows,
// k<Family>Rows, in the order the descriptors are linked.
#pragma once

#include <string_view>

#include "addin/function_row.h"
#include "worksheet/categories.h"

namespace qn::worksheet::utility {

using addin::ArgRow;
using addin::ArgType;
using addin::FailureAnswer;
using addin::FunctionRow;
using addin::ListItem;
using addin::ValueList;
using addin::kEntryBoth;
using addin::kEntry12Only;
using addin::kThreadSafe;
using addin::kNoCalcInWizard;
using addin::kVolatile;

// Argument help texts shared by several functions.
inline constexpr std::u16string_view kHelpDataRange =
    u"Properly formatted range of data";
inline constexpr std::u16string_view kHelpRecordNumber =
    u"Input the record number to be returned";
inline constexpr std::u16string_view kHelpFieldTypeOptions =
    u"Specify how field types are used";
inline constexpr std::u16string_view kHelpMortalityTableName =
    u"Name of mortality table";
inline constexpr std::u16string_view kHelpProjectionScaleName =
    u"Name of projection scale";

// Value lists, shared where functions offer the same choices.
inline constexpr ListItem kIgnoreBlanksItems[] = {
    {0, u"Show empty strings"},
    {1, u"Do not show empty strings"},
};
inline constexpr ValueList kIgnoreBlanksList{true, kIgnoreBlanksItems};

inline constexpr ListItem kStackOrderItems[] = {
    {0, u"Stack column order"},
    {1, u"Stack row order"},
};
inline constexpr ValueList kStackOrderList{true, kStackOrderItems};

inline constexpr ListItem kUnstackOrderItems[] = {
    {0, u"Unstack columns"},
    {1, u"Unstack rows"},
};
inline constexpr ValueList kUnstackOrderList{true, kUnstackOrderItems};

inline constexpr ListItem kNameTypeItems[] = {
    {0, u"First and last name"},
    {1, u"First name"},
    {2, u"Professional name"},
    {3, u"Mr or Ms and last name"},
    {4, u"Nickname"},
};
inline constexpr ValueList kNameTypeList{true, kNameTypeItems};

inline constexpr ListItem kFieldTypeOptionsItems[] = {
    {0, u"Use field types"},
    {1, u"Field types not checked"},
    {2, u"No field types"},
};
inline constexpr ValueList kFieldTypeOptionsList{true, kFieldTypeOptionsItems};

inline constexpr ListItem kRoundToItems[] = {
    {4, u"Round to 4 decimals"},
    {5, u"Round to 5 decimals"},
    {6, u"Round to 6 decimals"},
    {7, u"Round to 7 decimals"},
    {8, u"Round to 8 decimals"},
    {9, u"Round to 9 decimals"},
    {10, u"Round to 10 decimals"},
};
inline constexpr ValueList kRoundToList{false, kRoundToItems};

inline constexpr ListItem kSizeOfIDItems[] = {
    {7, u"ID is 7 digits"},
    {8, u"ID is 8 digits"},
    {9, u"ID is 9 digits"},
    {10, u"ID is 10 digits"},
    {11, u"ID is 11 digits"},
    {12, u"ID is 12 digits"},
    {13, u"ID is 13 digits"},
    {14, u"ID is 14 digits"},
};
inline constexpr ValueList kSizeOfIDList{true, kSizeOfIDItems};

inline constexpr ListItem kCaseSensitivityItems[] = {
    {0, u"Case Insensitive"},
    {1, u"Case Sensitive"},
};
inline constexpr ValueList kCaseSensitivityList{true, kCaseSensitivityItems};

inline constexpr ListItem kReturnTypeItems[] = {
    {0, u"Return as value"},
    {1, u"Return as text"},
};
inline constexpr ValueList kReturnTypeList{true, kReturnTypeItems};

inline constexpr ListItem kInfoRequestedItems[] = {
    {0, u"Title"},
    {1, u"Description"},
    {2, u"Comments"},
    {3, u"Published reference"},
    {4, u"Created by"},
    {5, u"DateCreated"},
    {6, u"TimeCreated"},
    {7, u"Table type"},
    {8, u"Table year"},
    {9, u"Gender"},
    {10, u"Has Select Period"},
    {11, u"First age"},
    {12, u"Last age"},
    {13, u"First select age"},
    {14, u"Last select age"},
};
inline constexpr ValueList kInfoRequestedList{true, kInfoRequestedItems};

inline constexpr ListItem kSearchOperatorItems[] = {
    {-2, u"Less than <"},
    {-1, u"Less than or equal <="},
    {0, u"Equal ="},
    {1, u"Greater than or equal >="},
    {2, u"Greater than >"},
};
inline constexpr ValueList kSearchOperatorList{false, kSearchOperatorItems};

inline constexpr ListItem kInterestSeriesRequestItems[] = {
    {0, u"Query string"},
    {1, u"Interest rate(s)"},
    {2, u"Series information"},
    {3, u"Date of earliest data"},
    {4, u"Date of latest data"},
    {5, u"Date of query result"},
};
inline constexpr ValueList kInterestSeriesRequestList{false, kInterestSeriesRequestItems};

inline constexpr ListItem kSkipRequestItems[] = {
    {0, u"Return every nth cell"},
    {1, u"Accumulate every nth cell"},
    {2, u"Accumulate n cells successively"},
};
inline constexpr ValueList kSkipRequestList{true, kSkipRequestItems};

inline constexpr ListItem kSortOrderItems[] = {
    {0, u"Ascending order"},
    {1, u"Descending order"},
};
inline constexpr ValueList kSortOrderList{true, kSortOrderItems};

inline constexpr ListItem kCellInfoItems[] = {
    {1, u"Workbook path"},
    {2, u"Workbook name"},
    {3, u"Worksheet name"},
    {4, u"Address"},
};
inline constexpr ValueList kCellInfoList{true, kCellInfoItems};

inline constexpr ArgRow kQnOrientArgs[] = {
    {u"Source", ArgType::Value, 0, {}, u"Range of cells"},
    {u"Transpose", ArgType::Value, 0, {},
        u"True if values should be transposed.  Default false. (OPTIONAL)"},
    {u"Reverse", ArgType::Value, 0, {},
        u"True if values should be reversed in order.  Default false. (OPTIONAL)"},
    {u"Negate", ArgType::Value, 0, {},
        u"True if the negative of all values should be returned.  Default false. "
        u"(OPTIONAL)"},
    {u"RoundTo", ArgType::Value, 0, {}, u"Input number of decimals to round.  (OPTIONAL)"},
};
inline constexpr FunctionRow kQnOrientRow{
    u"qnOrient", 7020,
    u"Returns a transposed/reversed/negated/rounded source range",
    kCategoryUtility, 1, kThreadSafe | kNoCalcInWizard, 'U', kEntryBoth, kQnOrientArgs};

inline constexpr ArgRow kQnParseArgs[] = {
    {u"Source", ArgType::Value, 0, {}, u"String to be parsed"},
    {u"Delimiters", ArgType::Value, 0, {},
        u"Delimiters used to parse string.  Default= space, tab, CR, LF.  "
        u"(OPTIONAL)"},
    {u"IgnoreBlanks", ArgType::UnsignedShortInt, 160, {},
        u"Option to ignore empty strings or show them", &kIgnoreBlanksList},
};
inline constexpr FunctionRow kQnParseRow{
    u"qnParse", 7030,
    u"Parse a string using the delimiters provided",
    kCategoryUtility, 1, kThreadSafe, 'U', kEntryBoth, kQnParseArgs};

inline constexpr ArgRow kQnStackArgs[] = {
    {u"Source", ArgType::Value, 0, {}, u"Range of cells to stack into a single column"},
    {u"Order", ArgType::ShortInt, 16, {},
        u"Choose whether to stack in column order or row order", &kStackOrderList},
};
inline constexpr FunctionRow kQnStackRow{
    u"qnStack", 7080,
    u"Stack a range into a single column of values",
    kCategoryUtility, 1, kThreadSafe | kNoCalcInWizard, 'U', kEntryBoth, kQnStackArgs};

inline constexpr ArgRow kQnUnstackArgs[] = {
    {u"SourceColumn", ArgType::Value, 0, {}, u"Choose a single column range to unstack"},
    {u"unStackSize", ArgType::Int, 0, {}, u"Size of units that were stacked"},
    {u"Order", ArgType::ShortInt, 16, {},
        u"Choose whether to stack columns or stack rows", &kUnstackOrderList},
};
inline constexpr FunctionRow kQnUnstackRow{
    u"qnUnstack", 7130,
    u"Unstack a single column into a range of several columns",
    kCategoryUtility, 1, kThreadSafe | kNoCalcInWizard, 'U', kEntryBoth, kQnUnstackArgs};

inline constexpr FunctionRow kDetachAddinCleanupRow{
    u"DetachAddinCleanup", 7903,
    u"Called to cleanup after detaching",
    kCategoryUtility, 0, 0, 'U', kEntry12Only, {}, FailureAnswer::HookText};

inline constexpr ArgRow kQnUniqueRateCountArgs[] = {
    {u"InterestRates", ArgType::Value, 0, {}, u"Range of rates in column(s)"},
};
inline constexpr FunctionRow kQnUniqueRateCountRow{
    u"qnUniqueRateCount", 7120,
    u"Returns the number of unique interest rates that QN will store in its "
    u"database if the interest rates specified are saved.  If more than 1 column "
    u"of rates are provided, then the function returns the average number of "
    u"unique rates from each of the term structures provided in each column.  The "
    u"function assumes sequential rates are not at the same duration.  This "
    u"function is helpful when considering how to setup a new interest rates "
    u"series when existing data exists that can be analyzed.",
    kCategoryUtility, 1, kThreadSafe, 'U', kEntryBoth, kQnUniqueRateCountArgs, FailureAnswer::HookText};

inline constexpr FunctionRow kTurboCalcRow{
    u"TurboCalc", 7905,
    u"Make calculations faster",
    kCategoryUtility, 0, 0, 'U', kEntry12Only, {}, FailureAnswer::HookText};

inline constexpr FunctionRow kAboutQNRow{
    u"AboutQN", 7907,
    u"Returns information about this version of Quennel",
    kCategoryUtility, 0, kThreadSafe, 'U', kEntryBoth, {}, FailureAnswer::HookText};

inline constexpr ArgRow kQnUserNameArgs[] = {
    {u"nameType", ArgType::ShortInt, 0, {}, u"Type of name requested", &kNameTypeList},
};
inline constexpr FunctionRow kQnUserNameRow{
    u"qnUserName", 7907,
    u"Returns the user name.",
    kCategoryUtility, 0, kThreadSafe, 'U', kEntryBoth, kQnUserNameArgs, FailureAnswer::HookText};

inline constexpr FunctionRow kQnRandRow{
    u"qnRand", 7040,
    u"Returns a random number between 0 and 1",
    kCategoryUtility, 1, kThreadSafe | kVolatile, 'B', kEntryBoth, {}};

inline constexpr ArgRow kEmployeeExhibitArgs[] = {
    {u"DataRange", ArgType::Value, 0, {}, kHelpDataRange},
    {u"RecordNumber", ArgType::Int, 0, {}, kHelpRecordNumber},
    {u"FieldTypeOptions", ArgType::ShortInt, 224, u"0",
        kHelpFieldTypeOptions, &kFieldTypeOptionsList},
};
inline constexpr FunctionRow kEmployeeExhibitRow{
    u"EmployeeExhibit", 7140,
    u"Returns an individual record from data",
    kCategoryUtility, 1, kThreadSafe | kNoCalcInWizard, 'U', kEntryBoth, kEmployeeExhibitArgs};

inline constexpr ArgRow kQnTableNameArgs[] = {
    {u"BaseTable", ArgType::Value, 0, {}, kHelpMortalityTableName},
    {u"ProjectionScale", ArgType::Value, 0, {}, kHelpProjectionScaleName},
    {u"StaticYear", ArgType::Value, 0, {}, u"Project mortality table to year"},
    {u"IsGenerational", ArgType::Value, 0, {},
        u"Project generationally after static projection (TRUE or FALSE)"},
    {u"TableShift", ArgType::Value, 0, {}, u"Years to shift the table (+ forward, -back)"},
    {u"TableMultiplier", ArgType::Value, 0, {}, u"Multiply qx's by this table multiplier"},
    {u"RoundTo", ArgType::ShortInt, 160, u"-1", u"Round qx's", &kRoundToList},
};
inline constexpr FunctionRow kQnTableNameRow{
    u"qnTableName", 7100,
    u"Construct table string from base table and projection scale",
    kCategoryUtility, 1, kThreadSafe, 'U', kEntryBoth, kQnTableNameArgs, FailureAnswer::HookText};

inline constexpr ArgRow kQnUniqueIDArgs[] = {
    {u"UniqueIdentifier1", ArgType::Value, 0, {}, u"Input the first unique identifier"},
    {u"UniqueIdentifier2", ArgType::Value, 0, {}, u"Input the second unique identifier (OPTIONAL)"},
    {u"UniqueIdentifier3", ArgType::Value, 0, {}, u"Input the third unique identifier (OPTIONAL)"},
    {u"SizeOfID", ArgType::ShortInt, 240, u"12",
        u"Determines size of ID (Default=12)", &kSizeOfIDList},
    {u"CaseSensitivity", ArgType::ShortInt, 240, u"0",
        u"Control case sensitivity of text (Default=case insensitive)", &kCaseSensitivityList},
    {u"ReturnType", ArgType::ShortInt, 240, u"0",
        u"Controls whether ID is text or a value (Default=value)", &kReturnTypeList},
};
inline constexpr FunctionRow kQnUniqueIDRow{
    u"qnUniqueID", 7110,
    u"Return  a unique number using up to four inputs or ranges of inputs",
    kCategoryUtility, 1, kThreadSafe, 'U', kEntryBoth, kQnUniqueIDArgs, FailureAnswer::HookText};

inline constexpr ArgRow kQnEmployeeExhibitArgs[] = {
    {u"DataRange", ArgType::Value, 0, {}, kHelpDataRange},
    {u"RecordNumber", ArgType::Int, 0, {}, kHelpRecordNumber},
    {u"FieldTypeOptions", ArgType::Int, 224, u"0", kHelpFieldTypeOptions, &kFieldTypeOptionsList},
};
inline constexpr FunctionRow kQnEmployeeExhibitRow{
    u"qnEmployeeExhibit", 7009,
    u"Returns an individual record from data",
    kCategoryUtility, 1, kThreadSafe | kNoCalcInWizard, 'U', kEntryBoth, kQnEmployeeExhibitArgs};

inline constexpr ArgRow kQnTableInfoArgs[] = {
    {u"TableName", ArgType::Value, 0, {}, kHelpMortalityTableName},
    {u"InfoRequested", ArgType::ShortInt, 0, {},
        u"Index of information request", &kInfoRequestedList},
};
inline constexpr FunctionRow kQnTableInfoRow{
    u"qnTableInfo", 7090,
    u"Return information associated with a table.",
    kCategoryUtility, 1, kThreadSafe | kNoCalcInWizard, 'U', kEntryBoth, kQnTableInfoArgs};

inline constexpr ArgRow kQnInterestSeriesArgs[] = {
    {u"SeriesName", ArgType::Value, 0, {}, u"Name of interest rate series"},
    {u"RequestDate", ArgType::Value, 0, {},
        u"Date of interest rate.  Leave blank if date is already in SeriesName."},
    {u"SearchOperator", ArgType::ShortInt, 32, u"-99",
        u"Choose relationship of interest rate to the request date.  Disregarded "
        u"if RequestDate is not provided.  Default: the operator in SeriesName.", &kSearchOperatorList},
    {u"ElapsedYears", ArgType::Value, 0, {}, u"Number of years since yield curve began"},
    {u"Request", ArgType::ShortInt, 32, u"-99",
        u"Requested information", &kInterestSeriesRequestList},
};
inline constexpr FunctionRow kQnInterestSeriesRow{
    u"qnInterestSeries", 7010,
    u"Construct interest series queries or return interest rates",
    kCategoryUtility, 1, kThreadSafe, 'U', kEntryBoth, kQnInterestSeriesArgs};

inline constexpr ArgRow kQnScaleRateArgs[] = {
    {u"Age", ArgType::Value, 0, {}, u"Current age"},
    {u"ScaleName", ArgType::Value, 0, {}, kHelpProjectionScaleName},
    {u"CalendarYear", ArgType::ShortInt, 160, u"-1.0", u"opt Calendar year"},
};
inline constexpr FunctionRow kQnScaleRateRow{
    u"qnScaleRate", 7050,
    u"Rate of mortality improvement for specified age and calendar year (if "
    u"required)",
    kCategoryUtility, 1, kThreadSafe, 'U', kEntryBoth, kQnScaleRateArgs};

inline constexpr ArgRow kQnSkipArgs[] = {
    {u"Source", ArgType::Value, 0, {}, u"Single row or column of cells"},
    {u"GroupEvery", ArgType::Value, 0, {}, u"Every n cells are grouped"},
    {u"StartWith", ArgType::Value, 0, {},
        u"Start the 1st group with this cell in the source range (OPTIONAL)"},
    {u"Request", ArgType::ShortInt, 32, u"0",
        u"Choose how to process the source range", &kSkipRequestList},
};
inline constexpr FunctionRow kQnSkipRow{
    u"qnSkip", 0,
    u"Return, or accumulate, every nth cell(s) of the range provided",
    kCategoryUtility, 1, kThreadSafe | kNoCalcInWizard, 'U', kEntryBoth, kQnSkipArgs};

inline constexpr ArgRow kQnSortVArgs[] = {
    {u"SortRange", ArgType::Value, 0, {}, u"Range of values to sort"},
    {u"SortOrder", ArgType::ShortInt, 224, u"0",
        u"Either ascending or descenting", &kSortOrderList},
    {u"KeyColumn", ArgType::Int, 224, u"1", u"Column number used as sort key"},
};
inline constexpr FunctionRow kQnSortVRow{
    u"qnSortV", 0,
    u"Vertically sort a range of values using one column as the sort key.",
    kCategoryUtility, 1, kThreadSafe | kNoCalcInWizard, 'U', kEntryBoth, kQnSortVArgs};

inline constexpr ArgRow kQnCellArgs[] = {
    {u"sourceRange", ArgType::Reference, 0, {}, u"A cell or range"},
    {u"Info", ArgType::ShortInt, 0, {}, u"Information requested", &kCellInfoList},
    {u"cellAddr", ArgType::Value, 0, {}, u"Optional xlCell Address"},
};
inline constexpr FunctionRow kQnCellRow{
    u"qnCell", 0,
    u"Returns information about a cell reference",
    kCategoryUtility, 1, kThreadSafe | kNoCalcInWizard, 'U', kEntryBoth, kQnCellArgs};

inline constexpr const FunctionRow* kUtilityRows[] = {
    &kQnOrientRow, &kQnParseRow, &kQnStackRow, &kQnUnstackRow,
    &kDetachAddinCleanupRow, &kQnUniqueRateCountRow, &kTurboCalcRow,
    &kAboutQNRow, &kQnUserNameRow, &kQnRandRow, &kEmployeeExhibitRow,
    &kQnTableNameRow, &kQnUniqueIDRow, &kQnEmployeeExhibitRow, &kQnTableInfoRow,
    &kQnInterestSeriesRow, &kQnScaleRateRow, &kQnSkipRow, &kQnSortVRow,
    &kQnCellRow,
};

}  // namespace qn::worksheet::utility
