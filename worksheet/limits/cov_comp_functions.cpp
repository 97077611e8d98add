// CovComp and CovCompTable: one person's covered compensation (or its
// exhibit), and the table of covered compensation by year of birth.
#include <algorithm>
#include <cmath>
#include <string>

#include "addin/code_set.h"
#include "addin/worksheet_entry.h"
#include "platform/toolkit/caller.h"
#include "platform/toolkit/convert.h"
#include "runtime/serial_date.h"
#include "worksheet/common/operands.h"
#include "worksheet/limits/covered_compensation.h"
#include "worksheet/limits/social_security_rows.h"
#include "worksheet/limits/ss_dates.h"

namespace qn::worksheet::limits {
namespace {

constexpr short kRequestExhibit = 4;
constexpr std::int32_t kEarliestTableBirthYear = 1906;
constexpr int kTableColumns = 7;
constexpr int kFirstTableRow = 6;
constexpr int kMostTableRows = 300;

CXlOper* CovCompImpl(CXlOper& result, std::int32_t LawYear, std::int32_t ProjectToYear,
                     double NationalAvgWageIncreases, double YearOfBirthOrDateOfBirth, const CXlOper& Request) {
    const short request = CScalarConvertParams<short>("Request", XLA_DEFAULT_EMPTY, 0).Convert(Request);
    addin::CodeSetOf<kCovCompRow, addin::ArgIndex(kCovCompRow, u"Request")>().Check(request, "Request");
    const double birth = std::trunc(YearOfBirthOrDateOfBirth);
    if (!qnFitsInt32(birth)) return &result.SetError(xlerrValue);
    const auto yearOrDate = static_cast<std::int32_t>(birth);
    // A number below the first birth serial is a year; from it on a date,
    // held to the rule every date argument follows.
    if (yearOrDate >= kFirstBirthSerial && !qnIsDate(yearOrDate)) return &result.SetError(xlerrValue);

    if (request == kRequestExhibit) {
        if (!result.AllocArray(kCovCompExhibitRows, kCovCompExhibitColumns, CXlOper(u"")))
            return &result.SetError(xlerrValue);
        const double value = qnCoveredCompensation(LawYear, ProjectToYear, NationalAvgWageIncreases, yearOrDate,
                                                   kCovCompUnrounded, &result);
        if (value < 0) return &result.SetError(xlerrValue);
        qnCoveredCompExhibit(result);
        return &result;
    }
    const double value =
        qnCoveredCompensation(LawYear, ProjectToYear, NationalAvgWageIncreases, yearOrDate, request, nullptr);
    if (value < 0) return &result.SetError(xlerrValue);
    result.SetNum(value);
    return &result;
}

// The first year of birth whose 35 years all lie at or after the table
// year (so all get that year's wage base); 0 when none before 2200.
std::int32_t LatestYearOfBirth(std::int32_t tableYear) {
    for (std::int32_t year = tableYear - 35; year <= 2199; ++year)
        if (year + qnSSRetirementAgeForCovComp(static_cast<std::int16_t>(year)) >= tableYear + 34) return year;
    return 0;
}

void WriteTableLabels(CXlOper& out, std::int32_t lawYear, std::int32_t tableYear, double nawIncrease) {
    struct Label {
        int row;
        int column;
        std::u16string_view text;
    };
    static constexpr Label kLabels[] = {
        {0, 0, u"Covered"},         {1, 0, u"Compensation"},    {2, 0, u"Tables"},
        {0, 4, u"Assumptions:"},    {0, 5, u"Law Year"},        {1, 5, u"Table Year"},
        {2, 5, u"NAWI"},            {4, 0, u"Calendar"},        {5, 0, u"Year of Birth"},
        {4, 1, u"Social Security"}, {5, 1, u"Retirement Age"},  {3, 2, u"Year Attains"},
        {4, 2, u"Social Security"}, {5, 2, u"Retirement Age"},  {5, 3, u"Round $1"},
        {4, 4, u"Table 1"},         {5, 4, u"Round $600"},      {4, 5, u"Table 2"},
        {5, 5, u"Round $12"},       {4, 6, u"Table 3"},         {5, 6, u"Round $3000"},
    };
    for (const Label& l : kLabels) out.Cell(l.row, l.column).SetString(l.text);
    out.Cell(0, 6).SetInt(lawYear);
    out.Cell(1, 6).SetInt(tableYear);
    out.Cell(2, 6).SetNum(nawIncrease);
}

// One year of birth's row: the year, its retirement age, the year it is
// reached, and the covered compensation unrounded and by the three tables.
void WriteTableRow(CXlOper& out, int row, std::int32_t yearOfBirth, bool latest, std::int32_t lawYear,
                   std::int32_t tableYear, double nawIncrease) {
    const std::int32_t age = qnSSRetirementAgeForCovComp(static_cast<std::int16_t>(yearOfBirth));
    if (latest) {
        std::u16string text;
        for (char c : std::to_string(yearOfBirth)) text.push_back(static_cast<char16_t>(c));
        out.Cell(row, 0).SetString(text + u" or later");
    } else {
        out.Cell(row, 0).SetInt(yearOfBirth);
    }
    out.Cell(row, 1).SetInt(age);
    out.Cell(row, 2).SetInt(yearOfBirth + age);
    const std::int32_t calculationYear = std::min(tableYear, yearOfBirth + age);
    const qnCovCompAverage a = qnCovCompAverageOf(lawYear, calculationYear, nawIncrease, yearOfBirth);
    for (int type = kCovCompUnrounded; type <= kCovCompTable3; ++type)
        out.Cell(row, 3 + type).SetNum(a.ok ? qnCovCompRounded(a, type) : kCovCompFailure);
}

CXlOper* CovCompTableImpl(CXlOper& result, std::int32_t LawYear, std::int32_t TableYear,
                          double NationalAvgWageIncreases, const CXlOper& EarliestYearOfBirth) {
    // A wage increase no cell holds (only a caller other than cells hands
    // one over) has no table, and would be shown among the assumptions.
    if (!std::isfinite(NationalAvgWageIncreases)) return &result.SetError(xlerrValue);
    const std::int32_t lawYear = std::clamp(LawYear, 1994, 2200);
    const std::int32_t tableYear = std::clamp(TableYear, 1937, 2200);
    const std::int32_t earliest = std::max(
        kEarliestTableBirthYear, CScalarConvertParams<int>("EarliestYearOfBirth", XLA_DEFAULT_EMPTY,
                                                           kEarliestTableBirthYear)
                                     .Convert(EarliestYearOfBirth));
    const std::int32_t latest = LatestYearOfBirth(tableYear);
    if (latest == 0 || latest < earliest) return &result.SetError(xlerrValue);
    int callerRows = 0, callerColumns = 0;
    if (!XlGetCallerDims(callerRows, callerColumns)) return &result.SetError(xlerrNA);

    const int rows = std::min(kMostTableRows, std::max(callerRows, latest - earliest + 7));
    if (!result.AllocArray(rows, kTableColumns, CXlOper(u""))) return &result.SetError(xlerrValue);
    WriteTableLabels(result, lawYear, tableYear, NationalAvgWageIncreases);
    for (std::int32_t year = latest; year >= earliest; --year)
        WriteTableRow(result, kFirstTableRow + (latest - year), year, year == latest, lawYear, tableYear,
                      NationalAvgWageIncreases);
    return &result;
}

}  // namespace
}  // namespace qn::worksheet::limits

QN_WORKSHEET_FUNCTION(CovComp, qn::worksheet::limits::kCovCompRow,
                      qn::worksheet::limits::CovCompImpl)
QN_WORKSHEET_FUNCTION(CovCompTable, qn::worksheet::limits::kCovCompTableRow,
                      qn::worksheet::limits::CovCompTableImpl)
