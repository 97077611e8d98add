#pragma once
// Net single premiums of a death benefit of 1 paid at the end of the 1/m part
// of the year of death, scaled by the cost-of-living factor at the start of
// that period. Set up as the annuity cores are; the detail rules are theirs.
#include <cstdint>

#include "core/detail_record.h"
#include "core/payment_iterator.h"
#include "core/payment_schedule.h"
#include "core/survivorship.h"
#include "runtime/memory_pool.h"

double qnSingleLifeInsuranceCore(const qnPaymentSchedule& schedule, qnPaymentIterator& iterator,
                                 qnSurvivorship& walker, qnDetailRecord* detail, std::int32_t mode);

// Benefit on the first death; iterator and walkers as for the joint annuity.
double qnJointLifeInsuranceCore(const qnPaymentSchedule& schedule1, const qnPaymentSchedule& schedule2,
                                qnPaymentIterator& iterator, qnSurvivorship& walker1, qnSurvivorship& walker2,
                                qnDetailRecord* detail, std::int32_t mode);

// Benefit on the second death; iterator and walkers as for the last-survivor
// annuity. With mortality during a deferral, a life that dies in the
// deferral leaves the benefit to the other life's death after it, so the
// deferred value equals the two single-life values less the first-death one.
double qnLastSurvivorInsuranceCore(const qnPaymentSchedule& schedule1, const qnPaymentSchedule& schedule2,
                                   qnPaymentIterator& iterator, qnSurvivorship& walker1, qnSurvivorship& walker2,
                                   qnDetailRecord* detail, std::int32_t mode);
