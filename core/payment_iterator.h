#pragma once
// Walks a payment schedule from the last payment to the first, keeping the
// discount factor of the current payment, the one a period later and the
// cost-of-living factor, all updated by multiplication. Also the detail-row
// layouts shared by the calculation cores.
#include <cmath>
#include <cstdint>

#include "runtime/calc_constants.h"
#include "core/detail_layouts.h"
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
    qnPaymentIterator(const qnRateSchedule* interest, const qnRateSchedule* cola, const qnPaymentSchedule& schedule,
                      bool immediate, const qnColaClock& clock = {}) {
        Init(interest, cola, schedule, immediate, clock);
    }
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
    // The time at which the current payment reads the cost-of-living
    // schedule, on the schedule's clock.
    double ColaTime() const { return ColaTimeOf(Index()); }
    // Index of the current payment (remaining - 1).
    std::int32_t Index() const { return remaining_ - 1; }
    std::int32_t Remaining() const { return remaining_; }
    bool Immediate() const { return immediate_ != 0; }
    std::int32_t M() const { return m_; }
    double Period() const { return period_; }
    const qnPaymentSchedule* Schedule() const { return schedule_; }
    const qnRateSchedule* InterestSchedule() const { return interest_; }
    // Factor from the discount of one payment to that of the payment before.
    double DiscountStep() const { return step_; }
    // One interest rate throughout and no cost-of-living increase: every
    // payment is discounted by the same factor from the one after it and
    // carries the same cost-of-living factor. The factor is level when the
    // schedule's latest segment, at a rate of 0, is in force for every
    // payment left; for a contract in force, when it is in force now.
    bool FlatAndLevel() const { return FlatInterest() && colaLevel_; }
    // One interest rate throughout.
    bool FlatInterest() const { return interest_ != nullptr && interest_->IsTerminal(); }

    // The cost-of-living factor of a payment read at `colaTime` (k / m for
    // payment k of an annuity-due), as the walk reads it; a null schedule
    // is the no-increase one.
    static double ColaAt(const qnRateSchedule* cola, double colaTime) {
        return qnRateSchedule::ColaAt(cola != nullptr ? cola : qnNoColaSchedule, colaTime);
    }

    // One-row records for a life that starts beyond the end of its table;
    // each steps to the first payment and answers 0. Without a record they
    // write nothing.
    double ZeroSingle(double age, double startAge, double term, std::int32_t m, bool immediate,
                      qnDetailRecord* detail);
    double ZeroJoint(double age1, double startAge1, double startAge2, std::int32_t m, bool immediate,
                     qnDetailRecord* detail);
    double ZeroTwoLifeInsurance(double age1, double startAge1, double startAge2, std::int32_t m, bool immediate,
                                qnDetailRecord* detail);
    double ZeroLastSurvivor(double age1, double startAge1, double startAge2, double continueTo1, double continueTo2,
                            std::int32_t m, bool immediate, qnDetailRecord* detail);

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
    // The time at which payment k reads the cost-of-living schedule: its
    // date on the contract's clock, (k + first) / m after the contract's
    // start, less the lead of a payment at the end of its period; the
    // schedule's clock is `shift` ahead. The same sum as
    // qnColaClock::ReadingTime, so that both give the same bits.
    double ColaTimeOf(std::int32_t k) const { return colaShift_ + (k + colaFirst_) / m_ - colaLead_; }
    // Payment k enters the segment in force at its reading time: its factor
    // is the schedule's reading there, and the counts say how many payments
    // from k back keep the segment and the segment's current year.
    [[gnu::always_inline]] void ReadColaSegment(std::int32_t k) {
        const double t = ColaTimeOf(k);
        const qnRateSchedule* before = colaSegment_;
        colaSegment_ = qnRateSchedule::InForce(colaSegment_, t);
        // A contract in force reads the segment begun before now by the
        // parts that carry the increases already granted.
        const qnRateSchedule seg =
            colaSegment_ == colaFromNow_->segment ? colaFromNow_->PartAt(t) : *colaSegment_;
        stepsToColaChange_ = seg.IsTerminal() ? k + 1 : StepsFor(m_ * (t - seg.fromTime + qnRateSchedule::kFromTimeReach));
        if (seg.annualRate == 0.0) {
            colaEntersOrigin_ = false;
            cola_ = seg.factor;
            colaStep_ = 1.0;
            stepsToColaYear_ = stepsToColaChange_;
            return;
        }
        // h counts the years from the origin as the reading does; the year
        // of the reading runs back to its whole part, except that the
        // truncation makes the year before the origin one with the year
        // after it, and a year before that ends at its whole part.
        const double h = t - seg.originTime + qn::runtime::kEps;
        const double years = std::trunc(h);
        if (colaEntersOrigin_ && colaSegment_ == before) {
            // The walk enters the year of the origin from the year after
            // it, within the same segment (or part): one year's increase
            // less, as at every year.
            cola_ /= colaStep_;
        } else {
            colaStep_ = 1.0 + seg.annualRate;
            cola_ = std::pow(colaStep_, years) * seg.factor;
        }
        const double yearStart = years >= 1.0 ? years : years - 1.0;
        stepsToColaYear_ = StepsFor(m_ * (h - yearStart));
        // The walk steps a year back by one year's increase less, m
        // payments a year. It reads the segment afresh where that does not
        // hold: on entering the year of the origin (two years long), and
        // at every year for a rate of -100%, which has no increase to take
        // back.
        double regular = colaStep_ == 0.0 ? 0.0 : years >= 1.0 ? years - 1.0 : kMostSteps;
        regular = stepsToColaYear_ + regular * m_;
        colaEntersOrigin_ = colaStep_ != 0.0 && regular < stepsToColaChange_;
        if (regular < stepsToColaChange_) stepsToColaChange_ = static_cast<std::int32_t>(regular);
    }
    // Payment k's factor, from that of the payment after it: the segment
    // read afresh where the counts say so, else a year back where one ends.
    [[gnu::always_inline]] void StepColaBack(std::int32_t k) {
        if (--stepsToColaChange_ <= 0) {
            ReadColaSegment(k);
        } else if (--stepsToColaYear_ <= 0) {
            ColaYearBack();
        }
    }
    // The payment before reads a year earlier: one year's increase less,
    // and a year of payments to count.
    [[gnu::always_inline]] void ColaYearBack() {
        cola_ /= colaStep_;
        stepsToColaYear_ = m_;
    }
    [[gnu::always_inline]] void ChangeInterestSegment() {
        interestSegment_ = qnRateSchedule::InForce(interestSegment_, time_);
        stepsToInterestChange_ = StepsFor(m_ * (time_ - interestSegment_->fromTime + qnRateSchedule::kFromTimeReach));
        vNext_ = v_;
        v_ = interestSegment_->Discount(time_);
        step_ = std::pow(1.0 + interestSegment_->annualRate, period_);
    }

    const qnRateSchedule* interest_ = nullptr;
    std::uint8_t immediate_ = 0;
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
    std::int32_t stepsToInterestChange_ = 0;
    std::int32_t stepsToColaChange_ = 0;
    std::int32_t stepsToColaYear_ = 0;
    bool colaEntersOrigin_ = false;  // the next reading of the segment enters its origin's year
    bool colaLevel_ = false;         // one cost-of-living factor for every payment left
    // The increases a contract in force has been granted, held by its clock
    // (a walker stays small enough to live in registers).
    const qnFactorsFromNow* colaFromNow_ = &kNothingGranted;
    static constexpr qnFactorsFromNow kNothingGranted{};
    double colaShift_ = 0.0;
    double colaFirst_ = 0.0;
    double colaLead_ = 0.0;
    std::int32_t m_ = 1;
    double period_ = 1.0;
    double deferral_ = 0.0;
};

// Column counts of the calculation families (core/detail_layouts.h).
inline constexpr std::int32_t qnSingleAnnuityColumns = qn::core::layout::single_life::kColumns;
inline constexpr std::int32_t qnJointAnnuityColumns = qn::core::layout::joint_life::kColumns;
inline constexpr std::int32_t qnLastSurvivorAnnuityColumns = qn::core::layout::joint_survivor::kColumns;
inline constexpr std::int32_t qnSingleInsuranceColumns = qn::core::layout::life_insurance::kColumns;
inline constexpr std::int32_t qnJointInsuranceColumns = qn::core::layout::two_life_insurance::kColumns;
inline constexpr std::int32_t qnLastSurvivorInsuranceColumns =
    qn::core::layout::two_life_insurance::kLastSurvivorColumns;

// Doubles the rows of a detail record can hold.
std::int64_t qnDetailCapacity(const qnDetailRecord* detail);

// Lays out a detail record for one calculation: `columns` family columns
// plus, for requests 2/-2 and 3/-3, the yearly or quarterly discount column,
// which it writes. `rows` counts the payment rows and the cleared row after
// them. False, with the record left empty, when the rows would not fit:
// the calculation then fails instead of writing past the block.
bool qnDetailBegin(qnDetailRecord* detail, std::int32_t columns, std::int32_t rows, double lastPaymentTime,
                   const qnRateSchedule* interest, bool timing);

inline double* qnDetailRow(qnDetailRecord* detail, std::int32_t row) {
    return detail->rows + static_cast<std::int64_t>(row) * detail->valuesPerRow;
}
