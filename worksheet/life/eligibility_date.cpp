// EligibilityDate: when a member becomes eligible under a range of
// conditions, one a row (targets of age, service or points, with optional
// hire-date limits, a group, cut-off dates and an end of eligibility).
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "addin/entry_points.h"
#include "addin/worksheet_entry.h"
#include "platform/toolkit/caller.h"
#include "runtime/age_service.h"
#include "runtime/date_search.h"
#include "runtime/serial_date.h"
#include "worksheet/common/operands.h"
#include "worksheet/common/text_helpers.h"
#include "worksheet/life/date_arguments.h"
#include "worksheet/life/date_functions.h"
#include "worksheet/life/date_rows.h"
#include "worksheet/life/eligibility_windows.h"

namespace qn::worksheet::life {
namespace {

constexpr int kMinColumns = 3;
constexpr int kMaxColumns = 10;
// An open eligibility from this date on (1 January 2100) shows as one date.
constexpr std::int32_t kFarEnd = 73051;

constexpr char16_t kColumnsText[] = u"Must be 3-10 columns.  See required format.";
constexpr char16_t kPointsText[] =
    u"If points is provided with either age or service, the BOTH age and service must be provided.";
constexpr char16_t kTooManyText[] = u"Too many conditions";

// Columns of a condition row, 0-based.
enum Column { kAge, kService, kPoints, kServiceStart, kHiredFrom, kHiredTo, kGroup, kMetBefore, kNotBefore, kEnd };

// A group value ready to compare: text trimmed and upper-cased.
CXlOper NormalizedGroup(const CXlOper& value) {
    if (!value.IsString()) return value;
    std::u16string text = value.ToWString();
    qnTrim(text);
    qnToUpper(text);
    return CXlOper(std::u16string_view(text));
}

// Values of different kinds never match; texts unit for unit, numbers as numbers.
bool SameGroup(const CXlOper& a, const CXlOper& b) {
    if (a.IsNumber() && b.IsNumber()) return a.ToDouble() == b.ToDouble();
    if (a.GetType() != b.GetType()) return false;
    if (a.IsString()) return a.GetStringW() == b.GetStringW();
    if (a.IsBool()) return a.GetBool() == b.GetBool();
    if (a.IsError()) return a.GetError() == b.GetError();
    return false;
}

struct Member {
    std::int32_t birth = 0, hire = 0, valuation = 0;
    std::int32_t ageMethod = 0, serviceMethod = 0;
    CXlOper group;
};

constexpr bool IsDateColumn(int c) {
    return c == kServiceStart || c == kHiredFrom || c == kHiredTo || c == kMetBefore || c == kNotBefore || c == kEnd;
}

// A date cell left blank: empty, or an empty text (a formula's "").
bool IsBlankDate(const CXlOper& cell) { return cell.IsNil() || (cell.IsString() && cell.GetStringW().empty()); }

// One row of the range: which cells are present and their numbers. A date
// cell holds its whole serial; one that is no date is remembered.
struct Criterion {
    std::array<bool, kMaxColumns> present{};
    std::array<double, kMaxColumns> value{};
    CXlOper groupCell;
    bool notADate = false;

    Criterion(const CXlOper& range, int row, int columns) {
        for (int c = 0; c < std::min(columns, kMaxColumns); ++c) {
            const CXlOper cell = range.Cell(row, c);
            present[c] = IsDateColumn(c) ? !IsBlankDate(cell) : !cell.IsNil();
            if (!present[c]) continue;
            if (c == kGroup) groupCell = NormalizedGroup(cell);
            value[c] = qnNumberOr(cell, 0.0);
            if (IsDateColumn(c)) {
                std::int32_t serial = 0;
                if (ValidDate(value[c], serial)) {
                    value[c] = serial;
                } else {
                    notADate = true;
                }
            }
        }
    }
    bool Has(Column c) const { return present[c]; }
    double At(Column c) const { return value[c]; }
    std::int32_t DateAt(Column c) const { return static_cast<std::int32_t>(value[c]); }
};

enum class Outcome { Skip, Window, PointsText, NotADate };

// The date on which the row's targets are met, kNeverDate when the hire
// date lies outside the row's limits, or nullopt when points come with
// only one of age and service.
std::optional<std::int32_t> TargetDate(const Criterion& row, const Member& m) {
    if ((row.Has(kHiredFrom) && row.At(kHiredFrom) > m.hire) || (row.Has(kHiredTo) && m.hire > row.At(kHiredTo)))
        return kNeverDate;
    const std::int32_t start = row.Has(kServiceStart) ? row.DateAt(kServiceStart) : m.hire;
    const bool age = row.Has(kAge), service = row.Has(kService), points = row.Has(kPoints);
    if (points && age != service) return std::nullopt;
    if (points && age) {
        return qnDateOfAgeServicePoints(m.birth, start, m.ageMethod, m.serviceMethod, row.At(kAge),
                                        row.At(kService), row.At(kPoints));
    }
    if (points) return qnDateOfPoints(m.birth, start, m.ageMethod, m.serviceMethod, row.At(kPoints));
    if (age && service) {
        return qnDateOfAgeService(m.birth, start, m.ageMethod, m.serviceMethod, row.At(kAge), row.At(kService));
    }
    if (age) return qnDateOfAge(m.birth, m.ageMethod, row.At(kAge));
    return qnDateOfService(start, m.serviceMethod, row.At(kService));
}

Outcome EvaluateRow(const Criterion& row, const Member& m, EligibilityWindow& window) {
    if (!row.Has(kAge) && !row.Has(kService) && !row.Has(kPoints)) return Outcome::Skip;
    if (row.notADate) return Outcome::NotADate;
    if (row.Has(kGroup) && !SameGroup(row.groupCell, m.group)) return Outcome::Skip;
    const std::optional<std::int32_t> found = TargetDate(row, m);
    if (!found) return Outcome::PointsText;
    // A search that did not settle has no date, and a target first reached
    // after 1 January 2500 counts as never reached: the row is not met. Nor
    // is a row its hire limits or its cut-off leave never met, whatever date
    // it may not be met before; and eligible only from 1 January 2500 on is
    // never eligible.
    std::int32_t d = qnReachedInTime(*found);
    if (d == qnDateSearchFailed) return Outcome::Skip;
    if (row.Has(kMetBefore) && d >= row.At(kMetBefore)) return Outcome::Skip;
    if (row.Has(kNotBefore) && row.At(kNotBefore) > d) d = row.DateAt(kNotBefore);
    if (d >= kNeverDate) return Outcome::Skip;
    // An end after 1 January 2500 is no end: the window is open.
    std::int32_t end = kNeverDate;
    if (row.Has(kEnd)) {
        if (d > row.At(kEnd)) return Outcome::Skip;
        end = std::min(row.DateAt(kEnd), kNeverDate);
    }
    if (end < m.valuation) return Outcome::Skip;
    window = {d, end};
    return Outcome::Window;
}

bool ShowsOneDate(const std::vector<EligibilityWindow>& list) {
    if (list.size() != 1 || list.front().end < kFarEnd) return false;
    int rows = 0, columns = 0;
    if (!XlGetCallerDims(rows, columns)) return true;  // not from cells
    return rows == 1 && columns == 1;
}

// Every date shown goes through the date rule, as every date answer does.
CXlOper* SetWindows(CXlOper& result, const std::vector<EligibilityWindow>& list) {
    for (const EligibilityWindow& w : list)
        if (!qnIsDate(w.start) || !qnIsDate(w.end)) return ValueError(result);
    if (ShowsOneDate(list)) return SetFoundIntegerDate(result, list.front().start);
    const int rows = list.size() == 1 ? 2 : static_cast<int>(list.size());
    if (!result.AllocArray(rows, 2)) return ValueError(result);
    for (int r = 0; r < rows; ++r) {
        const EligibilityWindow& w = list[list.size() == 1 ? 0 : r];
        result.Cell(r, 0).SetInt(w.start);
        result.Cell(r, 1).SetInt(w.end);
    }
    return &result;
}

bool ReadMember(double dob, double doh, double valuation, const CXlOper& group, Member& m) {
    if (!ValidDate(dob, m.birth) || !ValidDate(doh, m.hire) || !ValidDate(valuation, m.valuation)) return false;
    m.ageMethod = addin::DefaultAgeMethod.load();
    m.serviceMethod = addin::DefaultServiceMethod.load();
    if (m.birth > m.hire || !qnIsValidMethod(m.ageMethod, true) || !qnIsValidMethod(m.serviceMethod, false))
        return false;
    m.group = NormalizedGroup(group);
    return true;
}

}  // namespace

CXlOper* EligibilityDateImpl(CXlOper& result, double DOB, double DOH, double ValuationDate, const CXlOper& Group,
                             const CXlOper& CriteriaRange) {
    Member member;
    if (CriteriaRange.IsMissing() || !ReadMember(DOB, DOH, ValuationDate, Group, member))
        return ValueError(result);
    const int rows = CriteriaRange.GetRows(), columns = CriteriaRange.GetCols();
    if (columns < kMinColumns || columns > kMaxColumns) return &result.SetString(kColumnsText);
    std::vector<EligibilityWindow> windows;
    for (int r = 0; r < rows; ++r) {
        EligibilityWindow window{};
        switch (EvaluateRow(Criterion(CriteriaRange, r, columns), member, window)) {
            case Outcome::Skip: continue;
            case Outcome::PointsText: return &result.SetString(kPointsText);
            case Outcome::NotADate: return ValueError(result);
            case Outcome::Window: break;
        }
        if (windows.size() == kMaxEligibilityWindows) return &result.SetString(kTooManyText);
        windows.push_back(window);
    }
    return SetWindows(result, CombineEligibilityWindows(windows));
}

}  // namespace qn::worksheet::life

QN_WORKSHEET_FUNCTION(EligibilityDate, qn::worksheet::life::kEligibilityDateRow,
                      qn::worksheet::life::EligibilityDateImpl)
