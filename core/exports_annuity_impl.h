#pragma once
// The rules of the annuity families, shared by the two flavours of every
// annuity export and by the insurance exports' deferral shift.
#include <cmath>
#include <cstdint>

#include "core/exports_conventions.h"
#include "core/survivorship.h"
#include "core/year_table.h"
#include "runtime/rate_schedule.h"
#include "runtime/memory_pool.h"

namespace qn::core::detail {

// ArgumentsValid, with the one-segment schedules that the flat-rate flavour
// builds (from numbers it has checked already) answered here instead of
// being walked a second time; any other schedule takes the full check.
template <class Args>
bool QuickArgumentsValid(const Args& a) {
    const auto oneSegment = [](const qnRateSchedule* s) {
        return s->IsTerminal() && !std::isnan(s->annualRate) && !std::isnan(s->factor);
    };
    if (a.interest != nullptr && oneSegment(a.interest) && (a.cola == nullptr || oneSegment(a.cola)))
        return ValidFrequency(a.m) && ValidMode(a.mode);
    return ArgumentsValid(a);
}

// A payment stream that started -deferral years ago, from now on (see
// qnPaymentsFromNow): the deferral, the certain period and the term from
// the next payment, the immediate flag cleared, `clock` keeping the
// contract's dates at which the payments read the caller's cost-of-living
// schedule, and the deferral mode taken as 0. False for a start longer ago
// than kLongestPast (an infinite one too), which is no value. Nothing
// happens for a deferral that is not negative.
// The longest a payment stream or a cover may have run: far beyond any
// life, and far within the periods a count of the payments holds at 366 a
// year.
inline constexpr double kLongestPast = 1e6;
bool ShiftPastStart(double& deferral, double* certain, double* term, bool& immediate, std::int32_t m,
                    qnColaClock& clock, std::int32_t& mode);

enum class SingleForm { ax, axn, nax, mnax, axc, axnc, naxc, mnaxc };
enum class JointForm { axy, axyn, naxy, mnaxy, axyc, axync, naxyc, mnaxyc };
enum class LastSurvivorForm { LSA, LSAn, nLSA, mnLSA, LSAc, LSAnc, nLSAc, mnLSAc };

// Every argument a family uses; forms ignore what they do not take.
struct AnnuityArgs {
    AnnuityArgs() = default;
    // A call's arguments, each member written once from its value: a record
    // cleared whole and then written field by field takes a block store
    // whose start-up shows on every call.
    AnnuityArgs(double firstAge, double secondAge, double yearsDeferred, double yearsCertain, double yearsPaid,
                std::int32_t ppy, double firstContinues, double secondContinues, const qnRateSchedule* rates,
                const char16_t* firstTable, const char16_t* secondTable, std::int32_t deferralMode,
                double firstSelect, double secondSelect, const qnRateSchedule* colaRates, bool paidAtEnd,
                qnDetailRecord* record)
        : age1(firstAge), age2(secondAge), deferred(yearsDeferred), certain(yearsCertain), paid(yearsPaid), m(ppy),
          continueTo1(firstContinues), continueTo2(secondContinues), interest(rates), table1(firstTable),
          table2(secondTable), mode(deferralMode), selectAge1(firstSelect), selectAge2(secondSelect), cola(colaRates),
          immediate(paidAtEnd), detail(record) {}

    double age1 = 0.0;
    double age2 = 0.0;
    double deferred = 0.0;
    double certain = 0.0;
    double paid = 300.0;
    std::int32_t m = 1;
    double continueTo1 = 0.0;
    double continueTo2 = 0.0;
    const qnRateSchedule* interest = nullptr;
    const char16_t* table1 = nullptr;
    const char16_t* table2 = nullptr;
    std::int32_t mode = 0;
    double selectAge1 = -1.0;
    double selectAge2 = -1.0;
    const qnRateSchedule* cola = nullptr;
    // Where the payments read `cola` (a contract begun in the past, a
    // schedule that starts before the contract).
    qnColaClock clock;
    bool immediate = false;
    qnDetailRecord* detail = nullptr;
};

// Each reworks `a` in place (the caller's own record): passed by value, the
// arguments just written field by field would be copied, read back wide,
// which waits on every call.
double SingleLifeAnnuity(SingleForm form, AnnuityArgs& a);
// One life's deferred, temporary annuities with a certain period (the form
// mnaxc) on one table and one set of rates, each annuity's payments fed to
// a year fold: the checks of the rates, the frequency and the mode, and the
// table's view, are taken once for them all, and each annuity only lays out
// and walks its payments.
class SingleLifeFolds {
public:
    // `a`: the life's age and select age, m, the interest and cost-of-living
    // schedules and the deferral mode (its record unused; each annuity its
    // own deferral, certain period and term); `view`: the life's table,
    // held by the caller for as long as this is used.
    SingleLifeFolds(const AnnuityArgs& a, const qnSurvivorshipTable& view);
    // The annuity deferred `deferral` years, `certain` of its years certain,
    // paid `paid` years, its payments reading the cost-of-living schedule
    // `shift` years after its time 0 at their start: its value, its
    // payments fed to `fold`; the failure value, as the export answers it,
    // when the set-up has not succeeded or the arguments fail their checks.
    double Fold(double deferral, double certain, double paid, double shift, YearFold& fold) const;

private:
    AnnuityArgs base_;
    const qnSurvivorshipTable& view_;
    bool valid_;
};
double JointLifeAnnuity(JointForm form, AnnuityArgs& a);
double LastSurvivorAnnuity(LastSurvivorForm form, AnnuityArgs& a);
// Payments certain: deferred (before any 1/m of an immediate annuity) and
// paid for `paid` years; a negative deferral is re-based first.
double CertainAnnuity(double deferred, double paid, std::int32_t m, const qnRateSchedule* interest,
                      const qnRateSchedule* cola, bool immediate, qnDetailRecord* detail);

}  // namespace qn::core::detail
