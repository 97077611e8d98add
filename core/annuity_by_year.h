#pragma once
// A single-life annuity summed one year of age at a time. Within a year of
// age the walker's l values are linear in time and, at one interest rate,
// the discount factors are geometric, so the m payments of a full year add
// up to v * (l * P0 + step * P1) with P0 = sum s^j and P1 = sum j s^j over
// j < m, s the discount step between payments. The sum walks the same l
// values and discount factors as the payment-by-payment loop, in far fewer
// steps; it differs from it only by rounding.
#include <cstdint>

#include "core/payment_iterator.h"
#include "core/payment_schedule.h"
#include "core/survivorship.h"

// True when the year-at-a-time sum gives the core's value: one interest
// rate, no cost-of-living increase (or, at one payment a year, any cost of
// living, which each payment takes from the loop's own iterator), no
// certain period and a walker that moves.
bool qnLifeAnnuityByYearApplies(const qnPaymentIterator& iterator, const qnSurvivorship& walker, std::int32_t b);

// The value of qnLifeAnnuityCore without a detail record, for the case
// above. The iterator and the walker stand on the last payment and are left
// there.
double qnLifeAnnuityByYear(const qnPaymentSchedule& schedule, const qnPaymentIterator& iterator,
                           const qnSurvivorship& walker, std::int32_t mode);
