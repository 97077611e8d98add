// Annuity exports: certain annuities, single-life, joint-life and
// last-survivor annuities, each in the schedule flavour (qnx_) and the
// flat-rate flavour (qn_). Each export lays out the payment schedules, the
// iterator and the walkers and hands them to a calculation core; the rules
// here decide which schedules, which core and which shortcut apply.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "core/annuity_cores.h"
#include "core/certain_payments.h"
#include "core/exports_annuity_impl.h"
#include "core/exports_conventions.h"
#include "core/payment_iterator.h"
#include "core/payment_schedule.h"
#include "core/survivorship.h"
#include "core/table_ages.h"
#include "platform/entry/entry.h"
#include "platform/export.h"
#include "runtime/calc_constants.h"

// The shared header, so that the compiler holds every export to it.
#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace qn::core::detail {

namespace {

// The term given to every form without a payment term. The whole-life exports below also pass this
// same 300 as yearsPaid, and it becomes the schedule's term whenever termForm is false.
constexpr double kWholeLife = 300.0;
// Shorthand for qnFailureValue, the value returned on every failing path of the calculations
// below.
constexpr double F = qnFailureValue;

// Age at the first payment: the age, plus the deferral, plus one payment period when immediate.
// Example: age 65, deferred 10, m 12 and immediate give 75 + 1/12 ≈ 75.083; without immediate it
// is 75. Callers use it after any ShiftPastStart, so it reads the re-based deferral.
double StartOf(double age, const AnnuityArgs& a) {
    return age + a.deferred + (a.immediate ? 1.0 / a.m : 0.0);
}

// Builds the certain-period schedule from the same start as the life schedule, so the callers can
// compare payment counts and last weights between the two. The plain certain forms pass select age
// -1. A false return (InitCertain set error) makes every caller return F.
bool CertainSchedule(qnPaymentSchedule& certain, double selectAge, double age, double start, double years,
                     const AnnuityArgs& a) {
    certain.InitCertain(selectAge, age, start, years, a.m, 0, 30000, a.immediate);
    return certain.error == 0;
}

// Certain-payment weights of the two-life deferred forms by deferral mode.
void CertainWeights(std::int32_t mode, const qnSurvivorship& w1, const qnSurvivorship& w2, double& weight1,
                    double& weight2) {
    // Only the life named by the deferral mode has its survival over the deferral applied to the
    // certain payments. Under any other mode both weights stay 1.0, so the certain payments count
    // in full.
    weight1 = mode == qnModeLife1 ? w1.DeferralSurvival() : 1.0;
    weight2 = mode == qnModeLife2 ? w2.DeferralSurvival() : 1.0;
}

// Both lives' tables, taken in one order whatever names which life, and
// their ages placed on them.
bool OpenTwoLives(AnnuityArgs& a, TableHandle& table1, TableHandle& table2) {
    // Ages are placed only after both tables are found; when FindTwo fails, nothing is placed and
    // the caller returns F.
    if (!FindTwo(a.table1, a.table2, table1, table2)) return false;
    PlaceOnTable(a.age1, a.selectAge1);
    PlaceOnTable(a.age2, a.selectAge2);
    return true;
}

// Both lives' walkers kept in step, each built in place (declared cleared
// and filled later, a walker takes a block store on every call): both stand
// on the same payment, the last of the schedule whose last payment comes
// first.
struct LockstepWalkers {
    // Built in the member initializer list, so each walker is constructed once from its schedule
    // and table.
    qnSurvivorship life1, life2;
    LockstepWalkers(const qnPaymentSchedule& s1, const qnSurvivorshipTable& view1, const qnPaymentSchedule& s2,
                   const qnSurvivorshipTable& view2, bool deferred, std::int32_t mode)
        : life1(s1, view1, deferred, mode), life2(s2, view2, deferred, mode) {
        // Align runs in the body, after both members exist, because it reads life2 and needs both
        // schedules' payment counts.
        life1.Align(life2, s1.paymentCount, s2.paymentCount);
    }
};

}  // namespace

// A deferral of zero or more passes unchanged. A negative one down to -kLongestPast is a start
// already past: qnPaymentsFromNow gets the deferral, and the certain period and term through
// pointers (null when the form has none), and returns a new clock. A deferral below -kLongestPast
// fails, and the caller returns F.
bool ShiftPastStart(double& deferral, double* certain, double* term, bool& immediate, std::int32_t m,
                    qnColaClock& clock, std::int32_t& mode) {
    if (!(deferral < 0.0)) return true;
    if (!(deferral >= -kLongestPast)) return false;
    // The shift is saved before the clock is replaced and put back after, so a shift set by the
    // caller (SingleLifeFolds::Fold sets one) survives the re-basing.
    const double shift = clock.shift;
    clock = qnPaymentsFromNow(deferral, certain, term, immediate, m);
    clock.shift = shift;
    // A re-based calculation always runs under qnModeApplyMortality, whatever deferral mode was
    // asked for.
    mode = qnModeApplyMortality;
    return true;
}

namespace {

// Whether a single-life calculation may run: the set-up succeeded and the
// record and the arguments pass their checks.
[[gnu::always_inline]] inline bool SingleLifeAccepted(const AnnuityArgs& a) {
    // The checks short-circuit in this order, so the record and argument checks run only after the
    // set-up succeeded.
    return SetupReady() && DetailAccepted(a.detail) && QuickArgumentsValid(a);
}

// The single-life forms on the life's table, their arguments checked, their
// payments written to the caller's record (Out = qnDetailRecord: the record
// in `a`) or fed to a year fold: two instances, so that the callers' one
// keeps its code as it was.
template <class Out>
[[gnu::always_inline]] inline double SingleLifeOn(SingleForm form, AnnuityArgs& a, const qnSurvivorshipTable& view,
                                                  [[maybe_unused]] Out* out) {
    // kFold selects the fold branches at compile time. The qnDetailRecord instance gets out ==
    // nullptr and dereferences it nowhere, because if constexpr discards the fold branches there.
    constexpr bool kFold = std::is_same_v<Out, YearFold>;
    // Each form is classed by three flags: mnaxc is in all three lists and ax in none. certainForm
    // is a mutable local so the shortcuts below can drop it without changing form, which still
    // decides the select age at the certain schedule.
    const bool deferredForm =
        form == SingleForm::nax || form == SingleForm::mnax || form == SingleForm::naxc || form == SingleForm::mnaxc;
    const bool termForm =
        form == SingleForm::axn || form == SingleForm::mnax || form == SingleForm::axnc || form == SingleForm::mnaxc;
    bool certainForm =
        form == SingleForm::axc || form == SingleForm::axnc || form == SingleForm::naxc || form == SingleForm::mnaxc;
    // Forms without a deferral ignore the caller's deferral and mode, so a stray value in the
    // arguments can neither shift nor weight their payments.
    if (!deferredForm) {
        a.deferred = 0.0;
        a.mode = qnModeApplyMortality;
    }
    // Without a certain period the temporary forms are the plain ones.
    if (form == SingleForm::mnaxc && a.certain == 0.0) certainForm = false;
    // For axnc a zero payment term also drops the certain part. mnaxc drops it only when certain
    // is 0, so mnaxc with paid 0 keeps its certain form.
    if (form == SingleForm::axnc && std::min(a.certain, a.paid) == 0.0) certainForm = false;

    PlaceOnTable(a.age1, a.selectAge1);
    // Forms without a term run for kWholeLife years.
    double term = termForm ? a.paid : kWholeLife;
    // The certain period is capped at the payment term: certain 15 and paid 10 give certain 10.
    if (certainForm && termForm) a.certain = std::min(a.certain, a.paid);

    // Only deferred forms are re-based. Null pointers keep qnPaymentsFromNow away from a certain
    // period or term that the form does not have.
    if (deferredForm && !ShiftPastStart(a.deferred, certainForm ? &a.certain : nullptr, termForm ? &term : nullptr,
                                        a.immediate, a.m, a.clock, a.mode))
        return F;
    const double start = StartOf(a.age1, a);
    // The life schedule runs from start for term years at a.m payments a year, read from the view
    // at the (select) age.
    qnPaymentSchedule life = view.Schedule(a.selectAge1, a.age1, start, term, a.m, a.immediate);
    if (life.error) return F;

    // b and c stay -1 and 0.0 without a certain period. Otherwise they hand the last certain
    // payment's index and weight to the life core. Example: 120 certain payments give b = 119.
    std::int32_t b = -1;
    double c = 0.0;
    if (certainForm) {
        qnPaymentSchedule certain;
        // axc builds its certain schedule with select age -1, and every other certain form uses
        // the life's select age.
        const double select = form == SingleForm::axc ? -1.0 : a.selectAge1;
        if (!CertainSchedule(certain, select, a.age1, start, a.certain, a)) return F;
        // The certain payments alone make the value, and no life core runs, when they outnumber
        // the life payments or when there are any while the life schedule starts beyond its end.
        if (life.paymentCount < certain.paymentCount || (certain.paymentCount > 0 && life.startBeyondEnd)) {
            double weight = 1.0;
            // The weight is 1.0 except under qnModeLife1. There the certain payments are weighted
            // by survival over the deferral, read from a walker set up by InitDeferred, or by 0
            // when the life starts beyond its end.
            if (a.mode == qnModeLife1) {
                weight = 0.0;
                if (!life.startBeyondEnd) {
                    qnSurvivorship walker;
                    walker.InitDeferred(life, view, a.mode);
                    weight = walker.DeferralSurvival();
                }
            }
            qnPaymentIterator it(a.interest, a.cola, certain, a.immediate, a.clock);
            if constexpr (kFold)
                return qnCertainAnnuityForYearFold(certain, it, *out, weight);
            else
                return qnCertainAnnuityCore(a.age1, certain, it, a.detail, weight);
        }
        b = certain.paymentCount - 1;
        c = certain.lastWeight;
    }
    qnPaymentIterator it(a.interest, a.cola, life, a.immediate, a.clock);
    // A life that starts beyond its end pays nothing. The fold is told there are no payments, with
    // the years to start (start - age), and the record gets the zero rows from the step to the
    // first payment.
    if (life.startBeyondEnd) {
        if constexpr (kFold)
            return out->NoPayments(start - a.age1, it.InterestSchedule());
        else
            return qnDetailZeroSingle(qnStepToFirstPayment(it), a.age1, start, term, a.m, it.InArrear(), a.detail);
    }
    // The walker is built only on this path, after every shortcut, and b and c tell the core where
    // the certain payments end.
    qnSurvivorship walker(life, view, deferredForm, a.mode);
    if constexpr (kFold)
        return qnLifeAnnuityForYearFold(life, it, walker, *out, b, c, a.mode);
    else
        return qnLifeAnnuityCore(life, it, walker, a.detail, b, c, a.mode);
}

}  // namespace

// Checks run before the table lookup. The TableHandle lives to the end of the call, so the view
// handed to SingleLifeOn is the open table's for all of its work.
double SingleLifeAnnuity(SingleForm form, AnnuityArgs& a) {
    if (!SingleLifeAccepted(a)) return F;
    TableHandle table;
    if (!table.Find(a.table1)) return F;
    return SingleLifeOn<qnDetailRecord>(form, a, table.View(), nullptr);
}

// valid_ is computed once, from the base arguments' checks and the view's own validity, so each
// Fold call needs only one test.
SingleLifeFolds::SingleLifeFolds(const AnnuityArgs& a, const qnSurvivorshipTable& view)
    : base_(a), view_(view), valid_(SingleLifeAccepted(a) && view.Valid()) {}

// Each call works on a copy of base_, so the rewrites of deferral, certain, mode and clock made by
// the form rules and ShiftPastStart never reach the next call. It always runs mnaxc, and a certain
// of 0 makes that the plain deferred temporary form.
double SingleLifeFolds::Fold(double deferral, double certain, double paid, double shift, YearFold& fold) const {
    if (!valid_) return F;
    AnnuityArgs a = base_;
    a.deferred = deferral;
    a.certain = certain;
    a.paid = paid;
    a.clock.shift = shift;
    return SingleLifeOn(SingleForm::mnaxc, a, view_, &fold);
}

// Follows SingleLifeOn's steps for two lives: class the form, open both tables, build both
// schedules, then choose among the zero path, the certain-only core and the joint core.
double JointLifeAnnuity(JointForm form, AnnuityArgs& a) {
    if (!SetupReady() || !DetailAccepted(a.detail)) return F;
    if (!QuickArgumentsValid(a)) return F;
    const bool deferredForm =
        form == JointForm::naxy || form == JointForm::mnaxy || form == JointForm::naxyc || form == JointForm::mnaxyc;
    const bool termForm =
        form == JointForm::axyn || form == JointForm::mnaxy || form == JointForm::axync || form == JointForm::mnaxyc;
    if (!deferredForm) {
        a.deferred = 0.0;
        a.mode = qnModeApplyMortality;
    }
    // Unlike the single-life rule, form itself becomes axyn here, so the last-weight matching
    // below and certainForm both treat the call as axyn, and it never reaches the switch.
    if (form == JointForm::axync && std::min(a.certain, a.paid) == 0.0) form = JointForm::axyn;
    const bool certainForm =
        form == JointForm::axyc || form == JointForm::axync || form == JointForm::naxyc || form == JointForm::mnaxyc;

    TableHandle table1, table2;
    if (!OpenTwoLives(a, table1, table2)) return F;
    const qnSurvivorshipTable& view1 = table1.View();
    const qnSurvivorshipTable& view2 = table2.View();
    double term = termForm ? a.paid : kWholeLife;
    if (certainForm && termForm) a.certain = std::min(a.certain, a.paid);

    if (deferredForm && !ShiftPastStart(a.deferred, certainForm ? &a.certain : nullptr, termForm ? &term : nullptr,
                                        a.immediate, a.m, a.clock, a.mode))
        return F;
    const double start1 = StartOf(a.age1, a);
    const double start2 = StartOf(a.age2, a);
    qnPaymentSchedule s1 = view1.Schedule(a.selectAge1, a.age1, start1, term, a.m, a.immediate);
    if (s1.error) return F;
    // Without a certain period life 2 is followed only as long as life 1.
    const double term2 = certainForm ? term : (s1.paymentCount + s1.lastWeight) / a.m;
    qnPaymentSchedule s2 = view2.Schedule(a.selectAge2, a.age2, start2, term2, a.m, a.immediate);
    if (s2.error) return F;

    // Without a certain period (and for axync), the schedule with more payments takes the shorter
    // one's last weight, and equal counts both take the smaller. Example: counts 10 and 12 with
    // weights 0.3 and 0.8 leave s2's last weight at 0.3.
    if (!certainForm || form == JointForm::axync) {
        if (s1.paymentCount > s2.paymentCount) {
            s1.lastWeight = s2.lastWeight;
        } else if (s1.paymentCount < s2.paymentCount) {
            s2.lastWeight = s1.lastWeight;
        } else {
            s1.lastWeight = s2.lastWeight = std::min(s1.lastWeight, s2.lastWeight);
        }
    }
    // The governing schedule is the one whose last payment comes first; on a tie it is s2. The
    // iterators of the zero path and the joint core both step over it.
    const qnPaymentSchedule& governing = s2.lastPaymentTime > s1.lastPaymentTime ? s1 : s2;
    const bool eitherBeyond = s1.startBeyondEnd || s2.startBeyondEnd;

    // The lambdas defer building walkers and iterators, so the zero and certain-only paths never
    // construct walkers. Each call builds a fresh iterator.
    const auto walkers = [&] { return LockstepWalkers(s1, view1, s2, view2, deferredForm, a.mode); };
    auto zero = [&] {
        qnPaymentIterator it(a.interest, a.cola, governing, a.immediate, a.clock);
        return qnDetailZeroJoint(qnStepToFirstPayment(it), a.age1, start1, start2, a.m, it.InArrear(), a.detail);
    };
    auto jointCore = [&](LockstepWalkers& w, std::int32_t b, double c) {
        qnPaymentIterator it(a.interest, a.cola, governing, a.immediate, a.clock);
        return qnJointAnnuityCore(s1, s2, it, w.life1, w.life2, a.detail, b, c, a.mode);
    };

    // Without a certain period, a schedule starting beyond its end on either life sends the call
    // to the zero path.
    if (!certainForm) {
        if (eitherBeyond) return zero();
        LockstepWalkers w = walkers();
        return jointCore(w, -1, 0.0);
    }

    // The certain schedule is built on life 1's age and start, so weights and the comparisons
    // below refer to life 1's timing.
    qnPaymentSchedule certain;
    const double select = form == JointForm::axyc ? -1.0 : a.selectAge1;
    if (!CertainSchedule(certain, select, a.age1, start1, a.certain, a)) return F;
    auto certainCore = [&](double weight1, double weight2) {
        qnPaymentIterator it(a.interest, a.cola, certain, a.immediate, a.clock);
        return qnJointCertainAnnuityCore(a.age1, a.age2, certain, it, a.detail, weight1, weight2);
    };
    // The certain payments outlast when they outnumber the governing schedule's payments, or when
    // there are any while either life starts beyond its end.
    const bool certainOutlasts = governing.paymentCount < certain.paymentCount ||
                                 (certain.paymentCount > 0 && eitherBeyond);
    switch (form) {
        case JointForm::axyc: {
            // Time of the last certain payment after the start, with payments 1/m apart: 121
            // payments at m 12 give 10 years. If either life then reaches one past its table's
            // last age (start 80 against lastAge 89), the certain payments alone count, weighted
            // 1.0.
            const double lastCertain = (certain.paymentCount - 1.0) / a.m;
            if (a.certain > 0.0 &&
                (start1 + lastCertain >= view1.lastAge + 1.0 || start2 + lastCertain >= view2.lastAge + 1.0))
                return certainCore(1.0, 1.0);
            // Otherwise a governing schedule starting beyond its end gives zero, and any other
            // case leaves the switch for the joint core.
            if (governing.startBeyondEnd) return zero();
            break;
        }
        case JointForm::axync:
            // axync takes no deferral, so its certain-only value is unweighted.
            if (certainOutlasts) return certainCore(1.0, 1.0);
            if (eitherBeyond) return zero();
            break;
        default: {  // naxyc, mnaxyc: the walkers first, then the rule
            // The deferred certain forms build the walkers before choosing, because CertainWeights
            // needs their deferral survival. The same walkers then serve the joint core when the
            // certain payments do not outlast.
            LockstepWalkers w = walkers();
            if (certainOutlasts) {
                double weight1 = 1.0, weight2 = 1.0;
                CertainWeights(a.mode, w.life1, w.life2, weight1, weight2);
                return certainCore(weight1, weight2);
            }
            return jointCore(w, certain.paymentCount - 1, certain.lastWeight);
        }
    }
    // axyc and axync calls that reach here build their walkers only now.
    LockstepWalkers w = walkers();
    return jointCore(w, certain.paymentCount - 1, certain.lastWeight);
}

// Same order of steps as JointLifeAnnuity. a.continueTo1 and a.continueTo2 are passed to every
// core and zero path.
double LastSurvivorAnnuity(LastSurvivorForm form, AnnuityArgs& a) {
    using L = LastSurvivorForm;
    if (!SetupReady() || !DetailAccepted(a.detail)) return F;
    if (!QuickArgumentsValid(a)) return F;
    const bool deferredForm = form == L::nLSA || form == L::mnLSA || form == L::nLSAc || form == L::mnLSAc;
    const bool termForm = form == L::LSAn || form == L::mnLSA || form == L::LSAnc || form == L::mnLSAc;
    const bool certainForm = form == L::LSAc || form == L::LSAnc || form == L::nLSAc || form == L::mnLSAc;
    if (!deferredForm) {
        a.deferred = 0.0;
        a.mode = qnModeApplyMortality;
    }

    TableHandle table1, table2;
    if (!OpenTwoLives(a, table1, table2)) return F;
    const qnSurvivorshipTable& view1 = table1.View();
    const qnSurvivorshipTable& view2 = table2.View();
    double term = termForm ? a.paid : kWholeLife;
    if (certainForm && termForm) a.certain = std::min(a.certain, a.paid);

    // A deferred temporary last-survivor annuity is not re-based: a start
    // before the ages makes its schedules fail.
    if (deferredForm && form != L::mnLSA &&
        !ShiftPastStart(a.deferred, certainForm ? &a.certain : nullptr, termForm ? &term : nullptr, a.immediate,
                        a.m, a.clock, a.mode))
        return F;
    const double start1 = StartOf(a.age1, a);
    const double start2 = StartOf(a.age2, a);
    qnPaymentSchedule s1 = view1.Schedule(a.selectAge1, a.age1, start1, term, a.m, a.immediate);
    if (s1.error) return F;
    // Life 2 gets the same term as life 1, not a term cut to life 1's schedule as in
    // JointLifeAnnuity.
    qnPaymentSchedule s2 = view2.Schedule(a.selectAge2, a.age2, start2, term, a.m, a.immediate);
    if (s2.error) return F;
    // The governing schedule here is the one whose last payment comes later; on a tie it is s2.
    const qnPaymentSchedule& governing = s1.lastPaymentTime > s2.lastPaymentTime ? s1 : s2;
    // Only both lives starting beyond their ends counts as no life payments. nothingPaid holds
    // just for term forms with a zero payment term.
    const bool bothBeyond = s1.startBeyondEnd && s2.startBeyondEnd;
    const bool nothingPaid = termForm && a.paid == 0.0;

    // One iterator over the governing schedule, shared by the zero path and the life core. Each
    // return path uses it only once.
    qnPaymentIterator it(a.interest, a.cola, governing, a.immediate, a.clock);
    // The walkers are default-built and filled by walk only on the paths that need them.
    qnSurvivorship w1, w2;
    auto zero = [&] {
        return qnDetailZeroLastSurvivor(qnStepToFirstPayment(it), a.age1, start1, start2, a.continueTo1, a.continueTo2,
                                        a.m, it.InArrear(), a.detail);
    };
    auto walk = [&] {
        Walk(w1, s1, view1, deferredForm, a.mode);
        Walk(w2, s2, view2, deferredForm, a.mode);
    };
    if (!certainForm) {
        // Without a certain period, no life payments or a zero term go to the zero path; otherwise
        // b = -1 and c = 0.0 mark no certain payments.
        if (bothBeyond || nothingPaid) return zero();
        walk();
        return qnLastSurvivorAnnuityCore(s1, s2, it, w1, w2, a.detail, -1, 0.0, a.mode, a.continueTo1,
                                         a.continueTo2);
    }

    qnPaymentSchedule certain;
    // As in the joint form, only LSAc builds its certain schedule with select age -1.
    const double select = form == L::LSAc ? -1.0 : a.selectAge1;
    if (!CertainSchedule(certain, select, a.age1, start1, a.certain, a)) return F;
    auto certainCore = [&](double weight1, double weight2) {
        qnPaymentIterator certainIt(a.interest, a.cola, certain, a.immediate, a.clock);
        return qnLastSurvivorCertainCore(a.age1, a.age2, certain, certainIt, a.detail, weight1, weight2,
                                         a.continueTo1, a.continueTo2);
    };
    const bool certainPays = certain.paymentCount > 0;
    switch (form) {
        case L::LSAc:
            // LSAc: with no life payments, the value is zero when the certain schedule pays
            // nothing and the certain value otherwise. It is also certain-only when the last
            // certain payment time, counted from each life's age, lies past both lives'
            // lastTimeBeforeEnd.
            if (bothBeyond && !certainPays) return zero();
            if ((bothBeyond && certainPays) || (a.age1 + certain.lastPaymentTime > s1.lastTimeBeforeEnd &&
                                                a.age2 + certain.lastPaymentTime > s2.lastTimeBeforeEnd))
                return certainCore(1.0, 1.0);
            break;
        case L::LSAnc:
            // LSAnc: zero when both lives start beyond their ends with no certain period, or when
            // the term is zero. It is certain-only when there are certain payments but no life
            // payments, or when both lives' last payments come before the certain period's last.
            if ((bothBeyond && a.certain == 0.0) || nothingPaid) return zero();
            if ((bothBeyond && certainPays) || (s1.lastPaymentTime < certain.lastPaymentTime &&
                                                s2.lastPaymentTime < certain.lastPaymentTime))
                return certainCore(1.0, 1.0);
            break;
        default: {  // nLSAc, mnLSAc
            // nLSAc is zero only with no life or certain payments. mnLSAc is zero under LSAnc's
            // zero rule.
            const bool zeroValue = form == L::nLSAc ? (bothBeyond && !certainPays)
                                                    : ((bothBeyond && a.certain == 0.0) || nothingPaid);
            if (zeroValue) return zero();
            // When the certain schedule outnumbers the governing one, or pays while both lives
            // start beyond their ends, the lives are walked only to weight the certain payments by
            // deferral survival.
            if (governing.paymentCount < certain.paymentCount || (certainPays && bothBeyond)) {
                walk();
                double weight1 = 1.0, weight2 = 1.0;
                CertainWeights(a.mode, w1, w2, weight1, weight2);
                return certainCore(weight1, weight2);
            }
            break;
        }
    }
    // Every case that leaves the switch walks both lives and hands the last certain payment's
    // index and weight to the core.
    walk();
    return qnLastSurvivorAnnuityCore(s1, s2, it, w1, w2, a.detail, certain.paymentCount - 1, certain.lastWeight,
                                     a.mode, a.continueTo1, a.continueTo2);
}

// A certain annuity needs no tables and no set-up: only the record, frequency, interest and cola
// are checked.
double CertainAnnuity(double deferred, double paid, std::int32_t m, const qnRateSchedule* interest,
                      const qnRateSchedule* cola, bool immediate, qnDetailRecord* detail) {
    if (!DetailAccepted(detail) || !ValidFrequency(m) || !ValidInterest(interest) || !ValidCola(cola)) return F;
    // The mode is local and dropped after the shift; ShiftPastStart needs somewhere to write it.
    std::int32_t mode = 0;
    qnColaClock clock;
    // paid goes in as the term and no certain pointer is given, so a start in the past has only
    // the deferral and the payment term re-based.
    if (!ShiftPastStart(deferred, nullptr, &paid, immediate, m, clock, mode)) return F;
    qnPaymentSchedule schedule;
    // Example: deferred 5, m 4 and immediate give a first payment at 5.25; without immediate it is
    // at 5.
    schedule.SetCertainOnly(deferred + (immediate ? 1.0 / m : 0.0), paid, m);
    if (schedule.error) return F;
    qnPaymentIterator it(interest, cola, schedule, immediate, clock);
    double sum;
    // Without a record the payments are summed with no cells written.
    if (detail == nullptr) {
        sum = CertainPayments<qnDetailCells::None>(it, schedule, m, detail);
    } else {
        // One row per remaining payment. When the layout does not fit, F is returned before
        // rowCount or any cell is written.
        const std::int32_t count = it.Remaining();
        const qnDetailLayout rows(detail, layout::certain::kColumns, count, schedule.lastPaymentTime, it.InArrear());
        if (!rows.Fits()) return F;
        detail->rowCount = count;
        // The row writer is chosen by whether the walk itself clears the column, and the interest
        // column is written after the rows.
        sum = rows.WalkClearsColumn() ? CertainPaymentsWritingRows<qnDetailCells::WithColumn>(it, schedule, m, detail)
                                      : CertainPaymentsWritingRows<qnDetailCells::Family>(it, schedule, m, detail);
        rows.WriteColumn(interest);
    }
    // Any non-finite sum, from overflow or a bad rate, becomes F.
    return std::isfinite(sum) ? sum : F;
}

}  // namespace qn::core::detail

using qn::core::detail::AnnuityArgs;
using qn::core::detail::FlatRates;
using qn::core::detail::Guarded;
using qn::core::detail::JointForm;
using qn::core::detail::LastSurvivorForm;
using qn::core::detail::SingleForm;
using R = const qnRateSchedule*;
using T = const char16_t*;
using D = qnDetailRecord*;
using I16 = std::int16_t;
using I32 = std::int32_t;

namespace {

// Each call's arguments are written once, in the record the family reworks
// (see AnnuityArgs): a record made elsewhere and handed over would be
// cleared, written and then copied wide on every call.
double Single(SingleForm form, double age, double deferred, double certain, double paid, I16 ppy, R i, T table,
              I32 mode, double select, R cola, bool immediate, D detail) {
    // A single life fills the second-life slots with age 0, no table, select age -1 and continueTo
    // 0.
    AnnuityArgs a(age, 0.0, deferred, certain, paid, ppy, 0.0, 0.0, i, table, nullptr, mode, select, -1.0, cola,
                  immediate, detail);
    // The arguments are written once into a here and reworked in place by the family body.
    return Guarded([&] { return qn::core::detail::SingleLifeAnnuity(form, a); });
}

double Joint(JointForm form, double age1, double age2, double deferred, double certain, double paid, I16 ppy, R i,
             T table1, T table2, I32 mode, double select1, double select2, R cola, bool immediate, D detail) {
    // A joint life passes zero continueTo values; only last-survivor calls carry them.
    AnnuityArgs a(age1, age2, deferred, certain, paid, ppy, 0.0, 0.0, i, table1, table2, mode, select1, select2, cola,
                  immediate, detail);
    return Guarded([&] { return qn::core::detail::JointLifeAnnuity(form, a); });
}

double Last(LastSurvivorForm form, double age1, double age2, double deferred, double certain, double paid, I16 ppy,
            double ct1, double ct2, R i, T table1, T table2, I32 mode, double select1, double select2, R cola,
            bool immediate, D detail) {
    // Only last survivor passes ct1 and ct2, the continueTo values its cores and zero path read.
    AnnuityArgs a(age1, age2, deferred, certain, paid, ppy, ct1, ct2, i, table1, table2, mode, select1, select2, cola,
                  immediate, detail);
    return Guarded([&] { return qn::core::detail::LastSurvivorAnnuity(form, a); });
}

}  // namespace

// ---- Certain annuities and single payments --------------------------------

QN_C_EXPORT(qnx_ac, qnFailureValue)(double yearsPaid, I16 ppy, R i, R cola, bool immediate, D detail) {
    // A certain annuity paid at once: deferral 0.
    return Guarded([&] { return qn::core::detail::CertainAnnuity(0.0, yearsPaid, ppy, i, cola, immediate, detail); });
}

QN_C_EXPORT(qnx_nac, qnFailureValue)
(double yearsDeferred, double yearsPaid, I16 ppy, R i, R cola, bool immediate, D detail) {
    return Guarded(
        [&] { return qn::core::detail::CertainAnnuity(yearsDeferred, yearsPaid, ppy, i, cola, immediate, detail); });
}

QN_C_EXPORT(qnx_vn, qnFailureValue)(double t, R i, R cola, D detail) {
    return Guarded([&]() -> double {
        // A negative or NaN t fails, because !(t >= 0.0) is true for both.
        if (!(t >= 0.0) || !qn::core::detail::ValidInterest(i) || !qn::core::detail::ValidCola(cola)) return qnFailureValue;
        // Without a cola schedule, qnNoColaSchedule is read in its place.
        const double colaFactor = qnRateSchedule::ColaAt(cola != nullptr ? cola : qnNoColaSchedule, t);
        if (detail == nullptr) {
            // Without a record the value is just the cola factor times the discount to t, with no
            // schedule built.
            const double value = colaFactor * qnRateSchedule::DiscountAt(i, t);
            return std::isfinite(value) ? value : qnFailureValue;
        }
        // A one-entry cola schedule built from colaFactor, so the record path applies the same
        // factor found above.
        const qnRateSchedule constant[1] = {{0.0, 0.0, colaFactor, 0.0}};
        // The record path is a certain annuity with deferral t, one year paid at one payment a
        // year and not immediate, so its start is t.
        return qn::core::detail::CertainAnnuity(t, 1.0, 1, i, constant, false, detail);
    });
}

QN_C_EXPORT(qnx_nEx, qnFailureValue)
(double age, double yearsToPayment, R i, T table, I32 mode, double selectAge, R cola, D detail) {
    // A pure endowment as mnaxc with deferral t, one year paid at one payment a year. With a mode
    // it also gets a one-year certain period; with mode 0 the certain is 0 and mnaxc runs as plain
    // mnax.
    return qnx_mnaxc(age, yearsToPayment, mode != 0 ? 1.0 : 0.0, 1.0, 1, i, table, mode, selectAge, cola, false,
                     detail);
}

// ---- Single life ----------------------------------------------------------

QN_C_EXPORT(qnx_ax, qnFailureValue)
(double age, I16 ppy, R i, T table, double selectAge, R cola, bool immediate, D detail) {
    // Whole life: no deferral, no certain period, the same 300 as kWholeLife for paid, and mode 0.
    return Single(SingleForm::ax, age, 0, 0, 300, ppy, i, table, 0, selectAge, cola, immediate, detail);
}
QN_C_EXPORT(qnx_axn, qnFailureValue)
(double age, double yearsPaid, I16 ppy, R i, T table, double selectAge, R cola, bool immediate, D detail) {
    return Single(SingleForm::axn, age, 0, 0, yearsPaid, ppy, i, table, 0, selectAge, cola, immediate, detail);
}
QN_C_EXPORT(qnx_nax, qnFailureValue)
(double age, double yearsDeferred, I16 ppy, R i, T table, I32 mode, double selectAge, R cola, bool immediate,
 D detail) {
    // Deferred whole life passes the caller's mode, which ShiftPastStart may replace for a past
    // start.
    return Single(SingleForm::nax, age, yearsDeferred, 0, 300, ppy, i, table, mode, selectAge, cola, immediate, detail);
}
QN_C_EXPORT(qnx_mnax, qnFailureValue)
(double age, double yearsDeferred, double yearsPaid, I16 ppy, R i, T table, I32 mode, double selectAge, R cola,
 bool immediate, D detail) {
    return Single(SingleForm::mnax, age, yearsDeferred, 0, yearsPaid, ppy, i, table, mode, selectAge, cola, immediate,
                  detail);
}
QN_C_EXPORT(qnx_axc, qnFailureValue)
(double age, double yearsCertain, I16 ppy, R i, T table, double selectAge, R cola, bool immediate, D detail) {
    // A certain period with whole-life payments; its certain schedule is built without a select
    // age.
    return Single(SingleForm::axc, age, 0, yearsCertain, 300, ppy, i, table, 0, selectAge, cola, immediate, detail);
}
QN_C_EXPORT(qnx_axnc, qnFailureValue)
(double age, double yearsCertain, double yearsPaid, I16 ppy, R i, T table, double selectAge, R cola, bool immediate,
 D detail) {
    return Single(SingleForm::axnc, age, 0, yearsCertain, yearsPaid, ppy, i, table, 0, selectAge, cola, immediate,
                  detail);
}
QN_C_EXPORT(qnx_naxc, qnFailureValue)
(double age, double yearsDeferred, double yearsCertain, I16 ppy, R i, T table, I32 mode, double selectAge, R cola,
 bool immediate, D detail) {
    return Single(SingleForm::naxc, age, yearsDeferred, yearsCertain, 300, ppy, i, table, mode, selectAge, cola,
                  immediate, detail);
}
QN_C_EXPORT(qnx_mnaxc, qnFailureValue)
(double age, double yearsDeferred, double yearsCertain, double yearsPaid, I16 ppy, R i, T table, I32 mode,
 double selectAge, R cola, bool immediate, D detail) {
    // The most general single form. qnx_nEx and qn_nEx both reach it.
    return Single(SingleForm::mnaxc, age, yearsDeferred, yearsCertain, yearsPaid, ppy, i, table, mode, selectAge, cola,
                  immediate, detail);
}

// ---- Joint life -----------------------------------------------------------

QN_C_EXPORT(qnx_mnaxy, qnFailureValue)
(double age1, double age2, double yearsDeferred, double yearsPaid, I16 ppy, R i, T table1, T table2, I32 mode,
 double select1, double select2, R cola, bool immediate, D detail) {
    // Certain 0 leaves mnaxy without a certain schedule, and life 2's term follows life 1's.
    return Joint(JointForm::mnaxy, age1, age2, yearsDeferred, 0, yearsPaid, ppy, i, table1, table2, mode, select1,
                 select2, cola, immediate, detail);
}
QN_C_EXPORT(qnx_nExy, qnFailureValue)
(double age1, double age2, double yearsToPayment, R i, T table1, T table2, I32 mode, double select1, double select2,
 R cola, D detail) {
    // Joint pure endowment as mnaxy: deferral t, one year paid, once a year, not immediate. Unlike
    // qnx_nEx, no certain period is added for a mode.
    return qnx_mnaxy(age1, age2, yearsToPayment, 1.0, 1, i, table1, table2, mode, select1, select2, cola, false,
                     detail);
}
QN_C_EXPORT(qnx_axy, qnFailureValue)
(double age1, double age2, I16 ppy, R i, T table1, T table2, double select1, double select2, R cola, bool immediate,
 D detail) {
    // Joint whole life: 300 years paid, no deferral, no certain period, mode 0.
    return Joint(JointForm::axy, age1, age2, 0, 0, 300, ppy, i, table1, table2, 0, select1, select2, cola, immediate,
                 detail);
}
QN_C_EXPORT(qnx_axyn, qnFailureValue)
(double age1, double age2, double yearsPaid, I16 ppy, R i, T table1, T table2, double select1, double select2, R cola,
 bool immediate, D detail) {
    return Joint(JointForm::axyn, age1, age2, 0, 0, yearsPaid, ppy, i, table1, table2, 0, select1, select2, cola,
                 immediate, detail);
}
QN_C_EXPORT(qnx_naxy, qnFailureValue)
(double age1, double age2, double yearsDeferred, I16 ppy, R i, T table1, T table2, I32 mode, double select1,
 double select2, R cola, bool immediate, D detail) {
    return Joint(JointForm::naxy, age1, age2, yearsDeferred, 0, 300, ppy, i, table1, table2, mode, select1, select2,
                 cola, immediate, detail);
}
QN_C_EXPORT(qnx_axyc, qnFailureValue)
(double age1, double age2, double yearsCertain, I16 ppy, R i, T table1, T table2, double select1, double select2,
 R cola, bool immediate, D detail) {
    return Joint(JointForm::axyc, age1, age2, 0, yearsCertain, 300, ppy, i, table1, table2, 0, select1, select2, cola,
                 immediate, detail);
}
QN_C_EXPORT(qnx_axync, qnFailureValue)
(double age1, double age2, double yearsCertain, double yearsPaid, I16 ppy, R i, T table1, T table2, double select1,
 double select2, R cola, bool immediate, D detail) {
    // With a zero certain period or zero term, JointLifeAnnuity turns this into axyn.
    return Joint(JointForm::axync, age1, age2, 0, yearsCertain, yearsPaid, ppy, i, table1, table2, 0, select1, select2,
                 cola, immediate, detail);
}
QN_C_EXPORT(qnx_naxyc, qnFailureValue)
(double age1, double age2, double yearsDeferred, double yearsCertain, I16 ppy, R i, T table1, T table2, I32 mode,
 double select1, double select2, R cola, bool immediate, D detail) {
    return Joint(JointForm::naxyc, age1, age2, yearsDeferred, yearsCertain, 300, ppy, i, table1, table2, mode, select1,
                 select2, cola, immediate, detail);
}
QN_C_EXPORT(qnx_mnaxyc, qnFailureValue)
(double age1, double age2, double yearsDeferred, double yearsCertain, double yearsPaid, I16 ppy, R i, T table1,
 T table2, I32 mode, double select1, double select2, R cola, bool immediate, D detail) {
    return Joint(JointForm::mnaxyc, age1, age2, yearsDeferred, yearsCertain, yearsPaid, ppy, i, table1, table2, mode,
                 select1, select2, cola, immediate, detail);
}

// ---- Last survivor --------------------------------------------------------

QN_C_EXPORT(qnx_LSA, qnFailureValue)
(double age1, double age2, I16 ppy, double ct1, double ct2, R i, T table1, T table2, double select1, double select2,
 R cola, bool immediate, D detail) {
    // Last survivor whole life, with each life's continueTo value passed on.
    return Last(LastSurvivorForm::LSA, age1, age2, 0, 0, 300, ppy, ct1, ct2, i, table1, table2, 0, select1, select2,
                cola, immediate, detail);
}
QN_C_EXPORT(qnx_LSAn, qnFailureValue)
(double age1, double age2, double yearsPaid, I16 ppy, double ct1, double ct2, R i, T table1, T table2, double select1,
 double select2, R cola, bool immediate, D detail) {
    return Last(LastSurvivorForm::LSAn, age1, age2, 0, 0, yearsPaid, ppy, ct1, ct2, i, table1, table2, 0, select1,
                select2, cola, immediate, detail);
}
QN_C_EXPORT(qnx_nLSA, qnFailureValue)
(double age1, double age2, double yearsDeferred, I16 ppy, double ct1, double ct2, R i, T table1, T table2, I32 mode,
 double select1, double select2, R cola, bool immediate, D detail) {
    return Last(LastSurvivorForm::nLSA, age1, age2, yearsDeferred, 0, 300, ppy, ct1, ct2, i, table1, table2, mode,
                select1, select2, cola, immediate, detail);
}
QN_C_EXPORT(qnx_mnLSA, qnFailureValue)
(double age1, double age2, double yearsDeferred, double yearsPaid, I16 ppy, double ct1, double ct2, R i, T table1,
 T table2, I32 mode, double select1, double select2, R cola, bool immediate, D detail) {
    // The one deferred last-survivor form that is never re-based, so a negative deferral reaches
    // the schedules unchanged.
    return Last(LastSurvivorForm::mnLSA, age1, age2, yearsDeferred, 0, yearsPaid, ppy, ct1, ct2, i, table1, table2,
                mode, select1, select2, cola, immediate, detail);
}
QN_C_EXPORT(qnx_LSAc, qnFailureValue)
(double age1, double age2, double yearsCertain, I16 ppy, double ct1, double ct2, R i, T table1, T table2,
 double select1, double select2, R cola, bool immediate, D detail) {
    return Last(LastSurvivorForm::LSAc, age1, age2, 0, yearsCertain, 300, ppy, ct1, ct2, i, table1, table2, 0, select1,
                select2, cola, immediate, detail);
}
QN_C_EXPORT(qnx_LSAnc, qnFailureValue)
(double age1, double age2, double yearsCertain, double yearsPaid, I16 ppy, double ct1, double ct2, R i, T table1,
 T table2, double select1, double select2, R cola, bool immediate, D detail) {
    return Last(LastSurvivorForm::LSAnc, age1, age2, 0, yearsCertain, yearsPaid, ppy, ct1, ct2, i, table1, table2, 0,
                select1, select2, cola, immediate, detail);
}
QN_C_EXPORT(qnx_nLSAc, qnFailureValue)
(double age1, double age2, double yearsDeferred, double yearsCertain, I16 ppy, double ct1, double ct2, R i, T table1,
 T table2, I32 mode, double select1, double select2, R cola, bool immediate, D detail) {
    return Last(LastSurvivorForm::nLSAc, age1, age2, yearsDeferred, yearsCertain, 300, ppy, ct1, ct2, i, table1, table2,
                mode, select1, select2, cola, immediate, detail);
}
QN_C_EXPORT(qnx_mnLSAc, qnFailureValue)
(double age1, double age2, double yearsDeferred, double yearsCertain, double yearsPaid, I16 ppy, double ct1, double ct2,
 R i, T table1, T table2, I32 mode, double select1, double select2, R cola, bool immediate, D detail) {
    return Last(LastSurvivorForm::mnLSAc, age1, age2, yearsDeferred, yearsCertain, yearsPaid, ppy, ct1, ct2, i, table1,
                table2, mode, select1, select2, cola, immediate, detail);
}

// ---- Flat-rate flavour ----------------------------------------------------
// Each builds its two schedules from the rates and runs the schedule flavour.

#define QN_FLAT(call)                                      \
    const FlatRates r(i, cola);                            \
    if (!r.ok) return qnFailureValue;                      \
    return call

// The same for the single-life forms, running the schedule flavour's body
// (named by pasting the call's first token) within this entry: a call
// through the exported symbol went through a second entry, whose thread
// check and exception frame this one has made already.
#define QN_FLAT_SINGLE(call)                               \
    const FlatRates r(i, cola);                            \
    if (!r.ok) return qnFailureValue;                      \
    return qn_export_body_##call

// qn_vn and qn_ac build flat schedules from i and cola and return qnFailureValue when FlatRates
// reports them bad; otherwise they run the qnx_ body through its exported name.
QN_C_EXPORT(qn_vn, qnFailureValue)
(double t, double i, double cola, D detail) { QN_FLAT(qnx_vn(t, r.interest, r.cola, detail)); } QN_C_EXPORT(qn_ac,
 qnFailureValue)(double yearsPaid, I16 ppy, double i, double cola, bool immediate, D detail) {
    QN_FLAT(qnx_ac(yearsPaid, ppy, r.interest, r.cola, immediate, detail));
}
QN_C_EXPORT(qn_nac, qnFailureValue)
(double yearsDeferred, double yearsPaid, I16 ppy, double i, double cola, bool immediate, D detail) {
    QN_FLAT(qnx_nac(yearsDeferred, yearsPaid, ppy, r.interest, r.cola, immediate, detail));
}
// Goes through the exported qnx_mnaxc, with qnx_nEx's mapping of a mode to a one-year certain
// period.
QN_C_EXPORT(qn_nEx, qnFailureValue)
(double age, double yearsToPayment, double i, T table, I32 mode, double selectAge, double cola, D detail) {
    QN_FLAT(qnx_mnaxc(age, yearsToPayment, mode != 0 ? 1.0 : 0.0, 1.0, 1, r.interest, table, mode, selectAge, r.cola,
                      false, detail));
}
QN_C_EXPORT(qn_ax, qnFailureValue)
(double age, I16 ppy, double i, T table, double selectAge, double cola, bool immediate, D detail) {
    // The single-life flat forms call qn_export_body_qnx_ax and its peers directly, within this
    // entry.
    QN_FLAT_SINGLE(qnx_ax(age, ppy, r.interest, table, selectAge, r.cola, immediate, detail));
}
QN_C_EXPORT(qn_axn, qnFailureValue)
(double age, double yearsPaid, I16 ppy, double i, T table, double selectAge, double cola, bool immediate, D detail) {
    QN_FLAT_SINGLE(qnx_axn(age, yearsPaid, ppy, r.interest, table, selectAge, r.cola, immediate, detail));
}
QN_C_EXPORT(qn_nax, qnFailureValue)
(double age, double yearsDeferred, I16 ppy, double i, T table, I32 mode, double selectAge, double cola, bool immediate,
 D detail) {
    QN_FLAT_SINGLE(qnx_nax(age, yearsDeferred, ppy, r.interest, table, mode, selectAge, r.cola, immediate, detail));
}
QN_C_EXPORT(qn_mnax, qnFailureValue)
(double age, double yearsDeferred, double yearsPaid, I16 ppy, double i, T table, I32 mode, double selectAge,
 double cola, bool immediate, D detail) {
    QN_FLAT_SINGLE(qnx_mnax(age, yearsDeferred, yearsPaid, ppy, r.interest, table, mode, selectAge, r.cola,
                            immediate, detail));
}
QN_C_EXPORT(qn_axc, qnFailureValue)
(double age, double yearsCertain, I16 ppy, double i, T table, double selectAge, double cola, bool immediate, D detail) {
    QN_FLAT_SINGLE(qnx_axc(age, yearsCertain, ppy, r.interest, table, selectAge, r.cola, immediate, detail));
}
QN_C_EXPORT(qn_axnc, qnFailureValue)
(double age, double yearsCertain, double yearsPaid, I16 ppy, double i, T table, double selectAge, double cola,
 bool immediate, D detail) {
    QN_FLAT_SINGLE(qnx_axnc(age, yearsCertain, yearsPaid, ppy, r.interest, table, selectAge, r.cola, immediate,
                            detail));
}
QN_C_EXPORT(qn_naxc, qnFailureValue)
(double age, double yearsDeferred, double yearsCertain, I16 ppy, double i, T table, I32 mode, double selectAge,
 double cola, bool immediate, D detail) {
    QN_FLAT_SINGLE(qnx_naxc(age, yearsDeferred, yearsCertain, ppy, r.interest, table, mode, selectAge, r.cola,
                            immediate, detail));
}
QN_C_EXPORT(qn_mnaxc, qnFailureValue)
(double age, double yearsDeferred, double yearsCertain, double yearsPaid, I16 ppy, double i, T table, I32 mode,
 double selectAge, double cola, bool immediate, D detail) {
    QN_FLAT_SINGLE(qnx_mnaxc(age, yearsDeferred, yearsCertain, yearsPaid, ppy, r.interest, table, mode, selectAge,
                             r.cola, immediate, detail));
}
QN_C_EXPORT(qn_nExy, qnFailureValue)
(double age1, double age2, double yearsToPayment, double i, T table1, T table2, I32 mode, double select1,
 double select2, double cola, D detail) {
    // Joint pure endowment on flat rates, with the same mapping as qnx_nExy.
    QN_FLAT(qnx_mnaxy(age1, age2, yearsToPayment, 1.0, 1, r.interest, table1, table2, mode, select1, select2, r.cola,
                      false, detail));
}
QN_C_EXPORT(qn_axy, qnFailureValue)
(double age1, double age2, I16 ppy, double i, T table1, T table2, double select1, double select2, double cola,
 bool immediate, D detail) {
    QN_FLAT(qnx_axy(age1, age2, ppy, r.interest, table1, table2, select1, select2, r.cola, immediate, detail));
}
QN_C_EXPORT(qn_axyn, qnFailureValue)
(double age1, double age2, double yearsPaid, I16 ppy, double i, T table1, T table2, double select1, double select2,
 double cola, bool immediate, D detail) {
    QN_FLAT(qnx_axyn(age1, age2, yearsPaid, ppy, r.interest, table1, table2, select1, select2, r.cola, immediate,
                     detail));
}
QN_C_EXPORT(qn_naxy, qnFailureValue)
(double age1, double age2, double yearsDeferred, I16 ppy, double i, T table1, T table2, I32 mode, double select1,
 double select2, double cola, bool immediate, D detail) {
    QN_FLAT(qnx_naxy(age1, age2, yearsDeferred, ppy, r.interest, table1, table2, mode, select1, select2, r.cola,
                     immediate, detail));
}
QN_C_EXPORT(qn_mnaxy, qnFailureValue)
(double age1, double age2, double yearsDeferred, double yearsPaid, I16 ppy, double i, T table1, T table2, I32 mode,
 double select1, double select2, double cola, bool immediate, D detail) {
    QN_FLAT(qnx_mnaxy(age1, age2, yearsDeferred, yearsPaid, ppy, r.interest, table1, table2, mode, select1, select2,
                      r.cola, immediate, detail));
}
QN_C_EXPORT(qn_axyc, qnFailureValue)
(double age1, double age2, double yearsCertain, I16 ppy, double i, T table1, T table2, double select1, double select2,
 double cola, bool immediate, D detail) {
    QN_FLAT(qnx_axyc(age1, age2, yearsCertain, ppy, r.interest, table1, table2, select1, select2, r.cola, immediate,
                     detail));
}
QN_C_EXPORT(qn_axync, qnFailureValue)
(double age1, double age2, double yearsCertain, double yearsPaid, I16 ppy, double i, T table1, T table2, double select1,
 double select2, double cola, bool immediate, D detail) {
    QN_FLAT(qnx_axync(age1, age2, yearsCertain, yearsPaid, ppy, r.interest, table1, table2, select1, select2, r.cola,
                      immediate, detail));
}
QN_C_EXPORT(qn_naxyc, qnFailureValue)
(double age1, double age2, double yearsDeferred, double yearsCertain, I16 ppy, double i, T table1, T table2, I32 mode,
 double select1, double select2, double cola, bool immediate, D detail) {
    QN_FLAT(qnx_naxyc(age1, age2, yearsDeferred, yearsCertain, ppy, r.interest, table1, table2, mode, select1,
                      select2, r.cola, immediate, detail));
}
QN_C_EXPORT(qn_mnaxyc, qnFailureValue)
(double age1, double age2, double yearsDeferred, double yearsCertain, double yearsPaid, I16 ppy, double i, T table1,
 T table2, I32 mode, double select1, double select2, double cola, bool immediate, D detail) {
    QN_FLAT(qnx_mnaxyc(age1, age2, yearsDeferred, yearsCertain, yearsPaid, ppy, r.interest, table1, table2, mode,
                       select1, select2, r.cola, immediate, detail));
}
QN_C_EXPORT(qn_LSA, qnFailureValue)
(double age1, double age2, I16 ppy, double ct1, double ct2, double i, T table1, T table2, double select1,
 double select2, double cola, bool immediate, D detail) {
    // The last-survivor flat forms pass ct1 and ct2 through unchanged.
    QN_FLAT(qnx_LSA(age1, age2, ppy, ct1, ct2, r.interest, table1, table2, select1, select2, r.cola, immediate,
                    detail));
}
QN_C_EXPORT(qn_LSAn, qnFailureValue)
(double age1, double age2, double yearsPaid, I16 ppy, double ct1, double ct2, double i, T table1, T table2,
 double select1, double select2, double cola, bool immediate, D detail) {
    QN_FLAT(qnx_LSAn(age1, age2, yearsPaid, ppy, ct1, ct2, r.interest, table1, table2, select1, select2, r.cola,
                     immediate, detail));
}
QN_C_EXPORT(qn_nLSA, qnFailureValue)
(double age1, double age2, double yearsDeferred, I16 ppy, double ct1, double ct2, double i, T table1, T table2,
 I32 mode, double select1, double select2, double cola, bool immediate, D detail) {
    QN_FLAT(qnx_nLSA(age1, age2, yearsDeferred, ppy, ct1, ct2, r.interest, table1, table2, mode, select1, select2,
                     r.cola, immediate, detail));
}
QN_C_EXPORT(qn_mnLSA, qnFailureValue)
(double age1, double age2, double yearsDeferred, double yearsPaid, I16 ppy, double ct1, double ct2, double i, T table1,
 T table2, I32 mode, double select1, double select2, double cola, bool immediate, D detail) {
    QN_FLAT(qnx_mnLSA(age1, age2, yearsDeferred, yearsPaid, ppy, ct1, ct2, r.interest, table1, table2, mode, select1,
                      select2, r.cola, immediate, detail));
}
QN_C_EXPORT(qn_LSAc, qnFailureValue)
(double age1, double age2, double yearsCertain, I16 ppy, double ct1, double ct2, double i, T table1, T table2,
 double select1, double select2, double cola, bool immediate, D detail) {
    QN_FLAT(qnx_LSAc(age1, age2, yearsCertain, ppy, ct1, ct2, r.interest, table1, table2, select1, select2, r.cola,
                     immediate, detail));
}
QN_C_EXPORT(qn_LSAnc, qnFailureValue)
(double age1, double age2, double yearsCertain, double yearsPaid, I16 ppy, double ct1, double ct2, double i, T table1,
 T table2, double select1, double select2, double cola, bool immediate, D detail) {
    QN_FLAT(qnx_LSAnc(age1, age2, yearsCertain, yearsPaid, ppy, ct1, ct2, r.interest, table1, table2, select1,
                      select2, r.cola, immediate, detail));
}
QN_C_EXPORT(qn_nLSAc, qnFailureValue)
(double age1, double age2, double yearsDeferred, double yearsCertain, I16 ppy, double ct1, double ct2, double i,
 T table1, T table2, I32 mode, double select1, double select2, double cola, bool immediate, D detail) {
    QN_FLAT(qnx_nLSAc(age1, age2, yearsDeferred, yearsCertain, ppy, ct1, ct2, r.interest, table1, table2, mode,
                      select1, select2, r.cola, immediate, detail));
}
QN_C_EXPORT(qn_mnLSAc, qnFailureValue)
(double age1, double age2, double yearsDeferred, double yearsCertain, double yearsPaid, I16 ppy, double ct1, double ct2,
 double i, T table1, T table2, I32 mode, double select1, double select2, double cola, bool immediate, D detail) {
    // The last flat-rate export; QN_FLAT is undefined after it.
    QN_FLAT(qnx_mnLSAc(age1, age2, yearsDeferred, yearsCertain, yearsPaid, ppy, ct1, ct2, r.interest, table1, table2,
                       mode, select1, select2, r.cola, immediate, detail));
}

#undef QN_FLAT
