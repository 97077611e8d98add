#pragma once
// Survivorship of one life along a payment schedule: l values interpolated
// linearly between whole ages (and blended between two select rows for a
// fractional select age), walked backward from the last payment one payment
// at a time in step with the payment iterator.
#include <cstdint>

#include "core/payment_schedule.h"
#include "tables/survivorship_builder.h"

class qnArrayType;
class qnUltimateArray;
class qnGenerationalArray;

// What the engine reads of a mortality table: its limits and its
// survivorship array (ultimate, or triangular in the survivorship layout).
// The table outlives every walker made from it.
//
// lastAge and lastSelectAge are the last age at which anybody can be left;
// every survival reader takes that age + 1 as the end of the table. The
// lives at a table's stored last age L are decremented by its stored rate
// q_L over the year from L to L + 1, uniformly within it, and the rate 1
// applies from L + 1. So where q_L leaves lives at L + 1 (a retirement,
// termination or disability table whose last rate is below 1) the view's
// last age is L + 1 and the end L + 2; a mortality table, whose q_L is 1,
// keeps L and ends at L + 1. The stored ages are the table's own
// (qnMortalityTable::GetMinAge, GetMaxAge and the select ages).
struct qnSurvivorshipTable {
    std::int16_t dimension = 0;
    std::int16_t firstAge = 0;
    std::int16_t lastAge = 0;
    std::int16_t firstSelectAge = 0;
    std::int16_t lastSelectAge = 0;
    const qnUltimateArray* ultimate = nullptr;       // dimension 1
    const qnGenerationalArray* triangular = nullptr;  // any other dimension

    bool IsUltimate() const { return dimension == 1; }
    bool Valid() const { return IsUltimate() ? ultimate != nullptr : triangular != nullptr; }

    // From a table's rates and the survivorship built from them.
    static qnSurvivorshipTable FromArrays(const qnArrayType& rates, const qnArrayType& survivorship) {
        qnSurvivorshipTable view;
        view.Assign(rates, survivorship, qnLivesPastLastAge(rates, survivorship));
        return view;
    }
    // The same, written in place (a view returned through memory and read
    // back at once would wait for its narrow stores on every lookup), with
    // whether the survivorship leaves lives past the last age as decided
    // when it was built.
    void Assign(const qnArrayType& rates, const qnArrayType& survivorship, bool livesPastLastAge);
    // From a mortality table object (anything with GetRates,
    // GetSurvivorship and LivesPastLastAge); an invalid view when either
    // array is missing. Callers test Valid() and fail the calculation on an
    // invalid view; a walker filled from one finds nobody alive.
    template <class Table>
    void AssignFrom(const Table& table) {
        if (table.GetRates() == nullptr || table.GetSurvivorship() == nullptr) {
            *this = qnSurvivorshipTable();
            return;
        }
        Assign(*table.GetRates(), *table.GetSurvivorship(), table.LivesPastLastAge());
    }

    // Interpolated survivorship at index i and fraction f from the base of a
    // schedule (select row and fraction for select tables).
    double At(std::int16_t selectOffset, double selectFraction, int i, double f) const;
    // Schedule shapes for this table.
    qnPaymentSchedule Schedule(double selectAge, double x, double s, double n, std::int32_t m, bool immediate) const {
        return qnPaymentSchedule(selectAge, x, s, n, m, dimension, firstAge, lastAge, firstSelectAge, lastSelectAge,
                                 immediate);
    }
};

class qnSurvivorship {
public:
    qnSurvivorship() = default;
    // Walker for an immediate start; left on the schedule's last payment.
    qnSurvivorship(const qnPaymentSchedule& schedule, const qnSurvivorshipTable& table);
    // Walker for a start that is deferred or not (see InitDeferred). Built in
    // place, so the members are written once rather than cleared first.
    qnSurvivorship(const qnPaymentSchedule& schedule, const qnSurvivorshipTable& table, bool deferred,
                   std::int32_t mode);
    // Walker for a deferred start: with a nonzero mode the lead factor is the
    // deferral survival.
    void InitDeferred(const qnPaymentSchedule& schedule, const qnSurvivorshipTable& table, std::int32_t mode) {
        FillDeferred(schedule, table, mode);
    }
    void Fill(const qnPaymentSchedule& schedule, const qnSurvivorshipTable& table);
    void FillDeferred(const qnPaymentSchedule& schedule, const qnSurvivorshipTable& table, std::int32_t mode);

    // One payment back.
    [[gnu::always_inline]] void Step() {
        if (frozen_) return;
        if (--stepsLeft_ <= 0) {
            CrossYear();
            return;
        }
        ltNext_ = lt_;
        tpxNext_ = tpx_;
        fraction_ -= period_;
        lt_ += step_;
        tpx_ += tpxStep_;
    }
    void Skip(std::int32_t n) {
        for (std::int32_t i = 0; i < n; ++i) Step();
    }
    // Steps back the walker of the schedule with more payments by the
    // difference, so that both stand on the same payment; the smaller count.
    std::int32_t Align(qnSurvivorship& other, std::int32_t g1, std::int32_t g2);
    // One payment back on two lives with n1 and n2 payments left: the life
    // with fewer payments left waits on its last payment.
    [[gnu::always_inline]] static void StepBoth(qnSurvivorship& w1, std::int32_t& n1, qnSurvivorship& w2, std::int32_t& n2) {
        if (n2 < n1) {
            --n1;
            w1.Step();
        } else if (n1 < n2) {
            --n2;
            w2.Step();
        } else {
            --n1;
            --n2;
            w1.Step();
            w2.Step();
        }
    }

    // n payments back at once, all within the current year of age (n below
    // StepsLeft()): the values the same number of Step() calls reach, up to
    // rounding.
    [[gnu::always_inline]] void Advance(std::int32_t n) {
        if (frozen_ || n <= 0) return;
        stepsLeft_ = static_cast<std::int16_t>(stepsLeft_ - n);
        fraction_ -= n * period_;
        ltNext_ = lt_ + (n - 1) * step_;
        tpxNext_ = tpx_ + (n - 1) * tpxStep_;
        lt_ += n * step_;
        tpx_ += n * tpxStep_;
    }
    // StepBoth `steps` times at once, within both lives' current years of
    // age and without reaching the payment where a waiting life starts.
    [[gnu::always_inline]] static void AdvanceBoth(qnSurvivorship& w1, std::int32_t& n1, qnSurvivorship& w2, std::int32_t& n2,
                            std::int32_t steps) {
        if (n2 < n1) {
            n1 -= steps;
            w1.Advance(steps);
        } else if (n1 < n2) {
            n2 -= steps;
            w2.Advance(steps);
        } else {
            n1 -= steps;
            n2 -= steps;
            w1.Advance(steps);
            w2.Advance(steps);
        }
    }

    double LeadFactor() const { return lead_; }
    double Lx() const { return lx_; }
    double Lu() const { return lu_; }
    double Lt() const { return lt_; }
    double LtNext() const { return ltNext_; }
    double Le() const { return le_; }
    double Tpx() const { return tpx_; }
    double TpxNext() const { return tpxNext_; }
    double StepSize() const { return step_; }
    double DeferralSurvival() const { return deferralSurvival_; }
    std::int16_t StepsLeft() const { return stepsLeft_; }
    const qnPaymentSchedule* Schedule() const { return schedule_; }
    // What a year-at-a-time sum needs to walk the same l values: whether the
    // walker moves at all, its table, the whole age (from the base) of the
    // current payment and the fraction at which each earlier year's walk
    // starts.
    bool Walking() const { return !frozen_; }
    const qnSurvivorshipTable& Table() const { return table_; }
    int WholeAge() const { return index_; }
    double RestartFraction() const { return restartFraction_; }
    double InverseLx() const { return inverseLx_; }

private:
    [[gnu::always_inline]] inline void FillFrom(const qnPaymentSchedule& schedule, const qnSurvivorshipTable& table);
    // Inline, as is all of the walk, so that a walker copied into a loop's
    // locals can live in registers.
    [[gnu::always_inline]] void CrossYear() {
        stepsLeft_ = m_;
        fraction_ = restartFraction_;
        --index_;
        ltNext_ = lt_;
        tpxNext_ = tpx_;
        // The walk goes down one whole age: the upper end of this year's step
        // is the value read at the start of the year just left.
        const double upper = whole_;
        whole_ = At(index_, 0.0);
        lt_ = At(index_, fraction_);
        step_ = (whole_ - upper) * period_;
        tpx_ = lt_ * inverseLx_;
        tpxStep_ = step_ * inverseLx_;
    }
    // An ultimate table's l values are read here with the array's own
    // interpolation (and so to its bits), without a call per payment year.
    [[gnu::always_inline]] double At(int i, double f) const {
        if (l_ != nullptr) return (1.0 - f) * Whole(i) + f * Whole(i + 1);
        return SelectAt(table_.triangular, schedule_->selectOffset, schedule_->selectFraction, i, f);
    }
    static double SelectAt(const qnGenerationalArray* table, std::int16_t row, double rowFraction, int i, double f);
    [[gnu::always_inline]] double Whole(int i) const { return i >= 0 && i < count_ ? l_[i] : 0.0; }

    double lead_ = 0.0;
    double lx_ = 0.0;
    double lu_ = 0.0;
    double lt_ = 0.0;
    double ltNext_ = 0.0;
    double step_ = 0.0;
    double tpx_ = 0.0;
    double tpxNext_ = 0.0;
    double tpxStep_ = 0.0;
    double le_ = 0.0;
    double deferralSurvival_ = 0.0;
    double inverseLx_ = 0.0;
    double period_ = 0.0;
    double fraction_ = 0.0;
    double restartFraction_ = 0.0;
    std::int16_t stepsLeft_ = 0;
    std::int16_t m_ = 1;
    int index_ = 0;  // whole age of the current payment from the base
    double whole_ = 0.0;  // survivorship at the whole age index_, kept for the next year's step
    bool frozen_ = true;
    qnSurvivorshipTable table_;
    const qnPaymentSchedule* schedule_ = nullptr;
    const double* l_ = nullptr;  // an ultimate table's l values, else null
    int count_ = 0;
};

// An age interval on a table.
struct qnSurvivalRange {
    std::uint8_t error = 0;
    std::uint8_t startBeyondEnd = 0;
    std::uint8_t endBeyondEnd = 0;
    std::int32_t selectOffset = 0;
    double selectFraction = 0.0;
    std::int32_t startIndex = 0;
    double startFraction = 0.0;
    std::int32_t endIndex = 0;
    double endFraction = 0.0;

    qnSurvivalRange() = default;
    qnSurvivalRange(double selectAge, double start, double end, std::int16_t dimension, std::int16_t firstAge,
                    std::int16_t lastAge, std::int16_t firstSelectAge, std::int16_t lastSelectAge);
};

// Survival codes of qnSurvivalCore.
inline constexpr double qnSurvivalAgeBelowSelect = -2000.0;
inline constexpr double qnSurvivalAgeBelowTable = -3000.0;
inline constexpr double qnSurvivalSelectBelowTable = -4000.0;
inline constexpr double qnSurvivalOtherError = -5000.0;

// Probability of surviving `years` from `age` (select age -1: the age), or a
// negative survival code.
double qnSurvivalCore(double age, double years, const qnSurvivorshipTable& table, double selectAge = -1.0);
// Survivorship l at one age (select age -1: the age), or the failure value.
double qnTableLx(double age, const qnSurvivorshipTable& table, double selectAge = -1.0);
