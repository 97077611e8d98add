// FinalAvgComp2's assumptions, their checks and the salary and bonus
// histories.
#include "worksheet/limits/final_avg_inputs.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <type_traits>

#include "addin/code_set.h"
#include "platform/toolkit/convert.h"
#include "platform/toolkit/exceptions.h"
#include "runtime/serial_date.h"
#include "worksheet/common/operands.h"
#include "worksheet/common/text_helpers.h"
#include "worksheet/limits/pension_rows.h"

namespace qn::worksheet::limits {
namespace {

constexpr std::size_t kAssumptionsArg = addin::ArgIndex(kFinalAvgComp2Row, u"Assumptions");
constexpr auto& kMembers = kFinalAvgComp2AssumptionMembers;

bool SameName(std::u16string text, std::u16string_view name) {
    qnTrim(text);
    qnToUpper(text);
    std::u16string upper(name);
    qnToUpper(upper);
    return text == upper;
}

// The cells of the group: by name when the range is two columns (or two
// rows) whose first cell names a member, else by position.
class AssumptionCells {
public:
    explicit AssumptionCells(const CXlOper& range) : range_(qnCoercedValue(range)) {
        if (!range_.IsMulti()) return;
        const int rows = range_.GetRows(), cols = range_.GetCols();
        byColumns_ = cols == 2 && NamesMember(range_.Cell(0, 0));
        byRows_ = !byColumns_ && rows == 2 && NamesMember(range_.Cell(0, 0));
    }
    std::optional<CXlOper> Item(std::size_t index) const {
        if (!range_.IsMulti()) {
            if (index == 0 && range_.IsInitialized() && !range_.IsMissing()) return range_;
            return std::nullopt;
        }
        const std::u16string_view name = kMembers[index].name;
        if (byColumns_) {
            for (int r = 0; r < range_.GetRows(); ++r)
                if (IsName(range_.Cell(r, 0), name)) return range_.Cell(r, 1);
            return std::nullopt;
        }
        if (byRows_) {
            for (int c = 0; c < range_.GetCols(); ++c)
                if (IsName(range_.Cell(0, c), name)) return range_.Cell(1, c);
            return std::nullopt;
        }
        const int cols = range_.GetCols();
        if (static_cast<int>(index) >= range_.GetCount()) return std::nullopt;
        return range_.Cell(static_cast<int>(index) / cols, static_cast<int>(index) % cols);
    }

private:
    static bool IsName(const CXlOper& cell, std::u16string_view name) {
        return cell.IsString() && SameName(cell.GetStringW(), name);
    }
    static bool NamesMember(const CXlOper& cell) {
        for (const auto& m : kMembers)
            if (IsName(cell, m.name)) return true;
        return false;
    }
    CXlOper range_;
    bool byColumns_ = false;
    bool byRows_ = false;
};

// Each member is read with its own row's flags: which cells count as not
// given (an empty cell, an empty text, any text, a zero) is the row's word.
// A text that reads as a number ("0.15", " 0.15 ") is that number in every
// member that takes a number, a date or a truth value, and is read as the
// number would be; a truth value's word is read with the same blanks
// (" TRUE "). "Any text" in a row means any other text.
template <typename T>
T Read(const AssumptionCells& cells, std::size_t index, std::optional<T> fallback) {
    std::string name;
    for (char16_t c : kMembers[index].name) name.push_back(static_cast<char>(c));
    std::optional<CXlOper> cell = cells.Item(index);
    if (!cell) {
        if (!fallback) throw CXlConversionException("Missing assumption " + name);
        return *fallback;
    }
    if constexpr (!std::is_same_v<T, std::u16string>) {
        bool isNumber = false;
        const double number = cell->IsString() ? cell->ToDouble(&isNumber) : 0.0;
        if (isNumber) cell->SetNum(number);
    }
    if constexpr (std::is_same_v<T, bool>) {
        // TRUE or FALSE may carry the blanks a number may carry; a text of
        // blanks alone stays what it is, as it does for a number.
        if (cell->IsString()) {
            const std::u16string text = cell->GetStringW();
            const std::u16string_view word = qn::toolkit::TrimNumberBlanks(text);
            if (!word.empty()) cell->SetString(word);
        }
    }
    if (!fallback) return CScalarConvertParams<T>(name.c_str(), 0, T{}).Convert(*cell);
    return CScalarConvertParams<T>(name.c_str(), kMembers[index].flags, *fallback).Convert(*cell);
}

// A date member: a date (qnIsDate), or the fallback that stands for one not
// given.
std::int32_t ReadDate(const AssumptionCells& cells, std::size_t index, std::optional<double> fallback) {
    const double v = Read<double>(cells, index, fallback);
    if (fallback && v == *fallback) return static_cast<std::int32_t>(v);
    std::int32_t serial = 0;
    if (!qnIsValidSerial(&v, &serial)) throw CXlConversionException("date out of range");
    return serial;
}

template <std::size_t Member>
std::int32_t ReadMonth(const AssumptionCells& cells) {
    const short month = Read<short>(cells, Member, short{1});
    addin::CodeSetOf<kFinalAvgComp2Row, kAssumptionsArg, Member>().Check(month, "month");
    return month;
}

std::u16string Keyword(const AssumptionCells& cells, std::size_t index, const char16_t* fallback) {
    std::u16string text = Read<std::u16string>(cells, index, std::u16string(fallback));
    qnTrim(text);
    qnToUpper(text);
    return text;
}

int CodeOf(const std::u16string& text, std::initializer_list<std::u16string_view> keywords) {
    int code = 1;
    for (std::u16string_view k : keywords) {
        if (text == k) return code;
        ++code;
    }
    return -1;
}

}  // namespace


void ReadAssumptions(const CXlOper& assumptions, qnFinalAvgWork& w) {
    const AssumptionCells cells(assumptions);
    w.dob = ReadDate(cells, 0, std::nullopt);
    w.doh = ReadDate(cells, 1, std::nullopt);
    w.earningsAsOf = ReadDate(cells, 2, std::nullopt);
    w.valuationDate = ReadDate(cells, 3, std::nullopt);
    w.dot = ReadDate(cells, 4, std::nullopt);
    w.cpi = Read<double>(cells, 5, 0.0);
    w.nawi = Read<double>(cells, 6, 0.0);
    w.lawYear = Read<int>(cells, 7, 2015);
    w.backwardScale = Read<double>(cells, 8, 0.0);
    w.forwardScale = Read<double>(cells, 9, 0.0);
    w.raiseMonth = ReadMonth<10>(cells);
    w.pastTargetBonus = Read<double>(cells, 11, 0.0);
    w.futureTargetBonus = Read<double>(cells, 12, 0.0);
    w.monthBonusPaid = ReadMonth<13>(cells);
    w.allocationText = Keyword(cells, 14, u"ToMonthPaid");
    w.calcText = Keyword(cells, 15, u"UsePriorCalendarYearSalary");
    w.planYearStartMonth = ReadMonth<16>(cells);
    w.averagePeriod = Read<int>(cells, 17, 1);
    w.lookbackPeriod = Read<int>(cells, 18, 1);
    w.averageText = Keyword(cells, 19, u"Months");
    w.consecutive = Read<bool>(cells, 20, true);
    w.wholeMonthsOrYears = Read<bool>(cells, 21, false);
    w.apply401a17 = Read<bool>(cells, 22, false);
    w.ssdoc = ReadDate(cells, 23, -1.0);
    w.postDotEarnings = Read<std::u16string>(cells, 24, std::u16string(u"Level"));
}

bool CheckAssumptions(bool bonusHistoryGiven, qnFinalAvgWork& w, FinalAvgFailure& failure) {
    auto fail = [&failure](const char16_t* message, bool alwaysText = false) {
        failure = {message, alwaysText};
        return false;
    };
    w.noBonus = !bonusHistoryGiven && w.pastTargetBonus == 0.0 && w.futureTargetBonus == 0.0;
    if (!w.noBonus) {
        w.bonusAllocationMethod = CodeOf(w.allocationText, {u"TOMONTHPAID", u"TOPRIORDECEMBER", u"PRORATATOPRIORYEAR",
                                                       u"PRORATATOPRIOR12MONTHS"});
        if (w.bonusAllocationMethod < 0) return fail(u"Invalid bonus allocation method.");
        w.bonusCalcMethod = CodeOf(w.calcText, {u"USEPRIORCALENDARYEARSALARY", u"USEPRIOR12MONTHSSALARY"});
        if (w.bonusCalcMethod < 0) return fail(u"Invalid bonus calculation method.");
    }
    const int type = CodeOf(w.averageText, {u"NONE", u"MONTHS", u"YEARS", u"CALENDARYEARS", u"PLANYEARS"});
    if (type < 0) return fail(u"Invalid averaging type.");
    w.averageType = static_cast<AverageType>(type - 1);
    w.historyMonth = w.averageType == AverageType::PlanYears ? w.planYearStartMonth : 1;
    if (w.dot <= w.doh) return fail(u"Date of termination must be greater than date of hire.", true);
    if (w.ssdoc == -1) w.ssdoc = w.dot;
    if (w.averagePeriod < 1)
        return fail(u"AveragePeriod must be at least 1 and LookbackPeriod must be greater than or equal to "
                    u"AveragePeriod.");
    // A look-back shorter than the average is widened to the average.
    w.lookbackPeriod = std::max(w.lookbackPeriod, w.averagePeriod);
    if (w.apply401a17 && !w.consecutive && w.averageType == AverageType::Months)
        return fail(u"Cannot calculate a monthly limited compensation average that is non-consecutive.  It is "
                    u"unclear exactly how that would work -- please let us know if you understand how to do it.",
                    true);
    if (w.doh < w.dob || w.ssdoc < w.dot) return fail(u"Invalid dates -- check to ensure DOB < DOH < DOT");
    return true;
}

namespace {

std::u16string RowMessage(const char16_t* text, int row) {
    // The row number goes through an operand, as every number shown as text.
    CXlOper number;
    number.SetInt(row);
    return std::u16string(text) + number.ToWString();
}

// A date cell: no date (-1), a year (the 1st of the history month), a serial
// date, or invalid (nothing).
std::optional<std::int32_t> HistoryDate(const CXlOper& cell, std::int32_t historyMonth) {
    if (cell.IsNil()) return -1;
    if (cell.IsString()) {
        std::u16string text = cell.GetStringW();
        qnTrim(text);
        if (text.empty()) return -1;
        return std::nullopt;
    }
    if (!cell.IsNumber()) return std::nullopt;
    const double v = cell.GetNum();
    if (!(v >= 1900.0)) return std::nullopt;
    if (v < 3000.0) return qnDateSerial(1, historyMonth, static_cast<std::int32_t>(v));
    std::int32_t serial = 0;
    if (!qnIsValidSerial(&v, &serial)) return std::nullopt;
    return serial;
}

struct HistoryMessages {
    const char16_t* shape;
    const char16_t* row;
    const char16_t* order;
};

bool ReadHistory(const CXlOper& argument, const HistoryMessages& text, qnFinalAvgWork& w,
                 BoundedList<HistoryEntry, kHistoryCapacity>& history, FinalAvgFailure& failure) {
    const CXlOper range = qnCoercedValue(argument);
    if (!range.IsMulti() || range.GetCols() != 2 || range.GetRows() < 1) {
        failure = {text.shape, false};
        return false;
    }
    std::int32_t previous = w.doh - 1;
    for (int r = 0; r < range.GetRows(); ++r) {
        const std::optional<std::int32_t> date = HistoryDate(range.Cell(r, 0), w.historyMonth);
        if (!date) {
            failure = {RowMessage(text.row, r + 1), false};
            return false;
        }
        if (*date == -1 || *date > w.earningsAsOf) break;
        if (*date <= previous) {
            failure = {text.order, false};
            return false;
        }
        if (*date >= w.dot) break;
        const double amount = CScalarConvertParams<double>("amount", 0, 0.0).Convert(range.Cell(r, 1));
        if (!history.Append({*date, amount})) {
            failure = {u"", false};  // more rows than a projection holds: #VALUE!
            return false;
        }
        previous = *date;
    }
    return true;
}

}  // namespace

bool ReadHistories(const CXlOper& salary, const CXlOper& bonus, qnFinalAvgWork& w, FinalAvgFailure& failure) {
    constexpr HistoryMessages kSalary{u"Salary history should have two columns and at least 1 item.",
                                      u"Invalid salary history year or date in row ",
                                      u"Salary history dates must be ordered earlier to later and not precede DOH."};
    constexpr HistoryMessages kBonus{u"Bonus history should have two columns and at least 1 item, or be missing.",
                                     u"Invalid bonus history year or date in row ",
                                     u"Bonus history dates must be ordered earlier to later and not precede DOH."};
    if (!ReadHistory(salary, kSalary, w, w.salaryHistory, failure)) return false;
    if (w.salaryHistory.count == 0) {
        failure = {u"No salary history precedes the earnings as of date.", false};
        return false;
    }
    if (w.noBonus || qnOmitted(bonus)) return true;
    return ReadHistory(bonus, kBonus, w, w.bonusHistory, failure);
}

}  // namespace qn::worksheet::limits
