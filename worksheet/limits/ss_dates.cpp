#include "worksheet/limits/ss_dates.h"

#include <algorithm>

#include "runtime/age_service.h"
#include "runtime/serial_date.h"

namespace qn::worksheet::limits {
namespace {

struct DelayedCreditBand {
    std::int32_t lastRuleYear;
    double rate;
};

// Delayed retirement credits a year as the Social Security Administration
// publishes them: 7.5% for 1941 and 1942, 8% from 1943.
constexpr DelayedCreditBand kDelayedCreditBands[] = {
    {1916, 0.01},  {1924, 0.03},  {1926, 0.035}, {1928, 0.04},  {1930, 0.045}, {1932, 0.05},
    {1934, 0.055}, {1936, 0.06},  {1938, 0.065}, {1940, 0.07},  {1942, 0.075},
};
constexpr double kDelayedCreditFrom1943 = 0.08;

// The three birth-day cases of the age-62 dates: born on the 1st or 2nd, a
// person attains 62 in time for the first of the month itself.
std::int32_t FirstMonthAt62(std::int32_t dateOfBirth, std::int32_t extraMonths) {
    switch (qnDayOfMonth(dateOfBirth)) {
        case 1: return qnAddYearsMonthsDays(dateOfBirth, 62, extraMonths, 0);
        case 2: return qnAddYearsMonthsDays(dateOfBirth, 62, extraMonths, -1);
        default: return qnAddYearsMonthsDays(qnCWON(dateOfBirth), 62, extraMonths, 0);
    }
}

}  // namespace

std::int32_t qnSSRuleYearOfBirth(std::int32_t dateOfBirth) {
    std::int32_t day = 0, month = 0, year = 0;
    qnSerialToDMY(dateOfBirth, &day, &month, &year);
    return (day == 1 && month == 1) ? year - 1 : year;
}

double qnSSNormalRetirementAge(std::int32_t dateOfBirth, std::int32_t* years, std::int32_t* months) {
    const std::int32_t b = qnSSRuleYearOfBirth(dateOfBirth);
    std::int32_t y = 67, m = 0;
    if (b <= 1937) y = 65;
    else if (b <= 1942) y = 65, m = 2 * (b - 1937);
    else if (b <= 1954) y = 66;
    else if (b <= 1959) y = 66, m = 2 * (b - 1954);
    if (years) *years = y;
    if (months) *months = m;
    return y + m / 12.0;
}

std::int32_t qnSSNormalRetirementDate(std::int32_t dateOfBirth) {
    std::int32_t years = 0, months = 0;
    qnSSNormalRetirementAge(dateOfBirth, &years, &months);
    return qnCWON(qnAddYearsMonthsDays(dateOfBirth, years, months, 0));
}

std::int32_t qnSSEarliestRetirementDate(std::int32_t dateOfBirth) { return FirstMonthAt62(dateOfBirth, 1); }

std::int32_t qnSSEntitlementDate(std::int32_t dateOfBirth) { return FirstMonthAt62(dateOfBirth, 0); }

std::int32_t qnSSRetirementAgeForCovComp(std::int16_t calendarYearOfBirth) {
    if (calendarYearOfBirth < 1938) return 65;
    if (calendarYearOfBirth <= 1954) return 66;
    return 67;
}

double qnSSDelayedCreditRate(std::int32_t ruleYearOfBirth) {
    for (const DelayedCreditBand& band : kDelayedCreditBands)
        if (ruleYearOfBirth <= band.lastRuleYear) return band.rate;
    return kDelayedCreditFrom1943;
}

double qnSSDelayedRetirementCredit(std::int32_t dateOfBirth, std::int32_t commencement) {
    const std::int32_t nrd = qnSSNormalRetirementDate(dateOfBirth);
    if (commencement < nrd) return 0.0;
    const double delay = qnServiceByMethod(nrd, qnCWON(commencement), qnServiceCalendarWholeMonths);
    const double nra = qnSSNormalRetirementAge(dateOfBirth);
    return qnSSDelayedCreditRate(qnSSRuleYearOfBirth(dateOfBirth)) * std::min(70.0 - nra, delay);
}

double qnSSEarlyRetirementReduction(std::int32_t dateOfBirth, std::int32_t commencement) {
    const std::int32_t nrd = qnSSNormalRetirementDate(dateOfBirth);
    if (commencement >= nrd) return 0.0;
    const double early = qnServiceByMethod(qnCWON(commencement), nrd, qnServiceCalendarWholeMonths);
    const double nra = qnSSNormalRetirementAge(dateOfBirth);
    const double longest = qnDayOfMonth(dateOfBirth) == 2 ? nra - 62.0 : nra - (62.0 + 1.0 / 12.0);
    const auto m = static_cast<std::int32_t>((std::min(longest, early) + 1e-12) * 12.0);
    if (m <= 36) return -(5.0 * m) / 900.0;
    return -(0.20 + (m - 36) * 0.05 / 12.0);
}

}  // namespace qn::worksheet::limits
