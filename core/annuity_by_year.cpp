#include "core/annuity_by_year.h"

#include <algorithm>
#include <cmath>

#include "core/annuity_cores.h"
#include "tables/ultimate_array.h"

namespace {

// sum over j < n of f s^j (top + j step): n payments walking back from one
// at l = top with discount f, each earlier one step higher in l and s times
// the discount. Also moves f on past the n payments.
double Payments(double& f, double s, double top, double step, std::int32_t n) {
    double sum = 0.0;
    double l = top;
    for (std::int32_t j = 0; j < n; ++j) {
        sum += f * l;
        f *= s;
        l += step;
    }
    return sum;
}

// P0 = sum s^j and P1 = sum j s^j over j < m, and s^m. The year's step s^m
// is taken whole rather than as a product of m roundings: carried over many
// years, a product's rounding would drift away from the payment walk.
struct FullYear {
    double p0 = 0.0;
    double p1 = 0.0;
    double sm;
    FullYear(double s, std::int32_t m) : sm(std::pow(s, m)) {
        double sj = 1.0;
        for (std::int32_t j = 0; j < m; ++j) {
            p0 += sj;
            p1 += j * sj;
            sj *= s;
        }
    }
};

// l along the years of age of a schedule's table, walked down one whole age
// at a time. An ultimate table is read from its array directly, each whole
// age once, with the array's own interpolation (and so to its bits); a
// select table is asked per position.
class YearReader {
public:
    YearReader(const qnSurvivorshipTable& table, const qnPaymentSchedule& schedule, int index, double fraction)
        : table_(table), row_(schedule.selectOffset), rowFraction_(schedule.selectFraction), index_(index),
          fraction_(fraction), complement_(1.0 - fraction) {
        if (table.IsUltimate()) {
            l_ = table.ultimate->Data();
            n_ = table.ultimate->Count();
            low_ = Whole(index);
            high_ = Whole(index + 1);
        }
    }
    // One whole age down.
    void Down() {
        --index_;
        if (l_ == nullptr) return;
        high_ = low_;
        low_ = Whole(index_);
    }
    // l at the whole age (1 * l + 0 * the next is l to the bit).
    double AtWhole() const { return l_ != nullptr ? low_ : table_.At(row_, rowFraction_, index_, 0.0); }
    // l at the walk's fraction of the year.
    double AtFraction() const {
        if (l_ == nullptr) return table_.At(row_, rowFraction_, index_, fraction_);
        return complement_ * low_ + fraction_ * high_;
    }

private:
    double Whole(int i) const { return i >= 0 && static_cast<std::size_t>(i) < n_ ? l_[i] : 0.0; }

    const qnSurvivorshipTable& table_;
    std::int16_t row_;
    double rowFraction_;
    int index_;
    double fraction_;
    double complement_;
    const double* l_ = nullptr;
    std::size_t n_ = 0;
    double low_ = 0.0;
    double high_ = 0.0;
};

// One payment a year: every year is a single payment, summed with the
// payment loop's own arithmetic (and so to the same bits), in locals. The
// walker may count two payments in the year of age of the last one (a last
// payment within the tolerance of its next birthday counts as the second
// of its year): the payment before it is then read in that same year, at
// the fraction at which the walk enters each earlier year. Kept apart from
// the sum of several payments a year, whose loops keep their own registers.
[[gnu::noinline]] double Yearly(const qnPaymentSchedule& schedule, const qnPaymentIterator& it, const qnSurvivorship& w,
              std::int32_t mode, bool level) {
    const int sameYear = std::max(w.StepsLeft() - 1, 0);
    YearReader l(w.Table(), schedule, w.WholeAge() + sameYear, w.RestartFraction());
    const bool fromStart = mode == qnModeNoMortality;
    const double scale = fromStart ? (w.Lu() != 0.0 ? 1.0 / w.Lu() : 0.0) : w.InverseLx();
    const double s = it.DiscountStep();
    const double cola = it.Cola();
    double v = it.V();
    const double g0 = fromStart ? w.Lt() * scale : w.Tpx();
    double sum = cola * schedule.lastWeight * g0 * v;
    if (!level) {
        // A cost of living that changes: each payment's factor comes from a
        // copy of the loop's own iterator. Along a run in which the walk
        // takes each payment at one year's increase less, the sum steps the
        // factor in a local with the walk's own OneYearLess and hands the
        // walk the factor it reached; the discount is stepped as the
        // iterator steps it. So the sum is the loop's to the bit, with no
        // count of the walk's carried from payment to payment.
        qnPaymentIterator walk = it;
        while (walk.NextCola()) {
            double c = walk.Cola();
            l.Down();
            v *= s;
            sum += c * (l.AtFraction() * scale) * v;
            const std::int32_t run = walk.ColaRunAhead();
            if (run == 0) continue;
            for (std::int32_t j = run; j > 0; --j) {
                c = walk.OneYearLess(c);
                l.Down();
                v *= s;
                sum += c * (l.AtFraction() * scale) * v;
            }
            walk.SkipColaRun(run, c);
        }
        return sum * it.Period();
    }
    for (std::int32_t left = it.Remaining() - 1; left > 0; --left) {
        l.Down();
        const double g = l.AtFraction() * scale;
        v *= s;
        sum += cola * g * v;
    }
    return sum * it.Period();
}

}  // namespace

bool qnLifeAnnuityByYearApplies(const qnPaymentIterator& iterator, const qnSurvivorship& walker, std::int32_t b) {
    if (!(b < 0 && walker.Walking() && iterator.Remaining() > 0)) return false;
    return iterator.FlatAndLevel() || (iterator.M() == 1 && iterator.FlatInterest());
}

double qnLifeAnnuityByYear(const qnPaymentSchedule& schedule, const qnPaymentIterator& iterator,
                           const qnSurvivorship& walker, std::int32_t mode) {
    const std::int32_t m = iterator.M();
    if (m == 1) return Yearly(schedule, iterator, walker, mode, iterator.FlatAndLevel());
    const double h = iterator.Period();
    // The iterator's own step between payments, so that both walks discount alike.
    const double s = iterator.DiscountStep();

    // The year of the last payment: that payment carries the schedule's last
    // weight, the others of its year (walking back) are whole.
    std::int32_t left = iterator.Remaining();
    const std::int32_t first = std::min<std::int32_t>(std::max<std::int32_t>(walker.StepsLeft(), 1), left);
    double f = iterator.V();
    double sum = f * walker.Lt() * schedule.lastWeight;
    f *= s;
    sum += Payments(f, s, walker.Lt() + walker.StepSize(), walker.StepSize(), first - 1);
    left -= first;

    const FullYear full(s, m);
    const bool onWholeAges = walker.RestartFraction() == 0.0;
    YearReader table(walker.Table(), schedule, walker.WholeAge(), walker.RestartFraction());
    double whole = table.AtWhole();
    while (left > 0) {
        const double upper = whole;
        table.Down();
        whole = table.AtWhole();
        const double top = onWholeAges ? whole : table.AtFraction();
        const double step = (whole - upper) * h;
        if (left < m) {
            sum += Payments(f, s, top, step, left);
            break;
        }
        sum += f * (top * full.p0 + step * full.p1);
        f *= full.sm;
        left -= m;
    }
    const double scale = mode == qnModeNoMortality ? (walker.Lu() != 0.0 ? 1.0 / walker.Lu() : 0.0)
                                                   : walker.InverseLx();
    return sum * scale * iterator.Cola() * h;
}
