// Social Security age and date rules that depend only on the date of birth:
// normal retirement age and date, earliest retirement and entitlement
// dates, the retirement age of covered compensation, and the delayed
// retirement credit and early retirement reduction. Dates are serial dates.
#pragma once

#include <cstdint>

namespace qn::worksheet::limits {

// The year of birth the rules use: a person born on 1 January attains each
// age on 31 December, so counts as born the year before.
std::int32_t qnSSRuleYearOfBirth(std::int32_t dateOfBirth);

// Normal retirement age as years + months / 12; whole years and months to
// the optional outs.
double qnSSNormalRetirementAge(std::int32_t dateOfBirth, std::int32_t* years = nullptr,
                               std::int32_t* months = nullptr);
std::int32_t qnSSNormalRetirementDate(std::int32_t dateOfBirth);
// First of the month after the first month spent at 62 for the whole month.
std::int32_t qnSSEarliestRetirementDate(std::int32_t dateOfBirth);
std::int32_t qnSSEntitlementDate(std::int32_t dateOfBirth);
// 65, 66 or 67 by plain calendar year of birth.
std::int32_t qnSSRetirementAgeForCovComp(std::int16_t calendarYearOfBirth);

// The yearly delayed retirement credit rate by rule year of birth.
double qnSSDelayedCreditRate(std::int32_t ruleYearOfBirth);
// Credit for starting on `commencement` after the normal retirement date,
// as a fraction of the PIA (0 or more; none accrues after age 70).
double qnSSDelayedRetirementCredit(std::int32_t dateOfBirth, std::int32_t commencement);
// Reduction for starting before the normal retirement date, as a fraction
// of the PIA (0 or less).
double qnSSEarlyRetirementReduction(std::int32_t dateOfBirth, std::int32_t commencement);

}  // namespace qn::worksheet::limits
