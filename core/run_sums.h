#pragma once
// Annuity and insurance values summed one run of payments at a time. On a
// run every walking life stays within one year of age, so its l values are
// linear in the payment count j and, at one interest rate, the discount
// factors are geometric: every family's term is A + B j + C j^2 times the
// discount, and the run adds up from the partial sums of s^j, j s^j and
// j^2 s^j. A run's first payment is taken from the walkers as the payment
// loop takes it (that is where the end of the term, a year of age or a
// waiting life comes in), so with one payment a year every run is one
// payment long and the sum is the loop's to the bit.
#include <algorithm>
#include <cstdint>

#include "core/payment_iterator.h"
#include "core/survivorship.h"

namespace qn::core::detail {

// True when run sums give a core's value: payments left, one interest rate
// and no cost-of-living increase. Callers add their own conditions (no
// detail record, no certain period, walking lives).
inline bool RunSumsApply(const qnPaymentIterator& iterator) {
    return iterator.Remaining() > 0 && iterator.FlatAndLevel();
}

// Partial sums over j < n of s^j, j s^j and j^2 s^j, and s^n, for n up to
// the payments in a year. Filled up to m only.
class GeometricSums {
public:
    // Longest run the sums cover: a year of daily payments in a leap year.
    static constexpr std::int32_t kLongest = 366;
    GeometricSums(double s, std::int32_t m);
    double P0(std::int32_t n) const { return p0_[n]; }
    double P1(std::int32_t n) const { return p1_[n]; }
    double P2(std::int32_t n) const { return p2_[n]; }
    double Power(std::int32_t n) const { return power_[n]; }

private:
    double p0_[kLongest + 1];
    double p1_[kLongest + 1];
    double p2_[kLongest + 1];
    double power_[kLongest + 1];
};

// The terms of the payments after a run's first one: payment j of the run
// (j >= 1, walking back) is (a + b j + c j^2) times its discount.
struct RunTerms {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
};

// Sums a family of terms over the iterator's payments, walking back from
// the last one with discount f. n1 and n2 count the payments each life has
// left, as for qnSurvivorship::StepBoth: a life takes part in payment k
// when k < n. Family::First(k, f, on1, on2, w1, w2) is the whole term of a
// run's first payment; Family::Run(on1, on2, w1, w2) the terms of the rest.
// The walk goes on copies in locals, which the compiler keeps in registers;
// the callers' walkers stay where they stand.
template <class Family>
double SumByRuns(const Family& family, const qnPaymentIterator& it, double f, const qnSurvivorship& walker1,
                 std::int32_t n1, const qnSurvivorship& walker2, std::int32_t n2) {
    qnSurvivorship w1 = walker1, w2 = walker2;
    const std::int32_t m = std::min(it.M(), GeometricSums::kLongest);
    const double s = it.DiscountStep();
    double sum = 0.0;
    std::int32_t k = it.Remaining() - 1;
    if (m == 1) {  // every payment a run of its own
        for (;; --k) {
            sum += family.First(k, f, k < n1, k < n2, w1, w2);
            if (k == 0) return sum;
            f *= s;
            qnSurvivorship::StepBoth(w1, n1, w2, n2);
        }
    }
    const GeometricSums sums(s, m);
    for (;;) {
        const bool on1 = k < n1, on2 = k < n2;
        sum += family.First(k, f, on1, on2, w1, w2);
        // The run ends where a walking life leaves its year of age, a
        // waiting one starts to walk or the payments end.
        std::int32_t n = std::min(k + 1, m);
        n = std::min<std::int32_t>(n, on1 ? w1.StepsLeft() : k - n1 + 1);
        n = std::min<std::int32_t>(n, on2 ? w2.StepsLeft() : k - n2 + 1);
        if (n > 1) {
            const RunTerms t = family.Run(on1, on2, w1, w2);
            sum += f * (t.a * (sums.P0(n) - 1.0) + t.b * sums.P1(n) + t.c * sums.P2(n));
            f *= sums.Power(n - 1);
            qnSurvivorship::AdvanceBoth(w1, n1, w2, n2, n - 1);
            k -= n - 1;
        }
        if (k == 0) break;
        --k;
        f *= s;
        qnSurvivorship::StepBoth(w1, n1, w2, n2);
    }
    return sum;
}

}  // namespace qn::core::detail
