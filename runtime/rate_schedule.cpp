#include "runtime/rate_schedule.h"

#include <algorithm>
#include <cmath>

using qn::runtime::kEps;
using qn::runtime::kEps5;
using qn::runtime::kEpsAlt;

namespace {

// Shared walk of the discount columns: `steps` rows per year.
void WriteDiscounts(const qnRateSchedule* schedule, double* cell, std::int32_t stride, std::int32_t n, int steps) {
    if (n < 0) return;
    const double per = 1.0 / steps;
    auto timeOf = [&](std::int32_t k) { return steps == 1 ? static_cast<double>(k) : k * per; };
    auto countFrom = [&](double t, const qnRateSchedule* s) {
        return static_cast<std::int64_t>(std::floor(steps * (t - s->fromTime))) + 1;
    };
    const qnRateSchedule* seg = qnRateSchedule::InForce(schedule, timeOf(n));
    double v = seg->Discount(timeOf(n));
    double factor = steps == 1 ? 1.0 + seg->annualRate : std::pow(1.0 + seg->annualRate, per);
    std::int64_t count = countFrom(timeOf(n), seg);
    cell[static_cast<std::int64_t>(n) * stride] = v;
    for (std::int32_t k = n - 1; k >= 0; --k) {
        const double t = timeOf(k);
        if (--count <= 0) {
            seg = qnRateSchedule::InForce(seg, t);
            v = seg->Discount(t);
            factor = steps == 1 ? 1.0 + seg->annualRate : std::pow(1.0 + seg->annualRate, per);
            count = countFrom(t, seg);
        } else {
            v *= factor;
        }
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
        colaOut[0] = {1.0, cola, 1.0 + cola, qn::runtime::kOneLessEps};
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

void qnColaScheduleCopy::Reset() {
    segments_[0] = qnNoColaSchedule[0];
    segments_[1] = qnRateSchedule{0.0, 0.0, 0.0, 0.0};
}

bool qnColaScheduleCopy::Assign(const qnRateSchedule* schedule) {
    if (schedule == nullptr) {
        Reset();
        return true;
    }
    const int n = qnRateScheduleLength(schedule, qnMaxColaSegments);
    if (n < 0) {
        Reset();
        return false;
    }
    std::copy(schedule, schedule + n, segments_.begin());
    segments_[n] = qnRateSchedule{0.0, 0.0, 0.0, 0.0};
    return true;
}

void qnShiftRateSchedule(qnRateSchedule* s, double x) {
    // Every segment that still starts in the future moves, however long the
    // schedule: one left at its old time would pay its old amount at times
    // a payment reaches. The walk ends at the terminal segment at the latest.
    int i = 0;
    for (; !s[i].IsTerminal(); ++i) {
        const double a = s[i].originTime - x;
        // Written so that a NaN stops the walk as well.
        if (!(a >= kEps)) break;
        s[i].originTime = a;
        s[i].fromTime -= x;
    }
    const double a = std::fabs(s[i].originTime - x);
    const double b = std::trunc(a);
    const double f = a - b;
    const double rate = s[i].annualRate;
    // No split when the new time 0 is an anniversary, or when the segment
    // before takes over by the next one (the step of the anniversary falls
    // kEps before it).
    if (f < 1e-14 || (i > 0 && s[i - 1].fromTime <= 1.0 - f - kEps)) {
        s[i].originTime = 0.0;
        s[i].fromTime = 0.0;
        if (b != 0.0) s[i].factor *= std::pow(1.0 + rate, b);
        return;
    }
    // Split: a constant factor until the next anniversary of the old origin,
    // the old growth from it on.
    const double factor = s[i].factor;
    s[i + 1] = {0.0, 0.0, std::pow(1.0 + rate, b) * factor, 0.0};
    s[i] = {1.0 - f, rate, std::pow(1.0 + rate, b + 1.0) * factor, 1.0 - f - kEps};
}

void qnShiftColaScheduleOneMonth(qnRateSchedule* schedule) { qnShiftRateSchedule(schedule, 0.08333333333333333); }

void qnShiftColaSchedule(double& deferral, double* certainPeriod, double* term, qnColaScheduleCopy& cola,
                         bool& immediate, std::int32_t m) {
    qnRateSchedule* s = cola.data();
    double d = deferral;
    const double period = 1.0 / m;
    // An immediate annuity is the annuity-due whose first payment falls one
    // period after its start. Each payment keeps the factor it takes as an
    // immediate one, the factor in force just before its own time on the
    // clock of the start: the schedule is read that much later than a due
    // payment at the same time would read it.
    double readLater = 0.0;
    if (immediate) {
        immediate = false;
        d += period;
        readLater = period - kEps5;
    }
    // The certain period and the term count from the first payment: what
    // is left of them from the next payment on. While the first payment is
    // still ahead they are left whole.
    auto clampBy = [&](double elapsed) {
        const auto left = [&](double value) { return d > 0.0 ? value : d + value - elapsed; };
        if (certainPeriod) *certainPeriod = std::max(0.0, left(*certainPeriod));
        if (term) *term = std::max(0.0, left(*term));
    };
    // An annuity-due whose first payment is still ahead reads the schedule
    // as given.
    if (d >= 0.0 && readLater == 0.0) {
        clampBy(d);
        deferral = d;
        return;
    }
    // Time from now to the next payment: the first one while it is still
    // ahead, else the next on the grid that began at it, -d years ago.
    double e = d;
    if (d <= 0.0) {
        const double since = -d;
        e = qnNextGridDate(since, m) / m - since;
        if (e < 0.0) e = 0.0;
    }
    const bool paymentNow = e < kEpsAlt;
    // A time t of the schedule falls at t + move on the clock of now.
    const double move = d - readLater;
    // Every segment that starts in the future is moved, however many there
    // are: the one in force now is re-based below.
    int n = 0;
    while (n < qnMaxColaSegments && s[n].originTime > 0.0) ++n;
    // Move every segment that starts in the future to the clock of now; the
    // first one that then lies in the past is in force now. A segment that
    // takes over at its origin, or less than the tolerance before it, takes
    // over the tolerance before it: a payment on its origin must still read
    // it however the moved times round.
    int j = 0;
    for (;; ++j) {
        s[j].fromTime = std::min(s[j].fromTime, s[j].originTime - kEps) + move;
        s[j].originTime += move;
        if (j >= n || s[j].originTime <= -kEpsAlt) break;
    }
    // The segment in force now: its last anniversary at or before now lies
    // at fr, where its factor is its own times k.
    const qnRateSchedule old = s[j];
    const double w = std::trunc(old.originTime);
    const double fr = old.originTime - w;
    const double k = std::pow(1.0 + old.annualRate, -w);
    if (fr > -kEpsAlt && paymentNow) {
        // An anniversary and a payment now: the segment runs from now.
        s[j] = {0.0, old.annualRate, old.factor * k, 0.0};
        clampBy(0.0);
        deferral = 0.0;
        return;
    }
    // A level factor needs no anniversaries: the whole schedule is that
    // factor from now on.
    if (j == 0 && old.annualRate == 0.0) {
        s[0] = {0.0, 0.0, old.factor, 0.0};
        clampBy(e);
        deferral = e;
        return;
    }
    // Split the segment at that anniversary when its next one comes before
    // a later segment takes over, so that its increases keep their dates.
    // The later part takes over at its anniversary less the tolerance, where
    // the reading of the old segment steps.
    const double lead = -kEps;
    if (j == 0 || s[j - 1].fromTime > fr + 1.0 + lead) {
        s[j + 1] = {fr, old.annualRate, old.factor * k, lead + fr};
        s[j] = {fr + 1.0, old.annualRate, (1.0 + old.annualRate) * old.factor * k, lead + fr + 1.0};
        ++j;
    } else {
        s[j].factor = old.factor * k;
    }
    // The segment in force now holds its factor up to the next payment,
    // which becomes time 0.
    s[j].originTime = e;
    s[j].fromTime = e + (s[j - 1].fromTime - s[j - 1].originTime);
    for (int i = 0; i <= j; ++i) {
        s[i].originTime -= e;
        s[i].fromTime -= e;
    }
    clampBy(e);
    deferral = e;
}
