// Reversionary annuity: the spouse's benefit after the member's death, as
// 151 yearly pairs (expected payments, value at the start of the year of
// the payments from then on). The simple case is a direct month-by-month
// sum; deferrals and certain periods counted in years take the general path,
// one spouse annuity per month in which the member may die, each walk's
// payments fed to a year fold and folded into the pairs.
// Either path leaves the pairs at the start of the record's rows, described
// as they are, and a failure leaves the record describing nothing.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "runtime/calc_constants.h"
#include "core/detail_record.h"
#include "core/exports_annuity_impl.h"
#include "core/exports_conventions.h"
#include "core/exports_reversion_impl.h"
#include "core/survivorship.h"
#include "core/year_table.h"
#include "platform/entry/entry.h"
#include "platform/entry/thread_storage.h"
#include "platform/export.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace {

using qn::core::detail::BenefitWalk;
using qn::core::detail::kTableYears;
using qn::core::detail::TableHandle;

using qn::runtime::kAgeReach;
using qn::runtime::kDateReach;
using qn::runtime::kPeriodReach;
constexpr double kMonth = 1.0 / 12.0;

struct Reversion {
    double memberValAge, memberDecAge, memberBenStartAge;
    double spouseValAge, spouseDecAge, spouseBenStartAge;
    double paymentsStart, certainTo, stopYears, spouseStopAge;
    std::int32_t m;
    const qnRateSchedule* benefits;
    double interestRate;
    const char16_t* memberTable;
    const char16_t* spouseTable;
    double insuranceStop;
    bool anySpouse;
    qnDetailRecord* detail;
    BenefitWalk walk;
    // The member's decrement age as given, from which an insurance stop in
    // years counts.
    double decrementGiven;

    bool GeneralPath() const {
        return (certainTo > 0.0 && certainTo < 20.0) || spouseBenStartAge <= certainTo ||
               (paymentsStart > 0.0 && paymentsStart < 20.0);
    }
    // The member age at which the insurance stops: values below 20 are years
    // after the decrement as given, on both paths.
    double StopAge() const { return insuranceStop < 20.0 ? decrementGiven + insuranceStop : insuranceStop; }
    // A stop at or before the decrement leaves no death to insure.
    bool NothingInsured() const { return StopAge() <= memberDecAge + kDateReach; }
};

using Pairs = std::array<double, 2 * kTableYears>;

// Each thread's year fold, kept for its next reversions: a later call of
// the thread folds its spouse annuities in the memory of the earlier ones.
qn::entry::PerThread<qn::core::detail::YearFold> g_folds;

// ------------------------------------------------------------ direct path

// Cumulative probability that the member has died since the decrement, at
// y years after the benefit start.
double MemberDead(const Reversion& a, const qnSurvivorshipTable& member, double lm, double y) {
    const double age = std::min(a.memberBenStartAge + y, a.StopAge());
    return (lm - qnTableLx(age, member, a.memberValAge)) / lm;
}

// A spouse age within kAgeReach of the age at which payments start or stop
// counts as reaching it.
double SpouseAlive(const Reversion& a, const qnSurvivorshipTable& spouse, double ls, double y) {
    const double age = a.spouseBenStartAge + y;
    if (age + kAgeReach >= a.spouseStopAge || age + kAgeReach < a.paymentsStart) return 0.0;
    return qnTableLx(age, spouse, a.spouseValAge) / ls;
}

// The last payment j (at j/m years after the benefit start) that the
// member's table, the spouse's stop age or table and the insurance stop
// with its window leave: -2 when they end at or before the benefit start,
// -1 when the arguments reach too far to count. An end on a payment date,
// or less than an age's reach after it, leaves that payment out; one
// further after it leaves it in (a spouse age below the stop age is paid
// whole).
std::int32_t DirectHorizon(const Reversion& a, const qnSurvivorshipTable& member, const qnSurvivorshipTable& spouse,
                           double window) {
    const double memberEnd = member.lastAge + 1.0 + window - a.memberBenStartAge;
    const double spouseEnd = std::min(a.spouseStopAge, spouse.lastAge + 1.0) - a.spouseBenStartAge;
    const double x = a.m * std::min(memberEnd, std::min(spouseEnd, window + (a.StopAge() - a.memberDecAge)));
    if (!(x < 1e7)) return -1;  // NaN too
    // Nothing reaches past the benefit start: no payment at all.
    if (!(x > 0.0)) return -2;
    if (x < 1.0) return 0;
    std::int32_t I = static_cast<std::int32_t>(std::trunc(x));
    if (x - I < a.m * kAgeReach) --I;
    return I;
}

bool DirectPath(const Reversion& a, const qnSurvivorshipTable& member, const qnSurvivorshipTable& spouse,
                Pairs& pairs) {
    if (a.NothingInsured()) return true;
    // StopYears as given, a part period kept: a payment is paid for the
    // deaths less than StopYears before it.
    const std::int32_t I = DirectHorizon(a, member, spouse, a.stopYears);
    if (I == -1) return false;
    // A start after the decrement pays at the start itself (j = 0), one at
    // it from a period after it: none before the horizon leaves no payment.
    const std::int32_t j0 = a.memberDecAge < a.memberBenStartAge ? 0 : 1;
    if (I < j0) return true;
    double lm = qnTableLx(a.memberDecAge, member, a.memberValAge);
    double ls = qnTableLx(a.anySpouse ? a.spouseDecAge : a.spouseValAge, spouse, a.spouseValAge);
    if (lm == qnFailureValue || ls == qnFailureValue) return false;
    if (lm < 1e-12) lm = 1.0;
    if (ls < 1e-12) ls = 1.0;
    const std::int32_t count = I - j0 + 1;
    std::vector<double> dead(static_cast<std::size_t>(count));
    for (std::int32_t p = 0; p < count; ++p) dead[p] = MemberDead(a, member, lm, double(p + j0) / a.m);
    const double v = 1.0 + a.interestRate;
    // StopYears in payment periods: within kPeriodReach of a whole number
    // the time StopYears before a payment is a payment date.
    const double periods = a.m * a.stopYears;
    const double wholePeriods = std::round(periods);
    const bool onDates = std::fabs(periods - wholePeriods) < kPeriodReach;
    std::int32_t lastYear = 0;
    for (std::int32_t p = count - 1; p >= 0; --p) {
        const std::int32_t j = p + j0;
        // Deaths within the stop window before the payment: those by the
        // time StopYears earlier are taken off, read from the entry there
        // when that time is a payment date, else from the table. A death
        // before the benefit start counts from the start. A window longer
        // than the walk (StopYears may be any size) reaches back before the
        // first entry: compared as a double, never converted.
        double before = 0.0;
        if (onDates) {
            const double back = j - wholePeriods - j0;
            if (back >= 0.0) before = dead[static_cast<std::size_t>(back)];
        } else if (j > periods) {
            before = MemberDead(a, member, lm, (j - periods) / a.m);
        }
        const double D = dead[p] - before;
        // The payment's time after the benefit start: the time at which it
        // is weighed is the time at which it is paid, and at which it reads
        // the benefit schedule as the general path's annuities read theirs
        // (the cost-of-living reading, a rated segment's factor grown over
        // the whole years from its origin). A start after the decrement pays
        // from the start on (j from 0), one at it from a period after it.
        const double t = double(j) / a.m;
        const double S = SpouseAlive(a, spouse, ls, t);
        const double T = t + a.memberBenStartAge - a.memberValAge;
        const double amount = qnRateSchedule::ColaAt(a.benefits, t) / a.m;
        const std::int32_t Y = qn::core::detail::PaymentYear(T, false);
        if (Y < 0) continue;
        if (Y >= kTableYears) return false;
        const double payment = amount * D * S;
        pairs[2 * Y] += payment;
        pairs[2 * Y + 1] += payment * std::pow(v, Y - T);
        lastYear = std::max(lastYear, Y);
    }
    for (std::int32_t Y = lastYear; Y >= 1; --Y) pairs[2 * (Y - 1) + 1] += pairs[2 * Y + 1] / v;
    return true;
}

// ----------------------------------------------------------- general path

// The first whole month of an age at or after x: a spouse age reached
// within kAgeReach, as on the direct path's payment dates.
double CeilMonths(double x) { return std::ceil(12.0 * x - 12.0 * kAgeReach) / 12.0; }

// The time after the benefit start of the first payment at the spouse age
// v (a spouse-age start of the general path, 0 for none).
double SpouseStartTime(const Reversion& a, double v) {
    return v - a.spouseValAge - (a.memberBenStartAge - a.memberValAge);
}

// The latest time of the benefit schedule that a payment of the general
// path can reach: the annuity of each month of death up to
// the stop age reads it a month later than the one before (one more when
// the benefit starts at the decrement), those of deaths before a spouse
// age the payments start at read it from that age's time, and
// no spouse annuity is paid longer than StopYears or past the spouse's stop
// age A. A year is added to spare.
double BenefitHorizon(const Reversion& a, double v, double A) {
    const double paid = std::max(0.0, std::min(a.stopYears, A - a.spouseDecAge));
    const double lastDeath = std::max(0.0, a.StopAge() - a.memberDecAge) + 2.0 * kMonth;
    return std::max(lastDeath, SpouseStartTime(a, v)) + paid + 1.0;
}

// The part of the benefit schedule the walk reads: from the segment in
// force at the horizon on (those before it start later than any payment),
// or the whole schedule.
const qnRateSchedule* WalkedBenefits(const Reversion& a, double v, double A) {
    if (a.walk == BenefitWalk::Whole) return a.benefits;
    return qnRateSchedule::InForce(a.benefits, BenefitHorizon(a, v, A));
}

// The spouse's deferred, temporary annuities with a certain period, without
// mortality before their first payments (mode 1), their payments reading
// the walked benefit schedule, on the spouse's table: the checks and the
// table taken once for every month of death.
qn::core::detail::SingleLifeFolds SpouseAnnuities(const Reversion& a, const qnRateSchedule* interest,
                                                  const qnRateSchedule* benefits, const qnSurvivorshipTable& spouse) {
    qn::core::detail::AnnuityArgs s;
    s.age1 = a.spouseValAge;
    s.m = a.m;
    s.interest = interest;
    s.mode = 1;
    s.selectAge1 = a.spouseValAge;
    s.cola = benefits;
    return qn::core::detail::SingleLifeFolds(s, spouse);
}

// The most payments of any spouse annuity of the walk, as far as StopYears,
// SpouseStopAge and the spouse's table bound them, for the fold's rows (a
// certain period past the table's end may take more, and the fold then
// grows).
std::int32_t MostPayments(const Reversion& a, const qnSurvivorshipTable& spouse) {
    constexpr double kMostRows = 1 << 17;
    const double years =
        std::min({a.stopYears, a.spouseStopAge - a.spouseDecAge, spouse.lastAge + 1.0 - a.spouseDecAge});
    if (!(years > 0.0)) return 1;
    return static_cast<std::int32_t>(std::min(a.m * years + 2.0, kMostRows));
}

bool GeneralPath(const Reversion& a, const qnSurvivorshipTable& member, const qnSurvivorshipTable& spouse,
                 Pairs& pairs) {
    if (a.NothingInsured()) return true;
    const double r = a.StopAge();
    const double v = a.paymentsStart >= 20.0 ? a.spouseValAge + CeilMonths(a.paymentsStart - a.spouseValAge) : 0.0;
    const qnRateSchedule* benefits = WalkedBenefits(a, v, CeilMonths(a.spouseStopAge));
    const qnRateSchedule interest[1] = {{0.0, a.interestRate, 1.0, 0.0}};
    // A payment reads the benefit schedule at its time after the benefit
    // start, less a deferral given in years. The annuity of each month of
    // death starts a month later than the one before and reads the schedule
    // `months` months after its time 0 at its start, a count and not a sum
    // of steps, so that every payment reads the schedule at its own date.
    double months = 0.0;
    double E = 0.0;
    double c = a.memberBenStartAge - a.memberDecAge;
    // The deaths before a later benefit start all count from the start, so
    // their annuity pays whole the payments less than StopYears after it.
    bool fromStart = true;
    if (c <= kDateReach) {
        months = 1.0;
        c = kMonth;
        fromStart = false;
    }
    const qn::core::detail::YearColumns columns{pairs.data(), pairs.data() + 1, 2};
    const qn::core::detail::SingleLifeFolds annuities = SpouseAnnuities(a, interest, benefits, spouse);
    qn::core::detail::YearFold& fold = g_folds.Get();
    fold.Begin(MostPayments(a, spouse));
    // A month whose window ends before a spouse-age start pays nothing and
    // goes on to the next (`continue`).
    for (; a.memberDecAge + E + kDateReach < r; months += 1.0, E = c, c += kMonth) {
        const double end = std::min(r - (a.memberDecAge + E), c - E) + E;
        double J = qnSurvivalCore(a.memberDecAge, E, member, a.memberValAge) -
                   qnSurvivalCore(a.memberDecAge, end, member, a.memberValAge);
        if (!a.anySpouse) J *= qnSurvivalCore(a.spouseDecAge, end, spouse, a.spouseValAge);
        if (!(J > 0.0)) break;
        // K: the spouse's age at the first payment; L: its time from the
        // valuation; late: its time after the end of the month of death.
        double K = a.spouseDecAge + c;
        double L;
        double late = 0.0;
        // Payments from a spouse age reached after the death start there,
        // and read the schedule from that age's time after the benefit
        // start, whenever the member died.
        double shift = months / 12.0;
        if (a.paymentsStart < 20.0) {
            L = (a.memberDecAge - a.memberValAge) + c + a.paymentsStart;
            late = a.paymentsStart;
            K += late;
        } else {
            const double atDeath = (a.memberDecAge - a.memberValAge) + c;
            L = std::max(atDeath, v - a.spouseValAge);
            if (v > K) {
                late = v - K;
                K = v;
            }
            if (L > atDeath) shift = SpouseStartTime(a, v);
        }
        // Every end counts from the end of the month of death (the benefit
        // start for a death before it), however late the first payment:
        // StopYears and a certain period in years run from there, a
        // certain age and SpouseStopAge are spouse ages. Whatever of them
        // lies before the first payment is gone from the annuity's terms.
        const double certain = std::max(0.0, a.certainTo < 20.0 ? a.certainTo - late : a.certainTo - K);
        double window = a.stopYears - late;
        if (fromStart) window = std::ceil(a.m * window - kPeriodReach) / a.m;
        fromStart = false;
        // The payments at spouse ages below the stop age, whole: the ages
        // K + k/m with k below m (SpouseStopAge - K), a stop age reached
        // within kAgeReach counting as reached, as on the direct path.
        const double belowStop = std::ceil(a.m * (a.spouseStopAge - K - kAgeReach));
        const double paid = std::min(window, belowStop / a.m);
        if (!(paid > 0.0)) {
            // A window that ends before a spouse-age start: a later death's
            // starts less late and may reach past it.
            if (window <= 0.0 && late > 0.0 && a.paymentsStart >= 20.0 && belowStop > 0.0) continue;
            break;
        }
        // The spouse annuity runs without mortality before its first
        // payment, so the spouse's survival from the death to that payment
        // is applied here. It runs from the end of the death month with or
        // without AnySpouse: the survival up to the death is what AnySpouse
        // leaves out (J holds it when AnySpouse is false).
        const double from = a.spouseDecAge + end;
        const double startAge = a.spouseValAge + L;
        if (startAge > from) {
            const double s = qnSurvivalCore(from, startAge - from, spouse, a.spouseValAge);
            if (s < 0.0) return false;
            J *= s;
        }
        const double V = annuities.Fold(L, certain, paid, shift, fold);
        if (V == qnFailureValue) return false;
        if (J > 0.0 && !fold.AddTo(V, J, columns)) return false;
    }
    return true;
}

// Ages (and the year-or-age arguments) far beyond any table would overflow
// the times and year numbers built from them; a negative or non-finite
// StopYears has no window. Any size of StopYears is a window.
bool SaneArguments(const Reversion& a) {
    constexpr double kMostAge = 1e6;
    for (double age : {a.memberValAge, a.memberDecAge, a.memberBenStartAge, a.spouseValAge, a.spouseDecAge,
                       a.spouseBenStartAge, a.paymentsStart, a.certainTo, a.spouseStopAge, a.insuranceStop})
        if (!(std::fabs(age) <= kMostAge)) return false;
    return a.stopYears >= 0.0 && std::isfinite(a.stopYears) && std::isfinite(a.interestRate);
}

// Each life is alive at its valuation age: a decrement age below it (one
// already past, or a rounding below, as a sheet formula deriving it leaves
// it) is the valuation age, the deaths counting from the valuation on, and
// a spouse's benefit start within a select age's reach of her valuation
// age is that age. Every survival read of either path then starts at or
// after the valuation age its table is selected at, so that the reads
// themselves never ask.
void FromTheValuation(Reversion& a) {
    a.memberDecAge = std::max(a.memberDecAge, a.memberValAge);
    a.spouseDecAge = std::max(a.spouseDecAge, a.spouseValAge);
    if (qn::runtime::SelectAgeIsAge(a.spouseBenStartAge, a.spouseValAge)) a.spouseBenStartAge = a.spouseValAge;
}

// The pairs, put where the record describes them, or null. The record is
// one of this load.
double* Run(const Reversion& given) {
    if (!SaneArguments(given)) return nullptr;
    Reversion a = given;
    FromTheValuation(a);
    // The benefit starts no earlier than the decrement: a start given
    // before it is the decrement, the spouse's then SpouseDecAge.
    if (a.memberBenStartAge < a.memberDecAge) {
        a.memberBenStartAge = a.memberDecAge;
        a.spouseBenStartAge = a.spouseDecAge;
    }
    if (!qn::core::detail::SetupReady() || a.detail->rows == nullptr || !qn::core::detail::ValidFrequency(a.m) ||
        !qn::core::detail::ValidCola(a.benefits) || a.benefits == nullptr)
        return nullptr;
    if (qnDetailRowCapacity(a.detail, 2) < kTableYears) return nullptr;
    TableHandle member, spouse;
    if (!qn::core::detail::FindTwo(a.memberTable, a.spouseTable, member, spouse)) return nullptr;
    Pairs pairs{};
    const bool ok = a.GeneralPath() ? GeneralPath(a, member.View(), spouse.View(), pairs)
                                    : DirectPath(a, member.View(), spouse.View(), pairs);
    if (!ok) return nullptr;
    for (double x : pairs)
        if (!std::isfinite(x)) return nullptr;
    // Both paths leave the pairs at the start of the rows, described as
    // they are.
    return qnDetailYearPairs(a.detail, pairs.data(), kTableYears);
}

}  // namespace

namespace qn::core::detail {

double* ReversionPairs(double memberValAge, double memberDecAge, double memberBenStartAge, double spouseValAge,
                       double spouseDecAge, double spouseBenStartAge, double paymentsStart, double certainTo,
                       double stopYears, double spouseStopAge, std::int16_t paymentsPerYear,
                       const qnRateSchedule* benefitSchedule, double interestRate, const char16_t* memberTable,
                       const char16_t* spouseTable, double memberInsuranceStop, std::uint8_t anySpouse,
                       qnDetailRecord* detail, BenefitWalk walk) {
    const Reversion a{memberValAge,    memberDecAge,      memberBenStartAge, spouseValAge, spouseDecAge,
                      spouseBenStartAge, paymentsStart,   certainTo,         stopYears,    spouseStopAge,
                      paymentsPerYear, benefitSchedule,   interestRate,      memberTable,  spouseTable,
                      memberInsuranceStop, anySpouse != 0, detail,           walk,         memberDecAge};
    // A record of another load, or none, is left alone.
    if (detail == nullptr || !qnDetailRecordOfThisLoad(detail)) return nullptr;
    double* pairs = nullptr;
    try {
        pairs = Run(a);
    } catch (...) {
        pairs = nullptr;
    }
    // However the call fails, the record describes nothing it held before.
    if (pairs == nullptr) qnDetailEmpty(detail);
    return pairs;
}

}  // namespace qn::core::detail

QN_C_EXPORT(qnxsprev2, nullptr)
(double MemberValAge, double MemberDecAge, double MemberBenStartAge, double SpouseValAge, double SpouseDecAge,
 double SpouseBenStartAge, double PaymentsStart, double CertainTo, double StopYears, double SpouseStopAge,
 std::int16_t PaymentsPerYear, const qnRateSchedule* BenefitSchedule, double InterestRate, const char16_t* MemMortTbl,
 const char16_t* SpouseMortTbl, double MemberInsuranceStop, std::uint8_t AnySpouse, qnDetailRecord* detail) {
    return qn::core::detail::ReversionPairs(MemberValAge, MemberDecAge, MemberBenStartAge, SpouseValAge, SpouseDecAge,
                                            SpouseBenStartAge, PaymentsStart, CertainTo, StopYears, SpouseStopAge,
                                            PaymentsPerYear, BenefitSchedule, InterestRate, MemMortTbl, SpouseMortTbl,
                                            MemberInsuranceStop, AnySpouse, detail, BenefitWalk::Reaching);
}
