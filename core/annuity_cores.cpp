#include "core/annuity_cores.h"

#include <algorithm>
#include <cmath>

#include "core/annuity_by_year.h"
#include "core/core_rows.h"
#include "core/run_sums.h"
#include "core/year_table.h"

namespace {

namespace layout = qn::core::layout;
using qn::core::detail::Checked;
using qn::core::detail::Ratio;
using qn::core::detail::RunSumsApply;
using qn::core::detail::RunTerms;
using qn::core::detail::SumByRuns;
using qn::core::detail::YearFold;

// Where a walk of one life's payments puts each payment: its row of a
// record as `Cells` says (none for the value alone), in the single-life
// columns, or a year fold. Payment takes the payment's index, time,
// amount over m, survival, discount and value over m.
template <qnDetailCells Cells>
struct RecordRows {
    static constexpr qnDetailCells kCells = Cells;
    static constexpr bool kWrites = Cells != qnDetailCells::None;
    qnDetailRecord* detail;
    double age;  // the life's age at time 0
    qnDetailRows at;
    RecordRows(qnDetailRecord* record, double lifeAge)
        : detail(record), age(lifeAge), at(record != nullptr ? qnDetailRowsOf(record) : qnDetailRows{}) {}
    [[gnu::always_inline]] void Payment(std::int32_t k, double t, double payment, double survival, double v,
                                        double value) const {
        qnDetailSingleLifeRow<Cells>(at, k, t, age + t, payment, survival, v, value);
    }
    // The row after the last payment of a life walk, which shows the
    // discount there.
    [[gnu::always_inline]] void AfterLast(std::int32_t row, double v) const {
        if constexpr (kWrites)
            qnDetailClearAfterLast<Cells>(detail, row, qnSingleAnnuityColumns, layout::single_life::kDiscount, v);
    }
};

// A year fold takes each payment's time, expected payment and value; it
// reads no row after the payments.
struct FoldRows {
    static constexpr bool kWrites = true;
    double* cells;  // YearFold::Cells()
    [[gnu::always_inline]] void Payment(std::int32_t k, double t, double payment, double survival, double,
                                        double value) const {
        YearFold::Put(cells, k, t, survival * payment, value);
    }
    void AfterLast(std::int32_t, double) const {}
};

template <class Sink>
[[gnu::always_inline]] inline double LifeLoop(const qnPaymentSchedule& s, const qnPaymentIterator& iterator,
                                              const qnSurvivorship& walker, Sink sink, std::int32_t b, double c,
                                              std::int32_t mode) {
    // The walk goes on copies in locals, which the compiler keeps in
    // registers; the callers' iterator and walkers stay where they stand.
    qnPaymentIterator it = iterator;
    qnSurvivorship w = walker;
    const std::int32_t last = it.Remaining() - 1;
    const double W = s.lastWeight;
    const double invLu = w.Lu() != 0.0 ? 1.0 / w.Lu() : 0.0;
    const double f = mode == qnModeLife1 ? Ratio(w.Lu(), w.Lx()) : 1.0;
    const double invM = it.Period();
    const bool fromStart = mode == qnModeNoMortality;
    double sum = 0.0;
    double vLast = it.V();
    for (;;) {
        const std::int32_t k = it.Index();
        const double g = fromStart ? w.Lt() * invLu : w.Tpx();
        const bool isLast = k == last;
        double p;
        if (k > b) {
            p = g;
        } else if (k == b) {
            if (isLast)
                p = c < W ? ((W - c) * g + c * f) / W : f;
            else
                p = (1.0 - c) * g + c * f;
        } else {
            p = f;
        }
        const double payment = isLast ? it.Cola() * W : it.Cola();
        const double term = payment * p * it.V();
        sum += term;
        if constexpr (Sink::kWrites) sink.Payment(k, it.Time(), payment * invM, p, it.V(), term * invM);
        if (!it.Next()) break;
        w.Step();
    }
    sink.AfterLast(last + 1, vLast);
    return sum * invM;
}

// The loop putting its payments somewhere (a record's rows, a year fold),
// compiled on its own and starting a cache line: inlined into its core,
// it was laid out anew with every change around it and fell where the
// code before it ended, and the same instructions of the loop writing the
// discount column's cells ran 8% slower at one place than at another. Its
// cells are stored one by one: stored two at a time, the rows of seven
// cells (a record with the discount column) put one pair in eight across
// two cache lines, and that loop ran a tenth slower than the other.
// gcc alone takes a function's own optimisation options (clang warns of
// them as unknown); clang's build, for the fuzzers, keeps its own layout.
#if defined(__clang__)
#define QN_CELLS_ONE_BY_ONE
#else
#define QN_CELLS_ONE_BY_ONE gnu::optimize("no-tree-slp-vectorize"),
#endif
template <class Sink>
[[QN_CELLS_ONE_BY_ONE gnu::noinline, gnu::aligned(64)]] double LifeLoopPutting(
    const qnPaymentSchedule& s, const qnPaymentIterator& iterator, const qnSurvivorship& walker, Sink sink,
    std::int32_t b, double c, std::int32_t mode) {
    return LifeLoop(s, iterator, walker, sink, b, c, mode);
}

// What turns each life's l into its share of a joint payment, by deferral
// mode, and the factor of the certain payments.
struct JointScales {
    double k1, k2, sCertain = 1.0;
    JointScales(const qnSurvivorship& w1, const qnSurvivorship& w2, std::int32_t mode) {
        const double d1 = Ratio(w1.Lu(), w1.Lx()), d2 = Ratio(w2.Lu(), w2.Lx());
        double f1 = 1.0, f2 = 1.0;
        if (mode == qnModeApplyMortality) {
            f1 = d1;
            f2 = d2;
        } else if (mode == qnModeLife1) {
            f1 = sCertain = d1;
        } else if (mode == qnModeLife2) {
            f2 = sCertain = d2;
        }
        k1 = w1.Lu() != 0.0 ? f1 / w1.Lu() : 0.0;
        k2 = w2.Lu() != 0.0 ? f2 / w2.Lu() : 0.0;
    }
};

// The value-only sums by runs of payments (see core/run_sums.h) without a
// certain period. Each family's first term is its loop's own arithmetic.

// p1 p2 with p = a + d j on a run.
struct JointPayments {
    double k1, k2, W, cola;
    std::int32_t last;
    double First(std::int32_t k, double f, bool, bool, const qnSurvivorship& w1, const qnSurvivorship& w2) const {
        const double weight = k == last ? W : 1.0;
        const double p1 = w1.Lt() * k1, p2 = w2.Lt() * k2;
        return weight * f * cola * (p1 * p2);
    }
    RunTerms Run(bool, bool, const qnSurvivorship& w1, const qnSurvivorship& w2) const {
        const double a1 = w1.Lt() * k1, a2 = w2.Lt() * k2;
        const double d1 = w1.StepSize() * k1, d2 = w2.StepSize() * k2;
        return {cola * a1 * a2, cola * (a1 * d2 + a2 * d1), cola * d1 * d2};
    }
};

double JointByRuns(const qnPaymentSchedule& s1, const qnPaymentSchedule& s2, qnPaymentIterator& it,
                   qnSurvivorship& w1, qnSurvivorship& w2, std::int32_t mode) {
    const std::int32_t G1 = s1.paymentCount, G2 = s2.paymentCount;
    const double h = G1 < G2 ? s1.lastWeight : G2 < G1 ? s2.lastWeight : std::min(s1.lastWeight, s2.lastWeight);
    const JointScales x(w1, w2, mode);
    const JointPayments family{x.k1, x.k2, h, it.Cola(), it.Remaining() - 1};
    return SumByRuns(family, it, it.V(), w1, it.Remaining(), w2, it.Remaining()) * it.Period();
}

template <qnDetailCells Cells>
double JointLoop(const qnPaymentSchedule& s1, const qnPaymentSchedule& s2, const qnPaymentIterator& iterator,
                 const qnSurvivorship& walker1, const qnSurvivorship& walker2, qnDetailRecord* detail, std::int32_t b,
                 double c, std::int32_t mode) {
    // The walk goes on copies in locals, which the compiler keeps in
    // registers; the callers' iterator and walkers stay where they stand.
    qnPaymentIterator it = iterator;
    qnSurvivorship w1 = walker1, w2 = walker2;
    const std::int32_t G1 = s1.paymentCount, G2 = s2.paymentCount;
    const double h = G1 < G2 ? s1.lastWeight : G2 < G1 ? s2.lastWeight : std::min(s1.lastWeight, s2.lastWeight);
    const std::int32_t G = std::min(G1, G2);
    const double W = b < G ? h : b > G ? c : std::max(c, h);
    const JointScales x(w1, w2, mode);
    const double k1 = x.k1, k2 = x.k2, sCertain = x.sCertain;
    const double shown1 = mode == qnModeLife1 ? sCertain : 1.0;
    const double shown2 = mode == qnModeLife2 ? sCertain : 1.0;
    const std::int32_t last = it.Remaining() - 1;
    const double invM = it.Period();
    double sum = 0.0;
    const double vLast = it.V();
    for (;;) {
        const std::int32_t k = it.Index();
        const bool isLast = k == last;
        double p1, p2, factor;
        double weight = isLast ? W : 1.0;
        if (k > b) [[likely]] {
            p1 = w1.Lt() * k1;
            p2 = w2.Lt() * k2;
            factor = p1 * p2;
        } else if (k == b) {
            p1 = w1.Lt() * k1;
            p2 = w2.Lt() * k2;
            if (isLast) {
                factor = (W - c) * p1 * p2 + c * sCertain;
                weight = 1.0;
            } else {
                factor = (1.0 - c) * p1 * p2 + c * sCertain;
            }
            // The row that holds the end of the certain payments strictly
            // inside it is partly certain: it shows the blended figure its
            // value takes (the certain part at the certain payments' factor,
            // the rest at both lives' survival) under life 1 and 1 under
            // life 2, so that its cells make its value as every other row's
            // do. A last row shows the figure per unit of its weight (a
            // weight of 0 pays nothing). A row where the certain period ends
            // at its start is wholly on the lives and shows each life's own
            // figure; one it ends with is wholly certain.
            const double width = isLast ? W : 1.0;
            if (c > 0.0 && c == width) {
                p1 = shown1;
                p2 = shown2;
            } else if (c > 0.0) {
                p1 = isLast && W != 0.0 ? factor / W : factor;
                p2 = 1.0;
            }
        } else {
            p1 = shown1;
            p2 = shown2;
            factor = sCertain;
        }
        const double term = weight * it.V() * it.Cola() * factor;
        sum += term;
        if constexpr (Cells != qnDetailCells::None) {
            double* r = qnDetailPaymentRow<Cells>(detail, k, qnJointAnnuityColumns);
            const double t = it.Time();
            using namespace layout::joint_life;
            r[kTime] = t;
            r[kAge1] = s1.age + t;
            r[kAge2] = s2.age + t;
            r[kPayment] = (isLast ? W : 1.0) * it.Cola() * invM;
            r[kSurvival1] = p1;
            r[kSurvival2] = p2;
            r[kDiscount] = it.V();
            r[kPaymentValue] = term * invM;
        }
        if (!it.Next()) break;
        w1.Step();
        w2.Step();
    }
    if constexpr (Cells != qnDetailCells::None)
        qnDetailClearAfterLast<Cells>(detail, last + 1, qnJointAnnuityColumns, layout::joint_life::kDiscount, vLast);
    return sum * invM;
}

// The joint part of a last-survivor payment, jointShare x payment / m:
// below 0 where the shares to each life alone add up to more than 1, and 0,
// not -0, for a payment of 0.
inline double JointPayment(double jointShare, double payment, double invM) { return jointShare * payment * invM + 0.0; }

struct LastSurvivorFactors {
    double R = 1.0, P = 1.0, O = 1.0, Q = 1.0;
};

LastSurvivorFactors FactorsFor(std::int32_t mode, const qnSurvivorship& w1, const qnSurvivorship& w2) {
    LastSurvivorFactors x;
    if (mode == qnModeApplyMortality) {
        x.R = Ratio(w1.Lu(), w1.Lx());
        x.P = Ratio(w2.Lu(), w2.Lx());
        x.O = x.R * x.P;
    } else if (mode == qnModeLife1) {
        x.R = x.P = x.O = x.Q = Ratio(w1.Lu(), w1.Lx());
    } else if (mode == qnModeLife2) {
        x.R = x.P = x.O = x.Q = Ratio(w2.Lu(), w2.Lx());
    }
    return x;
}

// ct1 p1 R + ct2 p2 P + U p1 p2 O with p = a + d j on a run; a life that
// takes no part has p = 0.
struct LastSurvivorPayments {
    LastSurvivorFactors x;
    double inv1, inv2, ct1, ct2, U, M, cola;
    std::int32_t last;
    double First(std::int32_t k, double f, bool on1, bool on2, const qnSurvivorship& w1,
                 const qnSurvivorship& w2) const {
        const double p1 = on1 ? w1.Lt() * inv1 : 0.0;
        const double p2 = on2 ? w2.Lt() * inv2 : 0.0;
        const double share = cola * (k == last ? M : 1.0);
        return f * share * (ct1 * (p1 * x.R) + ct2 * (p2 * x.P) + U * (p1 * p2 * x.O));
    }
    RunTerms Run(bool on1, bool on2, const qnSurvivorship& w1, const qnSurvivorship& w2) const {
        const double a1 = on1 ? w1.Lt() * inv1 : 0.0, a2 = on2 ? w2.Lt() * inv2 : 0.0;
        const double d1 = on1 ? w1.StepSize() * inv1 : 0.0, d2 = on2 ? w2.StepSize() * inv2 : 0.0;
        const double u = U * x.O;
        return {cola * (ct1 * x.R * a1 + ct2 * x.P * a2 + u * a1 * a2),
                cola * (ct1 * x.R * d1 + ct2 * x.P * d2 + u * (a1 * d2 + a2 * d1)), cola * u * d1 * d2};
    }
};

double LastSurvivorByRuns(const qnPaymentSchedule& s1, const qnPaymentSchedule& s2, qnPaymentIterator& it,
                          qnSurvivorship& w1, qnSurvivorship& w2, std::int32_t mode, double ct1, double ct2) {
    const bool alive1 = w1.Lu() != 0.0, alive2 = w2.Lu() != 0.0;
    const std::int32_t n1 = alive1 ? s1.paymentCount : 0;
    const std::int32_t n2 = alive2 ? s2.paymentCount : 0;
    const double lw1 = alive1 ? s1.lastWeight : 0.0;
    const double lw2 = alive2 ? s2.lastWeight : 0.0;
    const LastSurvivorPayments family{FactorsFor(mode, w1, w2),
                                      alive1 ? 1.0 / w1.Lu() : 0.0,
                                      alive2 ? 1.0 / w2.Lu() : 0.0,
                                      ct1,
                                      ct2,
                                      1.0 - ct1 - ct2,
                                      n1 > n2 ? lw1 : n2 > n1 ? lw2 : std::max(lw1, lw2),
                                      it.Cola(),
                                      it.Remaining() - 1};
    return SumByRuns(family, it, it.V(), w1, n1, w2, n2) * it.Period();
}

template <qnDetailCells Cells>
double LastSurvivorLoop(const qnPaymentSchedule& s1, const qnPaymentSchedule& s2, const qnPaymentIterator& iterator,
                        const qnSurvivorship& walker1, const qnSurvivorship& walker2, qnDetailRecord* detail,
                        std::int32_t b, double c, std::int32_t mode, double ct1, double ct2) {
    // The walk goes on copies in locals, which the compiler keeps in
    // registers; the callers' iterator and walkers stay where they stand.
    qnPaymentIterator it = iterator;
    qnSurvivorship w1 = walker1, w2 = walker2;
    // A life dead at its start takes no part.
    const bool alive1 = w1.Lu() != 0.0, alive2 = w2.Lu() != 0.0;
    std::int32_t n1 = alive1 ? s1.paymentCount : 0;
    std::int32_t n2 = alive2 ? s2.paymentCount : 0;
    const double lw1 = alive1 ? s1.lastWeight : 0.0;
    const double lw2 = alive2 ? s2.lastWeight : 0.0;
    const double M = n1 > n2 ? lw1 : n2 > n1 ? lw2 : std::max(lw1, lw2);
    const LastSurvivorFactors x = FactorsFor(mode, w1, w2);
    const double inv1 = alive1 ? 1.0 / w1.Lu() : 0.0;
    const double inv2 = alive2 ? 1.0 / w2.Lu() : 0.0;
    const double U = 1.0 - ct1 - ct2;
    const std::int32_t last = it.Remaining() - 1;
    const double invM = it.Period();
    double sum = 0.0;
    const double vLast = it.V();
    for (;;) {
        const std::int32_t k = it.Index();
        const bool isLast = k == last;
        const double p1 = k < n1 ? w1.Lt() * inv1 : 0.0;
        const double p2 = k < n2 ? w2.Lt() * inv2 : 0.0;
        const double weight = isLast ? M : 1.0;
        double a1, a2, a12;
        if (k > b) {
            a1 = p1 * x.R;
            a2 = p2 * x.P;
            a12 = p1 * p2 * x.O;
        } else if (k == b) {
            if (c >= (isLast ? M : 1.0)) {
                a1 = a2 = a12 = x.Q;
            } else {
                const double live = isLast ? (M - c) / M : 1.0 - c;
                const double certain = isLast ? x.Q * c / M : x.Q * c;
                a1 = p1 * x.R * live + certain;
                a2 = p2 * x.P * live + certain;
                a12 = p1 * p2 * x.O * live + certain;
            }
        } else {
            a1 = a2 = a12 = x.Q;
        }
        const double share = it.Cola() * weight;
        const double term = it.V() * share * (ct1 * a1 + ct2 * a2 + U * a12);
        sum += term;
        if constexpr (Cells != qnDetailCells::None) {
            double* r = qnDetailPaymentRow<Cells>(detail, k, qnLastSurvivorAnnuityColumns);
            const double t = it.Time();
            using namespace layout::joint_survivor;
            r[kTime] = t;
            r[kAge1] = s1.age + t;
            r[kAge2] = s2.age + t;
            r[kLife1Payment] = ct1 * share * invM;
            r[kLife2Payment] = ct2 * share * invM;
            r[kJointPayment] = JointPayment(U, share, invM);
            r[kLife1Survival] = a1;
            r[kLife2Survival] = a2;
            r[kJointSurvival] = a12;
            r[kDiscount] = it.V();
            r[kPaymentValue] = term * invM;
        }
        if (!it.Next()) break;
        qnSurvivorship::StepBoth(w1, n1, w2, n2);
    }
    if constexpr (Cells != qnDetailCells::None)
        qnDetailClearAfterLast<Cells>(detail, last + 1, qnLastSurvivorAnnuityColumns, layout::joint_survivor::kDiscount,
                                      vLast);
    return sum * invM;
}

// Certain payments: Detail rows per family, no row cleared after the last.
enum class CertainFamily { Single, Joint, LastSurvivor };

constexpr std::int32_t CertainColumns(CertainFamily family) {
    return family == CertainFamily::Single  ? qnSingleAnnuityColumns
           : family == CertainFamily::Joint ? qnJointAnnuityColumns
                                            : qnLastSurvivorAnnuityColumns;
}

// `sink` takes a single life's payments (RecordRows or FoldRows); the other
// families write their own columns in the sink's record.
template <class Sink, CertainFamily Family>
[[gnu::always_inline]] inline double CertainLoop(double age2, const qnPaymentSchedule& s,
                                                 const qnPaymentIterator& iterator, Sink sink, double weight1,
                                                 double weight2, double ct1, double ct2) {
    qnPaymentIterator it = iterator;  // in locals, as for the life loops
    const std::int32_t last = it.Remaining() - 1;
    const double invM = it.Period();
    const double product = weight1 * weight2;
    double sum = 0.0;
    for (;;) {
        const std::int32_t k = it.Index();
        const double payment = (k == last ? s.lastWeight : 1.0) * it.Cola();
        const double term = payment * it.V() * product;
        sum += term;
        if constexpr (Sink::kWrites) {
            const double t = it.Time();
            if constexpr (Family == CertainFamily::Single) {
                sink.Payment(k, t, payment * invM, weight1, it.V(), term * invM);
            } else if constexpr (Family == CertainFamily::Joint) {
                double* r = qnDetailPaymentRow<Sink::kCells>(sink.at, k, CertainColumns(Family));
                using namespace layout::joint_life;
                r[kTime] = t;
                r[kAge1] = sink.age + t;
                r[kAge2] = age2 + t;
                r[kPayment] = payment * invM;
                r[kSurvival1] = weight1;
                r[kSurvival2] = weight2;
                r[kDiscount] = it.V();
                r[kPaymentValue] = term * invM;
            } else {
                double* r = qnDetailPaymentRow<Sink::kCells>(sink.at, k, CertainColumns(Family));
                using namespace layout::joint_survivor;
                r[kTime] = t;
                r[kAge1] = sink.age + t;
                r[kAge2] = age2 + t;
                r[kLife1Payment] = ct1 * payment * invM;
                r[kLife2Payment] = ct2 * payment * invM;
                r[kJointPayment] = JointPayment(1.0 - ct1 - ct2, payment, invM);
                r[kLife1Survival] = r[kLife2Survival] = r[kJointSurvival] = product;
                r[kDiscount] = it.V();
                r[kPaymentValue] = term * invM;
            }
        }
        if (!it.Next()) break;
    }
    return sum * invM;
}

template <CertainFamily Family>
double RunCertain(double age1, double age2, const qnPaymentSchedule& s, qnPaymentIterator& it,
                  qnDetailRecord* detail, double weight1, double weight2, double ct1, double ct2) {
    if (detail == nullptr)
        return Checked(CertainLoop<RecordRows<qnDetailCells::None>, Family>(age2, s, it, {detail, age1}, weight1,
                                                                           weight2, ct1, ct2));
    const std::int32_t G = it.Remaining();
    const qnDetailLayout layout(detail, CertainColumns(Family), G, s.lastPaymentTime, it.InArrear());
    if (!layout.Fits()) return qnFailureValue;
    detail->rowCount = G;
    const double value =
        layout.WalkClearsColumn()
            ? CertainLoop<RecordRows<qnDetailCells::WithColumn>, Family>(age2, s, it, {detail, age1}, weight1,
                                                                          weight2, ct1, ct2)
            : CertainLoop<RecordRows<qnDetailCells::Family>, Family>(age2, s, it, {detail, age1}, weight1, weight2,
                                                                      ct1, ct2);
    layout.WriteColumn(it.InterestSchedule());
    return Checked(value);
}

}  // namespace

double qnLifeAnnuityCore(const qnPaymentSchedule& schedule, qnPaymentIterator& iterator, qnSurvivorship& walker,
                         qnDetailRecord* detail, std::int32_t b, double c, std::int32_t mode) {
    if (walker.Lx() == 0.0)
        return qnDetailZeroSingle(qnStepToFirstPayment(iterator), schedule.age, schedule.startAge, 300.0, schedule.m,
                                  iterator.InArrear(), detail);
    if (detail == nullptr) {
        if (qnLifeAnnuityByYearApplies(iterator, walker, b))
            return Checked(qnLifeAnnuityByYear(schedule, iterator, walker, mode));
        return Checked(LifeLoop(schedule, iterator, walker, RecordRows<qnDetailCells::None>{detail, schedule.age}, b,
                                c, mode));
    }
    const std::int32_t G = iterator.Remaining();
    const qnDetailLayout layout(detail, qnSingleAnnuityColumns, G + 1, schedule.lastPaymentTime, iterator.InArrear());
    if (!layout.Fits()) return qnFailureValue;
    detail->rowCount = G;
    const double value =
        layout.WalkClearsColumn()
            ? LifeLoopPutting(schedule, iterator, walker, RecordRows<qnDetailCells::WithColumn>{detail, schedule.age},
                              b, c, mode)
            : LifeLoopPutting(schedule, iterator, walker, RecordRows<qnDetailCells::Family>{detail, schedule.age}, b,
                              c, mode);
    layout.WriteColumn(iterator.InterestSchedule());
    return Checked(value);
}

double qnJointAnnuityCore(const qnPaymentSchedule& schedule1, const qnPaymentSchedule& schedule2,
                          qnPaymentIterator& iterator, qnSurvivorship& walker1, qnSurvivorship& walker2,
                          qnDetailRecord* detail, std::int32_t b, double c, std::int32_t mode) {
    if (walker1.Lx() == 0.0 || walker2.Lx() == 0.0 || (schedule1.paymentCount == 0 && schedule2.paymentCount == 0))
        return qnDetailZeroJoint(qnStepToFirstPayment(iterator), schedule1.age, schedule1.startAge, schedule2.startAge,
                                 schedule1.m, iterator.InArrear(), detail);
    if (detail == nullptr) {
        if (b < 0 && RunSumsApply(iterator) && walker1.Walking() && walker2.Walking())
            return Checked(JointByRuns(schedule1, schedule2, iterator, walker1, walker2, mode));
        return Checked(
            JointLoop<qnDetailCells::None>(schedule1, schedule2, iterator, walker1, walker2, detail, b, c, mode));
    }
    const std::int32_t G = iterator.Remaining();
    const qnDetailLayout layout(detail, qnJointAnnuityColumns, G + 1, iterator.Schedule()->lastPaymentTime,
                                iterator.InArrear());
    if (!layout.Fits()) return qnFailureValue;
    detail->rowCount = G;
    const double value =
        layout.WalkClearsColumn()
            ? JointLoop<qnDetailCells::WithColumn>(schedule1, schedule2, iterator, walker1, walker2, detail, b, c, mode)
            : JointLoop<qnDetailCells::Family>(schedule1, schedule2, iterator, walker1, walker2, detail, b, c, mode);
    layout.WriteColumn(iterator.InterestSchedule());
    return Checked(value);
}

double qnLastSurvivorAnnuityCore(const qnPaymentSchedule& schedule1, const qnPaymentSchedule& schedule2,
                                 qnPaymentIterator& iterator, qnSurvivorship& walker1, qnSurvivorship& walker2,
                                 qnDetailRecord* detail, std::int32_t b, double c, std::int32_t mode,
                                 double continueTo1, double continueTo2) {
    if (detail == nullptr) {
        const bool walks1 = walker1.Lu() == 0.0 || walker1.Walking();
        const bool walks2 = walker2.Lu() == 0.0 || walker2.Walking();
        if (b < 0 && RunSumsApply(iterator) && walks1 && walks2)
            return Checked(LastSurvivorByRuns(schedule1, schedule2, iterator, walker1, walker2, mode, continueTo1,
                                              continueTo2));
        return Checked(LastSurvivorLoop<qnDetailCells::None>(schedule1, schedule2, iterator, walker1, walker2, detail,
                                                             b, c, mode, continueTo1, continueTo2));
    }
    const std::int32_t G = iterator.Remaining();
    const qnDetailLayout layout(detail, qnLastSurvivorAnnuityColumns, G + 1, iterator.Schedule()->lastPaymentTime,
                                iterator.InArrear());
    if (!layout.Fits()) return qnFailureValue;
    detail->rowCount = G;
    const double value =
        layout.WalkClearsColumn()
            ? LastSurvivorLoop<qnDetailCells::WithColumn>(schedule1, schedule2, iterator, walker1, walker2, detail, b,
                                                          c, mode, continueTo1, continueTo2)
            : LastSurvivorLoop<qnDetailCells::Family>(schedule1, schedule2, iterator, walker1, walker2, detail, b, c,
                                                      mode, continueTo1, continueTo2);
    layout.WriteColumn(iterator.InterestSchedule());
    return Checked(value);
}

double qnCertainAnnuityCore(double age, const qnPaymentSchedule& schedule, qnPaymentIterator& iterator,
                            qnDetailRecord* detail, double weight) {
    return RunCertain<CertainFamily::Single>(age, 0.0, schedule, iterator, detail, weight, 1.0, 0.0, 0.0);
}

double qnJointCertainAnnuityCore(double age1, double age2, const qnPaymentSchedule& schedule,
                                 qnPaymentIterator& iterator, qnDetailRecord* detail, double weight1,
                                 double weight2) {
    return RunCertain<CertainFamily::Joint>(age1, age2, schedule, iterator, detail, weight1, weight2, 0.0, 0.0);
}

double qnLastSurvivorCertainCore(double age1, double age2, const qnPaymentSchedule& schedule,
                                 qnPaymentIterator& iterator, qnDetailRecord* detail, double weight1, double weight2,
                                 double continueTo1, double continueTo2) {
    return RunCertain<CertainFamily::LastSurvivor>(age1, age2, schedule, iterator, detail, weight1, weight2,
                                                   continueTo1, continueTo2);
}

// The year fold's walks, apart from the cores the callers' records take,
// so that those keep their code as they were: each payment fed to the fold,
// then the yearly discounts of the walk's interest.
double qnLifeAnnuityForYearFold(const qnPaymentSchedule& schedule, qnPaymentIterator& iterator,
                                qnSurvivorship& walker, YearFold& fold, std::int32_t b, double c, std::int32_t mode) {
    if (walker.Lx() == 0.0) return fold.NoPayments(schedule.startAge - schedule.age, iterator.InterestSchedule());
    fold.Start(iterator.Remaining());
    const double value = LifeLoopPutting(schedule, iterator, walker, FoldRows{fold.Cells()}, b, c, mode);
    fold.Discounts(iterator.InterestSchedule(), schedule.lastPaymentTime);
    return Checked(value);
}

double qnCertainAnnuityForYearFold(const qnPaymentSchedule& schedule, qnPaymentIterator& iterator, YearFold& fold,
                                   double weight) {
    fold.Start(iterator.Remaining());
    const double value = CertainLoop<FoldRows, CertainFamily::Single>(0.0, schedule, iterator, FoldRows{fold.Cells()},
                                                                      weight, 1.0, 0.0, 0.0);
    fold.Discounts(iterator.InterestSchedule(), schedule.lastPaymentTime);
    return Checked(value);
}
