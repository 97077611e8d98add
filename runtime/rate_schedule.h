#pragma once
// Interest and cost-of-living schedules: arrays of 32-byte segments, latest
// first, ending with the terminal segment (origin 0, from-time 0). A schedule
// is addressed by its first segment.
#include <array>
#include <bit>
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

    // Both times zero (of either sign): their bits, the signs' aside, are
    // all 0. One test of the two words, where comparing the two doubles
    // takes two tests, each with its not-a-number case.
    bool IsTerminal() const {
        return ((std::bit_cast<std::uint64_t>(originTime) | std::bit_cast<std::uint64_t>(fromTime)) << 1) == 0;
    }

    // Accumulated value at time t of 1 at time 0, from this segment, and the
    // discount factor, its reciprocal.
    double Accumulation(double t) const { return std::pow(1.0 + annualRate, t - originTime) * factor; }
    double Discount(double t) const { return 1.0 / Accumulation(t); }
    // The cost-of-living reading at time t from this segment: the factor at
    // the origin grown by the whole years counted from the origin, steps at
    // its anniversaries (less the tolerance, so that a payment on one takes
    // the step however its time rounds). The count is truncated toward zero:
    // a time less than a year before the origin reads the factor itself, one
    // further back the factor less one year's increase for each whole year
    // beyond that first (F / (1 + r) from one to two years before it).
    double ColaYears(double t) const { return std::trunc(YearsRun(t)); }
    // The years counted from the origin before truncation.
    double YearsRun(double t) const { return t - originTime + qn::runtime::kAnniversaryReach; }
    double ColaOfYears(double years) const {
        if (annualRate == 0.0) return factor;
        return std::pow(1.0 + annualRate, years) * factor;
    }
    double Cola(double t) const { return ColaOfYears(ColaYears(t)); }

    // The segment in force at t: the first, from the latest, whose from-time
    // is at most t, never past the terminal segment. A from-time less than
    // kFromTimeReach after t counts as at t, so that a time computed a few
    // ulps short of a from-time written on it (a payment date) still reads
    // the segment, while a from-time written the tolerance after a date (a
    // series whose steps come just after their dates) stays after it.
    // `from` lets a walker that is already positioned go on from where it
    // stands. Every reader of a schedule (a single reading, the walk of the
    // payments and its counts, the fast paths' level test) asks this.
    static constexpr double kFromTimeReach = qn::runtime::kFromTimeReach;
    static bool Reaches(const qnRateSchedule* s, double t) {
        // The from-time first: a segment in force is found by one comparison.
        return !(s->fromTime > t + kFromTimeReach) || s->IsTerminal();
    }
    static const qnRateSchedule* InForce(const qnRateSchedule* from, double t) {
        while (!Reaches(from, t)) ++from;
        return from;
    }
    // A step written on a time is kept kStepLead before it, so that a
    // payment on the time takes the step however its time rounds.
    static constexpr double kStepLead = qn::runtime::kStepLead;
    static constexpr double SpotFrom(double time) { return time - kStepLead; }
    // Whether the lookup at t reaches the step written on `time`: a reader
    // that keeps the steps a reading can take asks this.
    static bool ReachesStepOn(double time, double t) {
        const qnRateSchedule step{time, 0.0, 1.0, SpotFrom(time)};
        return Reaches(&step, t);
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

// Moves the time origin of a schedule forward by x years, so that every time
// t reads what x + t read before. The segments that take over after x move
// back by x. The one in force at x (as InForce finds it) holds from the new
// time 0 and keeps its rate, factor and anniversaries, its origin moved back
// by x: level, or with its origin now at 0, it becomes the terminal one;
// otherwise a level terminal segment with its factor at x follows it, never
// read from time 0 on. The schedule must have room for one segment beyond
// the one in force.
void qnShiftRateSchedule(qnRateSchedule* schedule, double x);

// The number of the next date, from now on, of a grid of m dates a year
// that began `since` years ago (date k at k / m years from its start); a
// date within the re-basing's tolerance of now is now.
inline double qnNextGridDate(double since, std::int32_t m) {
    return std::ceil(m * since - qn::runtime::kDateReach);
}

// The time at which payment k of a walk reads a cost-of-living schedule:
// its date, (k + first) / m years after the contract's start, on the
// schedule's clock (`shift` ahead), less `lead` for a payment at the end of
// its period. Every reading of a payment's date is this sum.
inline double qnColaReadingTime(double shift, double k, double first, std::int32_t m, double lead) {
    // n / 1 is n to the bit: yearly payments skip the division, which shows
    // on a short walk's every reading.
    const double n = k + first;
    return shift + (m == 1 ? n : n / m) - lead;
}

// Where the payments a calculation walks read a cost-of-living schedule,
// which keeps the clock of the contract: payment k of the walk (k = 0 its
// first) is payment k + elapsed of the contract, dated (k + elapsed) / m
// years after the contract's start and `shift` years after the schedule's
// time 0. A due payment reads the schedule at its date, one at the end of
// its period (immediate) just before its date, at the end of the period.
// A contract in force reads the caller's schedule at each payment's own
// date, as the same payments valued from the contract's start read it.
struct qnColaClock {
    double shift = 0.0;      // years from the schedule's time 0 to the contract's start
    double elapsed = 0.0;    // payments of the contract before the walk's first
    bool readEarly = false;  // the contract is immediate, whatever the walk is

    // Whether the contract pays at the end of each period, for a walk that
    // is immediate or not: a contract begun in the past and paid in arrear
    // is walked as an annuity-due from its next payment on, and keeps its
    // own timing.
    bool InArrear(bool immediate) const { return immediate || readEarly; }
    // The first payment's number and the lead of a walk on this clock; the
    // walk is immediate when `immediate` is set or the contract is.
    double First(bool immediate) const { return elapsed + (InArrear(immediate) ? 1.0 : 0.0); }
    double Lead(bool immediate) const { return InArrear(immediate) ? qn::runtime::kReadingLead : 0.0; }
    // The time at which payment k of the walk reads the schedule.
    double ReadingTime(double k, std::int32_t m, bool immediate) const {
        return qnColaReadingTime(shift, k, First(immediate), m, Lead(immediate));
    }
};

// Payments that started -deferral years ago (deferral < 0), from now on:
// an immediate annuity becomes due one period later (the clock keeps its
// payments' readings just before their dates); the deferral becomes the
// time to the next payment of the grid that began at the first payment
// (for an immediate annuity begun less than a period ago, the time to its
// first payment), a date of the grid within kDateReach periods behind now
// being now (qnNextGridDate); the certain period and the term (where given)
// are cut to what is left of them from that payment's date, to a rounding
// the whole periods they leave. The clock answered counts the contract's payments before
// that one, so that every payment from now on reads the caller's schedule
// at its own date: the increases already granted count, later ones keep
// their dates, and no copy of the schedule is rewritten.
qnColaClock qnPaymentsFromNow(double& deferral, double* certainPeriod, double* term, bool& immediate,
                              std::int32_t m);
