// A certain annuity at the edge of each tolerance it reads with: a start,
// a from-time or an origin a few ulps either side of the edge answers what
// the same call moved clearly to one side or to the other answers, never a
// mix of the two; and a contract in force answers its own payments from the
// next one on, valued one by one, its start read on either side of the
// edge.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/calc_constants.h"
#include "runtime/rate_schedule.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace {

using qn::runtime::kAnniversaryReach;
using qn::runtime::kDateReach;
using qn::runtime::kFromTimeReach;
using qn::runtime::kReadingLead;
using qn::runtime::kStepLead;
using Schedule = std::vector<qnRateSchedule>;

double Nac(double deferred, double years, int m, const Schedule& interest, const Schedule& cola, bool immediate) {
    return qnx_nac(deferred, years, static_cast<std::int16_t>(m), interest.data(), cola.data(), immediate, nullptr);
}

double Uniform(std::mt19937_64& g, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(g);
}
int Pick(std::mt19937_64& g, int low, int high) { return std::uniform_int_distribution<int>(low, high)(g); }

// x moved `ulps` representable numbers up (down for a negative count).
double Ulps(double x, int ulps) {
    for (; ulps > 0; --ulps) x = std::nextafter(x, 1e300);
    for (; ulps < 0; ++ulps) x = std::nextafter(x, -1e300);
    return x;
}

// A schedule of a few steps clear of every edge: origins and from-times on
// payment dates (unless `offDates`) or anywhere, from-times at the origin,
// before it or after it by a part of a year; latest first, the terminal
// segment last.
Schedule ClearSchedule(std::mt19937_64& g, int m, bool interest, bool offDates = false) {
    std::vector<double> origins;
    for (int i = Pick(g, 0, 3); i > 0; --i)
        origins.push_back(Pick(g, 0, 1) && !offDates ? Pick(g, 1, 10 * m) / static_cast<double>(m)
                                                     : Uniform(g, 0.1, 10.0));
    std::sort(origins.begin(), origins.end(), std::greater<double>());
    Schedule s;
    double factor = 1.0;
    for (const double origin : origins) {
        const int kind = Pick(g, 0, 2);
        const double from = kind == 0 ? origin : kind == 1 ? origin - Uniform(g, 0.05, 0.9) : origin + Uniform(g, 0.05, 0.9);
        if (from <= 0.0 || (!s.empty() && from >= s.back().fromTime)) continue;
        factor *= Uniform(g, 0.8, 1.4);
        s.push_back({origin, Pick(g, 0, 3) == 0 ? 0.0 : Uniform(g, -0.03, 0.07), factor, from});
    }
    s.push_back({0.0, interest ? Uniform(g, 0.0, 0.07) : (Pick(g, 0, 1) ? 0.0 : 0.02), 1.0, 0.0});
    return s;
}

// Puts `edge` into the schedule as its latest segment (every segment of
// `s` is moved to take over after it where it would not), so that one
// payment reads it at its edge.
Schedule WithLatest(Schedule s, const qnRateSchedule& edge) {
    Schedule out = {edge};
    for (const qnRateSchedule& seg : s)
        if (seg.IsTerminal() || seg.fromTime < edge.fromTime - 0.01) out.push_back(seg);
    return out;
}

std::string Describe(const Schedule& s) {
    std::ostringstream out;
    out << std::setprecision(17) << "{";
    for (const qnRateSchedule& seg : s)
        out << "{" << seg.originTime << ", " << seg.annualRate << ", " << seg.factor << ", " << seg.fromTime << "} ";
    return out.str() + "}";
}

// One call at an edge and the same call moved clearly to either side of it.
struct EdgeCall {
    const char* edge;
    int m;
    bool immediate;
    double deferred, years;
    Schedule interest, cola;
};

// The edges of the tolerances a certain annuity reads with, each as a call
// whose one input lies `ulps` from the edge, or `side` (+1, -1) clearly
// beyond it either way (1e-12 years, far beyond the rounding of the times,
// far within the tolerance).
EdgeCall AtEdge(std::mt19937_64 g, int kind, int ulps, int side) {
    const int m = std::vector<int>{1, 2, 3, 4, 6, 12}[static_cast<std::size_t>(Pick(g, 0, 5))];
    const bool immediate = Pick(g, 0, 1) == 1;
    const double lead = immediate ? kReadingLead : 0.0;
    double years = 6.0 + Pick(g, 2 * m, 25 * m) / static_cast<double>(m);
    const double deferred = Pick(g, 0, 1) ? 0.0 : -Pick(g, 1, 5 * m) / static_cast<double>(m);
    Schedule interest = Pick(g, 0, 1) ? ClearSchedule(g, m, true) : Schedule{{0.0, Uniform(g, 0.0, 0.07), 1.0, 0.0}};
    Schedule cola = ClearSchedule(g, m, false);
    // A payment date of the contract, on its own clock, and its reading.
    const double date = Pick(g, 1, 6 * m) / static_cast<double>(m);
    const double reading = date - lead;
    const auto at = [&](double edge) { return side == 0 ? Ulps(edge, ulps) : edge + side * 1e-12; };
    const double rate = Uniform(g, -0.02, 0.06), factor = Uniform(g, 1.05, 1.6);
    switch (kind) {
        case 0: {  // a from-time the reach after a payment's reading (due or immediate)
            const double from = at(reading + kFromTimeReach);
            return {"from-time", m, immediate, deferred, years, interest,
                    WithLatest(cola, {date - Pick(g, 0, 2), rate, factor, from})};
        }
        case 1: {  // a step written on a time, kept the step lead before it
            const double time = at(reading + kFromTimeReach + kStepLead);
            return {"step written on a time", m, immediate, deferred, years, interest,
                    WithLatest(cola, {time, rate, factor, qnRateSchedule::SpotFrom(time)})};
        }
        case 2: {  // a rated origin whose anniversary falls the reach after a reading
            // Taking over within a year before that reading, in a contract
            // that ends within a year after it: one payment stands at the
            // edge (the payments a year apart all would).
            years = date + Pick(g, 1, m) / static_cast<double>(m) - (immediate ? 1.0 / m : 0.0);
            const double origin = at(reading + kAnniversaryReach - Pick(g, 1, 3));
            return {"anniversary", m, immediate, deferred, years, interest,
                    WithLatest(cola, {origin, std::max(rate, 0.01), factor, reading - Uniform(g, 0.05, 0.9)})};
        }
        case 3: {  // an interest from-time the reach after a payment's time
            const double payment = Pick(g, 0, 1) ? 0.0 : Pick(g, 1, 3 * m) / static_cast<double>(m);
            const double time = Pick(g, 1, 6 * m) * (m == 1 ? 1.0 : 1.0 / m) + payment;
            const double from = at(time + kFromTimeReach);
            return {"interest from-time", m, immediate, payment, years,
                    WithLatest(interest, {from, rate + 0.03, factor, from}), cola};
        }
        default: {  // a start the date's reach (in periods) after a payment date
            // The payments' times then lie a hair off the dates of the
            // grid: no interest step on a date, whose own edge they would
            // meet (at m = 2 the reach is half a tolerance, the from-time's).
            const double since = at((Pick(g, 1, 6 * m) + kDateReach) / m);
            return {"start", m, immediate, -since, years, ClearSchedule(g, m, true, true), cola};
        }
    }
}

double Value(const EdgeCall& c) { return Nac(c.deferred, c.years, c.m, c.interest, c.cola, c.immediate); }

// Each edge, a few ulps either side, for random contracts (begun now, in
// force, deferred; due and immediate; every frequency) and schedules of
// every kind: the call answers one side's value to 1e-12 (a side's call
// moves every time by 1e-12 years at most, and a payment read on the wrong
// side moves the value by a step or an increase, or by a tolerance's worth
// of a payment).
TEST(ReadingEdges, EachCallAtAnEdgeAnswersOneSidesValue) {
    const char* const names[] = {"from-time", "step written on a time", "anniversary", "interest from-time", "start"};
    std::mt19937_64 g(1344);
    int neither = 0, calls = 0;
    for (int trial = 0; trial < 2500; ++trial) {
        const int kind = trial % 5;
        const std::mt19937_64 draw(g());
        const double below = Value(AtEdge(draw, kind, 0, -1)), above = Value(AtEdge(draw, kind, 0, +1));
        ASSERT_NE(below, qnFailureValue);
        for (int ulps = -4; ulps <= 4; ++ulps) {
            const EdgeCall c = AtEdge(draw, kind, ulps, 0);
            const double v = Value(c);
            ++calls;
            const double tolerance = 1e-12 * std::max(1.0, std::fabs(v));
            if (std::fabs(v - below) <= tolerance || std::fabs(v - above) <= tolerance) continue;
            if (neither++ < 6)
                ADD_FAILURE() << std::setprecision(17) << names[kind] << ", " << ulps << " ulps: m = " << c.m
                              << (c.immediate ? " immediate" : " due") << ", deferral " << c.deferred << ", "
                              << c.years << " years, cost of living " << Describe(c.cola) << ", interest "
                              << Describe(c.interest) << ": " << v << ", the sides " << below << " and " << above;
        }
    }
    EXPECT_EQ(neither, 0) << "of " << calls;
}

// ---- A contract in force is its own payments from the next one on -------

// The contract's payments, laid out from its start: payment n at n / m
// years (immediate: (n + 1) / m), each 1 / m a year, and where the term is
// not a whole number of periods a last one of the part of a period left;
// `first` the first one paid, `shift` the time from now to its date, each
// later one a period after the one before (each time a sum as the walk
// makes it, so that a time at a from-time's edge reads as the walk's).
double PaymentsFrom(int first, double shift, double years, int m, bool immediate, const Schedule& interest,
                    const Schedule& cola) {
    // Whole periods to a rounding of the product.
    const double periods = years * m;
    const double nearest = std::round(periods);
    const double full = std::fabs(periods - nearest) <= 1e-12 ? nearest : std::floor(periods);
    const double part = periods - full > 1e-12 ? periods - full : 0.0;
    double sum = 0.0;
    const int last = static_cast<int>(full) - 1 + (part > 0.0 ? 1 : 0);
    for (int n = last; n >= first; --n) {
        const double weight = n == static_cast<int>(full) ? part : 1.0;
        const double date = (n + (immediate ? 1.0 : 0.0)) / m;
        const double reading = immediate ? date - kReadingLead : date;
        const double time = (n - first) * (m == 1 ? 1.0 : 1.0 / m) + shift;
        sum += weight / m * qnRateSchedule::ColaAt(cola.data(), reading) *
               qnRateSchedule::DiscountAt(interest.data(), time);
    }
    return sum;
}

// A contract begun `since` years ago, its payments from the next one on: the
// first whose date is not behind now, or (`now`) the one before it, a date
// behind now within the reach (kDateReach periods), which is then now and
// starts the grid from now.
double InForceOneByOne(double since, double years, int m, bool immediate, const Schedule& interest,
                       const Schedule& cola, bool now) {
    // The time since the first payment's date, as the walk takes it.
    const double sinceFirst = -(-since + (immediate ? 1.0 / m : 0.0));
    const double periods = since * m - (immediate ? 1.0 : 0.0);  // on the grid of the payments' numbers
    const int next = static_cast<int>(std::ceil(periods)) - (now ? 1 : 0);
    const double shift = std::max(0.0, static_cast<double>(next) / m - sinceFirst);
    return PaymentsFrom(std::max(next, 0), sinceFirst < 0.0 ? -sinceFirst : shift, years, m, immediate, interest,
                        cola);
}

// Whether the date before the next one lies within the reach behind now
// (1), beyond it (0), or at the edge, where either reading holds (2).
int DateBehindIsNow(double since, int m, bool immediate) {
    const double periods = since * m - (immediate ? 1.0 : 0.0);
    const double behind = periods - (std::ceil(periods) - 1.0);
    if (std::ceil(periods) < 1.0 || behind >= 1.0) return 0;  // none behind, or a date now itself
    return behind < 0.9 * kDateReach ? 1 : behind > 1.1 * kDateReach ? 0 : 2;
}

// Contracts in force begun on a payment date, half a tolerance either side
// of one, at the date's reach (a few ulps either side), or at any time; for
// terms of whole periods, a hair (1e-10 to 2 tolerances) either side of
// them, or anything. The value is the payments from the next one on, each
// read as the page reads it, with the start on one side of its edge or the
// other: the term left counts from the next payment's date, and a part
// period of the term is paid as it is paid from the start.
TEST(ReadingEdges, AContractInForceIsItsOwnPaymentsFromTheNextOne) {
    std::mt19937_64 g(1345);
    int differ = 0;
    const double eps = qn::runtime::kEps;
    for (int trial = 0; trial < 3000; ++trial) {
        const int m = std::vector<int>{1, 2, 3, 4, 6, 12}[static_cast<std::size_t>(trial % 6)];
        const bool immediate = Pick(g, 0, 1) == 1;
        const double date = Pick(g, 1, 6 * m) / static_cast<double>(m);
        const int kind = Pick(g, 0, 4);
        const double since = kind == 0   ? date
                             : kind == 1 ? date + (Pick(g, 0, 1) ? 0.5 : -0.5) * eps
                             : kind == 2 ? Ulps(date + kDateReach / m, Pick(g, -4, 4))
                             : kind == 3 ? date + Uniform(g, 0.0, 2.0) * eps
                                         : Uniform(g, 0.0, 6.0);
        const double whole = (Pick(g, 1, 25 * m) + std::ceil(since * m)) / m;
        const int hair = Pick(g, 0, 2);
        const double years = hair == 0   ? whole
                             : hair == 1 ? whole + (Pick(g, 0, 1) ? 1 : -1) * std::exp(Uniform(g, std::log(1e-10), std::log(2 * eps)))
                                         : whole + Uniform(g, 0.0, 1.0 / m);
        const Schedule interest = ClearSchedule(g, m, true), cola = ClearSchedule(g, m, false);
        const double v = Nac(-since, years, m, interest, cola, immediate);
        const int behind = DateBehindIsNow(since, m, immediate);
        const double now = InForceOneByOne(since, years, m, immediate, interest, cola, behind != 0);
        const double past = InForceOneByOne(since, years, m, immediate, interest, cola, behind == 1);
        const double tolerance = 1e-12 * std::max(1.0, std::fabs(v));
        if (std::fabs(v - now) <= tolerance || std::fabs(v - past) <= tolerance) continue;
        if (differ++ < 6)
            ADD_FAILURE() << std::setprecision(17) << "m = " << m << (immediate ? " immediate" : " due") << ", begun "
                          << since << " ago, " << years << " years, cost of living " << Describe(cola) << ", interest "
                          << Describe(interest) << ": " << v << ", one by one " << now << " (its date now) or " << past;
    }
    EXPECT_EQ(differ, 0);
}

}  // namespace
