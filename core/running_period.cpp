#include "core/running_period.h"

#include <algorithm>
#include <cmath>

#include "core/annuity_cores.h"
#include "core/core_rows.h"
#include "core/detail_layouts.h"
#include "core/detail_record.h"
#include "core/payment_iterator.h"
#include "runtime/calc_constants.h"

namespace qn::core::detail {

namespace {

using qn::runtime::kDateReach;

// The row of the running period in the one-life or two-life insurance
// layout. Like every insurance row it holds the age at the period's
// beginning, which lies before now.
void PutRow(double* r, std::int32_t columns, const RunningPeriod& p, const RunningDeaths& d, double v,
            double value, double period) {
    std::fill(r, r + columns, 0.0);
    const double sinceBeginning = period - p.end;
    if (d.lives == 1) {
        using namespace layout::life_insurance;
        r[kTimeAtEnd] = p.end;
        r[kAge] = d.ages[0] - sinceBeginning;
        r[kAmount] = p.cola;
        r[kMortalityCharge] = d.probability;
        r[kDiscount] = v;
        r[kBenefitValue] = value;
        return;
    }
    using namespace layout::two_life_insurance;
    r[kTimeAtEnd] = p.end;
    r[kAge1] = d.ages[0] - sinceBeginning;
    r[kAge2] = d.ages[1] - sinceBeginning;
    r[kAmount] = p.cola;
    r[kMortalityCharge] = d.probability;
    r[kDiscount] = v;
    r[kBenefitValue] = value;
}

}  // namespace

RunningPeriod RunningPeriodOf(double deferral, double term, std::int32_t m, const qnRateSchedule* cola) {
    RunningPeriod p;
    const double since = -deferral;
    // The next date of the grid that began at the start, as the re-basing
    // of the rest of the cover finds it.
    const double next = qnNextGridDate(since, m);
    const double end = next / m - since;
    if (!(end >= kDateReach)) return p;
    p.end = end;
    p.covered = std::clamp(term - since, 0.0, end);
    // The period running now is the grid's payment before the next one,
    // read as a due payment of the cover's clock reads it.
    const qnColaClock clock{0.0, next - 1.0, false};
    p.cola = qnPaymentIterator::ColaAt(cola, clock.ReadingTime(0, m, false));
    return p;
}

double SurvivalOver(const qnSurvivorshipTable& view, double selectAge, double age, double years, std::int32_t m) {
    const qnPaymentSchedule s = view.Schedule(selectAge, age, age + years, 0.0, m, false);
    if (s.error || s.beyondEnd) return 0.0;
    qnSurvivorship walker;
    walker.InitDeferred(s, view, qnModeApplyMortality);
    return walker.DeferralSurvival();
}

double SurvivalBetween(const qnSurvivorshipTable& view, double selectAge, double age, double years) {
    if (!view.Valid()) return 0.0;
    const double start = age + years;
    // The base and the end of the table as a schedule of the cover lays
    // them out, and the same checks.
    double base;
    double end;
    std::int16_t selectOffset = 0;
    double selectFraction = 0.0;
    if (view.IsUltimate()) {
        if (!(age >= view.firstAge) || !(age <= start)) return 0.0;
        base = view.firstAge;
        end = view.lastAge + 1.0;
    } else {
        if (!(selectAge >= view.firstSelectAge) || !(selectAge <= age) || !(age <= start)) return 0.0;
        base = std::trunc(selectAge);
        selectFraction = selectAge - base;
        end = view.lastSelectAge + 1.0;
    }
    if (!(start - base <= 32000.0) || age >= end || start >= end) return 0.0;
    // Before the end, so the select row fits its 16 bits.
    if (!view.IsUltimate()) selectOffset = static_cast<std::int16_t>(base - view.firstSelectAge);
    const auto at = [&](double position) {
        const double y = position - base;
        const double whole = std::trunc(y);
        return view.At(selectOffset, selectFraction, static_cast<std::int16_t>(whole), y - whole);
    };
    const double lx = at(age);
    if (lx == 0.0) return 1.0;
    const double ageFraction = age - base - std::trunc(age - base);
    const double startFraction = start - base - std::trunc(start - base);
    if (std::trunc(age - base) == std::trunc(start - base) && ageFraction == startFraction && std::isfinite(lx))
        return 1.0;
    return at(start) / lx;
}

double AddRunningPeriod(const RunningPeriod& period, const RunningDeaths& deaths, const qnRateSchedule* interest,
                        std::int32_t m, double rest, bool restWrote, double restLastPaymentTime,
                        qnDetailRecord* detail, std::int32_t columns, bool timing) {
    if (rest == qnFailureValue) return rest;
    const double v = qnRateSchedule::DiscountAt(interest, period.end);
    const double value = deaths.probability * v * period.cola;
    if (detail != nullptr) {
        if (restWrote) {
            if (!qnDetailMoveRowsDown(detail, columns, restLastPaymentTime)) return qnFailureValue;
        } else {
            const qnDetailLayout alone(detail, columns, 2, 0.0, timing);
            if (!alone.Fits()) return qnFailureValue;
            detail->rowCount = 1;
            const std::int32_t discount = deaths.lives == 1
                                              ? static_cast<std::int32_t>(layout::life_insurance::kDiscount)
                                              : static_cast<std::int32_t>(layout::two_life_insurance::kDiscount);
            // A discount column reaches beyond both rows and writes their cells of it.
            qnDetailClearAfterLast<qnDetailCells::Family>(detail, 1, columns, discount, v);
            alone.WriteColumn(interest);
        }
        PutRow(qnDetailRow(detail, 0), columns, period, deaths, v, value, 1.0 / m);
    }
    return Checked(rest + value);
}

}  // namespace qn::core::detail
