#pragma once
// The work record of one FinalAvgComp2 call: the assumptions as read, the
// histories, the salary and bonus schedules, the monthly projection, the
// plan-year sums and the final average. Every array has a fixed capacity and
// every write is checked against it.
#include <array>
#include <cstdint>
#include <string>

namespace qn::worksheet::limits {

inline constexpr int kScheduleCapacity = 256;
inline constexpr int kHistoryCapacity = 256;
inline constexpr int kMonthCapacity = 2048;
inline constexpr int kPlanYearCapacity = 128;

enum class AverageType : std::int32_t { None = 0, Months = 1, Years = 2, CalendarYears = 3, PlanYears = 4 };

struct HistoryEntry {
    std::int32_t date = 0;
    double amount = 0.0;
};
struct ScheduleEntry {
    std::int32_t date = 0;
    std::int32_t month = 0;  // whole calendar months from the first of the month of hire
    double amount = 0.0;
};

template <typename Entry, int Capacity>
struct BoundedList {
    std::array<Entry, Capacity> entries{};
    int count = 0;
    bool Append(const Entry& e) {
        if (count >= Capacity) return false;
        entries[static_cast<std::size_t>(count++)] = e;
        return true;
    }
    Entry& operator[](int i) { return entries[static_cast<std::size_t>(i)]; }
    const Entry& operator[](int i) const { return entries[static_cast<std::size_t>(i)]; }
};

struct qnFinalAvgWork {
    std::int32_t dob = 0, doh = 0, earningsAsOf = 0, valuationDate = 0, dot = 0, ssdoc = -1;
    std::int32_t lawYear = 2015;
    double cpi = 0.0, nawi = 0.0, backwardScale = 0.0, forwardScale = 0.0;
    std::int32_t raiseMonth = 1, monthBonusPaid = 1, planYearStartMonth = 1;
    double pastTargetBonus = 0.0, futureTargetBonus = 0.0;
    std::int32_t bonusCalcMethod = 0, bonusAllocationMethod = 0;  // 0 with no bonus in use
    std::int32_t historyMonth = 1;
    AverageType averageType = AverageType::Months;
    std::int32_t averagePeriod = 1, lookbackPeriod = 1;
    bool consecutive = true, apply401a17 = false, wholeMonthsOrYears = false, noBonus = true;
    std::u16string postDotEarnings;
    // The keyword texts as read (trimmed, upper case), parsed by the checks.
    std::u16string allocationText, calcText, averageText;

    BoundedList<HistoryEntry, kHistoryCapacity> salaryHistory, bonusHistory;
    BoundedList<ScheduleEntry, kScheduleCapacity> salarySchedule, bonusSchedule;
    std::int32_t months = 0;
    std::array<double, kMonthCapacity> monthlySalary{}, monthlyBonus{};
    std::int32_t firstPlanYear = 0, planYears = 0;
    std::array<double, kPlanYearCapacity> planYearSalary{}, planYearBonus{}, planYearLimit{};
    double finalAverage = 0.0;
};

// A failed step: its message (empty: no message, the error #VALUE!) and
// whether the message is text whatever the Request.
struct FinalAvgFailure {
    std::u16string message;
    bool alwaysText = false;
};

// Months from the first of the month of hire to the month of the date.
std::int32_t MonthIndex(const qnFinalAvgWork& w, std::int32_t date);

// Builds the salary and bonus schedules and the monthly amounts from the
// read histories. False (with the failure) when a capacity is exceeded.
bool ProjectSalaryAndBonus(qnFinalAvgWork& w, FinalAvgFailure& failure);

// The plan years from the first plan year through DOT's year, with their
// salary and bonus sums; false when there are more than the capacity.
bool SumPlanYears(qnFinalAvgWork& w);

// The averaging step (the plan-year limits already in the work record when
// Apply401a17Limits is set): fills finalAverage.
void AverageFinalCompensation(qnFinalAvgWork& w);

}  // namespace qn::worksheet::limits
