// The Social Security age and date rules against the schedules the Social
// Security Administration publishes (full retirement age by year of birth,
// delayed retirement credits, early reduction by months).
#include <gtest/gtest.h>

#include "runtime/serial_date.h"
#include "worksheet/limits/covered_compensation.h"
#include "worksheet/limits/ss_dates.h"

namespace {

using namespace qn::worksheet::limits;

std::int32_t Date(int day, int month, int year) { return qnDateSerial(day, month, year); }

TEST(SocialSecurityAges, NormalRetirementAgeAcrossThe1937To1960Transition) {
    struct Case {
        int year;
        int years;
        int months;
    } cases[] = {
        {1930, 65, 0}, {1937, 65, 0}, {1938, 65, 2},  {1939, 65, 4}, {1940, 65, 6}, {1941, 65, 8},
        {1942, 65, 10}, {1943, 66, 0}, {1950, 66, 0}, {1954, 66, 0}, {1955, 66, 2}, {1956, 66, 4},
        {1957, 66, 6}, {1958, 66, 8},  {1959, 66, 10}, {1960, 67, 0}, {1975, 67, 0},
    };
    for (const Case& c : cases) {
        std::int32_t years = -1, months = -1;
        EXPECT_DOUBLE_EQ(qnSSNormalRetirementAge(Date(15, 6, c.year), &years, &months), c.years + c.months / 12.0)
            << c.year;
        EXPECT_EQ(years, c.years) << c.year;
        EXPECT_EQ(months, c.months) << c.year;
        // Born on 1 January: the schedule of the year before.
        const double before = qnSSNormalRetirementAge(Date(15, 6, c.year - 1));
        EXPECT_DOUBLE_EQ(qnSSNormalRetirementAge(Date(1, 1, c.year)), before) << c.year;
        EXPECT_DOUBLE_EQ(qnSSNormalRetirementAge(Date(2, 1, c.year)), c.years + c.months / 12.0) << c.year;
    }
}

TEST(SocialSecurityAges, DatesByDayOfBirth) {
    struct Case {
        std::int32_t birth;
        std::int32_t normal, earliest, entitlement;
    } cases[] = {
        {Date(15, 3, 1960), Date(1, 4, 2027), Date(1, 5, 2022), Date(1, 4, 2022)},
        {Date(1, 3, 1960), Date(1, 3, 2027), Date(1, 4, 2022), Date(1, 3, 2022)},
        {Date(2, 3, 1960), Date(1, 4, 2027), Date(1, 4, 2022), Date(1, 3, 2022)},
        {Date(31, 1, 1960), Date(1, 2, 2027), Date(1, 3, 2022), Date(1, 2, 2022)},
        // 66 and 6 months for 1957; born on the 1st reaches it on the day.
        {Date(1, 7, 1957), Date(1, 1, 2024), Date(1, 8, 2019), Date(1, 7, 2019)},
        {Date(10, 7, 1957), Date(1, 2, 2024), Date(1, 9, 2019), Date(1, 8, 2019)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qnSSNormalRetirementDate(c.birth), c.normal) << c.birth;
        EXPECT_EQ(qnSSEarliestRetirementDate(c.birth), c.earliest) << c.birth;
        EXPECT_EQ(qnSSEntitlementDate(c.birth), c.entitlement) << c.birth;
    }
}

TEST(SocialSecurityAges, CoveredCompensationRetirementAge) {
    EXPECT_EQ(qnSSRetirementAgeForCovComp(1937), 65);
    EXPECT_EQ(qnSSRetirementAgeForCovComp(1938), 66);
    EXPECT_EQ(qnSSRetirementAgeForCovComp(1954), 66);
    EXPECT_EQ(qnSSRetirementAgeForCovComp(1955), 67);
}

// The yearly rates as published: 7.5% for 1941 and 1942, 8% from 1943.
TEST(SocialSecurityAdjustments, DelayedCreditRatesAsPublished) {
    struct Case {
        int ruleYear;
        double rate;
    } cases[] = {
        {1916, 0.01},  {1917, 0.03},  {1924, 0.03},  {1925, 0.035}, {1927, 0.04},  {1929, 0.045},
        {1931, 0.05},  {1933, 0.055}, {1935, 0.06},  {1937, 0.065}, {1939, 0.07},  {1941, 0.075},
        {1942, 0.075}, {1943, 0.08},  {1960, 0.08},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(qnSSDelayedCreditRate(c.ruleYear), c.rate) << c.ruleYear;
    // Born 1 January 1943 counts as 1942: 7.5%, and its normal age is 65 and 10 months.
    const std::int32_t newYear1943 = Date(1, 1, 1943);
    EXPECT_NEAR(qnSSDelayedRetirementCredit(newYear1943, qnAddYearsMonthsDays(newYear1943, 66, 10, 0)), 0.075, 1e-12);
}

TEST(SocialSecurityAdjustments, DelayedCreditStopsAtSeventy) {
    const std::int32_t birth = Date(15, 5, 1950);  // normal retirement date 1 June 2016
    EXPECT_EQ(qnSSDelayedRetirementCredit(birth, Date(1, 5, 2016)), 0.0);
    EXPECT_NEAR(qnSSDelayedRetirementCredit(birth, Date(1, 6, 2017)), 0.08, 1e-12);
    EXPECT_NEAR(qnSSDelayedRetirementCredit(birth, Date(10, 9, 2016)), 0.08 * 4 / 12, 1e-12);
    EXPECT_NEAR(qnSSDelayedRetirementCredit(birth, Date(1, 6, 2022)), 0.32, 1e-12);  // at 72: 4 years only
}

TEST(SocialSecurityAdjustments, EarlyReductionByMonths) {
    const std::int32_t birth = Date(15, 3, 1960);  // normal 1 April 2027, earliest 1 May 2022
    EXPECT_EQ(qnSSEarlyRetirementReduction(birth, Date(1, 4, 2027)), 0.0);
    EXPECT_NEAR(qnSSEarlyRetirementReduction(birth, Date(1, 3, 2027)), -5.0 / 900, 1e-12);
    EXPECT_NEAR(qnSSEarlyRetirementReduction(birth, Date(1, 4, 2024)), -0.20, 1e-12);  // 36 months
    // 59 months at the earliest date; an earlier start counts no more.
    const double atEarliest = -(0.20 + 23 * 0.05 / 12);
    EXPECT_NEAR(qnSSEarlyRetirementReduction(birth, Date(1, 5, 2022)), atEarliest, 1e-12);
    EXPECT_NEAR(qnSSEarlyRetirementReduction(birth, Date(1, 1, 2020)), atEarliest, 1e-12);
    // Born on the 2nd: entitled a month sooner, 60 months (30%).
    EXPECT_NEAR(qnSSEarlyRetirementReduction(Date(2, 3, 1960), Date(1, 3, 2022)), -0.30, 1e-12);
}

// The three rounded tables from an average A and the wage base W.
TEST(CoveredCompensationRounding, TheThreeTables) {
    auto rounded = [](double average, double base, int type) {
        qnCovCompAverage a;
        a.ok = true;
        a.average = average;
        a.wageBase = base;
        return qnCovCompRounded(a, type);
    };
    EXPECT_EQ(rounded(12011.99, 176100, kCovCompTable2), 12000);  // never up
    EXPECT_EQ(rounded(12011.49, 176100, kCovCompUnrounded), 12011);
    EXPECT_EQ(rounded(12011.5, 176100, kCovCompUnrounded), 12012);
    EXPECT_EQ(rounded(48700, 90000, kCovCompTable1), 48600);  // nearest multiple of 600
    EXPECT_EQ(rounded(48900, 90000, kCovCompTable1), 49200);  // a half goes up
    EXPECT_EQ(rounded(49500, 90000, kCovCompTable3), 51000);
    // A base that is no multiple of the step, the average within a step below
    // it: the nearer of the multiple below and the base, a tie to the base.
    EXPECT_EQ(rounded(175900, 176100, kCovCompTable1), 175800);
    EXPECT_EQ(rounded(175960, 176100, kCovCompTable1), 176100);
    EXPECT_EQ(rounded(175950, 176100, kCovCompTable1), 176100);
    EXPECT_EQ(rounded(174000, 176100, kCovCompTable3), 174000);
    EXPECT_EQ(rounded(175200, 176100, kCovCompTable3), 176100);
    // Never above the base.
    for (int type = kCovCompUnrounded; type <= kCovCompTable3; ++type)
        EXPECT_EQ(rounded(999999999, 184500, type), 184500) << type;
}

TEST(CoveredCompensationRounding, YearOrDateOfBirth) {
    EXPECT_EQ(qnCovCompYearOfBirth(1960), 1960);
    EXPECT_EQ(qnCovCompYearOfBirth(21916), 1960);  // 1 January 1960
    EXPECT_EQ(qnCovCompYearOfBirth(2192), 2192);
    EXPECT_EQ(qnCovCompYearOfBirth(2193), 1906);   // the first serial: 1 January 1906
}

}  // namespace
