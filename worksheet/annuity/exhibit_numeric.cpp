#include "worksheet/annuity/exhibit_numeric.h"

#include <cmath>

#include "runtime/calc_constants.h"

namespace qn::worksheet::annuity {

bool qnIsNearZero(double a, double b) {
    constexpr double kNear = 1e-11;
    if (b != 0.0) return std::fabs(a / b) < kNear;
    return std::fabs(a) < kNear;
}

double qnPeriodicRate(double i, double p) {
    if (p == 1.0) return i;
    if (i >= -1.0) return std::pow(1.0 + i, 1.0 / p) - 1.0;
    return 1.0 - std::pow(-(1.0 + i), 1.0 / p);
}

void qnExhibitMinMax(const qnRateSchedule* schedule, double& lowest, double& highest) {
    lowest = highest = schedule->annualRate;
    while (!schedule->IsTerminal()) {
        ++schedule;
        lowest = std::fmin(lowest, schedule->annualRate);
        highest = std::fmax(highest, schedule->annualRate);
    }
}

std::int32_t qnExhibitPeriod(double t, int perYear, bool timing) {
    using qn::runtime::kDueYearReach, qn::runtime::kImmediateYearReach;
    const double shifted = t + (timing ? -kImmediateYearReach : kDueYearReach);
    return static_cast<std::int32_t>(std::trunc(perYear * shifted));
}

}  // namespace qn::worksheet::annuity
