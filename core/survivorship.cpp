#include "core/survivorship.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "runtime/calc_constants.h"
#include "tables/generational_array.h"
#include "tables/ultimate_array.h"

namespace {

// The survivorship arrays have no subclasses, so an exact type check finds
// the same arrays as a dynamic_cast without its search of the hierarchy,
// which showed on every call.
template <class Array>
const Array* ExactlyOf(const qnArrayType& array) {
    return typeid(array) == typeid(Array) ? static_cast<const Array*>(&array) : nullptr;
}

}  // namespace

void qnSurvivorshipTable::Assign(const qnArrayType& rates, const qnArrayType& survivorship, bool livesPastLastAge) {
    qnSurvivorshipTable& view = *this;
    view = qnSurvivorshipTable();
    // Where the table was built to leave lives at L + 1 (a retirement,
    // termination or disability table whose last rate is below 1), the rate 1
    // decrements them over the year that follows: the view ends a year later.
    const int yearAfter = livesPastLastAge ? 1 : 0;
    view.dimension = rates.GetDimension();
    if (view.dimension == 1) {
        view.firstAge = rates.FirstAge();
        view.lastAge = static_cast<std::int16_t>(rates.LastAge() + yearAfter);
        view.ultimate = ExactlyOf<qnUltimateArray>(survivorship);
    } else {
        view.firstAge = view.firstSelectAge = rates.FirstRow();
        view.lastAge = view.lastSelectAge = static_cast<std::int16_t>(rates.LastRow() + yearAfter);
        view.triangular = ExactlyOf<qnGenerationalArray>(survivorship);
    }
}

double qnSurvivorshipTable::At(std::int16_t selectOffset, double selectFraction, int i, double f) const {
    if (IsUltimate()) return ultimate->InterpolateAt(i, f);
    return triangular->InterpolateAt(selectOffset, selectFraction, i, f);
}

double qnSurvivorship::SelectAt(const qnGenerationalArray* table, std::int16_t row, double rowFraction, int i,
                                double f) {
    return table->InterpolateAt(row, rowFraction, i, f);
}

namespace {
// An index into a table from a whole number of years. Indices at or past
// the table's end are never read (the range marks them beyond the end), so
// a huge age is held at a bound that an int holds instead of being
// converted out of range.
std::int32_t TableIndex(double wholeYears) {
    constexpr double kBound = 1e9;
    if (!(wholeYears < kBound)) return static_cast<std::int32_t>(kBound);  // NaN too
    return static_cast<std::int32_t>(std::max(wholeYears, -kBound));
}

// Copied from a constant: a temporary would be cleared on the stack first
// and then copied, at a cost that shows on every call.
constexpr qnSurvivorship kUnsetWalker{};
}  // namespace

qnSurvivorship::qnSurvivorship(const qnPaymentSchedule& schedule, const qnSurvivorshipTable& table) {
    FillFrom(schedule, table);
}

qnSurvivorship::qnSurvivorship(const qnPaymentSchedule& schedule, const qnSurvivorshipTable& table, bool deferred,
                               std::int32_t mode) {
    FillFrom(schedule, table);
    if (deferred && mode != 0 && !frozen_) lead_ = deferralSurvival_;
}

void qnSurvivorship::Fill(const qnPaymentSchedule& schedule, const qnSurvivorshipTable& table) {
    FillFrom(schedule, table);
}

void qnSurvivorship::FillFrom(const qnPaymentSchedule& schedule, const qnSurvivorshipTable& table) {
    // The whole object is written from the constant, which leaves the
    // clearing of a constructor dead for the compiler to drop.
    *this = kUnsetWalker;
    schedule_ = &schedule;
    table_ = table;
    m_ = schedule.m > 0 ? schedule.m : 1;
    period_ = m_ == 1 ? 1.0 : 1.0 / m_;  // a division shows on every call
    if (!table.Valid()) {
        // No survivorship to read: nobody is alive, and the walker stays put.
        return;
    }
    if (schedule.firstPaymentBeyondEnd) {
        // Nothing to walk: l(x) = 1 keeps the ratios defined, all else is 0.
        lx_ = 1.0;
        lead_ = 1.0;
        return;
    }
    frozen_ = false;
    if (table.IsUltimate()) {
        l_ = table.ultimate->Data();
        count_ = static_cast<int>(table.ultimate->Count());
    }
    lead_ = schedule.beyondEnd ? 0.0 : 1.0;
    // Values are kept in locals and stored once: read back from the members
    // just stored, they would wait for the stores.
    const double period = period_;
    const double lx = schedule.beyondEnd ? 0.0 : At(schedule.ageIndex, schedule.ageFraction);
    const double inverseLx = lx != 0.0 ? 1.0 / lx : 0.0;
    lx_ = lx;
    inverseLx_ = inverseLx;
    // Without a deferral the period starts at the age: l is read once, and
    // l / l of a finite non-zero l is exactly 1 without dividing.
    const bool startsAtAge = !schedule.beyondEnd && schedule.periodStartIndex == schedule.ageIndex &&
                             schedule.periodStartFraction == schedule.ageFraction;
    const double lu = startsAtAge ? lx : At(schedule.periodStartIndex, schedule.periodStartFraction);
    lu_ = lu;
    if (lx == 0.0) {
        deferralSurvival_ = 1.0;
    } else {
        deferralSurvival_ = startsAtAge && std::isfinite(lx) ? 1.0 : lu / lx;
    }
    le_ = At(schedule.endIndex, schedule.endFraction);
    const int index = schedule.lastPaymentIndex;
    const double fraction = schedule.lastPaymentFraction;
    index_ = index;
    fraction_ = fraction;
    const double lt = At(index, fraction);
    double nextFraction = fraction + period;
    int nextIndex = index;
    if (nextFraction >= 1.0) {
        nextFraction -= 1.0;
        ++nextIndex;
    }
    const double ltNext = At(nextIndex, nextFraction);
    const double whole = At(index, 0.0);
    const double step = (whole - At(index + 1, 0.0)) * period;
    lt_ = lt;
    ltNext_ = ltNext;
    whole_ = whole;
    step_ = step;
    tpx_ = lt * inverseLx;
    tpxNext_ = ltNext * inverseLx;
    tpxStep_ = step * inverseLx;
    stepsLeft_ = schedule.lastPaymentInYear;
    restartFraction_ = 1.0 - schedule.lastPaymentInYear * period + schedule.lastPaymentFraction;
}

void qnSurvivorship::FillDeferred(const qnPaymentSchedule& schedule, const qnSurvivorshipTable& table,
                                  std::int32_t mode) {
    Fill(schedule, table);
    if (mode != 0 && !frozen_) lead_ = deferralSurvival_;
}

std::int32_t qnSurvivorship::Align(qnSurvivorship& other, std::int32_t g1, std::int32_t g2) {
    if (g1 > g2) {
        Skip(g1 - g2);
        return g2;
    }
    other.Skip(g2 - g1);
    return g1;
}

qnSurvivalRange::qnSurvivalRange(double selectAge, double start, double end, std::int16_t dimension,
                                 std::int16_t firstAge, std::int16_t lastAge, std::int16_t firstSelectAge,
                                 std::int16_t lastSelectAge) {
    double base;
    double D;
    if (dimension == 1) {
        if (!(start <= end) || !(start >= firstAge)) {
            error = 1;
            return;
        }
        base = firstAge;
        D = lastAge + 1.0;
    } else {
        if (!(selectAge >= firstSelectAge) || !(selectAge <= start) || !(start <= end)) {
            error = 1;
            return;
        }
        base = std::trunc(selectAge);
        selectOffset = TableIndex(base - firstSelectAge);
        selectFraction = selectAge - base;
        D = lastSelectAge + 1.0 + selectFraction;
    }
    const double a = std::trunc(start - base);
    startIndex = TableIndex(a);
    startFraction = start - base - a;
    const double b = std::trunc(end - base);
    endIndex = TableIndex(b);
    endFraction = end - base - b;
    if (start >= D) {
        startBeyondEnd = endBeyondEnd = 1;
    } else {
        endBeyondEnd = end >= D ? 1 : 0;
    }
}

double qnSurvivalCore(double age, double years, const qnSurvivorshipTable& table, double selectAge) {
    if (!table.Valid()) return qnSurvivalOtherError;
    if (selectAge == -1.0) selectAge = age;
    if (age < selectAge) return qnSurvivalAgeBelowSelect;
    const qnSurvivalRange r(selectAge, age, age + years, table.dimension, table.firstAge, table.lastAge,
                            table.firstSelectAge, table.lastSelectAge);
    if (r.error) {
        if (table.IsUltimate()) return age < table.firstAge ? qnSurvivalAgeBelowTable : qnSurvivalOtherError;
        return selectAge < table.firstSelectAge ? qnSurvivalSelectBelowTable : qnSurvivalOtherError;
    }
    if (r.endBeyondEnd || age + years >= table.lastAge + 1.0) return 0.0;
    if (years == 0.0) return 1.0;
    if (table.IsUltimate())
        return table.ultimate->SurvivalProbability(r.startIndex, r.startFraction, r.endIndex, r.endFraction);
    return table.triangular->SurvivalProbability(r.selectOffset, r.selectFraction, r.startIndex, r.startFraction,
                                                 r.endIndex, r.endFraction);
}

double qnTableLx(double age, const qnSurvivorshipTable& table, double selectAge) {
    if (!table.Valid()) return qnFailureValue;
    if (selectAge == -1.0) selectAge = age;
    const qnSurvivalRange r(selectAge, age, age, table.dimension, table.firstAge, table.lastAge,
                            table.firstSelectAge, table.lastSelectAge);
    if (r.error) {
        // The cell that closes the row of a whole age answers for the select
        // age one above it.
        if (!table.IsUltimate() && age == std::trunc(age) && selectAge == age + 1.0) {
            const double v = table.triangular->GetRowLastValue(TableIndex(age - table.firstSelectAge));
            return v == -1.0 ? qnFailureValue : v;
        }
        return qnFailureValue;
    }
    if (r.startBeyondEnd) return 0.0;
    return table.At(static_cast<std::int16_t>(r.selectOffset), r.selectFraction, r.startIndex, r.startFraction);
}
