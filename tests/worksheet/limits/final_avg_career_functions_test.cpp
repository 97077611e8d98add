// FinalAvgComp2 for a short career, through the host, against an oracle
// written day by day from the page's words: while a member has fewer whole
// periods than AveragePeriod, the final average is the pay of the whole
// service from DOH to DOT over that service, annualised (each day's share of
// a year being a twelfth over the days of its month; DOT itself is not
// paid, a bonus counts on the day it is paid). From the AveragePeriod-th
// whole period on, the highest periods are averaged.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "runtime/serial_date.h"
#include "tests/worksheet/limits/limits_host.h"

namespace {

using namespace limits_test;

Value Final(const Value& assumptions, const Value& salaries, const Value& bonuses) {
    return LimitsHost::Get().Call("FinalAvgComp2", {assumptions, salaries, bonuses, N(0)});
}

// ---- The oracle -----------------------------------------------------------

// Months counted from year 0, so that month arithmetic is integer arithmetic.
int MonthNumber(std::int32_t date) {
    std::int32_t day = 0, month = 0, year = 0;
    qnSerialToDMY(date, &day, &month, &year);
    return year * 12 + month - 1;
}
std::int32_t FirstOfMonthNumber(int n) { return qnDateSerial(1, n % 12 + 1, n / 12); }

// A day's share of a year: a twelfth over the days of its month.
double DayShare(std::int32_t date) { return 1.0 / (12.0 * qnDaysInMonth(date)); }

// The periods an AverageType counts: `months` long, starting on the first of
// every month whose number is `start` modulo `months`.
struct PeriodGrid {
    int months;
    int start;  // 0 = January
};

enum class Type { Months, Years, CalendarYears, PlanYears };
const char* const kTypeNames[] = {"Months", "Years", "CalendarYears", "PlanYears"};

// "Months": calendar months; "CalendarYears": years from January;
// "PlanYears": years from the first of PlanYearStartMonth; "Years": twelve
// months beginning on the first of the month of DOT.
PeriodGrid GridOf(Type type, int planYearStartMonth, std::int32_t dot) {
    switch (type) {
    case Type::Months: return {1, 0};
    case Type::Years: return {12, MonthNumber(dot) % 12};
    case Type::CalendarYears: return {12, 0};
    case Type::PlanYears: return {12, planYearStartMonth - 1};
    }
    return {1, 0};
}

// Whole periods: those that begin on or after DOH and end on or before DOT.
int WholePeriods(const PeriodGrid& g, std::int32_t doh, std::int32_t dot) {
    int whole = 0;
    for (int n = MonthNumber(doh); n <= MonthNumber(dot); ++n) {
        if ((n - g.start) % g.months != 0) continue;
        if (FirstOfMonthNumber(n) >= doh && FirstOfMonthNumber(n + g.months) <= dot) ++whole;
    }
    return whole;
}

// A member: a yearly rate from the first salary row (dated `hired`, and the
// rate before it too: no backward scale), another from `changed` (a raise
// or a cut) when given, and one bonus when given.
struct Member {
    std::int32_t hired = 0;
    double rate = 0.0;
    std::int32_t changed = 0;  // 0: level pay
    double newRate = 0.0;
    std::int32_t bonusPaid = 0;  // 0: no bonus
    double bonus = 0.0;

    double RateOn(std::int32_t day) const { return changed != 0 && day >= changed ? newRate : rate; }
    // A day's pay at its yearly rate: the rate, and a bonus paid that day
    // spread over the day's share of a year.
    double YearlyPayOn(std::int32_t day) const {
        return RateOn(day) + (bonusPaid == day ? bonus / DayShare(day) : 0.0);
    }
};

// The pay and the service (in years) of the days from `from` to `to`, `to`
// not paid.
struct Earned {
    double pay = 0.0, years = 0.0;
};
Earned EarnedBetween(const Member& m, std::int32_t from, std::int32_t to) {
    Earned e;
    for (std::int32_t day = from; day < to; ++day) {
        e.pay += m.YearlyPayOn(day) * DayShare(day);
        e.years += DayShare(day);
    }
    return e;
}

// The final average while whole periods are fewer than AveragePeriod.
double CareerAverage(const Member& m, std::int32_t doh, std::int32_t dot) {
    const Earned e = EarnedBetween(m, doh, dot);
    return e.pay / e.years;
}

// The final average when DOT ends the AveragePeriod-th whole period and the
// look-back reaches back to the first: every whole period's pay, averaged,
// annualised.
double WholePeriodsAverage(const Member& m, const PeriodGrid& g, std::int32_t dot, int periods) {
    const std::int32_t first = FirstOfMonthNumber(MonthNumber(dot) - periods * g.months);
    return EarnedBetween(m, first, dot).pay / (periods * g.months / 12.0);
}

// ---- The calls ------------------------------------------------------------

struct Plan {
    Type type;
    int averagePeriod, lookbackPeriod, planYearStartMonth;
    bool consecutive, wholeOnly;
};

Value Answer(const Plan& p, const Member& m, std::int32_t doh, std::int32_t dot) {
    std::vector<Value> salary = {N(m.hired), N(m.rate)};
    if (m.changed != 0) salary.insert(salary.end(), {N(m.changed), N(m.newRate)});
    const Value bonuses = m.bonusPaid != 0 ? Value::Array(1, 2, {N(m.bonusPaid), N(m.bonus)}) : Value::MissingArg();
    const std::int32_t earnings = std::max({m.hired, m.changed, m.bonusPaid});
    const Value assumptions = NamedItems({{"DOB", N(m.hired - 9000)},
                                          {"DOH", N(doh)},
                                          {"EarningsAsOf", N(earnings)},
                                          {"ValuationDate", N(dot)},
                                          {"DOT", N(dot)},
                                          {"AverageType", T(kTypeNames[static_cast<int>(p.type)])},
                                          {"AveragePeriod", N(p.averagePeriod)},
                                          {"LookbackPeriod", N(p.lookbackPeriod)},
                                          {"PlanYearStartMonth", N(p.planYearStartMonth)},
                                          {"Consecutive", Value::Boolean(p.consecutive)},
                                          {"WholeMonthsOrYears", Value::Boolean(p.wholeOnly)}});
    return Final(assumptions, Value::Array(static_cast<int>(salary.size() / 2), 2, salary), bonuses);
}

// The calls of one member with one day more of service each, from `days`
// (DOH, DOT) pairs: each answer is the oracle's, and each step from the one
// before is the added day's pay at its yearly rate less the average before
// it, times the day's share over the service with it: (r - A) / days of
// service, a day being the unit.
void ExpectDayByDaySteps(const Plan& p, const Member& m, const std::vector<std::pair<std::int32_t, std::int32_t>>& days,
                         int& calls) {
    double before = 0.0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        const auto [doh, dot] = days[i];
        SCOPED_TRACE(testing::Message() << "hired " << doh << ", leaving " << dot);
        ASSERT_LT(WholePeriods(GridOf(p.type, p.planYearStartMonth, dot), doh, dot), p.averagePeriod);
        const Value v = Answer(p, m, doh, dot);
        ++calls;
        ASSERT_EQ(v.kind, Value::Kind::Num) << v.ToText();
        const double scale = std::max({m.rate, m.newRate, m.bonus});
        EXPECT_NEAR(v.num, CareerAverage(m, doh, dot), 1e-9 * scale);
        if (m.changed == 0 && m.bonusPaid == 0) {
            EXPECT_NEAR(v.num, m.rate, 1e-9 * m.rate);
        }
        if (i > 0) {
            // The day added: DOT - 1 when DOT moved on, DOH when DOH moved back.
            const std::int32_t added = dot != days[i - 1].second ? dot - 1 : doh;
            const double service = EarnedBetween(m, doh, dot).years;
            const double step = (m.YearlyPayOn(added) - before) * DayShare(added) / service;
            EXPECT_NEAR(v.num - before, step, 1e-8 * scale) << "the day added: " << added;
        }
        before = v.num;
    }
}

std::vector<std::pair<std::int32_t, std::int32_t>> DotsAround(std::int32_t doh, std::int32_t dot) {
    std::vector<std::pair<std::int32_t, std::int32_t>> days;
    for (std::int32_t d = dot - 2; d <= dot + 2; ++d) days.emplace_back(doh, d);
    return days;
}

std::vector<std::pair<std::int32_t, std::int32_t>> DohsAround(std::int32_t doh, std::int32_t dot) {
    std::vector<std::pair<std::int32_t, std::int32_t>> days;
    for (std::int32_t d = doh + 2; d >= doh - 2; --d) days.emplace_back(d, dot);
    return days;
}

// The day DOT first closes the k-th whole period of a career from `doh`.
std::int32_t Completion(const Plan& p, std::int32_t doh, int k) {
    std::int32_t dot = doh + 1;
    while (WholePeriods(GridOf(p.type, p.planYearStartMonth, dot), doh, dot) < k) ++dot;
    return dot;
}

// Hired 1 July 2024 at 240,000, 120,000 from 1 January 2025, averaging 3
// calendar years: leaving on 31 December 2025 the 18 months' pay over
// 17 30/31 months, 160,071.81; a day later, 1 January 2026, the year 2025 is
// whole, the first of three: still the whole service's, 240,000 over 1.5
// years. The same at 120,000 with 30,000 paid on 1 August 2024: 140,035.91,
// then 210,000 over 1.5 years.
TEST(FinalAvgComp2Career, TheDayAPeriodCompletesMovesTheAverageByADaysStep) {
    const Plan plan{Type::CalendarYears, 3, 3, 1, true, false};
    const Member raise{qnDateSerial(1, 7, 2024), 240000, qnDateSerial(1, 1, 2025), 120000, 0, 0.0};
    const Member bonus{qnDateSerial(1, 7, 2024), 120000, 0, 0.0, qnDateSerial(1, 8, 2024), 30000};
    struct Case {
        const Member& member;
        double december31, january1;
    } cases[] = {{raise, 160071.81, 160000}, {bonus, 140035.91, 140000}};
    for (const Case& c : cases) {
        const Value before = Answer(plan, c.member, c.member.hired, qnDateSerial(31, 12, 2025));
        const Value after = Answer(plan, c.member, c.member.hired, qnDateSerial(1, 1, 2026));
        ASSERT_EQ(after.kind, Value::Kind::Num) << after.ToText();
        EXPECT_NEAR(before.num, c.december31, 0.005);
        EXPECT_NEAR(after.num, c.january1, 1e-6);
        // The step of 31 December at 120,000 a year: a day of December is
        // 1/372 of a year and the service with it 1.5 years, 558 such days.
        EXPECT_NEAR(after.num - before.num, (120000 - before.num) / 558, 1e-6);
    }
}

// Random members (level pay, a raise, a cut, a bonus paid in the hire's part
// period) under every AverageType, with whole periods only and not, across
// every whole period's completion before the AveragePeriod-th: DOT moved day
// by day across each completion, and DOH across the start of a period with
// DOT where it is the 1st to the (AveragePeriod - 1)-th whole period. At the
// AveragePeriod-th completion the whole periods are averaged.
TEST(FinalAvgComp2Career, AShortCareerIsItsWholeServicesPayDayByDay) {
    std::mt19937 random(20260133);
    const auto whole = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto real = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    int calls = 0;
    for (int i = 0; i < 96; ++i) {
        const Type type = static_cast<Type>(i % 4);
        const int shape = (i / 8) % 4;  // level, raise, cut, hire-year bonus
        const bool byMonth = type == Type::Months;
        const int average = byMonth ? whole(2, 13) : whole(2, 4);
        const Plan plan{type, average, average + whole(0, 3), whole(1, 12), whole(0, 1) == 1, (i / 4) % 2 == 1};
        Member m;
        m.hired = whole(qnDateSerial(1, 1, 2000), qnDateSerial(31, 12, 2035));
        m.rate = whole(20000, 500000);
        if (shape == 1 || shape == 2) {
            m.changed = m.hired + whole(1, byMonth ? 31 * average : 366 * average);
            m.newRate = m.rate * (shape == 1 ? real(1.1, 2.5) : real(0.3, 0.9));
        }
        if (shape == 3) {
            m.bonusPaid = m.hired + whole(0, 27);
            m.bonus = m.rate * real(0.05, 0.5);
        }
        SCOPED_TRACE(testing::Message() << kTypeNames[static_cast<int>(type)] << ", average " << plan.averagePeriod
                                        << " of " << plan.lookbackPeriod << ", plan year from "
                                        << plan.planYearStartMonth << ", whole only " << plan.wholeOnly
                                        << ", member " << i << " hired " << m.hired);
        // DOT across the completions of the 1st to the (AveragePeriod - 1)-th
        // whole period, then to the AveragePeriod-th.
        for (int k = 1; k < plan.averagePeriod; ++k)
            ExpectDayByDaySteps(plan, m, DotsAround(m.hired, Completion(plan, m.hired, k)), calls);
        const std::int32_t last = Completion(plan, m.hired, plan.averagePeriod);
        ExpectDayByDaySteps(plan, m, {{m.hired, last - 2}, {m.hired, last - 1}}, calls);
        const Value v = Answer(plan, m, m.hired, last);
        ++calls;
        EXPECT_NEAR(v.num, WholePeriodsAverage(m, GridOf(type, plan.planYearStartMonth, last), last, plan.averagePeriod),
                    1e-9 * std::max({m.rate, m.newRate, m.bonus}))
            << "leaving " << last << ": " << v.ToText();
        // DOH across the start of a period at least two days before the
        // hire (the rate before the first row being that row's), with DOT
        // where that start makes the k-th whole period.
        const int k = whole(1, plan.averagePeriod - 1);
        const PeriodGrid g = GridOf(type, plan.planYearStartMonth, m.hired);
        int n = MonthNumber(m.hired - 2);  // under "Years" DOT's month is made this one
        if (type != Type::Years)
            while ((n - g.start) % g.months != 0) --n;
        const std::int32_t start = FirstOfMonthNumber(n);
        const std::int32_t closes = FirstOfMonthNumber(n + k * g.months);
        const std::int32_t longest =
            (type == Type::Years ? qnDaysInMonth(closes) : FirstOfMonthNumber(n + (k + 1) * g.months) - closes) - 1;
        const std::int32_t dot = closes + whole(0, longest);
        const PeriodGrid atDot = GridOf(type, plan.planYearStartMonth, dot);
        ASSERT_EQ(WholePeriods(atDot, start, dot), k);
        ASSERT_EQ(WholePeriods(atDot, start + 1, dot), k - 1);
        ExpectDayByDaySteps(plan, m, DohsAround(start, dot), calls);
    }
    EXPECT_GT(calls, 2000);
}

}  // namespace
