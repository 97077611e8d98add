#include "runtime/rate_schedule.h"

#include <algorithm>
#include <cmath>

namespace {

// Shared walk of the discount columns: `steps` rows per year. Each row asks
// the one reading which segment is in force at its time (a walker that
// stands on a segment goes on from there); within a segment a row is the
// next one's discount times the rate's factor for a row's time, and a row
// that enters another segment is discounted afresh from it.
void WriteDiscounts(const qnRateSchedule* schedule, double* cell, std::int32_t stride, std::int32_t n, int steps) {
    if (n < 0) return;
    const double per = 1.0 / steps;
    auto timeOf = [&](std::int32_t k) { return steps == 1 ? static_cast<double>(k) : k * per; };
    auto factorOf = [&](const qnRateSchedule* s) {
        return steps == 1 ? 1.0 + s->annualRate : std::pow(1.0 + s->annualRate, per);
    };
    const qnRateSchedule* seg = qnRateSchedule::InForce(schedule, timeOf(n));
    double v = seg->Discount(timeOf(n));
    double factor = factorOf(seg);
    cell[static_cast<std::int64_t>(n) * stride] = v;
    std::int32_t k = n - 1;
    for (; k >= 0 && !seg->IsTerminal(); --k) {
        const double t = timeOf(k);
        const qnRateSchedule* inForce = qnRateSchedule::InForce(seg, t);
        if (inForce != seg) {
            seg = inForce;
            v = seg->Discount(t);
            factor = factorOf(seg);
        } else {
            v *= factor;
        }
        cell[static_cast<std::int64_t>(k) * stride] = v;
    }
    // The reading never goes past the terminal segment: from there on every
    // row is in it.
    for (; k >= 0; --k) {
        v *= factor;
        cell[static_cast<std::int64_t>(k) * stride] = v;
    }
}

}  // namespace

void qnRateSchedule::WriteYearlyDiscounts(const qnRateSchedule* schedule, double* cell, std::int32_t stride,
                                          std::int32_t n) {
    WriteDiscounts(schedule, cell, stride, n, 1);
}

void qnRateSchedule::WriteQuarterlyDiscounts(const qnRateSchedule* schedule, double* cell, std::int32_t stride,
                                             std::int32_t n) {
    WriteDiscounts(schedule, cell, stride, n, 4);
}

int qnRateScheduleLength(const qnRateSchedule* schedule, int maxSegments) {
    if (schedule == nullptr) return -1;
    for (int i = 0; i < maxSegments; ++i) {
        const qnRateSchedule& s = schedule[i];
        if (std::isnan(s.originTime) || std::isnan(s.annualRate) || std::isnan(s.factor) || std::isnan(s.fromTime))
            return -1;
        if (s.IsTerminal()) return i + 1;
    }
    return -1;
}

bool qnInitRateSegments(double interestRate, double cola, qnRateSchedule* interest, qnRateSchedule* colaOut) {
    interest[0] = {0.0, interestRate, 1.0, 0.0};
    if (cola == 0.0) {
        colaOut[0] = {0.0, 0.0, 1.0, 0.0};
    } else if (cola > -1.0 && cola < 1.0) {
        colaOut[0] = {1.0, cola, 1.0 + cola, qnRateSchedule::SpotFrom(1.0)};
        colaOut[1] = {0.0, 0.0, 1.0, 0.0};
    } else {
        // |c| of 1 or more multiplies every payment by c.
        colaOut[0] = {0.0, 0.0, cola, 0.0};
    }
    // At or below -1 there is no discount factor: -1 divides by zero and
    // anything lower alternates in sign.
    return interestRate > -1.0 && !std::isnan(cola);
}

double qnNominalDiscountRate(std::int32_t m, double i) {
    if (m == 1) return i / (1.0 + i);
    if (m > 366) return std::log1p(i);
    return m * (1.0 - std::pow(1.0 + i, -1.0 / m));
}

void qnShiftRateSchedule(qnRateSchedule* s, double x) {
    // The segment in force at x, as the reading finds it there. Every later
    // one moves back by x, however long the schedule; near x a from-time
    // less x is exact, so one that was not in force at x stays out of force
    // at the new time 0.
    qnRateSchedule* const inForce = s + (qnRateSchedule::InForce(s, x) - s);
    for (qnRateSchedule* later = s; later != inForce; ++later) {
        later->originTime -= x;
        later->fromTime -= x;
    }
    // The one in force keeps its origin's anniversaries, moved back by x,
    // and holds from the new time 0 on: a time t reads it as x + t read it
    // before. Level, or with its origin now at 0, it is the terminal one;
    // otherwise the terminal after it, never read from time 0 on, keeps the
    // factor of time 0.
    const double origin = inForce->originTime - x;
    if (inForce->annualRate == 0.0 || origin == 0.0) {
        *inForce = {0.0, inForce->annualRate, inForce->factor, 0.0};
        return;
    }
    inForce[1] = {0.0, 0.0, inForce->Cola(x), 0.0};
    inForce->originTime = origin;
    inForce->fromTime = 0.0;
}

namespace {

// A span of years within the doubt of times of `magnitude` years (their
// rounding, kYearDoubt a year) of a whole number of 1/m periods is that
// number of periods.
double WholePeriodsNear(double years, double magnitude, std::int32_t m) {
    const double whole = std::round(years * m) / m;
    return std::fabs(years - whole) <= qn::runtime::kYearDoubt * (1.0 + magnitude) ? whole : years;
}

}  // namespace

qnColaClock qnPaymentsFromNow(double& deferral, double* certainPeriod, double* term, bool& immediate,
                              std::int32_t m) {
    qnColaClock clock;
    double d = deferral;
    // An immediate annuity is the annuity-due whose first payment falls one
    // period after its start; its payments keep their readings just before
    // their dates.
    if (immediate) {
        immediate = false;
        d += 1.0 / m;
        clock.readEarly = true;
    }
    // While the first payment is still ahead nothing has been paid: the
    // deferral, the certain period and the term stand.
    if (d > 0.0) {
        deferral = d;
        return clock;
    }
    // The next payment on the grid that began at the first one, -d years
    // ago, and the time from now to it.
    const double since = -d;
    clock.elapsed = qnNextGridDate(since, m);
    const double next = clock.elapsed / m;
    double e = next - since;
    if (e < 0.0) e = 0.0;
    // The certain period and the term count from the first payment: what is
    // left of them runs from the next payment's date on the grid, the date
    // the grid put now or ahead, so that the payments left are the
    // contract's own from that one on, a part period of the term as the
    // contract pays it. That difference of times comes out a rounding off a
    // term of whole periods, which is then that whole number of periods, so
    // that no part payment of a few ulps follows the last one.
    const auto left = [&](double span) { return WholePeriodsNear(std::max(0.0, span - next), std::fabs(span), m); };
    if (certainPeriod) *certainPeriod = left(*certainPeriod);
    if (term) *term = left(*term);
    deferral = e;
    return clock;
}
