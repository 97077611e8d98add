#pragma once
// Interest and cost-of-living schedules: arrays of 32-byte segments, latest
// first, ending with the terminal segment (origin 0, from-time 0). A schedule
// is addressed by its first segment.
#include <array>
#include <cmath>
#include <cstdint>
#include <new>
#include <type_traits>

#include "runtime/calc_constants.h"

struct qnRateSchedule {
    double originTime;  // time at which `factor` holds
    double annualRate;  // effective yearly rate in force in the segment
    double factor;      // accumulated value of 1 at the origin time
    double fromTime;    // the segment applies from this time on

    bool IsTerminal() const { return originTime == 0.0 && fromTime == 0.0; }

    // Discount factor at time t from this segment.
    double Discount(double t) const { return 1.0 / (std::pow(1.0 + annualRate, t - originTime) * factor); }
    // The cost-of-living reading at time t from this segment: the factor at
    // the origin grown by the whole years counted from the origin, steps at
    // its anniversaries (less the tolerance, so that a payment on one takes
    // the step however its time rounds). The count is truncated toward zero:
    // a time less than a year before the origin reads the factor itself, one
    // further back the factor less one year's increase for each whole year
    // beyond that first (F / (1 + r) from one to two years before it).
    double ColaYears(double t) const { return std::trunc(t - originTime + qn::runtime::kEps); }
    double Cola(double t) const {
        if (annualRate == 0.0) return factor;
        return std::pow(1.0 + annualRate, ColaYears(t)) * factor;
    }

    // The segment in force at t: the first, from the latest, whose from-time
    // is at most t, never past the terminal segment. A from-time less than
    // kFromTimeReach after t counts as at t, so that a time computed a few
    // ulps short of a from-time written on it (a payment date) still reads
    // the segment, while a from-time written the tolerance after a date (a
    // series whose steps come just after their dates) stays after it.
    // `from` lets a walker that is already positioned go on from where it
    // stands.
    static constexpr double kFromTimeReach = qn::runtime::kEps / 2;
    static const qnRateSchedule* InForce(const qnRateSchedule* from, double t) {
        const double reach = t + kFromTimeReach;
        while (!from->IsTerminal() && from->fromTime > reach) ++from;
        return from;
    }
    static double DiscountAt(const qnRateSchedule* schedule, double t) { return InForce(schedule, t)->Discount(t); }
    // The cost-of-living factor at t: every reader of a schedule (the walk
    // of the payments, a single reading, a cover's running period) answers
    // this.
    static double ColaAt(const qnRateSchedule* schedule, double t) { return InForce(schedule, t)->Cola(t); }

    // Row k of a detail column (cell k * stride) gets v(k) for k = n down to
    // 0 (yearly) or v(k / 4) (quarterly).
    static void WriteYearlyDiscounts(const qnRateSchedule* schedule, double* cell, std::int32_t stride, std::int32_t n);
    static void WriteQuarterlyDiscounts(const qnRateSchedule* schedule, double* cell, std::int32_t stride,
                                        std::int32_t n);
};
static_assert(sizeof(qnRateSchedule) == 32, "a segment is four doubles");

// The built-in no-increase cost-of-living schedule.
inline constexpr qnRateSchedule qnNoColaSchedule[1] = {{0.0, 0.0, 1.0, 0.0}};

// Most segments a cost-of-living schedule handed to the engine may hold, the
// terminal one included: the 2412 values a preparation takes, the segment
// of factor 0 it puts before a first time after 0, and one that a shift of
// its origin splits off.
inline constexpr int qnMaxColaSegments = 2414;
// Most segments an interest schedule handed to the engine may hold: those
// of a rate record (a prepared series and its re-basing).
inline constexpr int qnMaxInterestSegments = 513;

// Number of segments up to and including the terminal one, or -1 when none
// is found within `maxSegments` or a field is not a number. Callers check a
// schedule from outside with it before the engine walks it.
int qnRateScheduleLength(const qnRateSchedule* schedule, int maxSegments = qnMaxColaSegments);

// Builds the interest schedule (one segment) and the cost-of-living schedule
// (one or two segments; the array needs room for two) of the flat-rate
// calculations. Returns false, with the segments written all the same, when
// either number is not a number or the interest rate is at or below -1: the
// caller then answers the failure value.
bool qnInitRateSegments(double interestRate, double cola, qnRateSchedule* interest, qnRateSchedule* colaOut);

// d(m): i/(1+i) for m = 1, ln(1+i) for m above 366, m(1 - (1+i)^(-1/m))
// otherwise.
double qnNominalDiscountRate(std::int32_t m, double i);

// Moves the time origin of a schedule forward by x years: every segment up to
// the one in force at the new time 0, which becomes the terminal one (split
// in two when the new time 0 falls between its anniversaries). The schedule
// must have room for one segment beyond that one.
void qnShiftRateSchedule(qnRateSchedule* schedule, double x);
// The same by one month.
void qnShiftColaScheduleOneMonth(qnRateSchedule* schedule);

// The number of the next date, from now on, of a grid of m dates a year
// that began `since` years ago (date k at k / m years from its start); a
// date within the re-basing's tolerance of now is now.
inline double qnNextGridDate(double since, std::int32_t m) {
    return std::ceil(m * since - qn::runtime::kEpsAlt);
}

// The cost-of-living factors of a contract in force, from now on. The
// segment whose origin lies before now (the latest such, or the first with
// an origin at or before 0; a segment whose origin is now or later has all
// its increases ahead) holds, up to its next anniversary after now, the
// factor it reached at its last one, F x (1 + r)^W; from that next
// anniversary on it grows from (1 + r) x F x (1 + r)^W, a year at a time.
// When now is itself an anniversary and a payment falls on it, the segment
// grows from F x (1 + r)^W at now. Every reading is the segment's own
// F x (1 + r)^trunc(t - origin + eps), with the products grouped as a
// contract in force holds its increases: the factor granted so far, then the
// growth from there. The grouping fixes the last bits of the value, and is
// the same whether the contract is valued in force or from its next payment
// with the granted factor written into its schedule.
struct qnFactorsFromNow {
    // The segment whose origin lies before now; null for a contract that is
    // not in force or a schedule read from a shifted time 0.
    const qnRateSchedule* startedBefore = nullptr;
    // startedBefore when it has increases, read by the two parts below.
    const qnRateSchedule* segment = nullptr;
    // Written with `segment` and read only with it, so not cleared: every
    // calculation's arguments hold a clock.
    qnRateSchedule untilNext;  // a level factor up to the next anniversary
    qnRateSchedule fromNext;   // the growth from the next anniversary on

    // The part of `segment` in force at t, read with the lookup's tolerance;
    // a copy, so that a walker holding these parts never hands out their
    // addresses (it can then keep itself in registers).
    qnRateSchedule PartAt(double t) const {
        return fromNext.fromTime > t + qnRateSchedule::kFromTimeReach ? untilNext : fromNext;
    }
};

// Where the payments a calculation walks read a cost-of-living schedule,
// which keeps the clock of the contract: payment k of the walk (k = 0 its
// first) is payment k + elapsed of the contract, dated (k + elapsed) / m
// years after the contract's start and `shift` years after the schedule's
// time 0. A due payment reads the schedule at its date, one at the end of
// its period (immediate) just before its date, at the end of the period.
struct qnColaClock {
    double shift = 0.0;      // years from the schedule's time 0 to the contract's start
    double elapsed = 0.0;    // payments of the contract before the walk's first
    bool readEarly = false;  // the contract is immediate, whatever the walk is
    // A contract in force: the increases it has already been granted are
    // held as the factor its rated segment had reached at the last
    // anniversary before now (see qnFactorsFromNow). `now` is the time of
    // the valuation on the contract's clock, less the lead of an immediate
    // contract; `paymentNow` says that a payment falls on it.
    bool inForce = false;
    bool paymentNow = false;
    double now = 0.0;
    // Set by the caller that knows the schedule (qnGrantIncreasesSoFar);
    // walkers of the contract's payments read it from here.
    qnFactorsFromNow granted;

    // The time at which payment k of the walk reads the schedule; the walk
    // is immediate when `immediate` is set or the contract is.
    double ReadingTime(double k, std::int32_t m, bool immediate) const {
        const bool early = immediate || readEarly;
        return shift + (k + elapsed + (early ? 1.0 : 0.0)) / m - (early ? qn::runtime::kEps5 : 0.0);
    }
};

// Payments that started -deferral years ago (deferral < 0), from now on:
// an immediate annuity becomes due one period later (the clock keeps its
// payments' readings just before their dates); the certain period and the
// term (where given) are cut by the time already past; the deferral becomes
// the time to the next payment of the grid that began at the first payment
// (for an immediate annuity begun less than a period ago, the time to its
// first payment). The clock answered counts the contract's payments before
// that one, so that every payment from now on reads the caller's schedule
// at its own date: the increases already granted count, later ones keep
// their dates, and no copy of the schedule is rewritten.
qnColaClock qnPaymentsFromNow(double& deferral, double* certainPeriod, double* term, bool& immediate,
                              std::int32_t m);

// Sets clock.granted for a contract in force whose payments read
// `schedule` (nothing to read differently for one that is not in force, a
// schedule read from a shifted time 0 or a segment without increases).
void qnGrantIncreasesSoFar(const qnRateSchedule* schedule, qnColaClock& clock);
