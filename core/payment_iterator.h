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
    // no-increase one.
    qnPaymentIterator(const qnRateSchedule* interest, const qnRateSchedule* cola, const qnPaymentSchedule& schedule,
                      bool immediate) {
        Init(interest, cola, schedule, immediate);
    }
    void Init(const qnRateSchedule* interest, const qnRateSchedule* cola, const qnPaymentSchedule& schedule,
              bool immediate);

    // Moves to the payment before; false when the current one is the first.
    // Inline, with the segment changes, so that an iterator copied into a
    // loop's locals can live in registers.
    [[gnu::always_inline]] bool Next() {
        if (remaining_ <= 1) {
            remaining_ = 0;
            return false;
        }
        --remaining_;
        const std::int32_t k = remaining_ - 1;
        ++stepsTaken_;
        colaTime_ = immediate_ ? (k + 1) * period_ - qn::runtime::kEps5 : k * period_;
        time_ = k * period_ + deferral_;
        if (--stepsToColaChange_ <= 0) {
            ReadColaSegment(k);
        } else if (--stepsToColaYear_ <= 0) {
            ColaYearBack(k);
        }
        if (--stepsToInterestChange_ > 0) {
            vNext_ = v_;
            v_ *= step_;
        } else {
            ChangeInterestSegment();
        }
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
    double ColaTime() const { return colaTime_; }
    // Index of the current payment (remaining - 1).
    std::int32_t Index() const { return remaining_ - 1; }
    std::int32_t Remaining() const { return remaining_; }
    std::int32_t StepsTaken() const { return stepsTaken_; }
    bool Immediate() const { return immediate_ != 0; }
    std::int32_t M() const { return m_; }
    double Period() const { return period_; }
    const qnPaymentSchedule* Schedule() const { return schedule_; }
    const qnRateSchedule* InterestSchedule() const { return interest_; }
    // Factor from the discount of one payment to that of the payment before.
    double DiscountStep() const { return step_; }
    // One interest rate throughout and no cost-of-living increase: every
    // payment is discounted by the same factor from the one after it and
    // carries the same cost-of-living factor.
    bool FlatAndLevel() const {
        return interest_ != nullptr && interest_->IsTerminal() && colaSchedule_ != nullptr &&
               colaSchedule_->IsTerminal() && colaSchedule_->annualRate == 0.0;
    }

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
    // The time at which payment k reads the cost-of-living schedule, as
    // Next() computes it.
    double ColaTimeOf(std::int32_t k) const {
        return immediate_ ? (k + 1) * period_ - qn::runtime::kEps5 : k * period_;
    }
    // The first of the payments 0 to k whose reading time satisfies `holds`,
    // which holds for payment k and, once it holds, for every later one;
    // `boundary` is about the time from which it holds.
    template <class Holds>
    std::int32_t FirstPaymentFrom(std::int32_t k, double boundary, Holds holds) const;
    // Payment k enters the segment in force at its reading time: its factor
    // is the schedule's reading there, and the counts say how many payments
    // from k back keep the segment and the segment's current year.
    void ReadColaSegment(std::int32_t k);
    // Payment k reads a year before the payment after it: one year's
    // increase less, and the count of the payments in that year.
    void ColaYearBack(std::int32_t k);
    void CountColaYear(std::int32_t k);
    [[gnu::always_inline]] void ChangeInterestSegment() {
        interestSegment_ = qnRateSchedule::InForce(interestSegment_, time_);
        stepsToInterestChange_ = static_cast<std::int32_t>(m_ * (time_ - interestSegment_->fromTime)) + 1;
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
    double colaTime_ = 0.0;
    double step_ = 1.0;
    double colaStep_ = 1.0;
    std::int32_t stepsToInterestChange_ = 0;
    std::int32_t stepsToColaChange_ = 0;
    std::int32_t stepsToColaYear_ = 0;
    double colaYears_ = 0.0;  // whole years of the current payment's reading from its segment's origin
    double lastTime_ = 0.0;
    double lastColaTime_ = 0.0;
    std::int32_t stepsTaken_ = 0;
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
