#include "core/insurance_cores.h"

#include <algorithm>
#include <cmath>

#include "core/annuity_cores.h"
#include "core/core_rows.h"
#include "core/run_sums.h"

namespace {

namespace layout = qn::core::layout;
using qn::core::detail::Checked;
using qn::core::detail::Ratio;
using qn::core::detail::RunSumsApply;
using qn::core::detail::RunTerms;
using qn::core::detail::SumByRuns;

// The value-only sums by runs of payments (see core/run_sums.h). Each
// family's first term is its loop's own arithmetic; after it, with q the
// survivorship at the next payment, q = p - d on the run.

struct SingleDeaths {
    double scale, cola;
    std::int32_t last;
    double First(std::int32_t k, double f, bool, bool, const qnSurvivorship& w, const qnSurvivorship&) const {
        const double end = k == last ? w.Le() : w.LtNext();
        const double probability = (w.Lt() - end) * scale;
        return probability * f * cola;
    }
    RunTerms Run(bool, bool, const qnSurvivorship& w, const qnSurvivorship&) const {
        return {cola * scale * w.StepSize(), 0.0, 0.0};
    }
};

double SingleByRuns(qnPaymentIterator& it, qnSurvivorship& w, std::int32_t mode) {
    const double f = mode == qnModeApplyMortality ? Ratio(w.Lu(), w.Lx()) : 1.0;
    const SingleDeaths family{f / w.Lu(), it.Cola(), it.Remaining() - 1};
    qnSurvivorship none;
    return SumByRuns(family, it, it.VNext(), w, it.Remaining(), none, 0);
}

// One payment a year at one interest rate with a cost of living that
// changes: the loop's own terms, the discount stepped in a local as the
// iterator steps it. Each payment's factor comes from a copy of the
// iterator: along a run in which the walk takes each payment at one year's
// increase less, the sum steps it with the walk's own OneYearLess, and
// hands the walk the factor it reached; so the sum is the loop's to the bit.
double SingleYearlyWithCola(const qnPaymentIterator& iterator, const qnSurvivorship& walker, std::int32_t mode) {
    qnPaymentIterator cola = iterator;
    qnSurvivorship w = walker;
    const double f = mode == qnModeApplyMortality ? Ratio(w.Lu(), w.Lx()) : 1.0;
    const double scale = f / w.Lu();
    const double s = iterator.DiscountStep();
    const std::int32_t last = iterator.Remaining() - 1;
    double v = iterator.VNext();
    double sum = 0.0;
    for (std::int32_t k = last;; --k) {
        const std::int32_t run = cola.ColaRunAhead();
        double c = cola.Cola();
        for (std::int32_t j = 0;; ++j) {
            const double end = k == last ? w.Le() : w.LtNext();
            const double probability = (w.Lt() - end) * scale;
            sum += probability * v * c;
            if (k == 0) return sum;
            v *= s;
            w.Step();
            if (j == run) break;
            c = cola.OneYearLess(c);
            --k;
        }
        cola.SkipColaRun(run, c);
        cola.NextCola();
    }
}

bool SingleYearlyWithColaApplies(const qnPaymentIterator& it, const qnSurvivorship& w) {
    return it.M() == 1 && it.FlatInterest() && it.Remaining() > 0 && w.Walking();
}

// p1 p2 - q1 q2 with q = p - d is linear in j: a1 d2 + a2 d1 - d1 d2 + 2 d1 d2 j.
struct FirstDeaths {
    double inv1, inv2, e, cola;
    std::int32_t last;
    double First(std::int32_t k, double f, bool, bool, const qnSurvivorship& w1, const qnSurvivorship& w2) const {
        const bool isLast = k == last;
        const double p1 = w1.Lt() * inv1, p2 = w2.Lt() * inv2;
        const double q1 = (isLast ? w1.Le() : w1.LtNext()) * inv1;
        const double q2 = (isLast ? w2.Le() : w2.LtNext()) * inv2;
        const double probability = (p1 * p2 - q1 * q2) * e;
        return probability * f * cola;
    }
    RunTerms Run(bool, bool, const qnSurvivorship& w1, const qnSurvivorship& w2) const {
        const double a1 = w1.Lt() * inv1, a2 = w2.Lt() * inv2;
        const double d1 = w1.StepSize() * inv1, d2 = w2.StepSize() * inv2;
        const double g = cola * e;
        return {g * (a1 * d2 + a2 * d1 - d1 * d2), g * 2.0 * d1 * d2, 0.0};
    }
};

double FirstDeathByRuns(qnPaymentIterator& it, qnSurvivorship& w1, qnSurvivorship& w2, std::int32_t mode) {
    const double d1 = Ratio(w1.Lu(), w1.Lx()), d2 = Ratio(w2.Lu(), w2.Lx());
    const double e = mode == qnModeApplyMortality ? d1 * d2
                     : mode == qnModeLife1        ? d1
                     : mode == qnModeLife2        ? d2
                                                  : 1.0;
    const FirstDeaths family{1.0 / w1.Lu(), 1.0 / w2.Lu(), e, it.Cola(), it.Remaining() - 1};
    return SumByRuns(family, it, it.VNext(), w1, it.Remaining(), w2, it.Remaining());
}

// Deaths on a run are d each; (1 - r2 p2) d1 e1 + (1 - r1 p1) d2 e2 + d1 d2 e12
// is linear in j.
struct SecondDeaths {
    double inv1 = 0.0, inv2 = 0.0, e1 = 0.0, e2 = 0.0, e12 = 0.0, r1 = 1.0, r2 = 1.0, cola = 1.0;
    std::int32_t last1 = -1, last2 = -1;  // a life dead at the start takes no part

    static SecondDeaths For(const qnPaymentSchedule& s1, const qnPaymentSchedule& s2, const qnPaymentIterator& it,
                            const qnSurvivorship& w1, const qnSurvivorship& w2, std::int32_t mode) {
        SecondDeaths x;
        const bool alive1 = w1.Lu() != 0.0, alive2 = w2.Lu() != 0.0;
        x.last1 = (alive1 ? s1.paymentCount : 0) - 1;
        x.last2 = (alive2 ? s2.paymentCount : 0) - 1;
        x.e1 = alive1 ? 1.0 : 0.0;
        x.e2 = alive2 ? 1.0 : 0.0;
        x.e12 = x.e1 * x.e2;
        // Survival over the deferral of the life whose death leaves the
        // other one alone: with mortality during the deferral a life may
        // already be dead when the cover starts.
        if (mode == qnModeApplyMortality) {
            x.e1 = Ratio(w1.Lu(), w1.Lx());
            x.e2 = Ratio(w2.Lu(), w2.Lx());
            x.e12 = x.e1 * x.e2;
            x.r1 = x.e1;
            x.r2 = x.e2;
        } else if (mode == qnModeLife1) {
            x.e1 = x.e2 = x.e12 = Ratio(w1.Lu(), w1.Lx());
        } else if (mode == qnModeLife2) {
            x.e1 = x.e2 = x.e12 = Ratio(w2.Lu(), w2.Lx());
        }
        x.inv1 = alive1 ? 1.0 / w1.Lu() : 0.0;
        x.inv2 = alive2 ? 1.0 / w2.Lu() : 0.0;
        x.cola = it.Cola();
        return x;
    }
    double First(std::int32_t k, double f, bool on1, bool on2, const qnSurvivorship& w1,
                 const qnSurvivorship& w2) const {
        double p1 = 0.0, q1 = 0.0, p2 = 0.0, q2 = 0.0;
        if (on1) {
            p1 = w1.Lt() * inv1;
            q1 = (k == last1 ? w1.Le() : w1.LtNext()) * inv1;
        }
        if (on2) {
            p2 = w2.Lt() * inv2;
            q2 = (k == last2 ? w2.Le() : w2.LtNext()) * inv2;
        }
        const double die1 = p1 - q1, die2 = p2 - q2;
        const double probability = (1.0 - r2 * p2) * die1 * e1 + (1.0 - r1 * p1) * die2 * e2 + die1 * die2 * e12;
        return probability * f * cola;
    }
    RunTerms Run(bool on1, bool on2, const qnSurvivorship& w1, const qnSurvivorship& w2) const {
        const double a1 = on1 ? w1.Lt() * inv1 : 0.0, a2 = on2 ? w2.Lt() * inv2 : 0.0;
        const double d1 = on1 ? w1.StepSize() * inv1 : 0.0, d2 = on2 ? w2.StepSize() * inv2 : 0.0;
        return {cola * ((1.0 - r2 * a2) * d1 * e1 + (1.0 - r1 * a1) * d2 * e2 + d1 * d2 * e12),
                -cola * d1 * d2 * (r2 * e1 + r1 * e2), 0.0};
    }
};

double SecondDeathByRuns(const qnPaymentSchedule& s1, const qnPaymentSchedule& s2, qnPaymentIterator& it,
                         qnSurvivorship& w1, qnSurvivorship& w2, std::int32_t mode) {
    const SecondDeaths family = SecondDeaths::For(s1, s2, it, w1, w2, mode);
    return SumByRuns(family, it, it.VNext(), w1, family.last1 + 1, w2, family.last2 + 1);
}

// A life that takes part must walk for the sums by runs.
bool Walks(const qnSurvivorship& w) { return w.Lu() == 0.0 || w.Walking(); }

// Common row head of the insurance layouts: end of the period and the
// age(s) at its beginning, in the row of a record of `columns` family
// columns.
template <qnDetailCells Cells>
double* RowHead(qnDetailRecord* detail, std::int32_t k, const qnPaymentIterator& it, double age1,
                std::int32_t columns) {
    double* r = qnDetailPaymentRow<Cells>(detail, k, columns);
    // The two-life layouts begin as the one-life layout does.
    static_assert(layout::SameColumn(layout::two_life_insurance::kTimeAtEnd, layout::life_insurance::kTimeAtEnd) &&
                  layout::SameColumn(layout::two_life_insurance::kAge1, layout::life_insurance::kAge));
    r[layout::life_insurance::kTimeAtEnd] = it.Time() + it.Period();
    r[layout::life_insurance::kAge] = age1 + it.Time();
    return r;
}

// A row of the two-life layout: the common head, the second age and the
// period's charge and values; the further columns of a wider record
// (`columns`) hold 0.
template <qnDetailCells Cells>
inline void TwoLifeRow(qnDetailRecord* detail, std::int32_t k, const qnPaymentIterator& it, double age1, double age2,
                       double probability, double term, std::int32_t columns) {
    using namespace layout::two_life_insurance;
    double* r = RowHead<Cells>(detail, k, it, age1, columns);
    for (std::int32_t c = kColumns; c < columns; ++c) r[c] = 0.0;
    r[kAge2] = age2 + it.Time();
    r[kAmount] = it.Cola();
    r[kMortalityCharge] = probability;
    r[kDiscount] = it.VNext();
    r[kBenefitValue] = term;
}

template <qnDetailCells Cells>
double SingleLoop(const qnPaymentSchedule& s, const qnPaymentIterator& iterator, const qnSurvivorship& walker,
                  qnDetailRecord* detail, std::int32_t mode) {
    // The walk goes on copies in locals, which the compiler keeps in
    // registers; the callers' iterator and walkers stay where they stand.
    qnPaymentIterator it = iterator;
    qnSurvivorship w = walker;
    const double f = mode == qnModeApplyMortality ? Ratio(w.Lu(), w.Lx()) : 1.0;
    const double scale = f / w.Lu();
    const std::int32_t last = it.Remaining() - 1;
    const double vEnd = it.VNext();
    double sum = 0.0;
    for (;;) {
        const std::int32_t k = it.Index();
        const double end = k == last ? w.Le() : w.LtNext();
        const double probability = (w.Lt() - end) * scale;
        const double term = probability * it.VNext() * it.Cola();
        sum += term;
        if constexpr (Cells != qnDetailCells::None) {
            double* r = RowHead<Cells>(detail, k, it, s.age, qnSingleInsuranceColumns);
            using namespace layout::life_insurance;
            r[kAmount] = it.Cola();
            r[kMortalityCharge] = probability;
            r[kDiscount] = it.VNext();
            r[kBenefitValue] = term;
        }
        if (!it.Next()) break;
        w.Step();
    }
    if constexpr (Cells != qnDetailCells::None)
        qnDetailClearAfterLast<Cells>(detail, last + 1, qnSingleInsuranceColumns, layout::life_insurance::kDiscount,
                                      vEnd);
    return sum;
}

// The loop writing a record's rows, compiled on its own: inlined into the
// core, its registers and blocks were laid out anew with every change
// around it, at up to four instructions a payment.
template <qnDetailCells Cells>
[[gnu::noinline]] double SingleLoopWritingRows(const qnPaymentSchedule& s, const qnPaymentIterator& iterator,
                                               const qnSurvivorship& walker, qnDetailRecord* detail,
                                               std::int32_t mode) {
    return SingleLoop<Cells>(s, iterator, walker, detail, mode);
}

template <qnDetailCells Cells>
double FirstDeathLoop(const qnPaymentSchedule& s1, const qnPaymentSchedule& s2, const qnPaymentIterator& iterator,
                      const qnSurvivorship& walker1, const qnSurvivorship& walker2, qnDetailRecord* detail,
                      std::int32_t mode) {
    // The walk goes on copies in locals, which the compiler keeps in
    // registers; the callers' iterator and walkers stay where they stand.
    qnPaymentIterator it = iterator;
    qnSurvivorship w1 = walker1, w2 = walker2;
    const double d1 = Ratio(w1.Lu(), w1.Lx()), d2 = Ratio(w2.Lu(), w2.Lx());
    const double e = mode == qnModeApplyMortality ? d1 * d2
                     : mode == qnModeLife1        ? d1
                     : mode == qnModeLife2        ? d2
                                                  : 1.0;
    const double inv1 = 1.0 / w1.Lu(), inv2 = 1.0 / w2.Lu();
    const std::int32_t last = it.Remaining() - 1;
    const double vEnd = it.VNext();
    double sum = 0.0;
    for (;;) {
        const std::int32_t k = it.Index();
        const bool isLast = k == last;
        const double p1 = w1.Lt() * inv1, p2 = w2.Lt() * inv2;
        const double q1 = (isLast ? w1.Le() : w1.LtNext()) * inv1;
        const double q2 = (isLast ? w2.Le() : w2.LtNext()) * inv2;
        const double probability = (p1 * p2 - q1 * q2) * e;
        const double term = probability * it.VNext() * it.Cola();
        sum += term;
        if constexpr (Cells != qnDetailCells::None)
            TwoLifeRow<Cells>(detail, k, it, s1.age, s2.age, probability, term, qnJointInsuranceColumns);
        if (!it.Next()) break;
        w1.Step();
        w2.Step();
    }
    if constexpr (Cells != qnDetailCells::None)
        qnDetailClearAfterLast<Cells>(detail, last + 1, qnJointInsuranceColumns, layout::two_life_insurance::kDiscount,
                                      vEnd);
    return sum;
}

template <qnDetailCells Cells>
double SecondDeathLoop(const qnPaymentSchedule& s1, const qnPaymentSchedule& s2, const qnPaymentIterator& iterator,
                       const qnSurvivorship& walker1, const qnSurvivorship& walker2, qnDetailRecord* detail,
                       std::int32_t mode) {
    // The walk goes on copies in locals, which the compiler keeps in
    // registers; the callers' iterator and walkers stay where they stand.
    qnPaymentIterator it = iterator;
    qnSurvivorship w1 = walker1, w2 = walker2;
    const SecondDeaths x = SecondDeaths::For(s1, s2, it, w1, w2, mode);
    const std::int32_t G1 = x.last1 + 1, G2 = x.last2 + 1;
    std::int32_t n1 = G1, n2 = G2;
    const double inv1 = x.inv1, inv2 = x.inv2, e1 = x.e1, e2 = x.e2, e12 = x.e12, r1 = x.r1, r2 = x.r2;
    const std::int32_t last = it.Remaining() - 1;
    const double vEnd = it.VNext();
    double sum = 0.0;
    for (;;) {
        const std::int32_t k = it.Index();
        double p1 = 0.0, q1 = 0.0, p2 = 0.0, q2 = 0.0;
        if (k < n1) {
            p1 = w1.Lt() * inv1;
            q1 = (k == G1 - 1 ? w1.Le() : w1.LtNext()) * inv1;
        }
        if (k < n2) {
            p2 = w2.Lt() * inv2;
            q2 = (k == G2 - 1 ? w2.Le() : w2.LtNext()) * inv2;
        }
        const double die1 = p1 - q1, die2 = p2 - q2;
        const double probability = (1.0 - r2 * p2) * die1 * e1 + (1.0 - r1 * p1) * die2 * e2 + die1 * die2 * e12;
        const double term = probability * it.VNext() * it.Cola();
        sum += term;
        if constexpr (Cells != qnDetailCells::None)
            TwoLifeRow<Cells>(detail, k, it, s1.age, s2.age, probability, term, qnLastSurvivorInsuranceColumns);
        if (!it.Next()) break;
        qnSurvivorship::StepBoth(w1, n1, w2, n2);
    }
    // The columns past the joint layout's hold 0.
    if constexpr (Cells != qnDetailCells::None)
        qnDetailClearAfterLast<Cells>(detail, last + 1, qnLastSurvivorInsuranceColumns,
                                      layout::two_life_insurance::kDiscount, vEnd);
    return sum;
}

}  // namespace

double qnSingleLifeInsuranceCore(const qnPaymentSchedule& schedule, qnPaymentIterator& iterator,
                                 qnSurvivorship& walker, qnDetailRecord* detail, std::int32_t mode) {
    if (walker.Lu() == 0.0)
        return qnDetailZeroSingle(qnStepToFirstPayment(iterator), schedule.age, schedule.startAge, 300.0, schedule.m,
                                  iterator.InArrear(), detail);
    if (detail == nullptr) {
        if (RunSumsApply(iterator) && walker.Walking()) return Checked(SingleByRuns(iterator, walker, mode));
        if (SingleYearlyWithColaApplies(iterator, walker))
            return Checked(SingleYearlyWithCola(iterator, walker, mode));
        return Checked(SingleLoop<qnDetailCells::None>(schedule, iterator, walker, detail, mode));
    }
    const std::int32_t G = iterator.Remaining();
    const qnDetailLayout layout(detail, qnSingleInsuranceColumns, G + 1, schedule.lastPaymentTime, true);
    if (!layout.Fits()) return qnFailureValue;
    detail->rowCount = G;
    const double value =
        layout.WalkClearsColumn()
            ? SingleLoopWritingRows<qnDetailCells::WithColumn>(schedule, iterator, walker, detail, mode)
            : SingleLoopWritingRows<qnDetailCells::Family>(schedule, iterator, walker, detail, mode);
    layout.WriteColumn(iterator.InterestSchedule());
    return Checked(value);
}

double qnJointLifeInsuranceCore(const qnPaymentSchedule& schedule1, const qnPaymentSchedule& schedule2,
                                qnPaymentIterator& iterator, qnSurvivorship& walker1, qnSurvivorship& walker2,
                                qnDetailRecord* detail, std::int32_t mode) {
    if (walker1.Lu() == 0.0 || walker2.Lu() == 0.0)
        return qnDetailZeroTwoLifeInsurance(qnStepToFirstPayment(iterator), schedule1.age, schedule1.startAge,
                                            schedule2.startAge, schedule1.m, iterator.InArrear(), detail);
    if (detail == nullptr) {
        if (RunSumsApply(iterator) && walker1.Walking() && walker2.Walking())
            return Checked(FirstDeathByRuns(iterator, walker1, walker2, mode));
        return Checked(
            FirstDeathLoop<qnDetailCells::None>(schedule1, schedule2, iterator, walker1, walker2, detail, mode));
    }
    const std::int32_t G = iterator.Remaining();
    const qnDetailLayout layout(detail, qnJointInsuranceColumns, G + 1, iterator.Schedule()->lastPaymentTime,
                                iterator.InArrear());
    if (!layout.Fits()) return qnFailureValue;
    detail->rowCount = G;
    const double value =
        layout.WalkClearsColumn()
            ? FirstDeathLoop<qnDetailCells::WithColumn>(schedule1, schedule2, iterator, walker1, walker2, detail, mode)
            : FirstDeathLoop<qnDetailCells::Family>(schedule1, schedule2, iterator, walker1, walker2, detail, mode);
    layout.WriteColumn(iterator.InterestSchedule());
    return Checked(value);
}

double qnLastSurvivorInsuranceCore(const qnPaymentSchedule& schedule1, const qnPaymentSchedule& schedule2,
                                   qnPaymentIterator& iterator, qnSurvivorship& walker1, qnSurvivorship& walker2,
                                   qnDetailRecord* detail, std::int32_t mode) {
    if (detail == nullptr) {
        if (RunSumsApply(iterator) && Walks(walker1) && Walks(walker2))
            return Checked(SecondDeathByRuns(schedule1, schedule2, iterator, walker1, walker2, mode));
        return Checked(
            SecondDeathLoop<qnDetailCells::None>(schedule1, schedule2, iterator, walker1, walker2, detail, mode));
    }
    const std::int32_t G = iterator.Remaining();
    const qnDetailLayout layout(detail, qnLastSurvivorInsuranceColumns, G + 1, iterator.Schedule()->lastPaymentTime,
                                iterator.InArrear());
    if (!layout.Fits()) return qnFailureValue;
    detail->rowCount = G;
    const double value =
        layout.WalkClearsColumn()
            ? SecondDeathLoop<qnDetailCells::WithColumn>(schedule1, schedule2, iterator, walker1, walker2, detail, mode)
            : SecondDeathLoop<qnDetailCells::Family>(schedule1, schedule2, iterator, walker1, walker2, detail, mode);
    layout.WriteColumn(iterator.InterestSchedule());
    return Checked(value);
}
