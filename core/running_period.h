#pragma once
// A cover that began in the past is valued from now. The period of cover
// running now pays at its end for the deaths from now on (up to the end of
// the term when that comes first), scaled by the cost-of-living factor the
// cover gives that period; the later periods are the cover deferred to that
// end, on the grid that began at the cover's start.
#include <cstdint>

#include "core/survivorship.h"
#include "runtime/memory_pool.h"
#include "runtime/rate_schedule.h"

namespace qn::core::detail {

struct RunningPeriod {
    double end = 0.0;      // from now to the end of the period running now
    double covered = 0.0;  // deaths from now to this time fall in it
    double cola = 1.0;     // the factor of the period, read at its start
    // False when a period starts now: the cover from now is then the rest
    // of the term alone.
    bool Runs() const { return end > 0.0; }
};

// The running period of a cover of `term` years with m periods a year that
// began -deferral years ago (deferral < 0), read on the caller's
// cost-of-living schedule (null: no increase) before it is re-based.
RunningPeriod RunningPeriodOf(double deferral, double term, std::int32_t m, const qnRateSchedule* cola);

// Survival from `age` to `years` later on a life's table, as the deferral
// of a cover reads it; 0 for a life at or beyond the end of its table.
double SurvivalOver(const qnSurvivorshipTable& view, double selectAge, double age, double years, std::int32_t m);
// The same read directly from the table (two look-ups), equal to the bit.
double SurvivalBetween(const qnSurvivorshipTable& view, double selectAge, double age, double years);

// One life or two: the ages now and the probability of the death the cover
// pays for within the running period.
struct RunningDeaths {
    double ages[2] = {0.0, 0.0};
    std::int32_t lives = 1;
    double probability = 0.0;
};

// The running period's value added to `rest`, the value of the later
// periods. With a detail record the period's row goes first: before the
// rows the rest wrote (`restWrote`, its schedule's last payment at
// `restLastPaymentTime`), or alone in a record of `columns` family columns
// begun here (`timing` as the cores set it). The failure value when the row
// does not fit.
double AddRunningPeriod(const RunningPeriod& period, const RunningDeaths& deaths, const qnRateSchedule* interest,
                        std::int32_t m, double rest, bool restWrote, double restLastPaymentTime,
                        qnDetailRecord* detail, std::int32_t columns, bool timing);

}  // namespace qn::core::detail
