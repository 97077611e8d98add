#pragma once
// Walks a payment schedule from the last payment to the first, keeping the
// discount factor of the current payment, the one a period later and the
// cost-of-living factor, all updated by multiplication.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runtime/calc_constants.h"
#include "core/payment_schedule.h"
#include "runtime/rate_schedule.h"
#include "runtime/memory_pool.h"

class qnPaymentIterator {
public:
    qnPaymentIterator() = default;
    // Positioned on the last payment. A null cost-of-living schedule is the
    // no-increase one. `clock` places the payments on the contract's dates
    // at which they read the cost-of-living schedule (a contract begun in
    // the past, a schedule whose time 0 lies before the contract's start).
    // Out of line with Init's steps inlined, so that the compiler drops the
    // default values of the members that those steps write (a block of
    // stores on every call).
    qnPaymentIterator(const qnRateSchedule* interest, const qnRateSchedule* cola, const qnPaymentSchedule& schedule,
                      bool immediate, const qnColaClock& clock = {});
    void Init(const qnRateSchedule* interest, const qnRateSchedule* cola, const qnPaymentSchedule& schedule,
              bool immediate, const qnColaClock& clock = {});

    // Moves to the payment before; false when the current one is the first.
    // Inline, with the segment and year changes, so that an iterator copied
    // into a loop's locals can live in registers.
    [[gnu::always_inline]] bool Next() {
        if (remaining_ <= 1) {
            remaining_ = 0;
            return false;
        }
        --remaining_;
        const std::int32_t k = remaining_ - 1;
        time_ = k * period_ + deferral_;
        StepColaBack(k);
        if (--stepsToInterestChange_ > 0) {
            vNext_ = v_;
            v_ *= step_;
        } else {
            ChangeInterestSegment();
        }
        return true;
    }
    // Moves to the payment before for its cost-of-living factor alone: the
    // discount and the time stay where they stand (a walk that keeps its
    // own discount reads Cola() only). False when the current one is the
    // first.
    [[gnu::always_inline]] bool NextCola() {
        if (remaining_ <= 1) {
            remaining_ = 0;
            return false;
        }
        --remaining_;
        StepColaBack(remaining_ - 1);
        return true;
    }
    void SkipAll() {
        while (Next()) {
        }
    }

    double V() const { return v_; }
    double VNext() const { return vNext_; }
    double Cola() const { return cola_; }
    double Time() const { return time_; }
    // Index of the current payment (remaining - 1).
    std::int32_t Index() const { return remaining_ - 1; }
    std::int32_t Remaining() const { return remaining_; }
    // The contract pays at the end of each period: the walk is immediate,
    // or the contract began in the past paid in arrear and is walked as an
    // annuity-due from its next payment. Its detail record keeps this
    // timing, so that its exhibits split it as they split the contract not
    // yet begun.
    bool InArrear() const { return inArrear_ != 0; }
    std::int32_t M() const { return m_; }
    double Period() const { return period_; }
    const qnPaymentSchedule* Schedule() const { return schedule_; }
    const qnRateSchedule* InterestSchedule() const { return interest_; }
    // Factor from the discount of one payment to that of the payment before.
    double DiscountStep() const { return step_; }
    // One interest rate throughout and no cost-of-living increase: every
    // payment is discounted by the same factor from the one after it and
    // carries the same cost-of-living factor. The factor is level when the
    // reading finds one segment, at a rate of 0, in force at the last
    // payment's date and at the first's (and so at every date between).
    bool FlatAndLevel() const { return FlatInterest() && colaLevel_; }
    // A factor one year's increase less, as the walk takes it: a product by
    // the reciprocal of a year's increase, a third of a division's time on
    // the walk's chain of factors. The reciprocal's rounding, at most half
    // an ulp, comes in once a year, so a walk of a century stays within
    // about 1e-14 of the reading.
    [[gnu::always_inline]] double OneYearLess(double factor) const { return factor * colaBack_; }
    // Payments after the current one, walking back, each of which the walk
    // takes at one year's increase less than the payment after it (one
    // payment a year, the year's count certain) or at the same factor (a
    // segment without increases), without asking the reading: a run that a
    // sum may step with OneYearLess alone. 0 where the next payment asks it.
    std::int32_t ColaRunAhead() const {
        const std::int32_t ahead = std::min(stepsToColaChange_, remaining_) - 1;
        // The next payment asks again (as after most asks): nothing more
        // to look at.
        if (ahead <= 0) return 0;
        if (colaSegment_->annualRate == 0.0) return ahead;
        return m_ == 1 && colaYearCertain_ && stepsToColaYear_ == 1 ? ahead : 0;
    }
    // Moves n payments back along such a run (n at most ColaRunAhead()),
    // where a sum that stepped the factor by OneYearLess has reached
    // `factor`, the walk's own factor there.
    void SkipColaRun(std::int32_t n, double factor) {
        remaining_ -= n;
        stepsToColaChange_ -= n;
        if (colaSegment_->annualRate == 0.0) {
            stepsToColaYear_ -= n;
        } else {
            colaYears_ -= n;
        }
        cola_ = factor;
    }
    // One interest rate throughout.
    bool FlatInterest() const { return interest_ != nullptr && interest_->IsTerminal(); }

    // The cost-of-living factor of a payment read at `colaTime` (k / m for
    // payment k of an annuity-due), as the walk reads it; a null schedule
    // is the no-increase one.
    static double ColaAt(const qnRateSchedule* cola, double colaTime) {
        return qnRateSchedule::ColaAt(cola != nullptr ? cola : qnNoColaSchedule, colaTime);
    }

private:
    // Most payments a count of the walk holds: more than any schedule has,
    // so that a count that would not fit (a from-time far in the past, an
    // infinite one) keeps the segment for every payment left.
    static constexpr double kMostSteps = 2147483647.0;
    // floor(x) + 1 payments for x >= 0 (a segment in force), at most
    // kMostSteps; the conversion truncates, which is the floor there.
    static std::int32_t StepsFor(double x) {
        if (!(x >= 0.0)) return 1;
        return x < kMostSteps - 1.0 ? static_cast<std::int32_t>(x) + 1 : static_cast<std::int32_t>(kMostSteps);
    }
    // Payments from one back until the walk asks the schedule again, for a
    // count x of payments back that stay as they are (a bound the reading
    // meets at x, however the times round): the payment half a period short
    // of it, at least the next one. A bound far away, even an infinite one,
    // keeps the walk going for every payment left with no conversion of a
    // count that does not fit.
    static std::int32_t StepsToCheck(double x) {
        const double steps = std::ceil(x - 0.5);
        if (!(steps >= 1.0)) return 1;
        return steps < kMostSteps ? static_cast<std::int32_t>(steps) : static_cast<std::int32_t>(kMostSteps);
    }
    // The time at which payment k reads the cost-of-living schedule. Kept
    // inline: a call would take the walk's address, and a loop's copy of
    // the iterator would then live in memory instead of registers.
    [[gnu::always_inline]] double ColaTimeOf(std::int32_t k) const {
        return qnColaReadingTime(colaShift_, k, colaFirst_, m_, colaLead_);
    }
    // Payments back from one read at t that keep the segment: the walk
    // asks the reading again half a payment before the segment's from-time
    // comes within the reach of a payment's date.
    std::int32_t StepsInSegment(const qnRateSchedule& seg, double t, std::int32_t k) const {
        if (seg.IsTerminal()) return k + 1;
        return StepsToCheck(m_ * (t - seg.fromTime + qnRateSchedule::kFromTimeReach));
    }
    // Payments back from payment k, read at t, that keep the year counted
    // from the segment's origin: a count of y >= 1 years holds while the
    // years run stay at or above y, a count y <= 0 (truncated toward zero)
    // while they stay above y - 1; x payments back they reach that bound.
    // The count is certain when no payment's date comes within rounding of
    // the year's end (nor of any year's end after it, a whole number of
    // payments on; the doubt is kYearDoubt of the times' magnitude,
    // thousands of times their rounding and far within the tolerance, so
    // that steps a tolerance before payment dates are certain) and a year
    // back is one year's increase less to the reading's rounding: an
    // increase to take back (its reciprocal a normal number), and every
    // factor the walk reaches a normal number (the factors are monotone in
    // the years, so the two ends say it). Then the year ends at the payment
    // after x, and the walk asks the reading again where it enters the year
    // of the origin, which the truncation makes two years long; otherwise
    // it asks the reading at the payment in doubt and at every year's end.
    // A walk that asks the reading again at the next payment takes no year
    // back before it: the count is not needed there (the last payment of a
    // segment, the walk's first payment) and is left uncertain.
    [[gnu::always_inline]] void CountYear(const qnRateSchedule& seg, double t, std::int32_t k) {
        if (stepsToColaChange_ <= 1) {
            colaYearCertain_ = false;
            return;
        }
        const double lowest = colaYears_ >= 1.0 ? colaYears_ : colaYears_ - 1.0;
        const double x = m_ * (seg.YearsRun(t) - lowest);
        const double doubt = m_ * kYearDoubt * (1.0 + std::fabs(t) + std::fabs(seg.originTime));
        // rint is nearbyint without its inexact flag, which nothing reads,
        // and is inlined where nearbyint is a call.
        colaYearCertain_ =
            std::fabs(x - std::rint(x)) > doubt && std::isnormal(colaBack_) && std::isnormal(cola_);
        if (!colaYearCertain_) {
            stepsToColaYear_ = StepsToCheck(x);
            return;
        }
        stepsToColaYear_ = StepsFor(x);
        if (colaYears_ >= 1.0) {
            const double regular = stepsToColaYear_ + (colaYears_ - 1.0) * m_;
            if (regular < stepsToColaChange_) stepsToColaChange_ = static_cast<std::int32_t>(regular);
            // The factor of year 1, (1 + r)^1 x F: a power of 1 is its base
            // exactly.
            colaYearCertain_ = std::isnormal(colaStep_ * seg.factor);
        } else if (k > 0 && stepsToColaYear_ < stepsToColaChange_) {
            // The factor of the first payment's year; that of the current
            // one, already known normal, where the two are the same year.
            // (A walk that asks again before the year ends takes no year
            // back by the count.)
            const double first = seg.ColaYears(ColaTimeOf(0));
            colaYearCertain_ = first == colaYears_ || std::isnormal(seg.ColaOfYears(first));
        }
    }
    static constexpr double kYearDoubt = qn::runtime::kYearDoubt;
    // Payment k, read at t, enters `inForce`, the segment in force there as
    // the reading finds it: its factor is the schedule's reading there.
    [[gnu::always_inline]] void ReadColaSegment(std::int32_t k, double t, const qnRateSchedule* inForce) {
        colaSegment_ = inForce;
        const qnRateSchedule& seg = *inForce;
        stepsToColaChange_ = StepsInSegment(seg, t, k);
        colaStep_ = 1.0 + seg.annualRate;
        if (seg.annualRate == 0.0) {
            colaBack_ = 1.0;  // 1 / 1, without the division
            cola_ = seg.factor;
            stepsToColaYear_ = stepsToColaChange_;
            return;
        }
        colaBack_ = 1.0 / colaStep_;
        colaYears_ = seg.ColaYears(t);
        cola_ = seg.ColaOfYears(colaYears_);
        CountYear(seg, t, k);
    }
    // Payment k, where the walk asks the schedule again: the segment, when
    // another is in force, is read afresh; in the same segment, the year
    // the reading counts. A year back is one year's increase less where
    // that is the reading's factor to its rounding (an increase to take
    // back, a normal number); else the year is read afresh.
    [[gnu::always_inline]] void AskColaReading(std::int32_t k) {
        const double t = ColaTimeOf(k);
        const qnRateSchedule* seg = qnRateSchedule::InForce(colaSegment_, t);
        if (seg != colaSegment_) {
            ReadColaSegment(k, t, seg);
            return;
        }
        stepsToColaChange_ = StepsInSegment(*seg, t, k);
        if (seg->annualRate == 0.0) {
            stepsToColaYear_ = stepsToColaChange_;
            return;
        }
        const double years = seg->ColaYears(t);
        if (years != colaYears_) {
            const double back = OneYearLess(cola_);
            const bool yearBack = years == colaYears_ - 1.0 && std::isnormal(colaBack_) && std::isnormal(cola_);
            cola_ = yearBack && std::isnormal(back) ? back : seg->ColaOfYears(years);
            colaYears_ = years;
        }
        CountYear(*seg, t, k);
    }
    // Payment k's factor, from that of the payment after it: the reading
    // asked again where the segment's count says so, a year back where the
    // year's count ends.
    [[gnu::always_inline]] void StepColaBack(std::int32_t k) {
        if (--stepsToColaChange_ <= 0) [[unlikely]] {
            AskColaReading(k);
        } else if (--stepsToColaYear_ <= 0) {
            ColaYearBack(k);
        }
    }
    // Payment k reads the year before: where the count is certain, one
    // year's increase less, and the next year ends m payments on; otherwise
    // the walk asks the reading.
    [[gnu::always_inline]] void ColaYearBack(std::int32_t k) {
        if (colaYearCertain_) [[likely]] {
            cola_ = OneYearLess(cola_);
            colaYears_ -= 1.0;
            stepsToColaYear_ = m_;
        } else {
            AskColaReading(k);
        }
    }
    // Payments back from the current one that keep the interest segment.
    std::int32_t StepsInInterestSegment() const {
        if (interestSegment_->IsTerminal()) return remaining_;
        return StepsToCheck(m_ * (time_ - interestSegment_->fromTime + qnRateSchedule::kFromTimeReach));
    }
    // The walk asks the interest schedule again: another segment in force
    // discounts afresh, the same one goes on by its step.
    [[gnu::always_inline]] void ChangeInterestSegment() {
        const qnRateSchedule* seg = qnRateSchedule::InForce(interestSegment_, time_);
        vNext_ = v_;
        if (seg == interestSegment_) {
            v_ *= step_;
        } else {
            interestSegment_ = seg;
            v_ = seg->Discount(time_);
            step_ = std::pow(1.0 + seg->annualRate, period_);
        }
        stepsToInterestChange_ = StepsInInterestSegment();
    }

    [[gnu::always_inline]] inline void Fill(const qnRateSchedule* interest, const qnRateSchedule* cola,
                                            const qnPaymentSchedule& schedule, bool immediate,
                                            const qnColaClock& clock);

    const qnRateSchedule* interest_ = nullptr;
    std::uint8_t inArrear_ = 0;
    double v_ = 0.0;
    double vNext_ = 0.0;
    double cola_ = 0.0;
    std::int32_t remaining_ = 0;
    double time_ = 0.0;
    const qnPaymentSchedule* schedule_ = nullptr;
    const qnRateSchedule* colaSchedule_ = nullptr;
    const qnRateSchedule* interestSegment_ = nullptr;
    const qnRateSchedule* colaSegment_ = nullptr;
    double step_ = 1.0;
    double colaStep_ = 1.0;
    double colaBack_ = 1.0;  // 1 / colaStep_, a year back (infinite at a rate of -100%)
    std::int32_t stepsToInterestChange_ = 0;
    std::int32_t stepsToColaChange_ = 0;
    std::int32_t stepsToColaYear_ = 0;
    double colaYears_ = 0.0;        // the years the reading counts for the current payment
    bool colaYearCertain_ = false;  // no payment's date lies in doubt at the year's ends
    bool colaLevel_ = false;  // one cost-of-living factor for every payment left
    double colaShift_ = 0.0;
    double colaFirst_ = 0.0;
    double colaLead_ = 0.0;
    std::int32_t m_ = 1;
    double period_ = 1.0;
    double deferral_ = 0.0;
};
