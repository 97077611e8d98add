// The salary and bonus schedules and the month-by-month projection of
// FinalAvgComp2, from the histories read into the work record.
#include <algorithm>

#include "runtime/age_service.h"
#include "runtime/serial_date.h"
#include "worksheet/limits/final_avg_work.h"
#include "worksheet/limits/ss_series.h"

namespace qn::worksheet::limits {
namespace {

constexpr std::int32_t kCalendarElapsedMonths = 3;

// The 1st of `month` in the date's year when the date's month is before it,
// else in the next year.
std::int32_t NextYearlyDate(std::int32_t date, std::int32_t month) {
    const std::int32_t year = qnYearOf(date) + (qnMonthOf(date) < month ? 0 : 1);
    return qnDateSerial(1, month, year);
}

double NawRatio(const qnFinalAvgWork& w, std::int32_t year, std::int32_t baseYear) {
    const double base = qnGetSSNAW(w.lawYear, baseYear, w.nawi);
    return base > 0.0 ? qnGetSSNAW(w.lawYear, year, w.nawi) / base : 1.0;
}

// Rates before the first salary row, scaled back from it.
void BackFillRates(qnFinalAvgWork& w, int first) {
    auto& s = w.salarySchedule;
    const std::int32_t f = s[first].date;
    int k = first - 1;
    if (!(qnDayOfMonth(f) == 1 && qnMonthOf(f) == w.raiseMonth)) {
        s[k].amount = s[first].amount;
        --k;
    }
    for (; k >= 0; --k) {
        if (w.backwardScale == -1.0)
            s[k].amount = s[k + 1].amount * NawRatio(w, qnYearOf(s[k].date), qnYearOf(s[k + 1].date));
        else
            s[k].amount = s[k + 1].amount / (1.0 + w.backwardScale);
    }
}

bool BuildSalarySchedule(qnFinalAvgWork& w) {
    auto& s = w.salarySchedule;
    const std::int32_t f = w.salaryHistory[0].date;
    if (w.doh < f) {
        if (!s.Append({w.doh, 0, 0.0})) return false;
        for (std::int32_t r = NextYearlyDate(w.doh, w.raiseMonth); r < f; r = qnAddYearsMonthsDays(r, 1, 0, 0))
            if (!s.Append({r, 0, 0.0})) return false;
    }
    const int first = s.count;
    for (int i = 0; i < w.salaryHistory.count; ++i)
        if (!s.Append({w.salaryHistory[i].date, 0, w.salaryHistory[i].amount})) return false;
    if (first > 0) BackFillRates(w, first);
    const std::int32_t from = std::max(w.earningsAsOf, w.salaryHistory[w.salaryHistory.count - 1].date);
    for (std::int32_t r = NextYearlyDate(from, w.raiseMonth); r < w.dot; r = qnAddYearsMonthsDays(r, 1, 0, 0)) {
        double factor = 1.0 + w.forwardScale;
        if (r < w.valuationDate)
            factor = w.backwardScale == -1.0 ? NawRatio(w, qnYearOf(r), qnYearOf(r) - 1) : 1.0 + w.backwardScale;
        if (!s.Append({r, 0, s[s.count - 1].amount * factor})) return false;
    }
    if (!s.Append({w.dot, 0, 0.0})) return false;
    for (int i = 0; i < s.count; ++i) s[i].month = MonthIndex(w, s[i].date);
    return true;
}

void ProjectMonthlySalary(qnFinalAvgWork& w) {
    const auto& s = w.salarySchedule;
    for (int k = 0; k + 1 < s.count; ++k) {
        const double rate = s[k].amount;
        if (s[k].month == s[k + 1].month) {
            w.monthlySalary[static_cast<std::size_t>(s[k].month)] +=
                qnServiceByMethod(s[k].date, s[k + 1].date, kCalendarElapsedMonths) * rate;
            continue;
        }
        std::int32_t d = s[k].date;
        for (int m = s[k].month; m < s[k + 1].month; ++m) {
            const std::int32_t next = qnFirstOfNextMonth(d);
            w.monthlySalary[static_cast<std::size_t>(m)] += qnServiceByMethod(d, next, kCalendarElapsedMonths) * rate;
            d = next;
        }
        if (qnDayOfMonth(s[k + 1].date) != 1)
            w.monthlySalary[static_cast<std::size_t>(s[k + 1].month)] +=
                qnServiceByMethod(d, s[k + 1].date, kCalendarElapsedMonths) * rate;
    }
}

double SumMonths(const qnFinalAvgWork& w, std::int32_t first, std::int32_t count) {
    double sum = 0.0;
    for (std::int32_t m = std::max(first, 0); m < first + count && m < w.months; ++m)
        sum += w.monthlySalary[static_cast<std::size_t>(m)];
    return sum;
}

// The salary a bonus paid on `paid` is based on; `cut` when the base period
// had to be cut at hire.
double BonusBase(const qnFinalAvgWork& w, std::int32_t paid, bool& cut) {
    const std::int32_t start = w.bonusCalcMethod == 1 ? qnDateSerial(1, 1, qnYearOf(paid) - 1)
                                                      : qnAddYearsMonthsDays(qnFirstOfMonth(paid), -1, 0, 0);
    cut = start < w.doh;
    if (!cut) return SumMonths(w, MonthIndex(w, start), 12);
    if (w.bonusCalcMethod == 1) return SumMonths(w, 0, 13 - qnMonthOf(w.doh));
    return SumMonths(w, 0, MonthIndex(w, qnAddYearsMonthsDays(start, 1, 0, 0)));
}

bool BuildBonusSchedule(qnFinalAvgWork& w) {
    auto& s = w.bonusSchedule;
    const std::int32_t b0 = w.bonusHistory.count > 0 ? w.bonusHistory[0].date : w.earningsAsOf;
    if (w.doh < b0) {
        if (!s.Append({w.doh, 0, 0.0})) return false;
        for (std::int32_t p = NextYearlyDate(w.doh, w.monthBonusPaid); p < b0; p = qnAddYearsMonthsDays(p, 1, 0, 0))
            if (!s.Append({p, 0, 0.0})) return false;
    }
    const int first = s.count;
    for (int i = 0; i < w.bonusHistory.count; ++i)
        if (!s.Append({w.bonusHistory[i].date, 0, w.bonusHistory[i].amount})) return false;
    for (int k = first - 1; k >= 0; --k) {
        bool cut = false;
        s[k].amount = w.pastTargetBonus * BonusBase(w, s[k].date, cut);
        if (cut) break;
    }
    const std::int32_t from = s.count > 0 ? std::max(w.earningsAsOf, s[s.count - 1].date) : w.earningsAsOf;
    for (std::int32_t p = NextYearlyDate(from, w.monthBonusPaid); p < w.dot; p = qnAddYearsMonthsDays(p, 1, 0, 0)) {
        bool cut = false;
        if (!s.Append({p, 0, w.futureTargetBonus * BonusBase(w, p, cut)})) return false;
    }
    if (!s.Append({w.dot, 0, 0.0})) return false;
    for (int i = 0; i < s.count; ++i) s[i].month = MonthIndex(w, s[i].date);
    for (int i = 0; i + 1 < s.count; ++i)
        if (s[i].month >= 0 && s[i].month < w.months) w.monthlyBonus[static_cast<std::size_t>(s[i].month)] += s[i].amount;
    return true;
}

}  // namespace

std::int32_t MonthIndex(const qnFinalAvgWork& w, std::int32_t date) {
    return (qnYearOf(date) - qnYearOf(w.doh)) * 12 + qnMonthOf(date) - qnMonthOf(w.doh);
}

bool ProjectSalaryAndBonus(qnFinalAvgWork& w, FinalAvgFailure& failure) {
    failure = {};
    w.months = MonthIndex(w, w.dot) + 1;
    if (w.months > kMonthCapacity) return false;
    if (!BuildSalarySchedule(w)) return false;
    ProjectMonthlySalary(w);
    if (!w.noBonus && !BuildBonusSchedule(w)) return false;
    return SumPlanYears(w);
}

bool SumPlanYears(qnFinalAvgWork& w) {
    w.firstPlanYear = qnYearOf(w.doh) - (qnMonthOf(w.doh) < w.historyMonth ? 1 : 0);
    w.planYears = qnYearOf(w.dot) - w.firstPlanYear + 1;
    if (w.planYears > kPlanYearCapacity) return false;
    const std::int32_t firstMonth = qnFirstOfMonth(w.doh);
    for (std::int32_t m = 0; m < w.months; ++m) {
        const std::int32_t d = qnAddYearsMonthsDays(firstMonth, 0, m, 0);
        const std::int32_t j = qnYearOf(d) - (qnMonthOf(d) < w.historyMonth ? 1 : 0) - w.firstPlanYear;
        w.planYearSalary[static_cast<std::size_t>(j)] += w.monthlySalary[static_cast<std::size_t>(m)];
        w.planYearBonus[static_cast<std::size_t>(j)] += w.monthlyBonus[static_cast<std::size_t>(m)];
    }
    return true;
}

}  // namespace qn::worksheet::limits
