#pragma once
// Present values of life annuities of 1 a year paid m times a year, walked
// from the last payment to the first, with an optional detail row per
// payment. The callers build the schedules, the iterator and the walkers and
// establish the preconditions noted per core. A detail record too small for
// the rows makes a core answer the failure value; a cost-of-living or
// interest input that is not a number does the same.
#include <cstdint>

#include "core/detail_record.h"
#include "core/payment_iterator.h"
#include "core/payment_schedule.h"
#include "core/survivorship.h"
#include "core/year_table.h"
#include "runtime/memory_pool.h"

// Steps the walk back to its first payment (the iterator is left there)
// and answers that payment as a zero-value record shows it.
inline qnDetailFirstPayment qnStepToFirstPayment(qnPaymentIterator& it) {
    it.SkipAll();
    return {it.Cola(), it.V()};
}

// Deferral modes: 0 mortality during the deferral (certain payments not
// reduced), 1 no mortality during the deferral, -1 life 1's mortality alone
// (single life: certain payments reduced too), -2 life 2's alone.
inline constexpr std::int32_t qnModeApplyMortality = 0;
inline constexpr std::int32_t qnModeNoMortality = 1;
inline constexpr std::int32_t qnModeLife1 = -1;
inline constexpr std::int32_t qnModeLife2 = -2;

// One life. b: index of the payment in which the certain period ends (-1
// without one); c: the certain schedule's last weight (0 without one).
double qnLifeAnnuityCore(const qnPaymentSchedule& schedule, qnPaymentIterator& iterator, qnSurvivorship& walker,
                         qnDetailRecord* detail, std::int32_t b, double c, std::int32_t mode);

// Two lives until the first death. The iterator walks the schedule whose
// last payment comes first, both walkers stand on that payment and the last
// weights have been made equal.
double qnJointAnnuityCore(const qnPaymentSchedule& schedule1, const qnPaymentSchedule& schedule2,
                          qnPaymentIterator& iterator, qnSurvivorship& walker1, qnSurvivorship& walker2,
                          qnDetailRecord* detail, std::int32_t b, double c, std::int32_t mode);

// Two lives while either lives: continueTo1 of the payment goes on to life 1
// after life 2 dies, continueTo2 to life 2 after life 1 dies. The iterator
// walks the schedule whose last payment comes later; each walker stands on
// its own schedule's last payment.
double qnLastSurvivorAnnuityCore(const qnPaymentSchedule& schedule1, const qnPaymentSchedule& schedule2,
                                 qnPaymentIterator& iterator, qnSurvivorship& walker1, qnSurvivorship& walker2,
                                 qnDetailRecord* detail, std::int32_t b, double c, std::int32_t mode,
                                 double continueTo1, double continueTo2);

// Payments that do not depend on survival after the valuation, weighted.
double qnCertainAnnuityCore(double age, const qnPaymentSchedule& schedule, qnPaymentIterator& iterator,
                            qnDetailRecord* detail, double weight);
double qnJointCertainAnnuityCore(double age1, double age2, const qnPaymentSchedule& schedule,
                                 qnPaymentIterator& iterator, qnDetailRecord* detail, double weight1,
                                 double weight2);
double qnLastSurvivorCertainCore(double age1, double age2, const qnPaymentSchedule& schedule,
                                 qnPaymentIterator& iterator, qnDetailRecord* detail, double weight1, double weight2,
                                 double continueTo1, double continueTo2);

// qnLifeAnnuityCore and qnCertainAnnuityCore with each payment fed to a
// year fold (and the yearly discounts after the walk) instead of written in
// a record.
double qnLifeAnnuityForYearFold(const qnPaymentSchedule& schedule, qnPaymentIterator& iterator,
                                qnSurvivorship& walker, qn::core::detail::YearFold& fold, std::int32_t b, double c,
                                std::int32_t mode);
double qnCertainAnnuityForYearFold(const qnPaymentSchedule& schedule, qnPaymentIterator& iterator,
                                   qn::core::detail::YearFold& fold, double weight);
