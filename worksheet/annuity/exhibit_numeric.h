#pragma once
// Small numeric steps shared by the exhibits and the single-equivalent-rate
// solver.
#include <cstdint>

#include "runtime/rate_schedule.h"

namespace qn::worksheet::annuity {

// |a / b| < 1e-11, or |a| < 1e-11 when b is 0.
bool qnIsNearZero(double a, double b);

// The annual effective rate of a rate i per period of p years.
double qnPeriodicRate(double i, double p);

// Lowest and highest annual rate of a schedule, terminal segment included.
void qnExhibitMinMax(const qnRateSchedule* schedule, double& lowest, double& highest);

// Period of a payment at time t: years (perYear 1) or quarters (4). A
// payment on a boundary belongs to the period it starts, or with `timing`
// set (payments at period ends) to the period it ends.
std::int32_t qnExhibitPeriod(double t, int perYear, bool timing);

}  // namespace qn::worksheet::annuity
