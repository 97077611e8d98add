#include "worksheet/limits/final_avg_exhibit.h"

#include "runtime/serial_date.h"

namespace qn::worksheet::limits {
namespace {

constexpr int kFirstRow = 6;
constexpr int kMostListed = kExhibitRows - kFirstRow;

class Sheet {
public:
    explicit Sheet(CXlOper& result) : result_(result) {}
    void Text(int r, int c, const char16_t* text) { result_.Cell(r, c).SetString(text); }
    void Number(int r, int c, double value) { result_.Cell(r, c).SetNum(value); }
    void Integer(int r, int c, std::int32_t value) { result_.Cell(r, c).SetInt(value); }
    void Pair(int r, const char16_t* label, double value) {
        Text(r, 0, label);
        Number(r, 1, value);
    }

private:
    CXlOper& result_;
};

void WriteAssumptions(const qnFinalAvgWork& w, Sheet& s) {
    s.Text(0, 0, u"Salary & Bonus History");
    s.Text(2, 0, u"Important Dates:");
    s.Text(3, 0, u"DOB"), s.Integer(3, 1, w.dob);
    s.Text(4, 0, u"DOH"), s.Integer(4, 1, w.doh);
    s.Text(5, 0, u"Earnings As Of"), s.Integer(5, 1, w.earningsAsOf);
    s.Text(6, 0, u"Valuation Date"), s.Integer(6, 1, w.valuationDate);
    s.Text(7, 0, u"DOT"), s.Integer(7, 1, w.dot);
    s.Text(9, 0, u"Salary Assumptions:");
    s.Pair(10, u"Backward Increases", w.backwardScale);
    s.Pair(11, u"Forward Increases", w.forwardScale);
    s.Text(12, 0, u"Raise Month"), s.Integer(12, 1, w.raiseMonth);
    if (w.noBonus) return;
    s.Text(14, 0, u"Bonus Assumptions:");
    s.Pair(15, u"Past Target Bonus", w.pastTargetBonus);
    s.Pair(16, u"Future Target Bonus", w.futureTargetBonus);
    s.Text(17, 0, u"Month Paid"), s.Integer(17, 1, w.monthBonusPaid);
    s.Text(18, 0, u"Bonus Calc Method");
    s.Text(18, 1, w.bonusCalcMethod == 2 ? u"UsePrior12MonthsSalary" : u"UsePriorCalendarYearSalary");
}

template <typename List>
void WriteSchedule(const List& list, int column, Sheet& s) {
    for (int k = 0; k < list.count; ++k) {
        s.Integer(kFirstRow + k, column, list[k].date);
        s.Number(kFirstRow + k, column + 1, list[k].amount);
    }
}

void WriteMonths(const qnFinalAvgWork& w, int p, Sheet& s) {
    s.Text(2, p, u"Projection:");
    s.Text(5, p, u"Month"), s.Text(5, p + 1, u"Salary");
    if (!w.noBonus) s.Text(4, p + 2, u"Bonus"), s.Text(5, p + 2, u"Paid");
    std::int32_t month = qnFirstOfMonth(w.doh);
    for (int i = 0; i < w.months; ++i, month = qnFirstOfNextMonth(month)) {
        s.Integer(kFirstRow + i, p, month);
        s.Number(kFirstRow + i, p + 1, w.monthlySalary[static_cast<std::size_t>(i)]);
        if (!w.noBonus) s.Number(kFirstRow + i, p + 2, w.monthlyBonus[static_cast<std::size_t>(i)]);
    }
}

void WritePlanYears(const qnFinalAvgWork& w, int q, Sheet& s) {
    s.Text(1, q, u"Plan Year"), s.Text(2, q, u"Projection:");
    s.Text(4, q, u"Plan Year"), s.Text(5, q, u"Starting"), s.Text(5, q + 1, u"Salary");
    if (!w.noBonus) s.Text(5, q + 2, u"Bonus"), s.Text(5, 17, u"Total");
    const int limitColumn = w.noBonus ? 11 : 18;
    if (w.apply401a17) s.Text(4, limitColumn, u"Annual"), s.Text(5, limitColumn, u"Limit");
    for (int j = 0; j < w.planYears; ++j) {
        const auto at = static_cast<std::size_t>(j);
        const int r = kFirstRow + j;
        s.Integer(r, q, w.firstPlanYear + j);
        s.Number(r, q + 1, w.planYearSalary[at]);
        if (!w.noBonus) s.Number(r, q + 2, w.planYearBonus[at]), s.Number(r, 17, w.planYearBonus[at] + w.planYearSalary[at]);
        if (w.apply401a17) s.Number(r, limitColumn, w.planYearLimit[at]);
    }
}

}  // namespace

bool qnSalaryBonusHistoryExhibit(const qnFinalAvgWork& w, CXlOper& result) {
    if (w.salarySchedule.count > kMostListed || w.bonusSchedule.count > kMostListed || w.months > kMostListed ||
        w.planYears > kMostListed)
        return false;
    if (!result.AllocArray(kExhibitRows, kExhibitColumns, CXlOper(u""))) return false;
    Sheet s(result);
    WriteAssumptions(w, s);
    s.Text(2, 3, u"Salary History:");
    s.Text(5, 3, u"Date"), s.Text(5, 4, u"Salary Rate");
    WriteSchedule(w.salarySchedule, 3, s);
    if (!w.noBonus) {
        s.Text(2, 6, u"Bonus History:");
        s.Text(5, 6, u"Date Paid"), s.Text(5, 7, u"Amount Paid");
        WriteSchedule(w.bonusSchedule, 6, s);
    }
    WriteMonths(w, w.noBonus ? 6 : 9, s);
    WritePlanYears(w, w.noBonus ? 9 : 14, s);
    return true;
}

}  // namespace qn::worksheet::limits
