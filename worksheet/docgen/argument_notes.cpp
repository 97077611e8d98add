#include "worksheet/docgen/argument_notes.h"

#include <algorithm>

#include "worksheet/common/padding_bound.h"

namespace qn::worksheet::docgen {
namespace {

struct Note {
    std::u16string_view name;
    const char* text;
};

// What the annuity and insurance bodies (and the joint life-table ones) do
// with these Value arguments when they are left out; kept in step with
// ConvertAges, the COLA reader and the IsImmediate flag, and pinned by the
// annuity value tests (SingleLifeValues.SelectAgeOmittedAndEmptyDiffer).
constexpr Note kOmittedByBody[] = {
    {u"SelectAge", "the age itself (as \u22121); an empty cell is select age 0"},
    {u"SelectAge1", "the age itself (as \u22121); an empty cell is select age 0"},
    {u"SelectAge2", "the age itself (as \u22121); an empty cell is select age 0"},
    {u"IsImmediate", "`FALSE` (payments in advance)"},
    {u"COLA", "none"},
};

constexpr Note kFallbackDescriptions[] = {
    {u"qnCreateTable",
     "Creates a stored decrement table from an information range, an ultimate range and an optional select"
     " range (administrator only); answers TRUE or FALSE. The ranges are described in the conventions"
     " (Stored items)."},
    {u"qnSaveArrayGroup",
     "Stores a block of the sheet, headed at `GroupTitleCell`, as a named array group: several arrays of"
     " numbers sharing one whole-number index such as calendar years (administrator only)."},
};

// Notes by argument name, printed once for a function that has the argument.
constexpr Note kArgumentNotes[] = {
    {u"ContinueTo1",
     "`ContinueTo1` and `ContinueTo2` are shares, not percentages: 0.5 continues half the payment, 1 all of"
     " it. They are not checked: 100 multiplies the survivor's payments by 100 and answers a value without"
     " an error."},
    {u"NameType",
     "`NameType` codes: \u22121 every item, 0 mortality tables, 1 retirement tables, 2 termination tables,"
     " 3 disability incidence tables, 4 mortality improvement (projection) scales, 5 interest-rate series,"
     " 6 array groups; any other code matches no item (FALSE). `Filter` keeps the names that contain it, in"
     " any mix of case; an empty filter keeps all. No match answers FALSE."},
};

// The bound the padding notes below state.
static_assert(qnMostPaddedCells == 1048576,
              "the notes on qnStack, qnUnstack, qnSortV, qnInterestSeries and qnServiceTable give the bound");

// The sample table the examples of the notes are valued on.
#define QN_DOCGEN_SULT "\"Standard Ultimate Life Table\""

// The note of each function that reads a year where a date may stand.
#define QN_DOCGEN_YEAR_OR_DATE(name)                                                                          \
    "Notes on `" name "`: a whole number from 1900 to 2557 (its fraction dropped) is read as that year, any"  \
    " other number as a serial date, so the dates from 14 March 1905 to 31 December 1906 (serials 1900 to"     \
    " 2557) never reach it as dates (see [Dates and ages](conventions.md#dates-and-ages)).\n"

// The note of the implied start dates.
#define QN_DOCGEN_IMPLIED(name, start, search, measure, extra)                                              \
    "Notes on `" name "`: the answer is the latest date of " start " from which the target is reached by"     \
    " `ValuationDate`, as `" search "` reads \"reached\": its `" search "` for the target falls on or before" \
    " `ValuationDate`, the next day's after it. Where no date gives the target exactly (a fractional target," \
    " or a whole one across a leap day under methods 2 and 3), its " measure " on `ValuationDate` lies a"      \
    " little above the target, never below it." extra " An answer before 1 January 1900 is #VALUE! (see"      \
    " [Dates and ages](conventions.md#dates-and-ages)).\n"

// Notes by function name.
constexpr Note kFunctionNotes[] = {
    {u"qnStack",
     "Notes on `qnStack`: the column is as tall as the range the formula is entered over: cut there when the"
     " source has more cells, filled with empty texts below them when it has fewer (a whole column of"
     " 1,048,576 cells included). Excel repeats the column across a wider range.\n"},
    {u"qnUnstack",
     "Notes on `qnUnstack`: over a range of at most 1,048,576 cells (a whole column, or 1,024 rows by 1,024"
     " columns) the result fills the range, with empty texts where no piece reaches. Over a larger range it"
     " holds only the pieces, cut to the range, and Excel shows #N/A in the rest of it: filling that many"
     " cells would hold up the sheet (1,048,576 take a few tenths of a second, bench_worksheet_reshape)."
     " Pieces that make one row are repeated by Excel down the whole of such a range instead, and pieces of"
     " one column across it (see the conventions):\n"
     "\n"
     "```qnhost\n"
     "> @R1C1:R1048576C2 qnUnstack {1;2} 1 0\n"
     "@R1C1:R1048576C2 qnUnstack({1;2},1,0) =\n"
     "     1  2\n"
     "     (row 1 repeated in rows 2-1048576)\n"
     "```\n"},
    {u"qnSortV",
     "Notes on `qnSortV`: the result is padded with empty texts beyond the sorted block to as many rows and"
     " columns as the range the formula is entered over, or as the block where that is larger, while that"
     " padded result is at most 1,048,576 cells (a whole column of a one-column block, or 1,024 rows by"
     " 1,024 columns). A larger padded result is not built: the result holds only the sorted block, and"
     " Excel shows #N/A in the rest of the range (a two-column block over a whole column would pad to twice"
     " the bound). Filling that many cells would hold up the sheet (1,048,576 take a few tenths of a second,"
     " bench_worksheet_reshape). A single row comes back as it is, its own size, and Excel repeats it down"
     " every row of a taller range:\n"
     "\n"
     "```qnhost\n"
     "> @R1C1:R5C2 qnSortV {55,17} 0 1\n"
     "@R1C1:R5C2 qnSortV({55,17},0,1) =\n"
     "     55  17\n"
     "     (row 1 repeated in rows 2-5)\n"
     "```\n"},
    {u"qnInterestSeries",
     "Notes on `qnInterestSeries`: the series information (`Request` 2) fills the range the formula is"
     " entered over, at least 10 rows of labels and values by 2 columns, with empty texts beyond them, while"
     " that padded result is at most 1,048,576 cells (1,024 rows by 1,024 columns, or 524,288 rows by 2)."
     " Over a larger range it holds only the 10 rows by 2 columns, and Excel shows #N/A in the rest of it:"
     " over a whole column, the labels alone. A rate list given as `SeriesName` and shifted by `ElapsedYears`"
     " fills the range's rows in its own one or two columns within the same bound: a two-column list down to"
     " row 524,288 at most, the list alone beyond.\n"},
    {u"qnServiceTable",
     "Notes on `qnServiceTable`: `InputRange` is 7 rows by 5 columns. The rows, in this order: Final,"
     " Retirement(3), Retirement(2), Retirement(1), Termination, Disability, Death. The columns: the"
     " decrement's name (those words, in any case), the description the result shows for it, the eligibility"
     " age or date (Final and the retirements), the table for men, the table for women. A row whose description"
     " is empty leaves its decrement out; Final must have one. Left out, `DecrementTiming` is 0"
     " (middle of year), `TypeOfTables` 0 (associated single decrement tables) and `Request` 0 (in columns)."
     " What each result row and column holds, the timings, how the tables are combined and a worked call are"
     " in [Service tables](conventions.md#service-tables). \"In columns\" and \"In rows\" continue the lines with \"NA\" filler lines"
     " (\"NA\", a \"Date of Dec\" of 1 that is no decrement's date, and 0 for the other four numbers), at the"
     " same spacing, to the edge of the range the formula is entered over, and \"In table (checking)\""
     " fills the range with empty texts, while that padded result is at most 1,048,576 cells (\"In rows\""
     " with `DecrementModelSize` 1: 174,762 rows of 6 columns, 174,762 \u00d7 6 = 1,048,572 cells). Over a larger"
     " range the result holds only its own lines or rows, and Excel shows #N/A in the rest of it.\n"},
    {u"mnLSA",
     "Notes on `mnLSA`: a negative `YearsDeferred` (payments begun in the past) is valued only while the first"
     " payment is not behind. The first payment falls at `Age1` + `YearsDeferred`, one period (1/`PPY`) later"
     " with `IsImmediate` TRUE; when that lies before `Age1` (and so before `Age2`, since both lives share the"
     " deferral) the call answers #VALUE!. An annuity-due answers #VALUE! for any negative `YearsDeferred`, an"
     " immediate one for a `YearsDeferred` below \u22121/`PPY`. Begun at most one period ago, an immediate"
     " `mnLSA` gives the value of `mnLSAc` with `YearsCertain` 0, which takes any start in the past (see"
     " \"Contracts already in force\" under [Payments and their timing]"
     "(conventions.md#payments-and-their-timing)):\n"
     "\n"
     "```qnhost\n"
     "> mnLSA 70 65 -0.5 10 1 1 0.5 0.05 " QN_DOCGEN_SULT " " QN_DOCGEN_SULT " 0 @missing @missing @missing TRUE\n"
     "= mnLSA(70,65,-0.5,10,1,1,0.5,0.05," QN_DOCGEN_SULT "," QN_DOCGEN_SULT ",0,@missing,@missing,@missing,TRUE)"
     " = 7.641603\n"
     "> mnLSAc 70 65 -0.5 0 10 1 1 0.5 0.05 " QN_DOCGEN_SULT " " QN_DOCGEN_SULT " 0 @missing @missing @missing"
     " TRUE\n"
     "= mnLSAc(70,65,-0.5,0,10,1,1,0.5,0.05," QN_DOCGEN_SULT "," QN_DOCGEN_SULT ",0,@missing,@missing,@missing,"
     "TRUE) = 7.641603\n"
     "> mnLSA 70 65 -0.5 10 1 1 0.5 0.05 " QN_DOCGEN_SULT " " QN_DOCGEN_SULT " 0\n"
     "= mnLSA(70,65,-0.5,10,1,1,0.5,0.05," QN_DOCGEN_SULT "," QN_DOCGEN_SULT ",0) = #VALUE!\n"
     "```\n"},
    {u"ServiceDate",
     "Notes on `ServiceDate`: `ServiceMethod` takes 0 to 12. 13 (\"Thousand hour rule\"), which the wizard list"
     " offers, answers #VALUE! (see [Dates and ages](conventions.md#dates-and-ages)):\n"
     "\n"
     "```qnhost\n"
     "> ServiceDate 24365 0 13\n"
     "= ServiceDate(24365,0,13) = #VALUE!\n"
     "```\n"},
    {u"AgeSvcDate",
     "Notes on `AgeSvcDate`: `ServiceMethod` takes 0 to 12. 13 (\"Thousand hour rule\"), which the wizard list"
     " offers, answers #VALUE! (see [Dates and ages](conventions.md#dates-and-ages)):\n"
     "\n"
     "```qnhost\n"
     "> AgeSvcDate 22082 36678 0 0 4 13\n"
     "= AgeSvcDate(22082,36678,0,0,4,13) = #VALUE!\n"
     "```\n"},
    {u"FirstOfYear", QN_DOCGEN_YEAR_OR_DATE("FirstOfYear")
     "\n"
     "```qnhost\n"
     "> FirstOfYear 2557\n"
     "= FirstOfYear(2557) = 239967\n"
     "> FirstOfYear 2558\n"
     "= FirstOfYear(2558) = 2558\n"
     "```\n"},
    {u"FirstOfNextYear", QN_DOCGEN_YEAR_OR_DATE("FirstOfNextYear")
     "\n"
     "```qnhost\n"
     "> FirstOfNextYear 2557\n"
     "= FirstOfNextYear(2557) = 240332\n"
     "> FirstOfNextYear 9999\n"
     "= FirstOfNextYear(9999) = 10228\n"
     "```\n"},
    {u"DaysInYear", QN_DOCGEN_YEAR_OR_DATE("DaysInYear")},
    {u"IsLeapYear", QN_DOCGEN_YEAR_OR_DATE("IsLeapYear")},
    {u"ImpliedDOB", QN_DOCGEN_IMPLIED("ImpliedDOB", "birth", "AgeDate", "age", "")
     "\n"
     "```qnhost\n"
     "> ImpliedDOB 2025-12-31 65.5 1\n"
     "= ImpliedDOB(46022,65.5,1) = 22097\n"
     "> AgeDate 1960-06-30 65.5 1\n"
     "= AgeDate(22097,65.5,1) = 46021\n"
     "> AgeDate 1960-07-01 65.5 1\n"
     "= AgeDate(22098,65.5,1) = 46023\n"
     "```\n"},
    {u"ImpliedDOH", QN_DOCGEN_IMPLIED("ImpliedDOH", "hire", "ServiceDate", "service",
                                        " Under method 13 (\"Thousand hour rule\"), which `ServiceDate` does not"
                                        " take, the answer's `Service` on `ValuationDate` reaches the target and"
                                        " the next day's does not.")},
    {u"FinalAvgComp2",
     "Notes on `FinalAvgComp2`:\n\n"
     "- `Request`: its help text is older than the code set. Only two Requests answer: 0, the final average"
     " at `DOT`, and 1, the detailed exhibit \"Salary & Bonus History\" (1500 rows by 20 columns: the"
     " assumptions, the salary and bonus histories taken, the monthly and plan-year projections). 2, \u22121"
     " and \u22122 are in the code set but have no layout and answer #VALUE!.\n"
     "- `SalaryHistory`: two columns, one row per rate of pay: a year or a date, then the annual rate of pay"
     " from that date on (each month earns a twelfth of it). A year (1900 to 2999) stands for the 1st of"
     " January of that year, or of `PlanYearStartMonth` when `AverageType` is \"PlanYears\"; a larger number"
     " is a serial date. Dates increase down the rows and do not precede `DOH`; the rows are read down to"
     " the first empty cell, the first date after `EarningsAsOf` or the first on or after `DOT`.\n"
     "- `BonusHistory`: the same two columns, a bonus amount paid on each date.\n"
     "- Words (any case): `AverageType` \"None\", \"Months\", \"Years\", \"CalendarYears\", \"PlanYears\";"
     " `BonusAllocationMethod` \"ToMonthPaid\", \"ToPriorDecember\", \"ProRataToPriorYear\","
     " \"ProRataToPrior12Months\"; `BonusCalcMethod` \"UsePriorCalendarYearSalary\","
     " \"UsePrior12MonthsSalary\". Any other word answers a message (Request 1) or #VALUE! (Request 0); the"
     " bonus words are read only when there is a bonus history or a target bonus. They are words, not codes,"
     " so they have no code set.\n"
     "- `Assumptions`: a member's text that reads as a number (\"0.15\", \" 0.15 \", \"1.5E-1\") is that"
     " number, in every member that takes a number, a date or a truth value, and counts as that number"
     " would; \"any text\" among a member's defaults means any other text. A future target bonus typed as"
     " \"0.15\" or \" 0.15 \" is 15%, and \"n/a\" is no future bonus:\n"
     "\n"
     "```qnhost\n"
     "> FinalAvgComp2 {\"DOB\",29221;\"DOH\",43831;\"EarningsAsOf\",44926;\"ValuationDate\",44927;\"DOT\",45854;"
     "\"AveragePeriod\",3;\"LookbackPeriod\",5;\"AverageType\",\"CalendarYears\";\"PastTargetBonus\",0.1;"
     "\"FutureTargetBonus\",0.15} {2020,60000;2021,63000;2022,66000} @missing 0\n"
     "= FinalAvgComp2({\"DOB\",29221;\"DOH\",43831;\"EarningsAsOf\",44926;\"ValuationDate\",44927;\"DOT\",45854;"
     "\"AveragePeriod\",3;\"LookbackPeriod\",5;\"AverageType\",\"CalendarYears\";\"PastTargetBonus\",0.1;"
     "\"FutureTargetBonus\",0.15},{2020,60000;2021,63000;2022,66000},@missing,0) = 74700\n"
     "> FinalAvgComp2 {\"DOB\",29221;\"DOH\",43831;\"EarningsAsOf\",44926;\"ValuationDate\",44927;\"DOT\",45854;"
     "\"AveragePeriod\",3;\"LookbackPeriod\",5;\"AverageType\",\"CalendarYears\";\"PastTargetBonus\",0.1;"
     "\"FutureTargetBonus\",\"0.15\"} {2020,60000;2021,63000;2022,66000} @missing 0\n"
     "= FinalAvgComp2({\"DOB\",29221;\"DOH\",43831;\"EarningsAsOf\",44926;\"ValuationDate\",44927;\"DOT\",45854;"
     "\"AveragePeriod\",3;\"LookbackPeriod\",5;\"AverageType\",\"CalendarYears\";\"PastTargetBonus\",0.1;"
     "\"FutureTargetBonus\",\"0.15\"},{2020,60000;2021,63000;2022,66000},@missing,0) = 74700\n"
     "> FinalAvgComp2 {\"DOB\",29221;\"DOH\",43831;\"EarningsAsOf\",44926;\"ValuationDate\",44927;\"DOT\",45854;"
     "\"AveragePeriod\",3;\"LookbackPeriod\",5;\"AverageType\",\"CalendarYears\";\"PastTargetBonus\",0.1;"
     "\"FutureTargetBonus\",\" 0.15 \"} {2020,60000;2021,63000;2022,66000} @missing 0\n"
     "= FinalAvgComp2({\"DOB\",29221;\"DOH\",43831;\"EarningsAsOf\",44926;\"ValuationDate\",44927;\"DOT\",45854;"
     "\"AveragePeriod\",3;\"LookbackPeriod\",5;\"AverageType\",\"CalendarYears\";\"PastTargetBonus\",0.1;"
     "\"FutureTargetBonus\",\" 0.15 \"},{2020,60000;2021,63000;2022,66000},@missing,0) = 74700\n"
     "> FinalAvgComp2 {\"DOB\",29221;\"DOH\",43831;\"EarningsAsOf\",44926;\"ValuationDate\",44927;\"DOT\",45854;"
     "\"AveragePeriod\",3;\"LookbackPeriod\",5;\"AverageType\",\"CalendarYears\";\"PastTargetBonus\",0.1;"
     "\"FutureTargetBonus\",\"n/a\"} {2020,60000;2021,63000;2022,66000} @missing 0\n"
     "= FinalAvgComp2({\"DOB\",29221;\"DOH\",43831;\"EarningsAsOf\",44926;\"ValuationDate\",44927;\"DOT\",45854;"
     "\"AveragePeriod\",3;\"LookbackPeriod\",5;\"AverageType\",\"CalendarYears\";\"PastTargetBonus\",0.1;"
     "\"FutureTargetBonus\",\"n/a\"},{2020,60000;2021,63000;2022,66000},@missing,0) = 69100\n"
     "```\n"
     "\n"
     "  A truth value's word, TRUE or FALSE in any case, may carry the same blanks as a number, spaces and"
     " tabs around it: `Consecutive` \" false \" is FALSE, here the best 2 of the last 4 calendar years in"
     " any order, 2022's 400,000 and the part year 2025's 6 \u00d7 75,000 + 15/31 \u00d7 75,000 = 486,290.32:"
     " (400,000 + 486,290.32) \u00f7 2 = 443,145.16.\n"
     "\n"
     "```qnhost\n"
     "> FinalAvgComp2 {\"DOB\",29221;\"DOH\",43831;\"EarningsAsOf\",45838;\"ValuationDate\",45839;\"DOT\",45854;"
     "\"AveragePeriod\",2;\"LookbackPeriod\",4;\"AverageType\",\"CalendarYears\";\"Consecutive\",\" false \"} "
     "{2020,60000;2021,63000;2022,400000;2023,66000;2024,70000;2025,900000} @missing 0\n"
     "= FinalAvgComp2({\"DOB\",29221;\"DOH\",43831;\"EarningsAsOf\",45838;\"ValuationDate\",45839;\"DOT\",45854;"
     "\"AveragePeriod\",2;\"LookbackPeriod\",4;\"AverageType\",\"CalendarYears\";\"Consecutive\",\" false \"},"
     "{2020,60000;2021,63000;2022,400000;2023,66000;2024,70000;2025,900000},@missing,0) = 443145.16\n"
     "```\n"},
};

#undef QN_DOCGEN_SULT
#undef QN_DOCGEN_YEAR_OR_DATE
#undef QN_DOCGEN_IMPLIED

const char* Find(std::span<const Note> notes, std::u16string_view name) {
    const auto it = std::find_if(notes.begin(), notes.end(), [name](const Note& n) { return n.name == name; });
    return it == notes.end() ? nullptr : it->text;
}

}  // namespace

std::string OmittedByBody(std::u16string_view argument) {
    const char* text = Find(kOmittedByBody, argument);
    return text ? text : "";
}

std::string FallbackDescription(std::u16string_view function) {
    const char* text = Find(kFallbackDescriptions, function);
    return text ? text : "*(The registration row gives no description.)*";
}

std::string ArgumentNotes(std::span<const addin::ArgRow> args) {
    std::string out;
    for (const addin::ArgRow& a : args)
        if (const char* text = Find(kArgumentNotes, a.name)) out += std::string("\n") + text + "\n";
    return out;
}

std::string FunctionNotes(std::u16string_view function) {
    const char* text = Find(kFunctionNotes, function);
    return text ? std::string("\n") + text : std::string();
}

}  // namespace qn::worksheet::docgen
