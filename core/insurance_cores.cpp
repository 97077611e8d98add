#include "core/insurance_cores.h"

#include <algorithm>
#include <cmath>

#include "core/annuity_cores.h"
#include "core/core_rows.h"

namespace {

using qn::core::detail::Checked;
using qn::core::detail::ClearAfterLast;
using qn::core::detail::Ratio;

// Common row head of the insurance layouts: end of the period and the
// age(s) at its beginning.
template <bool Detail>
double* RowHead(qnDetailRecord* detail, std::int32_t k, const qnPaymentIterator& it, double age1) {
    if constexpr (!Detail) return nullptr;
    double* r = qnDetailRow(detail, k);
    r[0] = it.Time() + it.Period();
    r[1] = age1 + it.Time();
    return r;
}

template <bool Detail>
double SingleLoop(const qnPaymentSchedule& s, qnPaymentIterator& it, qnSurvivorship& w, qnDetailRecord* detail,
                  std::int32_t mode) {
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
        if constexpr (Detail) {
            double* r = RowHead<true>(detail, k, it, s.age);
            r[2] = it.Cola();
            r[3] = probability;
            r[4] = it.VNext();
            r[5] = term;
        }
        if (!it.Next()) break;
        w.Step();
    }
    if constexpr (Detail) ClearAfterLast(detail, last + 1, qnSingleInsuranceColumns, 4, vEnd);
    return sum;
}

template <bool Detail>
double FirstDeathLoop(const qnPaymentSchedule& s1, const qnPaymentSchedule& s2, qnPaymentIterator& it,
                      qnSurvivorship& w1, qnSurvivorship& w2, qnDetailRecord* detail, std::int32_t mode) {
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
        if constexpr (Detail) {
            double* r = RowHead<true>(detail, k, it, s1.age);
            r[2] = s2.age + it.Time();
            r[3] = it.Cola();
            r[4] = probability;
            r[5] = it.VNext();
            r[6] = term;
        }
        if (!it.Next()) break;
        w1.Step();
        w2.Step();
    }
    if constexpr (Detail) ClearAfterLast(detail, last + 1, qnJointInsuranceColumns, 5, vEnd);
    return sum;
}

template <bool Detail>
double SecondDeathLoop(const qnPaymentSchedule& s1, const qnPaymentSchedule& s2, qnPaymentIterator& it,
                       qnSurvivorship& w1, qnSurvivorship& w2, qnDetailRecord* detail, std::int32_t mode) {
    const bool alive1 = w1.Lu() != 0.0, alive2 = w2.Lu() != 0.0;
    const std::int32_t G1 = alive1 ? s1.paymentCount : 0;
    const std::int32_t G2 = alive2 ? s2.paymentCount : 0;
    std::int32_t n1 = G1, n2 = G2;
    double e1 = alive1 ? 1.0 : 0.0, e2 = alive2 ? 1.0 : 0.0, e12 = e1 * e2;
    // Survival over the deferral of the life whose death leaves the other
    // one alone: with mortality during the deferral a life may already be
    // dead when the cover starts.
    double r1 = 1.0, r2 = 1.0;
    if (mode == qnModeApplyMortality) {
        e1 = Ratio(w1.Lu(), w1.Lx());
        e2 = Ratio(w2.Lu(), w2.Lx());
        e12 = e1 * e2;
        r1 = e1;
        r2 = e2;
    } else if (mode == qnModeLife1) {
        e1 = e2 = e12 = Ratio(w1.Lu(), w1.Lx());
    } else if (mode == qnModeLife2) {
        e1 = e2 = e12 = Ratio(w2.Lu(), w2.Lx());
    }
    const double inv1 = alive1 ? 1.0 / w1.Lu() : 0.0;
    const double inv2 = alive2 ? 1.0 / w2.Lu() : 0.0;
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
        if constexpr (Detail) {
            double* r = RowHead<true>(detail, k, it, s1.age);
            r[2] = s2.age + it.Time();
            r[3] = it.Cola();
            r[4] = probability;
            r[5] = it.VNext();
            r[6] = term;
        }
        if (!it.Next()) break;
        qnSurvivorship::StepBoth(w1, n1, w2, n2);
    }
    // Columns 7 to 10 of this layout are never written.
    if constexpr (Detail) ClearAfterLast(detail, last + 1, 7, 5, vEnd);
    return sum;
}

}  // namespace

double qnSingleLifeInsuranceCore(const qnPaymentSchedule& schedule, qnPaymentIterator& iterator,
                                 qnSurvivorship& walker, qnDetailRecord* detail, std::int32_t mode) {
    if (walker.Lu() == 0.0)
        return iterator.ZeroSingle(schedule.age, schedule.startAge, 300.0, schedule.m, iterator.Immediate(), detail);
    if (detail == nullptr) return Checked(SingleLoop<false>(schedule, iterator, walker, detail, mode));
    const std::int32_t G = iterator.Remaining();
    if (!qnDetailBegin(detail, qnSingleInsuranceColumns, G + 1, schedule.lastPaymentTime,
                       iterator.InterestSchedule(), true))
        return qnFailureValue;
    detail->rowCount = G;
    return Checked(SingleLoop<true>(schedule, iterator, walker, detail, mode));
}

double qnJointLifeInsuranceCore(const qnPaymentSchedule& schedule1, const qnPaymentSchedule& schedule2,
                                qnPaymentIterator& iterator, qnSurvivorship& walker1, qnSurvivorship& walker2,
                                qnDetailRecord* detail, std::int32_t mode) {
    if (walker1.Lu() == 0.0 || walker2.Lu() == 0.0)
        return iterator.ZeroTwoLifeInsurance(schedule1.age, schedule1.startAge, schedule2.startAge, schedule1.m,
                                             iterator.Immediate(), detail);
    if (detail == nullptr)
        return Checked(FirstDeathLoop<false>(schedule1, schedule2, iterator, walker1, walker2, detail, mode));
    const std::int32_t G = iterator.Remaining();
    if (!qnDetailBegin(detail, qnJointInsuranceColumns, G + 1, iterator.Schedule()->lastPaymentTime,
                       iterator.InterestSchedule(), iterator.Immediate()))
        return qnFailureValue;
    detail->rowCount = G;
    return Checked(FirstDeathLoop<true>(schedule1, schedule2, iterator, walker1, walker2, detail, mode));
}

double qnLastSurvivorInsuranceCore(const qnPaymentSchedule& schedule1, const qnPaymentSchedule& schedule2,
                                   qnPaymentIterator& iterator, qnSurvivorship& walker1, qnSurvivorship& walker2,
                                   qnDetailRecord* detail, std::int32_t mode) {
    if (detail == nullptr)
        return Checked(SecondDeathLoop<false>(schedule1, schedule2, iterator, walker1, walker2, detail, mode));
    const std::int32_t G = iterator.Remaining();
    if (!qnDetailBegin(detail, qnLastSurvivorInsuranceColumns, G + 1, iterator.Schedule()->lastPaymentTime,
                       iterator.InterestSchedule(), iterator.Immediate()))
        return qnFailureValue;
    detail->rowCount = G;
    return Checked(SecondDeathLoop<true>(schedule1, schedule2, iterator, walker1, walker2, detail, mode));
}
