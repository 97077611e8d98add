#include "core/payment_schedule.h"

#include <algorithm>
#include <cmath>

#include "runtime/calc_constants.h"

using qn::runtime::kCountGuard;
using qn::runtime::kDeferralReach;
using qn::runtime::kPlaceInYearReach;
using qn::runtime::kSelectEndReach;
using qn::runtime::kStartEndReach;
using qn::runtime::kUltimateEndReach;

namespace {

bool FrequencyValid(std::int32_t m) { return m >= 1 && m <= 366; }

void Split(double position, double base, std::int16_t& index, double& fraction) {
    const double y = position - base;
    const double whole = std::trunc(y);
    index = static_cast<std::int16_t>(whole);
    fraction = y - whole;
}

// Times in periods of one payment frequency. When the frequency is a power
// of two its reciprocal is exact, so t * (1 / m) is the same correctly
// rounded number as t / m: the multiplication gives bit-identical results
// and keeps divisions out of the serial chain of the layout.
struct AnyFrequency {
    explicit AnyFrequency(std::int32_t m)
        : md(m), binary((m & (m - 1)) == 0), period(m == 1 ? 1.0 : 1.0 / md) {}
    double Periods(double t) const { return binary ? t * period : t / md; }
    // (count - 1) mod m + 1 for a count of at least one.
    std::int32_t PlaceInCycle(std::int32_t count) const {
        const std::int32_t m = static_cast<std::int32_t>(md);
        return binary && count > 0 ? ((count - 1) & (m - 1)) + 1 : (count - 1) % m + 1;
    }
    double md;
    bool binary;
    double period;
};

// Yearly payments, the common case: every product with or quotient by the
// frequency is by 1 and so exact, and the compiler drops it from the chain.
struct Yearly {
    static constexpr double md = 1.0;
    static constexpr double period = 1.0;
    static double Periods(double t) { return t; }
    static std::int32_t PlaceInCycle(std::int32_t) { return 1; }
};

// The whole select age a life is laid out from, and its row in a table
// whose select ages start at `first`. A life at or past the table's end
// reads no row of it, whatever its select age: the select age is then taken
// as the age itself, as a caller who names none has it, so that every
// select age answers alike (one far below the age would put the layout's
// positions beyond their reach) and no row number that does not fit 16
// bits is ever converted.
double SelectBase(double& selectAge, double x, double end, std::int16_t first, std::int16_t& row) {
    if (x >= end) selectAge = x;
    const double whole = std::trunc(selectAge);
    row = static_cast<std::int16_t>(std::min(std::min(whole, end) - first, 32767.0));
    return whole;
}

}  // namespace

qnPaymentSchedule::qnPaymentSchedule(double selectAge, double x, double s, double n, std::int32_t frequency,
                                     std::int16_t dimension, std::int16_t firstAge, std::int16_t lastAge,
                                     std::int16_t firstSelectAge, std::int16_t lastSelectAge, bool immediate) {
    const bool ultimate = dimension == 1;
    if (!FrequencyValid(frequency) || !(x <= s) || !(n >= 0.0)) {
        error = 1;
        return;
    }
    if (ultimate) {
        if (!(x >= firstAge)) {
            error = 1;
            return;
        }
        Layout(firstAge, x, s, n, frequency, lastAge + 1.0, true, immediate);
        return;
    }
    if (!(selectAge >= firstSelectAge) || !(selectAge <= x)) {
        error = 1;
        return;
    }
    const double end = lastSelectAge + 1.0;
    const double whole = SelectBase(selectAge, x, end, firstSelectAge, selectOffset);
    selectFraction = selectAge - whole;
    Layout(whole, x, s, n, frequency, end, false, immediate);
}

void qnPaymentSchedule::InitCertain(double selectAge, double x, double s, double n, std::int32_t frequency,
                                    std::int16_t firstAge, std::int16_t lastAge, bool immediate) {
    *this = qnPaymentSchedule();
    if (!FrequencyValid(frequency) || !(x <= s) || !(n >= 0.0)) {
        error = 1;
        return;
    }
    if (selectAge < 0.0) {
        if (!(x >= firstAge)) {
            error = 1;
            return;
        }
        Layout(firstAge, x, s, n, frequency, lastAge - 4.0, true, immediate);
        return;
    }
    if (!(selectAge >= firstAge) || !(selectAge <= x)) {
        error = 1;
        return;
    }
    const double end = lastAge - 2.0;
    const double whole = SelectBase(selectAge, x, end, firstAge, selectOffset);
    selectFraction = selectAge - whole;
    Layout(whole, x, s, n, frequency, end, true, immediate);
}

void qnPaymentSchedule::SetCertainOnly(double d, double years, std::int32_t frequency) {
    *this = qnPaymentSchedule();
    if (!FrequencyValid(frequency) || !(years >= 0.0 && years <= 200.0) || !(d >= 0.0)) {
        error = 1;
        return;
    }
    m = static_cast<std::int16_t>(frequency);
    period = 1.0 / frequency;
    noDeferral = d == 0.0 ? 1 : 0;
    lastWeight = std::max(0.0, years * frequency - std::trunc(years * kCountGuard * frequency));
    paymentCount = 1 + static_cast<std::int32_t>(std::trunc(years * kCountGuard * frequency));
    age = 0.0;
    startAge = d;
    deferral = d;
    lastPaymentTime = d + (paymentCount - 1) / static_cast<double>(frequency);
}

// The layout is a serial chain of truncations; where the processor rounds
// in one instruction (SSE4.1) a clone uses it instead of the integer round
// trip. Truncation is exact either way, so both give the same bits. The
// choice is made once at load time (an indirect function of the C library).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__GLIBC__)
#define QN_LAYOUT_CLONES __attribute__((target_clones("sse4.1", "default")))
#else
#define QN_LAYOUT_CLONES
#endif

QN_LAYOUT_CLONES void qnPaymentSchedule::Layout(double base, double x, double s, double n, std::int32_t frequency,
                                                double end, bool ultimateEnd, bool immediate) {
    // Positions are kept as 16-bit whole ages from the base.
    if (!(s - base <= 32000.0)) {
        error = 1;
        return;
    }
    m = static_cast<std::int16_t>(frequency);
    if (frequency == 1) {
        LayoutWith(Yearly{}, base, x, s, n, end, ultimateEnd, immediate);
    } else {
        LayoutWith(AnyFrequency(frequency), base, x, s, n, end, ultimateEnd, immediate);
    }
}

template <class Frequency>
void qnPaymentSchedule::LayoutWith(const Frequency& per, double base, double x, double s, double n, double end,
                                   bool ultimateEnd, bool immediate) {
    const double md = per.md;
    period = per.period;
    noDeferral = (s - x - (immediate ? period : 0.0)) < kDeferralReach ? 1 : 0;
    const double u = immediate ? std::max(x, s - period) : s;
    Split(x, base, ageIndex, ageFraction);
    Split(u, base, periodStartIndex, periodStartFraction);
    Split(s, base, startIndex, startFraction);

    // Payments from the start that still lie before the end of the table. A
    // payment at the end counts for a select table, not an ultimate one; on
    // a select table one within kSelectEndReach of the end, either side, is
    // at it, so that an age a rounding away lays out the same payments.
    double E;
    double F;
    if (ultimateEnd) {
        E = s + per.Periods(std::trunc((end - (s + kUltimateEndReach)) * md));
        F = 1.0 - std::trunc((E - s) * -kCountGuard * md);
    } else {
        E = s + per.Periods(std::trunc((end - s + kSelectEndReach) * md));
        F = std::trunc((E - s + kSelectEndReach) * md) + 1.0;
    }
    if (F < 0.0) F = x == s ? 1.0 : 0.0;
    lastTimeBeforeEnd = E;
    countBeforeEnd = static_cast<std::int32_t>(std::min(F, 2147483647.0));

    // Payments in the term; the last one carries the fraction of a period.
    const double guarded = std::trunc(n * kCountGuard * md);
    lastWeight = std::max(0.0, n * md - guarded);
    double G = 1.0 + guarded;
    double term = n;
    if (F < G) {
        G = std::max(F, 1.0);
        lastWeight = 1.0;
        term = per.Periods(G);
    }
    paymentCount = static_cast<std::int32_t>(G);
    age = x;
    startAge = s;
    deferral = s - x;
    const double lastPaymentOffset = per.Periods(paymentCount - 1);
    lastPaymentTime = deferral + lastPaymentOffset;

    Split(s + lastPaymentOffset, base, lastPaymentIndex, lastPaymentFraction);
    Split(s + term, base, endIndex, endFraction);
    lastPaymentInCycle = static_cast<std::int16_t>(per.PlaceInCycle(paymentCount));
    lastPaymentInYear = static_cast<std::int16_t>(std::trunc(lastPaymentFraction * md + kPlaceInYearReach) + 1.0);

    const double atEnd = end - kStartEndReach;
    if (x >= atEnd) {
        beyondEnd = firstPaymentBeyondEnd = startBeyondEnd = 1;
    } else if (u >= atEnd) {
        firstPaymentBeyondEnd = startBeyondEnd = 1;
    } else {
        startBeyondEnd = s >= atEnd ? 1 : 0;
    }
}
