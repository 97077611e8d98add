// The averaging step of FinalAvgComp2, as pension plans define final
// average pay: the highest average of AveragePeriod periods (consecutive or
// not) among the last LookbackPeriod periods ending at termination, each
// period's pay capped by the compensation limit when asked; or over all the
// service if shorter.
#include <algorithm>
#include <functional>

#include "platform/entry/thread_storage.h"
#include "runtime/age_service.h"
#include "runtime/serial_date.h"
#include "worksheet/limits/final_avg_work.h"

namespace qn::worksheet::limits {
namespace {

// Pay of consecutive periods, oldest first.
struct Periods {
    std::array<double, kMonthCapacity> pay{};
    int count = 0;
};

// Each thread's periods, made on its first average and kept for its next
// ones; one average uses them at a time.
qn::entry::PerThread<Periods> g_periods;

// The period length in months and the first period boundary on or after
// hire and the last one on or before termination.
struct Grid {
    std::int32_t months;
    std::int32_t firstWhole;
    std::int32_t lastBoundary;
};

std::size_t At(std::int32_t i) { return static_cast<std::size_t>(i); }

double PlanYearLimit(const qnFinalAvgWork& w, std::int32_t date) {
    const std::int32_t j = qnYearOf(date) - (qnMonthOf(date) < w.historyMonth ? 1 : 0) - w.firstPlanYear;
    return w.planYearLimit[At(std::clamp(j, 0, kPlanYearCapacity - 1))];
}

double MonthPay(const qnFinalAvgWork& w, std::int32_t m) {
    if (m < 0 || m >= w.months) return 0.0;
    return w.monthlySalary[At(m)] + (w.noBonus ? 0.0 : w.monthlyBonus[At(m)]);
}

// Pay of the period from `from` (a first of month) up to, not including,
// `to`, capped once for the whole period so that pay uneven within a year is
// not cut: a month to a twelfth of its plan year's limit, a year-based
// period (whole or part) to the limit of the plan year it starts in.
double SpanPay(const qnFinalAvgWork& w, const Grid& g, std::int32_t from, std::int32_t to) {
    double pay = 0.0;
    for (std::int32_t m = MonthIndex(w, from); m < MonthIndex(w, to); ++m) pay += MonthPay(w, m);
    if (w.apply401a17) pay = std::min(pay, PlanYearLimit(w, from) * g.months / 12.0);
    return pay;
}

// Pay of the part period from the last period boundary to DOT.
double PartPeriodPay(const qnFinalAvgWork& w, const Grid& g) {
    return SpanPay(w, g, g.lastBoundary, qnFirstOfNextMonth(w.dot));
}

// The highest average of n of the periods.
double HighestAverage(Periods& p, int n, bool consecutive) {
    if (n <= 0 || p.count <= 0) return 0.0;
    n = std::min(n, p.count);
    double best = 0.0;
    if (consecutive) {
        double sum = 0.0;
        for (int i = 0; i < p.count; ++i) {
            sum += p.pay[At(i)];
            if (i >= n) sum -= p.pay[At(i - n)];
            if (i >= n - 1) best = std::max(best, sum);
        }
    } else {
        std::partial_sort(p.pay.begin(), p.pay.begin() + n, p.pay.begin() + p.count, std::greater<>());
        for (int i = 0; i < n; ++i) best += p.pay[At(i)];
    }
    return best / n;
}

// The first period boundary on or after the date, periods starting in `month`.
std::int32_t BoundaryOnOrAfter(std::int32_t date, std::int32_t month) {
    return qnFirstOfPlanYear(date, month) == date ? date : qnFirstOfNextPlanYear(date, month);
}

Grid GridOf(const qnFinalAvgWork& w) {
    switch (w.averageType) {
    case AverageType::Months:
        return {1, qnCWON(w.doh), qnFirstOfMonth(w.dot)};
    case AverageType::Years:
        return {12, BoundaryOnOrAfter(w.doh, qnMonthOf(w.dot)), qnFirstOfPlanYear(w.dot, qnMonthOf(w.dot))};
    case AverageType::CalendarYears:
        return {12, BoundaryOnOrAfter(w.doh, 1), qnFirstOfPlanYear(w.dot, 1)};
    default:
        return {12, BoundaryOnOrAfter(w.doh, w.planYearStartMonth),
                qnFirstOfPlanYear(w.dot, w.planYearStartMonth)};
    }
}

// The highest average among the last `lookback` periods ending at `end`;
// with `partial`, the last of them is the part period from `end` to DOT.
double WindowAverage(const qnFinalAvgWork& w, const Grid& g, int whole, int lookback, bool partial) {
    Periods& p = g_periods.Get();
    p.count = 0;
    const int wholeTaken = std::min(whole, partial ? lookback - 1 : lookback);
    for (int i = wholeTaken; i >= 1; --i) {
        const std::int32_t from = qnAddYearsMonthsDays(g.lastBoundary, 0, -i * g.months, 0);
        p.pay[At(p.count++)] = SpanPay(w, g, from, qnAddYearsMonthsDays(from, 0, g.months, 0));
    }
    if (partial) p.pay[At(p.count++)] = PartPeriodPay(w, g);
    return HighestAverage(p, w.averagePeriod, w.consecutive);
}

// A career with fewer whole periods than are averaged: its pay from DOH to
// DOT over its service, annualised. The service is measured as the pay is
// earned (each month's days over the days of the month), so that a level
// rate of pay averages to that rate whatever the days of hire and
// termination. Capped, when asked, by the limit of the plan year the service
// starts in.
double CareerAverage(const qnFinalAvgWork& w) {
    double pay = 0.0;
    for (std::int32_t m = 0; m < w.months; ++m) pay += MonthPay(w, m);
    const double years = qnServiceByMethod(w.doh, w.dot, qnServiceCalendarElapsedMonths);
    double average = years > 0.0 ? pay / years : 0.0;
    if (w.apply401a17) average = std::min(average, PlanYearLimit(w, w.doh));
    return average;
}

double RateAtTermination(const qnFinalAvgWork& w) {
    const auto& s = w.salarySchedule;
    return s.count >= 2 ? s[s.count - 2].amount : 0.0;
}

}  // namespace

void AverageFinalCompensation(qnFinalAvgWork& w) {
    if (w.averageType == AverageType::None) {
        w.finalAverage = RateAtTermination(w);
        return;
    }
    const Grid g = GridOf(w);
    const int whole = g.lastBoundary <= g.firstWhole
                          ? 0 : (MonthIndex(w, g.lastBoundary) - MonthIndex(w, g.firstWhole)) / g.months;
    if (whole < w.averagePeriod) {
        // Fewer whole periods than are averaged (a period counts only when it
        // begins on or after DOH): the whole service is averaged, so that one
        // more day moves the answer by that day's share, and the answer steps
        // only where the AveragePeriod-th period completes.
        w.finalAverage = CareerAverage(w);
        return;
    }
    const bool hasPartial = w.dot != g.lastBoundary && !w.wholeMonthsOrYears;
    double average = WindowAverage(w, g, whole, w.lookbackPeriod, false);
    if (hasPartial) average = std::max(average, WindowAverage(w, g, whole, w.lookbackPeriod, true));
    w.finalAverage = g.months == 1 ? 12.0 * average : average;
}

}  // namespace qn::worksheet::limits
