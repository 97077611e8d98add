#include "worksheet/annuity/single_equivalent_rate.h"

#include <cmath>
#include <cstdint>

#include "runtime/calc_constants.h"
#include "worksheet/annuity/exhibit_numeric.h"

namespace qn::worksheet::annuity {
namespace {

constexpr double kLowestTrial = -0.9999;

// The cash flows seen per period of h years. Rows are discounted by their
// own times: evenly spaced rows (the usual case) step by v from row to row,
// a gap of another length by v to the power of that gap in periods, so a
// schedule with uneven gaps is still valued at its true times.
struct CashFlows {
    const double* rows;
    std::int32_t stride;
    std::int32_t count;
    double h;
    double value;

    double Time(std::int32_t k) const { return rows[static_cast<std::int64_t>(k) * stride]; }
    double Amount(std::int32_t k) const { return rows[static_cast<std::int64_t>(k) * stride + 1]; }

    // PV(r) - value for a rate r per period.
    double F(double r) const {
        const double v = 1.0 / (1.0 + r);
        const double t0 = Time(0);
        double factor = t0 == 0.0 ? 1.0 : std::pow(v, t0 / h);
        double sum = Amount(0) * factor;
        for (std::int32_t k = 1; k < count; ++k) {
            const double gap = (Time(k) - Time(k - 1)) / h;
            factor *= std::fabs(gap - 1.0) < qn::runtime::kPeriodReach ? v : std::pow(v, gap);
            sum += Amount(k) * factor;
        }
        return sum - value;
    }
    bool Near(double f) const { return qnIsNearZero(f, value); }
};

enum class State { AllNegative, AllPositive, Bracketed };

struct Point {
    double r = 0.0, f = 0.0;
};

struct Bracket {
    State state = State::Bracketed;
    Point n, p;  // best trial with F < 0, best with F > 0

    void Start(const Point (&pts)[3]) {
        bool anyNeg = false, anyPos = false;
        for (const Point& q : pts) {
            if (q.f < 0.0 && (!anyNeg || q.f > n.f)) n = q, anyNeg = true;
            if (q.f > 0.0 && (!anyPos || q.f < p.f)) p = q, anyPos = true;
        }
        state = anyNeg && anyPos ? State::Bracketed : anyNeg ? State::AllNegative : State::AllPositive;
    }
    void Update(Point q) {
        if (state == State::Bracketed) {
            if (q.f > 0.0 && q.f < p.f) p = q;
            if (q.f < 0.0 && q.f > n.f) n = q;
        } else if (state == State::AllNegative && q.f > 0.0) {
            p = q, state = State::Bracketed;
        } else if (state == State::AllPositive && q.f < 0.0) {
            n = q, state = State::Bracketed;
        }
    }
};

// Secant steps from the two ends of the series' range; true with `found`
// set when a trial hits the value.
bool Secant(const CashFlows& cf, Point lo, Point hi, Bracket& bracket, double& found) {
    Point a = std::fabs(hi.f) > std::fabs(lo.f) ? hi : lo;
    Point b = std::fabs(hi.f) > std::fabs(lo.f) ? lo : hi;
    int diverging = 0;
    for (int step = 0; step < 24; ++step) {
        if (b.f == a.f) break;
        double r = a.r - a.f * (b.r - a.r) / (b.f - a.f);
        if (r <= -1.0) r = kLowestTrial;
        if (r == b.r) break;
        const Point q{r, cf.F(r)};
        if (cf.Near(q.f)) {
            found = r;
            return true;
        }
        bracket.Update(q);
        if (std::fabs(q.f) > std::fabs(b.f) && ++diverging == 2) break;
        a = b;
        b = q;
    }
    return false;
}

// Tries -99.99 % and then 500 % a year to close an open bracket.
void Widen(const CashFlows& cf, Bracket& bracket) {
    const double lowest = cf.h == 1.0 ? kLowestTrial : std::pow(0.00009999999999998899, cf.h) - 1.0;
    const double highest = cf.h == 1.0 ? 5.0 : std::pow(6.0, cf.h) - 1.0;
    for (double r : {lowest, highest}) {
        if (bracket.state == State::Bracketed) return;
        const Point q{r, cf.F(r)};
        if ((bracket.state == State::AllNegative && q.f > 0.0) || (bracket.state == State::AllPositive && q.f < 0.0))
            bracket.Update(q);
    }
}

bool Bisect(const CashFlows& cf, Bracket& b, double& found) {
    for (int halving = 0; halving < 50 && std::fabs(b.n.r - b.p.r) > 1e-12; ++halving) {
        const Point m{(b.n.r + b.p.r) / 2.0, cf.F((b.n.r + b.p.r) / 2.0)};
        if (cf.Near(m.f)) {
            found = m.r;
            return true;
        }
        (m.f < 0.0 ? b.n : b.p) = m;
    }
    return false;
}

bool AllZero(const CashFlows& cf) {
    for (std::int32_t k = 0; k < cf.count; ++k)
        if (cf.Amount(k) != 0.0) return false;
    return true;
}

}  // namespace

void qnSolveSingleEquivalentRate(const qnDetailRecord* detail, double value, CXlOper& result,
                                 const qnRateSchedule* interest) {
    double lo = 0.0, hi = 0.0;
    qnExhibitMinMax(interest, lo, hi);
    const std::int32_t n = detail->rowCount;
    CashFlows cf{detail->rows, detail->valuesPerRow, n, 1.0, value};
    if (lo == hi || n <= 0 || (n == 1 && cf.Time(0) == 0.0) || (value == 0.0 && AllZero(cf))) {
        result.SetNum(lo);
        return;
    }
    if (n > 1) cf.h = cf.Time(1) - cf.Time(0);
    if (!(cf.h > 0.0)) {  // rows out of order or at one time: no period to work in
        result.SetError(xlerrNum);
        return;
    }
    const double scale = n == 1 ? 1.0 : cf.h;
    const Point low{lo * scale, cf.F(lo * scale)}, high{hi * scale, cf.F(hi * scale)}, zero{0.0, cf.F(0.0)};
    double found = 0.0;
    bool done = true;
    if (cf.Near(low.f)) found = low.r;
    else if (cf.Near(high.f)) found = high.r;
    else if (cf.Near(zero.f)) found = 0.0;
    else done = false;
    if (!done) {
        Bracket bracket;
        bracket.Start({low, high, zero});
        done = Secant(cf, low, high, bracket, found);
        if (!done && bracket.state != State::Bracketed) Widen(cf, bracket);
        if (!done && bracket.state == State::Bracketed) done = Bisect(cf, bracket, found);
    }
    if (done) result.SetNum(qnPeriodicRate(found, cf.h));
    else result.SetError(xlerrNum);
}

}  // namespace qn::worksheet::annuity
