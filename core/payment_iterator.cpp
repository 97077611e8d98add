#include "core/payment_iterator.h"

#include <algorithm>
#include <cmath>

qnPaymentIterator::qnPaymentIterator(const qnRateSchedule* interest, const qnRateSchedule* cola,
                                     const qnPaymentSchedule& schedule, bool immediate, const qnColaClock& clock) {
    Fill(interest, cola, schedule, immediate, clock);
}

void qnPaymentIterator::Init(const qnRateSchedule* interest, const qnRateSchedule* cola,
                             const qnPaymentSchedule& schedule, bool immediate, const qnColaClock& clock) {
    Fill(interest, cola, schedule, immediate, clock);
}

void qnPaymentIterator::Fill(const qnRateSchedule* interest, const qnRateSchedule* cola,
                             const qnPaymentSchedule& schedule, bool immediate, const qnColaClock& clock) {
    // Every member is assigned below, so nothing is cleared first (a block
    // clear showed on every call).
    interest_ = interest;
    colaSchedule_ = cola != nullptr ? cola : qnNoColaSchedule;
    schedule_ = &schedule;
    inArrear_ = clock.InArrear(immediate) ? 1 : 0;
    m_ = schedule.m > 0 ? schedule.m : 1;
    period_ = m_ == 1 ? 1.0 : 1.0 / m_;  // a division shows on every call
    deferral_ = schedule.deferral;
    colaShift_ = clock.shift;
    colaFirst_ = clock.First(immediate);
    colaLead_ = clock.Lead(immediate);
    const std::int32_t G = schedule.paymentCount;
    const double T = schedule.lastPaymentTime;
    time_ = T;

    const double after = T + period_;
    const qnRateSchedule* later = qnRateSchedule::InForce(interest, std::max(0.0, after));
    vNext_ = later->Discount(after);
    interestSegment_ = qnRateSchedule::InForce(later, std::max(0.0, T));
    // (1 + i)^1 is 1 + i to the bit; yearly payments skip the power.
    step_ = m_ == 1 ? 1.0 + interestSegment_->annualRate : std::pow(1.0 + interestSegment_->annualRate, period_);
    v_ = interestSegment_ == later ? vNext_ * step_ : interestSegment_->Discount(T);
    stepsToInterestChange_ = interestSegment_->IsTerminal()
                                 ? std::max(G, 1)
                                 : StepsToCheck((T - interestSegment_->fromTime + qnRateSchedule::kFromTimeReach) * m_);

    colaSegment_ = colaSchedule_;
    if (colaSchedule_->IsTerminal() && colaSchedule_->annualRate == 0.0) {
        // No increase (the common case): one factor for every payment,
        // with no reading time to find.
        cola_ = colaSchedule_->factor;
        colaStep_ = 1.0;
        colaBack_ = 1.0;
        stepsToColaChange_ = std::max(G, 1);
        stepsToColaYear_ = stepsToColaChange_;
        colaYears_ = 0.0;
        colaYearCertain_ = false;
        colaLevel_ = true;
    } else {
        const std::int32_t last = std::max(G - 1, 0);
        const double t = ColaTimeOf(last);
        ReadColaSegment(last, t, qnRateSchedule::InForce(colaSchedule_, t));
        // Level when the latest segment, without increases, is the one the
        // reading finds at the last payment's date and at the first's.
        colaLevel_ = colaSegment_ == colaSchedule_ && colaSegment_->annualRate == 0.0 &&
                     qnRateSchedule::InForce(colaSegment_, ColaTimeOf(0)) == colaSegment_;
    }
    remaining_ = G;
}

