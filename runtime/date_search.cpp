#include "runtime/date_search.h"

#include <algorithm>
#include <cmath>

#include "runtime/age_service.h"
#include "runtime/calc_constants.h"
#include "runtime/serial_date.h"

namespace {

using i64 = std::int64_t;

using qn::runtime::kLeastDuration;
using qn::runtime::kSearchReach;

constexpr double kExactHit = 1e-15;  // relative residue of an exact hit of the implied-date bracket
constexpr int kForwardHalvings = 12;
constexpr int kPointsHalvings = 15;
constexpr int kDurationHalvings = 30;
// One point of age plus service accrues in about half a year: never in more
// than 183 days (half a leap year), never in fewer than 182.
constexpr double kDaysPerPoint = 183.0;
constexpr double kLeastDaysPerPoint = 182.0;
// Days stepped per year of residual when the bracket is rebuilt around the
// first trial: twice the residual, so that the step passes the answer.
constexpr double kStepDaysPerYear = 730.0;

// Targets beyond these are no date of any calendar the library handles (its
// dates span 8,100 years, its points twice that); they also keep every
// conversion to an integer inside its range.
constexpr double kMaxTargetYears = 10000.0;
constexpr i64 kLowestSearchSerial = -2400000;  // about 4700 BC
constexpr i64 kHighestSearchSerial = 5000000;

// Smallest step of the implied-date search by method code; the same table
// serves age and service codes.
constexpr std::int16_t kMinStep[qnServiceMethodCount] = {2, 4, 2, 2, 366, 366, 366, 366, 366, 31, 366, 31, 31, 0};

inline bool finiteTarget(double x) { return std::isfinite(x) && std::fabs(x) <= kMaxTargetYears; }

inline std::int32_t trunc32(double v) { return static_cast<std::int32_t>(v); }

// Halves the bracket (low, up] down to the first date at which the measure
// reaches x (to within 1e-12): low is a date that does not reach it. The
// upper bound stops at the last valid serial; until the search has seen the
// target reached there, that bound is not yet an answer.
template <class Eval>
std::int32_t closeBracket(i64 low, i64 up, double x, Eval value, int halvings) {
    bool upReached = true;
    if (up > qnMaxSerial) {
        up = qnMaxSerial;
        upReached = false;
    }
    // The bracket is tested before each halving: a bracket that starts one
    // day wide has no date inside it to try.
    for (int i = 0;; ++i) {
        if (up - low < 2) {
            if (!upReached && x >= value(static_cast<std::int32_t>(up)) + kSearchReach) return qnDateSearchFailed;
            return static_cast<std::int32_t>(up);
        }
        if (i == halvings) return qnDateSearchFailed;
        const i64 mid = (low + up) / 2;
        const double v = value(static_cast<std::int32_t>(mid));
        if (x >= v + kSearchReach) {
            low = mid;
        } else {
            up = mid;
            upReached = true;
        }
    }
}

// The first date after `earliest` at which the measure reaches x, found by
// halving a bracket of two years either side of the target's whole years.
template <class Eval>
std::int32_t forwardSearch(std::int32_t start, double x, Eval value, i64 earliest) {
    const std::int32_t whole = trunc32(x);
    const i64 low = std::max<i64>(qnAddYearsMonthsDays(start, whole - 2, 0, 0), earliest);
    const i64 up = qnAddYearsMonthsDays(start, whole + 2, 0, 0);
    return closeBracket(low, up, x, value, kForwardHalvings);
}

// The first date on or after the start at which an age or a service
// reaches x. Every measure is 0 on its start, so a target of 0 or less is
// reached there. No date before the start has an age or a service, though a
// measure read backwards can give one a count of 0 (rounded and whole
// measures) or above (calendar whole years and months within the start's
// own year or month): the bracket never reaches back past the day before.
template <class Eval>
std::int32_t searchFromStart(std::int32_t start, double x, Eval value) {
    if (x < kSearchReach) return start;
    return forwardSearch(start, x, value, i64{start} - 1);
}

}  // namespace

std::int32_t qnDateOfAge(std::int32_t birth, std::int32_t ageMethod, double targetAge) {
    // A method of the wrong kind evaluates to -1.0 everywhere, which would
    // end the search at its upper bound as if it had succeeded.
    if (!qnIsValidMethod(ageMethod, true) || !finiteTarget(targetAge)) return qnDateSearchFailed;
    return searchFromStart(birth, targetAge, [&](std::int32_t d) { return qnAgeByMethod(birth, d, ageMethod); });
}

std::int32_t qnDateOfService(std::int32_t hire, std::int32_t serviceMethod, double targetService) {
    if (!qnIsValidMethod(serviceMethod, false) || !finiteTarget(targetService)) return qnDateSearchFailed;
    return searchFromStart(hire, targetService,
                           [&](std::int32_t d) { return qnServiceByMethod(hire, d, serviceMethod); });
}

std::int32_t qnDateOfSignedService(std::int32_t from, std::int32_t serviceMethod, double years) {
    if (!(years < 0.0)) return qnDateOfService(from, serviceMethod, years);
    if (!qnIsValidMethod(serviceMethod, false) || !finiteTarget(years)) return qnDateSearchFailed;
    // The service read backwards from `from` is negative and reaches the
    // years before it.
    return forwardSearch(from, years, [&](std::int32_t d) { return qnServiceByMethod(from, d, serviceMethod); },
                         kLowestSearchSerial);
}

std::int32_t qnDateOfAgeService(std::int32_t birth, std::int32_t hire, std::int32_t ageMethod,
                                std::int32_t serviceMethod, double targetAge, double targetService) {
    const std::int32_t a = qnDateOfAge(birth, ageMethod, targetAge);
    if (a == qnDateSearchFailed) return qnDateSearchFailed;
    const std::int32_t s = qnDateOfService(hire, serviceMethod, targetService);
    if (s == qnDateSearchFailed) return qnDateSearchFailed;
    return std::max(a, s);
}

std::int32_t qnDateOfPoints(std::int32_t birth, std::int32_t hire, std::int32_t ageMethod,
                            std::int32_t serviceMethod, double targetPoints) {
    if (!qnIsValidMethod(ageMethod, true) || !qnIsValidMethod(serviceMethod, false)) return qnDateSearchFailed;
    if (std::isnan(targetPoints)) return qnDateSearchFailed;
    // Service is 0 at hire, so the points there are the age at hire; a
    // target they reach (to within 1e-12, as every search reads "reached")
    // is reached on the hire date itself.
    const double ageAtHire = qnAgeByMethod(birth, hire, ageMethod);
    if (targetPoints < ageAtHire + kSearchReach) return hire;
    const double diff = targetPoints - ageAtHire;
    if (!(diff <= 2.0 * kMaxTargetYears)) return qnDateSearchFailed;
    // Age and service each lead the time elapsed by at most a year (the
    // rounding methods) and lag it by at most two (calendar whole years
    // start at the next 1 January): no date before the low bound reaches
    // the target and the up bound does. Calendar whole years and months
    // read -1 (-1/12) inside the hire's own year (month), so the points dip
    // below those at hire there: the search never looks before hire.
    const i64 low = std::max<i64>(hire + static_cast<i64>((diff - 2.0) * kLeastDaysPerPoint), hire);
    const i64 up = hire + static_cast<i64>((diff + 3.0) * kDaysPerPoint);
    return closeBracket(low, up, targetPoints, [&](std::int32_t d) {
        return qnAgeByMethod(birth, d, ageMethod) + qnServiceByMethod(hire, d, serviceMethod);
    }, kPointsHalvings);
}

std::int32_t qnDateOfAgeServicePoints(std::int32_t birth, std::int32_t hire, std::int32_t ageMethod,
                                      std::int32_t serviceMethod, double targetAge, double targetService,
                                      double targetPoints) {
    if (std::isnan(targetAge) || std::isnan(targetService) || std::isnan(targetPoints)) return qnDateSearchFailed;
    // Either way suffices: a side that no date reaches (a placeholder target
    // such as 9999 is how a plan writes "not this way") leaves the other
    // side's date, and only when neither is reached is there no date.
    const std::int32_t both = qnDateOfAgeService(birth, hire, ageMethod, serviceMethod, targetAge, targetService);
    const std::int32_t points = qnDateOfPoints(birth, hire, ageMethod, serviceMethod, targetPoints);
    if (both == qnDateSearchFailed) return points;
    if (points == qnDateSearchFailed) return both;
    return std::min(both, points);
}

namespace {

// The bracketing search: the latest start whose duration to asOf equals x,
// or, when no date gives it exactly, the first start after the last one
// whose duration exceeds it. The method is valid for its kind and x lies
// from the smallest duration to the longest target.
i64 BracketedStart(std::int32_t asOf, std::int32_t method, double x, bool isAge) {

    // Residual: grows as the start date d moves back in time.
    const auto r = [&](i64 d) { return qnElapsedByMethod(static_cast<std::int32_t>(d), asOf, method, isAge) - x; };
    const auto clampSerial = [](double v) {
        return static_cast<i64>(std::clamp(v, static_cast<double>(kLowestSearchSerial),
                                           static_cast<double>(kHighestSearchSerial)));
    };

    const std::int32_t whole = trunc32(x);
    i64 nearB = qnAddYearsMonthsDays(asOf, 2 - whole, 0, 0);
    if (nearB > asOf) nearB = asOf;
    if (nearB < 1) nearB = 1;
    i64 farB = qnAddYearsMonthsDays(asOf, -whole - 2, 0, 0);
    if (farB < 1) farB = 1;
    double rn = r(nearB);
    double rf = r(farB);

    // First trial date. The numerator x - rn (rather than a secant's -rn)
    // throws long durations well past the far bound; the step below then
    // rebuilds the bracket around the trial.
    i64 g;
    const double slope = rf - rn;
    const double trial = static_cast<double>(nearB) + (x - rn) / slope * static_cast<double>(farB - nearB);
    if (slope != 0.0 && std::isfinite(trial)) {
        g = clampSerial(trial);
    } else {
        // Both bounds were raised to serial 1, so the bracket has no width.
        // Bracket afresh from asOf back to well beyond the duration (serials
        // below 1 are proleptic Gregorian dates) and take a secant step.
        nearB = asOf;
        rn = r(nearB);
        farB = clampSerial(static_cast<double>(asOf) - (x + 2.0) * 366.0);
        rf = r(farB);
        const double secant = static_cast<double>(nearB) - rn / (rf - rn) * static_cast<double>(farB - nearB);
        g = std::isfinite(secant) ? clampSerial(secant) : farB;
    }
    const double rg = r(g);
    const i64 step = kMinStep[method];
    if (rg < 0) {
        const i64 o = g - std::max(step, clampSerial(-rg * kStepDaysPerYear));
        nearB = g;
        rn = rg;
        if (o > farB) {
            farB = o;
            rf = r(o);
        }
    } else {
        const i64 o = g + std::max(step, clampSerial(rg * kStepDaysPerYear));
        farB = g;
        rf = rg;
        if (o < nearB) {
            nearB = o;
            rn = r(o);
        }
    }

    for (int i = 0; i < kDurationHalvings && nearB - farB > 1; ++i) {
        const i64 mid = (farB + nearB) / 2;
        const double rm = r(mid);
        if (rm >= 0) {
            farB = mid;
            rf = rm;
        } else {
            nearB = mid;
            rn = rm;
        }
    }
    if (rf / x < kExactHit) return farB;
    return nearB + (rn > kSearchReach ? 1 : 0);
}

}  // namespace

std::int32_t qnDateOfDuration(std::int32_t asOf, std::int32_t method, double duration, bool isAge) {
    // The step table is indexed by the code, so the code is checked first.
    if (!qnIsValidMethod(method, isAge)) return qnDateSearchFailed;
    if (!(duration >= kLeastDuration)) return asOf;
    if (duration > kMaxTargetYears) return qnDateSearchFailed;
    const auto reached = [&](i64 d) {
        return !(duration >= qnElapsedByMethod(static_cast<std::int32_t>(d), asOf, method, isAge) + kSearchReach);
    };
    // The bracketing search answers the latest start whose duration does
    // not exceed the target: the latest that reaches it lies a day before,
    // or a few days either side where a calendar measure steps unevenly. A
    // year and a day covers the widest step of any method.
    constexpr int kWidestStep = 367;
    i64 d = BracketedStart(asOf, method, duration, isAge);
    for (int i = 0; i < kWidestStep && !reached(d) && d > kLowestSearchSerial; ++i) --d;
    for (int i = 0; i < kWidestStep && d < asOf && reached(d + 1); ++i) ++d;
    return static_cast<std::int32_t>(d);
}
