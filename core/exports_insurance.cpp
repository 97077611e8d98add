// Insurance exports: net single premiums of a benefit of 1 at the end of the
// 1/PayMode part of the year of death, on one life, on the first death of
// two lives and on the second death, in the schedule flavour (qnx_) and,
// except for AAxyn, nAAxy and mnAAxy, the flat-rate flavour (qn_).

#include "core/annuity_cores.h"
#include "core/exports_annuity_impl.h"
#include "core/exports_conventions.h"
#include "core/insurance_cores.h"
#include "core/payment_iterator.h"
#include "core/payment_schedule.h"
#include "core/running_period.h"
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

// Short name for the failure value that every path of these exports returns when it gives up.
constexpr double F = qnFailureValue;
// A term of 300 years stands for cover for the rest of life: whole-life forms use it in place of a
// caller's term, and the whole-life exports below pass the same 300.
constexpr double kWholeLife = 300.0;

// Every argument of every insurance form in one bundle; a form that takes no such argument leaves
// the default, so the defaults describe a single life insured now for whole life with yearly
// periods.
struct InsuranceArgs {
    double age1 = 0.0;
    double age2 = 0.0;
    double deferred = 0.0;
    double insured = kWholeLife;
    // Periods per year, widened from the export's 16-bit payMode; it sets both the schedule's step
    // and the 1/m part of the year at whose end the benefit is paid.
    std::int32_t m = 1;
    const qnRateSchedule* interest = nullptr;
    const char16_t* table1 = nullptr;
    const char16_t* table2 = nullptr;
    // The deferral mode; forms without a deferral overwrite whatever the caller gave with
    // qnModeApplyMortality.
    std::int32_t mode = 0;
    double selectAge1 = -1.0;
    double selectAge2 = -1.0;
    const qnRateSchedule* cola = nullptr;
    qnColaClock clock;  // where the payments read `cola` (a cover begun in the past)
    qnDetailRecord* detail = nullptr;
};

// A cover that began in the past: the period running now is taken out
// (read on the caller's cost-of-living schedule), and the rest is the cover
// from the next date of its grid, re-based as the payments of an
// annuity-due at the starts of its periods would be. Nothing happens to a
// cover that starts now or later.
bool ShiftCover(InsuranceArgs& a, double& term, bool termForm, RunningPeriod& running) {
    // A NaN deferral also takes this early return, as NaN < 0 is false, and is left to the checks
    // that follow.
    if (!(a.deferred < 0.0)) return true;
    // The running period is dated on the cost-of-living schedule in whole
    // years from the start, a count that must hold the time since then: a
    // cover begun longer ago than that (or at a time that is not finite) is
    // no value, answered before any time becomes a count.
    if (!(a.deferred >= -kLongestPast)) return false;
    // Taken before ShiftPastStart, which is handed the term by pointer for term forms and the
    // clock by reference, so the running period is measured on the cover as the caller stated it.
    running = RunningPeriodOf(a.deferred, term, a.m, a.cola);
    bool immediate = false;
    // Whole-life forms pass no term pointer, as their term stays kWholeLife; the shift lands in
    // a.clock, which later tells the payment iterator where to read the cost-of-living schedule.
    return ShiftPastStart(a.deferred, nullptr, termForm ? &term : nullptr, immediate, a.m, a.clock, a.mode);
}

// The first or the second of two deaths within the running period. A life
// at or beyond the end of its table is dead now: no first death is left to
// pay for, and the second death is the other life's.
RunningDeaths TwoLivesDying(const RunningPeriod& running, const InsuranceArgs& a, const qnPaymentSchedule& s1,
                            const qnPaymentSchedule& s2, const qnSurvivorshipTable& view1,
                            const qnSurvivorshipTable& view2, bool firstDeath) {
    RunningDeaths deaths;
    deaths.lives = 2;
    deaths.ages[0] = a.age1;
    deaths.ages[1] = a.age2;
    // With no covered time left, or both lives dead now, the probability keeps the value
    // RunningDeaths starts with, which the callers compare with 0 to skip the running period.
    if (running.covered == 0.0 || (s1.beyondEnd && s2.beyondEnd)) return deaths;
    if (firstDeath && (s1.beyondEnd || s2.beyondEnd)) return deaths;
    const double p1 = SurvivalBetween(view1, a.selectAge1, a.age1, running.covered);
    const double p2 = SurvivalBetween(view2, a.selectAge2, a.age2, running.covered);
    // The lives are taken as dying independently: with p1 = 0.9 and p2 = 0.8, a first death has 1
    // − 0.72 = 0.28 and a second death 0.1 × 0.2 = 0.02.
    deaths.probability = firstDeath ? 1.0 - p1 * p2 : (1.0 - p1) * (1.0 - p2);
    return deaths;
}

// A single-life cover with a period running now: that period's value, and
// its row before the rows of the rest of the cover. A life at or beyond the
// end of its table is dead now and leaves nothing to cover.
double SingleWithRunningPeriod(const RunningPeriod& running, const InsuranceArgs& a, const qnSurvivorshipTable& view,
                               const qnPaymentSchedule& life, qnPaymentIterator& it, double start, double term) {
    RunningDeaths deaths;
    deaths.ages[0] = a.age1;
    // A dead life or an empty running period leaves the probability at its starting value.
    if (!life.beyondEnd && running.covered > 0.0)
        deaths.probability = 1.0 - SurvivalBetween(view, a.selectAge1, a.age1, running.covered);
    qnSurvivorship walker;
    // Always the deferred set-up: a running period arises only in the deferred forms, as the
    // others set the deferral to zero before ShiftCover could see it.
    if (!life.startBeyondEnd) Walk(walker, life, view, true, a.mode);
    // The rest counts as nothing when its start is past the table or the walker's Lu gives 0; the
    // core is then not run at all.
    const bool restIsNothing = life.startBeyondEnd || walker.Lu() == 0.0;
    // No chance of death in the running period: the answer is the rest alone, or, when the rest is
    // nothing too, a zero with its detail row written.
    if (deaths.probability == 0.0) {
        if (restIsNothing)
            return qnDetailZeroSingle(qnStepToFirstPayment(it), a.age1, start, term, a.m, false, a.detail);
        return qnSingleLifeInsuranceCore(life, it, walker, a.detail, a.mode);
    }
    // The rest is valued before AddRunningPeriod, which is told whether it exists so that it
    // writes the running row ahead of the rest's rows and adds the two values.
    const double rest = restIsNothing ? 0.0 : qnSingleLifeInsuranceCore(life, it, walker, a.detail, a.mode);
    return AddRunningPeriod(running, deaths, a.interest, a.m, rest, !restIsNothing, life.lastPaymentTime, a.detail,
                            qnSingleInsuranceColumns, true);
}

}  // namespace

enum class SingleCover { AAx, AAxn, nAAx, mnAAx };
// A leading n marks the deferred forms, a trailing n the term forms and mn both; the AAxy family
// pays on the first death, the LSI family on the second.
enum class TwoLifeCover { AAxy, AAxyn, nAAxy, mnAAxy, LSI, LSIn, nLSI, mnLSI };

// Takes the arguments by value, so resetting the deferral and mode below never reaches the
// caller's copy.
double SingleLifeInsurance(SingleCover form, InsuranceArgs a) {
    // Both checks come before any look-up; a refused detail record gets F with nothing written
    // into it.
    if (!SetupReady() || !DetailAccepted(a.detail)) return F;
    const bool deferredForm = form == SingleCover::nAAx || form == SingleCover::mnAAx;
    const bool termForm = form == SingleCover::AAxn || form == SingleCover::mnAAx;
    // Forms with no deferral ignore whatever deferral and mode arrived, which is why their exports
    // may pass 0 for both.
    if (!deferredForm) {
        a.deferred = 0.0;
        a.mode = qnModeApplyMortality;
    }
    // Checked before the look-up, so refused arguments never take a table lock.
    if (!QuickArgumentsValid(a)) return F;
    TableHandle table;
    if (!table.Find(a.table1)) return F;
    const qnSurvivorshipTable& view = table.View();
    // Adjusts the age and select age in place for this table; every age used below, the start
    // included, is the adjusted one.
    PlaceOnTable(a.age1, a.selectAge1);
    // Only term forms read the caller's years insured; the others cover for kWholeLife years.
    double term = termForm ? a.insured : kWholeLife;
    RunningPeriod running;
    if (deferredForm && !ShiftCover(a, term, termForm, running)) return F;
    // Read after ShiftCover, so a cover begun in the past starts where the shift leaves the
    // deferral; age 60 deferred 5 years starts at 65.
    const double start = a.age1 + a.deferred;
    qnPaymentSchedule life = view.Schedule(a.selectAge1, a.age1, start, term, a.m, false);
    if (life.error) return F;
    // The iterator reads the clock that ShiftCover may have moved, so past covers discount and
    // increase from the shifted date.
    qnPaymentIterator it(a.interest, a.cola, life, false, a.clock);
    // A running period takes its own path; a start past the end of the table gives zero with its
    // detail rows, before any walker is set.
    if (running.Runs()) return SingleWithRunningPeriod(running, a, view, life, it, start, term);
    if (life.startBeyondEnd)
        return qnDetailZeroSingle(qnStepToFirstPayment(it), a.age1, start, term, a.m, false, a.detail);
    qnSurvivorship walker;
    Walk(walker, life, view, deferredForm, a.mode);
    return qnSingleLifeInsuranceCore(life, it, walker, a.detail, a.mode);
}

// The same steps as the single-life form, with both tables found together and a schedule, walker
// and table handle per life.
double TwoLifeInsurance(TwoLifeCover form, InsuranceArgs a) {
    using C = TwoLifeCover;
    if (!SetupReady() || !DetailAccepted(a.detail)) return F;
    const bool deferredForm = form == C::nAAxy || form == C::mnAAxy || form == C::nLSI || form == C::mnLSI;
    const bool termForm = form == C::AAxyn || form == C::mnAAxy || form == C::LSIn || form == C::mnLSI;
    const bool firstDeath = form == C::AAxy || form == C::AAxyn || form == C::nAAxy || form == C::mnAAxy;
    if (!deferredForm) {
        a.deferred = 0.0;
        a.mode = qnModeApplyMortality;
    }
    if (!QuickArgumentsValid(a)) return F;
    TableHandle table1, table2;
    // FindTwo locks the tables in name order whichever life they belong to, so two calls naming
    // the same tables the other way round cannot block each other.
    if (!FindTwo(a.table1, a.table2, table1, table2)) return F;
    const qnSurvivorshipTable& view1 = table1.View();
    const qnSurvivorshipTable& view2 = table2.View();
    PlaceOnTable(a.age1, a.selectAge1);
    PlaceOnTable(a.age2, a.selectAge2);
    double term = termForm ? a.insured : kWholeLife;
    RunningPeriod running;
    if (deferredForm && !ShiftCover(a, term, termForm, running)) return F;
    const double start1 = a.age1 + a.deferred;
    const double start2 = a.age2 + a.deferred;
    qnPaymentSchedule s1 = view1.Schedule(a.selectAge1, a.age1, start1, term, a.m, false);
    if (s1.error) return F;
    // First death on whole lives: life 2 is followed only as long as life 1.
    const double term2 = form == C::AAxy ? static_cast<double>(s1.paymentCount) / a.m : term;
    qnPaymentSchedule s2 = view2.Schedule(a.selectAge2, a.age2, start2, term2, a.m, false);
    if (s2.error) return F;

    // The iterator follows the schedule that ends first for a first death and the one that ends
    // last for a second death; on equal last payment times both pick s2.
    const qnPaymentSchedule& governing = firstDeath ? (s2.lastPaymentTime > s1.lastPaymentTime ? s1 : s2)
                                                    : (s1.lastPaymentTime > s2.lastPaymentTime ? s1 : s2);
    qnPaymentIterator it(a.interest, a.cola, governing, false, a.clock);
    // A first death is worth nothing once either life starts past its table; a second death only
    // once both do.
    const bool zero = firstDeath ? (s1.startBeyondEnd || s2.startBeyondEnd) : (s1.startBeyondEnd && s2.startBeyondEnd);
    qnSurvivorship w1, w2;
    if (!zero) {
        Walk(w1, s1, view1, deferredForm, a.mode);
        Walk(w2, s2, view2, deferredForm, a.mode);
    }
    // Called at most once, on whichever return path is taken; it captures by reference the walkers
    // set above.
    const auto rest = [&]() {
        if (zero)
            return qnDetailZeroTwoLifeInsurance(qnStepToFirstPayment(it), a.age1, start1, start2, a.m, false, a.detail);
        if (firstDeath) {
            // The walkers are lined up on the two payment counts before the joint core, which
            // reads them together.
            w1.Align(w2, s1.paymentCount, s2.paymentCount);
            return qnJointLifeInsuranceCore(s1, s2, it, w1, w2, a.detail, a.mode);
        }
        return qnLastSurvivorInsuranceCore(s1, s2, it, w1, w2, a.detail, a.mode);
    };
    // Without a running period the answer is the rest of the cover alone, as it is when the
    // running period carries no chance of death.
    if (!running.Runs()) return rest();
    const RunningDeaths deaths = TwoLivesDying(running, a, s1, s2, view1, view2, firstDeath);
    if (deaths.probability == 0.0) return rest();
    // The first-death core finds nothing to value once either life has no
    // survivors at the start of the cover.
    const bool restIsNothing = zero || (firstDeath && (w1.Lu() == 0.0 || w2.Lu() == 0.0));
    // The later cover is valued before the running row is added, as in the single-life form, with
    // the joint or last-survivor columns for the detail record.
    const double later = restIsNothing ? 0.0 : rest();
    return AddRunningPeriod(running, deaths, a.interest, a.m, later, !restIsNothing, governing.lastPaymentTime,
                            a.detail, firstDeath ? qnJointInsuranceColumns : qnLastSurvivorInsuranceColumns, false);
}

}  // namespace qn::core::detail

using qn::core::detail::FlatRates;
using qn::core::detail::Guarded;
using qn::core::detail::InsuranceArgs;
using qn::core::detail::SingleCover;
using qn::core::detail::TwoLifeCover;
using R = const qnRateSchedule*;
using T = const char16_t*;
using D = qnDetailRecord*;
using I16 = std::int16_t;
using I32 = std::int32_t;

namespace {

// Packs the export's arguments into InsuranceArgs; Guarded turns a throw or a non-finite result
// into the failure value, after the table handle inside the body has been released.
double Single(SingleCover form, double age, double deferred, double insured, I16 payMode, R i, T table, I32 mode,
              double select, R cola, D detail) {
    InsuranceArgs a;
    a.age1 = age;
    a.deferred = deferred;
    a.insured = insured;
    a.m = payMode;
    a.interest = i;
    a.table1 = table;
    a.mode = mode;
    a.selectAge1 = select;
    a.cola = cola;
    a.detail = detail;
    return Guarded([&] { return qn::core::detail::SingleLifeInsurance(form, a); });
}

// The two-life counterpart of Single, packing both ages, tables and select ages.
double Two(TwoLifeCover form, double age1, double age2, double deferred, double insured, I16 payMode, R i, T table1,
           T table2, I32 mode, double select1, double select2, R cola, D detail) {
    InsuranceArgs a;
    a.age1 = age1;
    a.age2 = age2;
    a.deferred = deferred;
    a.insured = insured;
    a.m = payMode;
    a.interest = i;
    a.table1 = table1;
    a.table2 = table2;
    a.mode = mode;
    a.selectAge1 = select1;
    a.selectAge2 = select2;
    a.cola = cola;
    a.detail = detail;
    return Guarded([&] { return qn::core::detail::TwoLifeInsurance(form, a); });
}

}  // namespace

// Whole-life exports pass deferral 0, term 300 and mode 0; SingleLifeInsurance overwrites the
// deferral and mode for these forms anyway.
QN_C_EXPORT(qnx_AAx, qnFailureValue)(double age, I16 payMode, R i, T table, double selectAge, R cola, D detail) {
    return Single(SingleCover::AAx, age, 0, 300, payMode, i, table, 0, selectAge, cola, detail);
}
QN_C_EXPORT(qnx_AAxn, qnFailureValue)
(double age, double yearsInsured, I16 payMode, R i, T table, double selectAge, R cola, D detail) {
    return Single(SingleCover::AAxn, age, 0, yearsInsured, payMode, i, table, 0, selectAge, cola, detail);
}
QN_C_EXPORT(qnx_nAAx, qnFailureValue)
(double age, double yearsDeferred, I16 payMode, R i, T table, I32 mode, double selectAge, R cola, D detail) {
    return Single(SingleCover::nAAx, age, yearsDeferred, 300, payMode, i, table, mode, selectAge, cola, detail);
}
QN_C_EXPORT(qnx_mnAAx, qnFailureValue)
(double age, double yearsDeferred, double yearsInsured, I16 payMode, R i, T table, I32 mode, double selectAge, R cola,
 D detail) {
    return Single(SingleCover::mnAAx, age, yearsDeferred, yearsInsured, payMode, i, table, mode, selectAge, cola,
                  detail);
}

// Expands into four exports per base name: whole life, term (suffix n), deferred (prefix n) and
// deferred term (prefix mn), each fixing the arguments its form does not take.
#define QN_TWO_LIFE(prefix, base)                                                                              \
    QN_C_EXPORT(qnx_##base, qnFailureValue)                                                                    \
    (double age1, double age2, I16 payMode, R i, T table1, T table2, double select1, double select2, R cola,   \
     D detail) {                                                                                               \
        return Two(TwoLifeCover::base, age1, age2, 0, 300, payMode, i, table1, table2, 0, select1, select2, cola, \
                   detail);                                                                                    \
    }                                                                                                          \
    QN_C_EXPORT(qnx_##base##n, qnFailureValue)                                                                 \
    (double age1, double age2, double yearsInsured, I16 payMode, R i, T table1, T table2, double select1,      \
     double select2, R cola, D detail) {                                                                       \
        return Two(TwoLifeCover::base##n, age1, age2, 0, yearsInsured, payMode, i, table1, table2, 0, select1, \
                   select2, cola, detail);                                                                     \
    }                                                                                                          \
    QN_C_EXPORT(qnx_n##base, qnFailureValue)                                                                   \
    (double age1, double age2, double yearsDeferred, I16 payMode, R i, T table1, T table2, I32 mode,           \
     double select1, double select2, R cola, D detail) {                                                       \
        return Two(TwoLifeCover::n##base, age1, age2, yearsDeferred, 300, payMode, i, table1, table2, mode,    \
                   select1, select2, cola, detail);                                                            \
    }                                                                                                          \
    QN_C_EXPORT(qnx_mn##base, qnFailureValue)                                                                  \
    (double age1, double age2, double yearsDeferred, double yearsInsured, I16 payMode, R i, T table1,          \
     T table2, I32 mode, double select1, double select2, R cola, D detail) {                                   \
        return Two(TwoLifeCover::mn##base, age1, age2, yearsDeferred, yearsInsured, payMode, i, table1, table2, \
                   mode, select1, select2, cola, detail);                                                      \
    }

// Two expansions give the eight schedule-flavour two-life exports, first death and second death.
QN_TWO_LIFE(qnx, AAxy)
QN_TWO_LIFE(qnx, LSI)
#undef QN_TWO_LIFE

// ---- Flat-rate flavour ----------------------------------------------------

#define QN_FLAT(call)                 \
    const FlatRates r(i, cola);       \
    if (!r.ok) return qnFailureValue; \
    return call

QN_C_EXPORT(qn_AAx, qnFailureValue)
(double age, I16 payMode, double i, T table, double selectAge, double cola, D detail) {
    // FlatRates builds one interest segment and up to three cost-of-living segments on the stack;
    // rates it cannot turn into segments give F, otherwise the schedule export runs on them while
    // they are still alive.
    QN_FLAT(qnx_AAx(age, payMode, r.interest, table, selectAge, r.cola, detail));
}
QN_C_EXPORT(qn_AAxn, qnFailureValue)
(double age, double yearsInsured, I16 payMode, double i, T table, double selectAge, double cola, D detail) {
    QN_FLAT(qnx_AAxn(age, yearsInsured, payMode, r.interest, table, selectAge, r.cola, detail));
}
QN_C_EXPORT(qn_nAAx, qnFailureValue)
(double age, double yearsDeferred, I16 payMode, double i, T table, I32 mode, double selectAge, double cola, D detail) {
    QN_FLAT(qnx_nAAx(age, yearsDeferred, payMode, r.interest, table, mode, selectAge, r.cola, detail));
}
QN_C_EXPORT(qn_mnAAx, qnFailureValue)
(double age, double yearsDeferred, double yearsInsured, I16 payMode, double i, T table, I32 mode, double selectAge,
 double cola, D detail) {
    QN_FLAT(qnx_mnAAx(age, yearsDeferred, yearsInsured, payMode, r.interest, table, mode, selectAge, r.cola, detail));
}
QN_C_EXPORT(qn_AAxy, qnFailureValue)
(double age1, double age2, I16 payMode, double i, T table1, T table2, double select1, double select2, double cola,
 D detail) {
    QN_FLAT(qnx_AAxy(age1, age2, payMode, r.interest, table1, table2, select1, select2, r.cola, detail));
}
QN_C_EXPORT(qn_LSI, qnFailureValue)
(double age1, double age2, I16 payMode, double i, T table1, T table2, double select1, double select2, double cola,
 D detail) {
    QN_FLAT(qnx_LSI(age1, age2, payMode, r.interest, table1, table2, select1, select2, r.cola, detail));
}
QN_C_EXPORT(qn_LSIn, qnFailureValue)
(double age1, double age2, double yearsInsured, I16 payMode, double i, T table1, T table2, double select1,
 double select2, double cola, D detail) {
    QN_FLAT(qnx_LSIn(age1, age2, yearsInsured, payMode, r.interest, table1, table2, select1, select2, r.cola, detail));
}
QN_C_EXPORT(qn_nLSI, qnFailureValue)
(double age1, double age2, double yearsDeferred, I16 payMode, double i, T table1, T table2, I32 mode, double select1,
 double select2, double cola, D detail) {
    QN_FLAT(qnx_nLSI(age1, age2, yearsDeferred, payMode, r.interest, table1, table2, mode, select1, select2, r.cola,
                     detail));
}
QN_C_EXPORT(qn_mnLSI, qnFailureValue)
(double age1, double age2, double yearsDeferred, double yearsInsured, I16 payMode, double i, T table1, T table2,
 I32 mode, double select1, double select2, double cola, D detail) {
    QN_FLAT(qnx_mnLSI(age1, age2, yearsDeferred, yearsInsured, payMode, r.interest, table1, table2, mode, select1,
                      select2, r.cola, detail));
}

#undef QN_FLAT
