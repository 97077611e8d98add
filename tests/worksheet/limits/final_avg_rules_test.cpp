// The averaging step of FinalAvgComp2 on monthly projections set by hand,
// against averages computed by hand.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/serial_date.h"
#include "worksheet/limits/final_avg_work.h"

namespace {

using namespace qn::worksheet::limits;

// Hired 1 January 2010, leaving on `dot`; every month of a year earns a
// twelfth of that year's pay (`pay` from 2010 on).
std::unique_ptr<qnFinalAvgWork> Career(std::int32_t dot, const std::vector<double>& pay, AverageType type,
                                       int average, int lookback, bool consecutive = true) {
    auto w = std::make_unique<qnFinalAvgWork>();
    w->doh = qnDateSerial(1, 1, 2010);
    w->dot = dot;
    w->averageType = type;
    w->averagePeriod = average;
    w->lookbackPeriod = lookback;
    w->consecutive = consecutive;
    w->months = MonthIndex(*w, dot) + 1;
    for (int m = 0; m < w->months && m / 12 < static_cast<int>(pay.size()); ++m)
        w->monthlySalary[static_cast<std::size_t>(m)] = pay[static_cast<std::size_t>(m / 12)] / 12.0;
    EXPECT_TRUE(SumPlanYears(*w));
    return w;
}

const std::int32_t kJan2025 = qnDateSerial(1, 1, 2025);
// 2010..2024: an early peak outside the last ten years, then 2015..2024.
const std::vector<double> kPay = {50e3, 60e3, 500e3, 70e3, 80e3, 100e3, 110e3, 120e3,
                                  200e3, 130e3, 210e3, 140e3, 220e3, 150e3, 160e3};

TEST(FinalAverage, HighestThreeOfTheLastTenPlanYears) {
    // Consecutive: 2020..2022 (210 + 140 + 220) / 3; the 500 of 2012 is
    // outside the look-back.
    auto w = Career(kJan2025, kPay, AverageType::CalendarYears, 3, 10);
    AverageFinalCompensation(*w);
    EXPECT_NEAR(w->finalAverage, 190000.0, 1e-6);
    EXPECT_NEAR(w->planYearSalary[static_cast<std::size_t>(2012 - 2010)], 500e3, 1e-6);
}

TEST(FinalAverage, HighestThreeYearsInAnyOrder) {
    // 220 + 210 + 200, not adjacent.
    auto w = Career(kJan2025, kPay, AverageType::CalendarYears, 3, 10, false);
    AverageFinalCompensation(*w);
    EXPECT_NEAR(w->finalAverage, 210000.0, 1e-6);
}

TEST(FinalAverage, SixtyConsecutiveOfTheLastHundredTwentyMonths) {
    auto w = Career(kJan2025, {}, AverageType::Months, 60, 120);
    // 1000 + 10 a month from January 2010; the last year unpaid. The best 60
    // months end in December 2023: months 108..167 average 1000 + 10 x 137.5.
    for (int m = 0; m < 168; ++m) w->monthlySalary[static_cast<std::size_t>(m)] = 1000.0 + 10.0 * m;
    AverageFinalCompensation(*w);
    EXPECT_NEAR(w->finalAverage, 12 * 2375.0, 1e-6);
}

TEST(FinalAverage, PartialLastMonthCountsUnlessWholeMonthsOnly) {
    // Leaving 16 January 2025 after a flat 1200 a month, with 2400 paid in
    // the first half of January: the window ending in January wins.
    auto w = Career(qnDateSerial(16, 1, 2025), {14400.0}, AverageType::Months, 1, 12);
    for (int m = 0; m < 180; ++m) w->monthlySalary[static_cast<std::size_t>(m)] = 1200.0;
    w->monthlySalary[180] = 2400.0;
    AverageFinalCompensation(*w);
    EXPECT_NEAR(w->finalAverage, 12 * 2400.0, 1e-6);
    w->wholeMonthsOrYears = true;
    AverageFinalCompensation(*w);
    EXPECT_NEAR(w->finalAverage, 12 * 1200.0, 1e-6);
}

TEST(FinalAverage, BonusAddsToItsYear) {
    // 2023: 120000 salary and a 30000 bonus; 2024: 130000 and none.
    auto w = Career(kJan2025, std::vector<double>(13, 0.0), AverageType::CalendarYears, 1, 2);
    for (int m = 156; m < 168; ++m) w->monthlySalary[static_cast<std::size_t>(m)] = 10000.0;
    for (int m = 168; m < 180; ++m) w->monthlySalary[static_cast<std::size_t>(m)] = 130000.0 / 12;
    w->noBonus = false;
    w->monthlyBonus[158] = 30000.0;
    AverageFinalCompensation(*w);
    EXPECT_NEAR(w->finalAverage, 150000.0, 1e-6);
}

TEST(FinalAverage, CompensationLimitCapsEachYearAndMonth) {
    std::vector<double> pay(12, 0.0);
    pay.insert(pay.end(), {400e3, 300e3, 350e3});  // 2022..2024
    auto w = Career(kJan2025, pay, AverageType::CalendarYears, 3, 3);
    w->apply401a17 = true;
    w->planYearLimit[12] = 305000, w->planYearLimit[13] = 330000, w->planYearLimit[14] = 345000;
    AverageFinalCompensation(*w);
    EXPECT_NEAR(w->finalAverage, (305000.0 + 300000.0 + 345000.0) / 3, 1e-6);
    // Monthly: each month of 2024 is held to 345000 / 12.
    w->averageType = AverageType::Months, w->averagePeriod = 12, w->lookbackPeriod = 12;
    AverageFinalCompensation(*w);
    EXPECT_NEAR(w->finalAverage, 345000.0, 1e-6);
}

TEST(FinalAverage, FewerPeriodsThanAveragedAveragesTheWholeService) {
    // Hired 1 January 2010, leaving 1 January 2012: two years for an
    // average of five, the two years' pay over the two years.
    auto w = Career(qnDateSerial(1, 1, 2012), {50e3, 70e3}, AverageType::CalendarYears, 5, 10);
    AverageFinalCompensation(*w);
    EXPECT_NEAR(w->finalAverage, 60000.0, 1e-6);
    // Leaving on 1 June 2010, before a whole year has passed: no period is
    // whole, and the career is averaged whole, its pay January to May (June,
    // up to the 1st, is not paid) over its five months, annualised; with
    // whole years only the same, there being no whole year to prefer.
    auto part = Career(qnDateSerial(1, 6, 2010), {50e3}, AverageType::CalendarYears, 1, 1);
    part->monthlySalary[5] = 0.0;
    AverageFinalCompensation(*part);
    EXPECT_NEAR(part->finalAverage, 5 * 50e3 / 12 / (5.0 / 12), 1e-6);
    part->wholeMonthsOrYears = true;
    AverageFinalCompensation(*part);
    EXPECT_NEAR(part->finalAverage, 50e3, 1e-6);
}

}  // namespace
