// Every payment reads the caller's schedules at its own date: a due payment
// at its date on the contract's clock (k / m from the start), an immediate
// one just before it, whatever the deferral and however long ago the
// contract began; a segment takes over at its from-time (one a hair after a
// date counts as at it) and grows from its origin. The calls of the first
// test name their values; the property test reads every payment of the
// walk against the plain reading of the schedules at its date.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/detail_layouts.h"
#include "runtime/calc_constants.h"
#include "runtime/memory_pool.h"
#include "runtime/rate_schedule.h"
#include "tests/core/exports_fixture.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

using namespace exports_test;

namespace {

using qn::runtime::kEps;
using qn::runtime::kEps5;
using Schedule = std::vector<qnRateSchedule>;

const char16_t* const kSult = kUltimate;
const Schedule kNone = {{0.0, 0.0, 1.0, 0.0}};
const Schedule kInterest5 = {{0.0, 0.05, 1.0, 0.0}};

// A calculation with its right value, written as the caller writes it.
struct Call {
    const char* what;
    double (*value)();
    double right;
};

double Nac(double deferred, double years, int m, const Schedule& interest, const Schedule& cola,
           bool immediate = false) {
    return qnx_nac(deferred, years, static_cast<std::int16_t>(m), interest.data(), cola.data(), immediate, nullptr);
}

TEST_F(ExportsTest, CallsReadTheScheduleAtEachPaymentsDate) {
    static const Schedule lagged = {{8.5, 0.0, 3.0, 9.5}, {0.0, 0.0, 1.0, 0.0}};
    static const Schedule laggedRated = {{1.0, 0.03, 1.03, 2.5}, {0.0, 0.0, 1.0, 0.0}};
    static const Schedule minusAll = {{1.0, -1.0, 1.0, 1.0 - kEps}, {0.0, 0.0, 1.0, 0.0}};
    static const Schedule interestStep = {{5.0, 0.052, std::pow(1.052, 5), 5.0}, {0.0, 0.045, 1.0, 0.0}};
    static const Schedule justAfter = {{0.5 + 1e-9, 0.0, 2.0, 0.5 + 1e-9}, {0.0, 0.0, 1.0, 0.0}};
    static const Schedule gridEarly = {{10.0, 0.0, 2.0, 9.5}, {0.0, 0.0, 1.0, 0.0}};
    const Call calls[] = {
        // A from-time after its origin, in force: payments at contract times
        // 1 to 19, the factor 3 from 9.5 on.
        {"lagged level step begun 0.5 ago", [] { return Nac(-0.5, 20, 1, kNone, lagged); }, 39.0},
        {"lagged rated step begun 0.5 ago", [] { return Nac(-0.5, 5, 1, kNone, laggedRated); }, 4.21823581},
        // A step written on a payment date.
        {"step at 20/3, m = 3", [] { return Nac(0, 7, 3, kNone, {{20.0 / 3, 0, 2, 20.0 / 3}, kNone[0]}); },
         22.0 / 3},
        {"step at 7/12, m = 12", [] { return Nac(0, 1, 12, kNone, {{7.0 / 12, 0, 2, 7.0 / 12}, kNone[0]}); },
         17.0 / 12},
        {"step at 5/6, m = 6", [] { return Nac(0, 1, 6, kNone, {{5.0 / 6, 0, 2, 5.0 / 6}, kNone[0]}); }, 7.0 / 6},
        {"step from 9.5 begun 0.1 ago", [] { return Nac(-0.1, 13, 12, kNone, gridEarly); }, 196.0 / 12},
        {"step from 9.5 begun 4.3 ago", [] { return Nac(-4.3, 13, 12, kNone, gridEarly); }, 146.0 / 12},
        {"interest step at 5, payment computed short of it",
         [] { return qnx_nac(1.0 / 12, 7.3, 12, interestStep.data(), nullptr, false, nullptr); }, 6.15893070125297},
        {"from-time 1e-9 after 0.5", [] { return Nac(0, 1, 12, kNone, justAfter); }, 18.0 / 12},
        {"from-time 1e-9 after 0.5, begun 0.25 ago", [] { return Nac(-0.25, 1, 12, kNone, justAfter); }, 15.0 / 12},
        {"from-time 1e-9 after 0.5, one reading", [] { return qnx_vn(0.5, kNone.data(), justAfter.data(), nullptr); },
         2.0},
        // A rate of -100%.
        {"rate -100%, certain", [] { return Nac(0, 5, 1, kNone, minusAll); }, 2.0},
        {"rate -100%, life",
         [] { return qnx_nax(65, 0, 1, kInterest5.data(), kSult, 0, -1, minusAll.data(), false, nullptr); },
         1.94674795044804},
    };
    for (const Call& c : calls) EXPECT_NEAR(c.value(), c.right, 1e-9 * std::max(1.0, std::fabs(c.right))) << c.what;
}

// Edges of the one reading: a level latest segment that takes over after
// now, a rated origin a few tolerances after a payment date, an
// anniversary now, a rate near -100% over many years. Each right value is
// what the payments read one by one give (the same payments valued from
// their start, or qnx_vn at each date).
TEST_F(ExportsTest, EdgesOfTheReadingAnswerThePaymentsReadOneByOne) {
    static const Schedule laterLevel = {{1.0, 0.0, 2.0, 5.0}, {0.0, 0.1, 1.0, 0.0}};
    static const Schedule laterLevelFlat = {{1.0, 0.0, 3.0, 9.5}, {0.0, 0.0, 1.0, 0.0}};
    static const Schedule ratedJustAfter1 = {{1.0 + 4e-9, 0.1, 1.0, 1.0 + 4e-9}, kNone[0]};
    static const Schedule ratedJustAfterHalf = {{0.5 + 4e-9, 0.2, 1.0, 0.5 + 4e-9}, kNone[0]};
    static const Schedule ratedQuarterEpsAfter = {{0.5 + 1.25 * kEps, 0.1, 1.0, 0.5 + 1.25 * kEps}, kNone[0]};
    static const Schedule anniversaryNow = {{1.0 + 1e-12, 0.03, 1.03, 1.0 - kEps}, kNone[0]};
    static const Schedule epsAfterThird = {{1.0 / 3 + kEps, 0.05, 1.0, 1.0 / 3 + kEps}, kNone[0]};
    static const Schedule epsAfterSeventh = {{7.0 / 12 + kEps, 0.05, 1.0, 7.0 / 12 + kEps}, kNone[0]};
    static const Schedule nearlyAll = {{0.0, -0.999999, 1.0, 0.0}};
    const Call calls[] = {
        {"level step from 5 after a rated one, begun 2 ago, yearly",
         [] { return qnx_nax(65, -2, 1, kInterest5.data(), kSult, 0, -1, laterLevel.data(), false, nullptr); },
         25.196201662632},
        {"level step from 5 after a rated one, begun 2 ago, monthly",
         [] { return qnx_nax(65, -2, 12, kInterest5.data(), kSult, 0, -1, laterLevel.data(), false, nullptr); },
         24.315951032558},
        {"level step from 5 after a rated one, two lives",
         [] {
             return qnx_naxy(65, 62, -2, 1, kInterest5.data(), kSult, kSult, 0, -1, -1, laterLevel.data(), false,
                             nullptr);
         },
         22.3602348534943},
        {"level step from 5 after a rated one, cover",
         [] { return qnx_nAAx(65, -2, 1, kInterest5.data(), kSult, 0, -1, laterLevel.data(), nullptr); },
         0.697714307288852},
        {"level step from 9.5, begun 5 ago",
         [] { return qnx_nax(65, -5, 1, kInterest5.data(), kSult, 0, -1, laterLevelFlat.data(), false, nullptr); },
         31.6716039631939},
        {"rated origin 4e-9 after 1, begun 2.5 ago", [] { return Nac(-2.5, 5, 1, kNone, ratedJustAfter1); }, 2.31},
        {"rated origin 4e-9 after 0.5, begun 1.25 ago, monthly",
         [] { return Nac(-1.25, 2, 12, kNone, ratedJustAfterHalf); }, 0.833333333333333},
        {"rated origin 1.25 tolerances after 0.5, begun 2.2 ago",
         [] { return Nac(-2.2, 10, 2, kNone, ratedQuarterEpsAfter); }, 12.029476910000003},
        // The payment at 28 is now (a tolerance behind), and the 45 years
        // left run from its date: 17 whole payments, 1.03^28 to 1.03^44.
        {"an anniversary now", [] { return Nac(-28 - kEps, 45, 1, kNone, anniversaryNow); }, 49.78893886380277},
        {"origin a tolerance after 1/3", [] { return Nac(0, 4, 3, kNone, epsAfterThird); }, 4.257583333333334},
        {"origin a tolerance after 7/12", [] { return Nac(0, 4, 12, kNone, epsAfterSeventh); }, 4.214010416666664},
        {"origin a tolerance after 1/3, cover",
         [] { return qnx_nAAx(67.269, 1.4284, 3, kInterest5.data(), kSult, 0, -1, epsAfterThird.data(), nullptr); },
         0.8777576439007592},
        {"rate -99.9999% over 136 years", [] { return Nac(0, 136, 2, kNone, nearlyAll); }, 1.000001000001},
        {"rate -99.9999%, life",
         [] { return qnx_nax(58, 0, 2, kNone.data(), kSult, 0, -1, nearlyAll.data(), false, nullptr); },
         0.9993168767160281},
    };
    for (const Call& c : calls) EXPECT_NEAR(c.value(), c.right, 1e-12 * std::max(1.0, std::fabs(c.right))) << c.what;
}

// A step whose from-time lies after its origin pays, in force, what the
// same step written at its from-time pays: covers, two lives and the
// reversion as well as single annuities.
TEST_F(ExportsTest, AFromTimeAfterItsOriginTakesOverAtIt) {
    static const Schedule lagged = {{8.5, 0.0, 3.0, 9.5}, {0.0, 0.0, 1.0, 0.0}};
    static const Schedule written = {{9.5, 0.0, 3.0, 9.5 - kEps}, {0.0, 0.0, 1.0, 0.0}};
    struct Pair {
        const char* what;
        double (*value)(const qnRateSchedule* cola);
    } pairs[] = {
        {"nac", [](const qnRateSchedule* c) { return qnx_nac(-0.5, 20, 1, kNone.data(), c, false, nullptr); }},
        {"nax", [](const qnRateSchedule* c) { return qnx_nax(60, -0.5, 12, kInterest5.data(), kSult, 0, -1, c, true,
                                                             nullptr); }},
        {"nAAx", [](const qnRateSchedule* c) { return qnx_nAAx(60, -0.5, 1, kInterest5.data(), kSult, 0, -1, c,
                                                               nullptr); }},
        {"naxy", [](const qnRateSchedule* c) { return qnx_naxy(60, 57, -1.25, 4, kInterest5.data(), kSult, kSult, 0,
                                                               -1, -1, c, false, nullptr); }},
    };
    for (const Pair& p : pairs) EXPECT_NEAR(p.value(lagged.data()), p.value(written.data()), 1e-12) << p.what;
}

// The 302 values of qnxsprev2 with the given benefit schedule.
std::vector<double> Reversion(double member, double spouse, int m, const Schedule& benefits, bool anySpouse) {
    qnDetailRecord* d = AcquireDetailMemory(12);
    const double* pairs = qnxsprev2(member, member, member, spouse, spouse, spouse, 0.5, 0, 100, 121,
                                    static_cast<std::int16_t>(m), benefits.data(), 0.05, kSult, kSult, 121,
                                    anySpouse ? 1 : 0, d);
    std::vector<double> out;
    if (pairs != nullptr) out.assign(pairs, pairs + 302);
    ReleaseDetailMemory(d);
    return out;
}

// The reversion's annuities, each a month later than the one before, read
// a lagged step and a step written on a payment date where the same step
// written the tolerance early is read.
TEST_F(ExportsTest, ReversionReadsEachStepAtItsFromTime) {
    struct Case {
        const char* what;
        double member, spouse;
        int m;
        bool anySpouse;
        Schedule given, written;
        double valueAtStart;
    } cases[] = {
        {"a from-time after its origin", 65, 62, 12, false,
         {{1.0, 0.0, 2.0, 1.5}, kNone[0]}, {{1.5, 0.0, 2.0, 1.5 - kEps}, kNone[0]}, 4.2653518753046},
        {"a step on a payment date", 69, 59, 4, true,
         {{0.5, 0.0, 2.0, 0.5}, kNone[0]}, {{0.5, 0.0, 2.0, 0.5 - kEps}, kNone[0]}, 7.91061063831242},
        {"a step on a monthly date", 72, 70, 12, false,
         {{8.0 / 12, 0.0, 2.0, 8.0 / 12}, kNone[0]}, {{8.0 / 12, 0.0, 2.0, 8.0 / 12 - kEps}, kNone[0]}, -1},
        {"a step on a quarterly date", 60, 58, 4, true,
         {{1.75, 0.0, 1.5, 1.75}, kNone[0]}, {{1.75, 0.0, 1.5, 1.75 - kEps}, kNone[0]}, -1},
        {"a rated step on a monthly date", 66, 60, 12, true,
         {{7.0 / 12, 0.03, 1.2, 7.0 / 12}, kNone[0]}, {{7.0 / 12, 0.03, 1.2, 7.0 / 12 - kEps}, kNone[0]}, -1},
        {"a step on a bimonthly date", 63, 61, 6, false,
         {{5.0 / 6, 0.0, 3.0, 5.0 / 6}, kNone[0]}, {{5.0 / 6, 0.0, 3.0, 5.0 / 6 - kEps}, kNone[0]}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> given = Reversion(c.member, c.spouse, c.m, c.given, c.anySpouse);
        const std::vector<double> written = Reversion(c.member, c.spouse, c.m, c.written, c.anySpouse);
        ASSERT_EQ(given.size(), 302u);
        ASSERT_EQ(written.size(), 302u);
        if (c.valueAtStart >= 0.0) {
            EXPECT_NEAR(given[1], c.valueAtStart, 1e-9);
        }
        for (std::size_t i = 0; i < given.size(); ++i)
            ASSERT_NEAR(given[i], written[i], 1e-12 * std::max(1.0, std::fabs(written[i]))) << "value " << i;
    }
}

// Times that do not fit a count of payments: an infinite or huge deferral,
// an interest segment in force since an infinite or huge time before 0.
// Each answers what its finite neighbours answer, or the failure value,
// with nothing converted that does not fit (the sanitizer build checks it).
TEST_F(ExportsTest, InfiniteAndHugeTimesAnswerAsTheirNeighbours) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const double d : {inf, 1e308, 1e300}) {
        EXPECT_EQ(qn_nac(d, 10, 12, 0.05, 0.02, false, nullptr), 0.0) << d;
        EXPECT_EQ(qnx_nac(d, 10, 12, kInterest5.data(), nullptr, false, nullptr), 0.0) << d;
    }
    for (const double d : {-inf, -1e308, -1e300, -2e6})
        EXPECT_EQ(qn_nac(d, 10, 12, 0.05, 0.02, false, nullptr), qnFailureValue) << d;
    const qnRateSchedule cola[2] = {{1.0, 0.02, 1.02, qnRateSchedule::SpotFrom(1.0)}, {0.0, 0.0, 1.0, 0.0}};
    const auto ax = [&](double from) {
        const qnRateSchedule interest[2] = {{10.0, 0.06, 1.0, from}, {0.0, 0.05, 1.0, 0.0}};
        return qnx_ax(65, 12, interest, kSult, -1, cola, false, nullptr);
    };
    const auto nAAx = [&](double from) {
        const qnRateSchedule interest[2] = {{10.0, 0.06, 1.0, from}, {0.0, 0.05, 1.0, 0.0}};
        return qnx_nAAx(65, 2, 12, interest, kSult, 0, -1, cola, nullptr);
    };
    const auto detailed = [&](double from) {
        const qnRateSchedule interest[2] = {{10.0, 0.06, 1.0, from}, {0.0, 0.05, 1.0, 0.0}};
        qnDetailRecord* d = AcquireDetailMemory(12);
        d->request = 3;
        const double v = qnx_nac(1, 10, 12, interest, cola, true, d);
        ReleaseDetailMemory(d);
        return v;
    };
    const double neighbour = ax(-1000.0);
    ASSERT_NE(neighbour, qnFailureValue);
    for (const double from : {-inf, -1e308, -1e300}) {
        EXPECT_EQ(ax(from), neighbour) << from;
        EXPECT_EQ(nAAx(from), nAAx(-1000.0)) << from;
        EXPECT_EQ(detailed(from), detailed(-1000.0)) << from;
    }
}

// ---- The property test -------------------------------------------------

double Uniform(std::mt19937_64& g, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(g);
}

// A caller's schedule of a few steps, latest first, with the edges a C
// caller reaches: from-times after their origins, from-times on a payment
// date, leads up to two years, from-times a hair after a payment date,
// rates of -100%.
Schedule RandomSchedule(std::mt19937_64& g, int m, bool interest) {
    const int steps = std::uniform_int_distribution<int>(1, 4)(g);
    std::vector<double> origins;
    for (int i = 0; i < steps; ++i) {
        // A date of the grid, or any time.
        const double grid = std::floor(Uniform(g, 0.0, 12.0 * m)) / m;
        origins.push_back(Uniform(g, 0.0, 1.0) < 0.6 ? grid : Uniform(g, 0.0, 12.0));
    }
    std::sort(origins.begin(), origins.end(), std::greater<double>());
    Schedule s;
    double factor = 1.0;
    for (const double origin : origins) {
        if (origin <= 0.0) continue;
        const double pick = Uniform(g, 0.0, 1.0);
        double rate = pick < 0.3 ? 0.0 : Uniform(g, -0.03, 0.08);
        if (!interest && pick > 0.93) rate = -1.0;
        double from = origin;
        switch (std::uniform_int_distribution<int>(0, 4)(g)) {
            case 0: from = origin; break;                                   // on the date
            case 1: from = origin - kEps; break;                            // as the worksheet writes it
            case 2: from = origin - Uniform(g, 0.0, 2.0); break;            // a lead
            case 3: from = origin + Uniform(g, 0.0, 1.5); break;            // after the origin
            default: from = origin + Uniform(g, 0.05, 0.45) * kEps; break;  // a hair after
        }
        // No reading lies a year or more before the origin of a rate of
        // -100%, where it has no factor.
        if (rate == -1.0) from = std::max(from, origin - 0.5);
        if (!s.empty() && from >= s.back().fromTime) continue;
        if (from <= 0.0) break;
        factor *= Uniform(g, 0.8, 1.5);
        s.push_back({origin, rate, factor, from});
    }
    const double baseRate = interest ? Uniform(g, 0.0, 0.07) : (Uniform(g, 0.0, 1.0) < 0.5 ? 0.0 : 0.02);
    s.push_back({0.0, baseRate, 1.0, 0.0});
    return s;
}

std::string Describe(const Schedule& s) {
    std::string out = "{";
    for (const qnRateSchedule& seg : s)
        out += "{" + std::to_string(seg.originTime) + ", " + std::to_string(seg.annualRate) + ", " +
               std::to_string(seg.factor) + ", " + std::to_string(seg.fromTime) + "} ";
    return out + "}";
}

// Certain payments, due and immediate, begun now, deferred and begun in the
// past: the walk's factor and discount of every payment against the plain
// reading of the schedules at its date. The contract's payment n falls at
// n / m after its start (due) or at (n + 1) / m (immediate, read just
// before); the row's time says which one it is.
TEST_F(ExportsTest, EveryPaymentOfTheWalkReadsTheSchedulesAtItsDate) {
    namespace certain = qn::core::layout::certain;
    std::mt19937_64 g(87);
    int checked = 0;
    for (int trial = 0; trial < 600; ++trial) {
        const int m = std::vector<int>{1, 2, 3, 4, 6, 12}[static_cast<std::size_t>(trial % 6)];
        const bool immediate = trial % 2 == 1;
        const Schedule cola = RandomSchedule(g, m, false);
        const Schedule interest = RandomSchedule(g, m, true);
        const double deferrals[] = {0.0, std::floor(Uniform(g, 1, 5 * m)) / m, Uniform(g, 0.0, 3.0),
                                    -std::floor(Uniform(g, 1, 5 * m)) / m, -Uniform(g, 0.0, 6.0)};
        const double years = std::floor(Uniform(g, 1.0, 14.0 * m)) / m;
        for (const double d : deferrals) {
            SCOPED_TRACE(testing::Message() << "m = " << m << (immediate ? " immediate" : " due") << ", deferral "
                                            << d << ", years " << years << ", cost of living " << Describe(cola)
                                            << ", interest " << Describe(interest));
            qnDetailRecord* detail = AcquireDetailMemory(m);
            detail->request = 1;
            const double value = qnx_nac(d, years, static_cast<std::int16_t>(m), interest.data(), cola.data(),
                                         immediate, detail);
            ASSERT_NE(value, qnFailureValue);
            const std::int32_t rows = detail->rowCount;
            int wrong = 0;
            for (std::int32_t k = 0; k < rows; ++k) {
                const double* row = detail->rows + static_cast<std::int64_t>(k) * detail->valuesPerRow;
                const double time = row[certain::kTime];
                // The payment's number and date on the contract's clock.
                const double sinceStart = time - d;
                const double n = std::round(sinceStart * m) - (immediate ? 1.0 : 0.0);
                const double date = (immediate ? n + 1.0 : n) / m;
                ASSERT_NEAR(sinceStart, date, 1e-9);
                const double reading = immediate ? date - kEps5 : date;
                const double weight = k == rows - 1 ? row[certain::kPayment] : 1.0 / m;
                const double discount = qnRateSchedule::DiscountAt(interest.data(), time);
                if (std::fabs(row[certain::kDiscount] - discount) > 1e-11 * discount && wrong++ < 3)
                    ADD_FAILURE() << "payment " << n << " at " << time << " is discounted " << row[certain::kDiscount]
                                  << ", not " << discount;
                if (k == rows - 1) continue;  // its weight is the term's last fraction
                const double factor = qnRateSchedule::ColaAt(cola.data(), reading);
                const double walked = row[certain::kPayment] / weight;
                if (std::fabs(walked - factor) > 1e-11 * std::max(1.0, std::fabs(factor)) && wrong++ < 3)
                    ADD_FAILURE() << "payment " << n << " read at " << reading << " takes " << walked << ", not "
                                  << factor;
                ++checked;
            }
            ReleaseDetailMemory(detail);
        }
    }
    EXPECT_GT(checked, 50000);
}


// A cost-of-living schedule at an edge of the reading for a contract whose
// payments fall on the grid of m a year from its start: a level latest
// segment that takes over after its origin, a rated origin half a
// tolerance to two after a payment date, a rate of -99.9999%, or the
// anniversary of a rated origin just before now (`since` years after the
// start, set here for that kind).
Schedule EdgeSchedule(std::mt19937_64& g, int m, double& since) {
    const double rate = Uniform(g, -0.02, 0.06);
    const double date = std::floor(Uniform(g, 1.0, 10.0 * m)) / m;
    switch (std::uniform_int_distribution<int>(0, 4)(g)) {
        case 0: {  // level, taking over after its origin
            const double origin = Uniform(g, 0.0, 6.0);
            return {{origin, 0.0, Uniform(g, 1.1, 2.0), origin + Uniform(g, 0.0, 4.0)}, {0.0, rate, 1.0, 0.0}};
        }
        case 1: {  // rated, its origin a hair after a payment date
            const double origin = date + Uniform(g, 0.5, 2.0) * kEps;
            return {{origin, rate, Uniform(g, 1.0, 1.5), origin}, {0.0, 0.0, 1.0, 0.0}};
        }
        case 2:  // nearly all of it lost each year
            return {{date, -0.999999, 1.0, date}, {0.0, 0.0, 1.0, 0.0}};
        case 3:  // an anniversary a tolerance before now
            since = std::floor(Uniform(g, 2.0, 30.0)) + kEps;
            return {{1.0 + 1e-12, rate, 1.0 + rate, 1.0 - kEps}, {0.0, 0.0, 1.0, 0.0}};
        default:  // a level step on a date, over a rated one
            return {{date, 0.0, Uniform(g, 1.1, 2.0), date}, {0.0, rate, 1.0, 0.0}};
    }
}

// ---- A contract in force reads each payment at its own date -------------

// The payments a contract begun `since` years ago has left, valued one by
// one from their definition: payment n of the contract (due, yearly weight
// 1 / m, the last one its fraction of a period) is dated n / m after the
// start, n / m - since from now; it is left when that time is not before
// now, where a date less than the tolerance of a period's count before now
// (kDateReach / m years) is now and paid at time 0. Its factor is the
// reading at its date, what the same payment valued from the start takes.
double PaymentsOneByOne(double since, double years, int m, const Schedule& interest, const Schedule& cola) {
    double sum = 0.0;
    for (int n = 0;; ++n) {
        const double date = static_cast<double>(n) / m;
        if (date >= years - 1e-9) break;
        const double fromNow = date - since;
        if (fromNow < -qn::runtime::kDateReach / m) continue;
        const double weight = std::min(1.0 / m, years - date);
        sum += weight * qnRateSchedule::ColaAt(cola.data(), date) *
               qnRateSchedule::DiscountAt(interest.data(), std::max(fromNow, 0.0));
    }
    return sum;
}

// A contract begun in the past against its payments left read one by one:
// no factor granted so far of its own, only the reading at each date.
// The sum of at most a few hundred positive terms agrees to 1e-13.
TEST_F(ExportsTest, AContractInForceReadsEachPaymentAtItsDate) {
    std::mt19937_64 g(871);
    int differ = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        const int m = std::vector<int>{1, 2, 3, 4, 6, 12}[static_cast<std::size_t>(trial % 6)];
        // The property test's schedules, or one at an edge of the reading.
        double anniversaryNow = -1.0;
        const Schedule cola = trial % 2 == 0 ? RandomSchedule(g, m, false) : EdgeSchedule(g, m, anniversaryNow);
        const Schedule interest = RandomSchedule(g, m, true);
        // Begun on a payment date, a hair after one, or at any time.
        const double onDate = std::floor(Uniform(g, 1, 8 * m)) / m;
        const double since = anniversaryNow >= 0.0 ? anniversaryNow
                             : trial % 3 == 0      ? onDate
                             : trial % 3 == 1      ? onDate + Uniform(g, 0.5, 2.0) * kEps
                                                   : Uniform(g, 0.0, 8.0);
        const double years = std::floor(Uniform(g, 1.0, 14.0 * m)) / m;
        const double inForce = Nac(-since, years, m, interest, cola);
        const double oneByOne = PaymentsOneByOne(since, years, m, interest, cola);
        if (std::fabs(inForce - oneByOne) > 1e-13 * std::max(1.0, std::fabs(oneByOne)) && differ++ < 5)
            ADD_FAILURE() << "m = " << m << ", begun " << since << " ago, " << years << " years, cost of living "
                          << Describe(cola) << ", interest " << Describe(interest) << ": " << inForce
                          << " in force, " << oneByOne << " one by one";
    }
    EXPECT_EQ(differ, 0);
}

// Rows of qnx_nac's exhibit (request 1) at D = 0 that do not take what the
// lookup gives at the row's own time: its discount qnx_vn's at the time the
// walk writes for it, its payment the cost-of-living reading at its date
// k / m for a 1 / m a year; and whether the value alone (the fast paths)
// is the sum of the rows' values. Each apart row or value is described.
int RowsApartFromTheLookup(double years, int m, const Schedule& interest, const Schedule& cola, std::string& what) {
    using namespace qn::core::layout::certain;
    qnDetailRecord* detail = AcquireDetailMemory(12);
    if (detail == nullptr) return 1;
    detail->request = 1;
    qnx_nac(0, years, static_cast<std::int16_t>(m), interest.data(), cola.data(), false, detail);
    int apart = 0;
    double sum = 0.0;
    for (std::int32_t k = 0; k < detail->rowCount; ++k) {
        const double* row = detail->rows + static_cast<std::int64_t>(k) * detail->valuesPerRow;
        sum += row[kPaymentValue];
        const double v = qnRateSchedule::DiscountAt(interest.data(), row[kTime]);
        const double factor = qnRateSchedule::ColaAt(cola.data(), static_cast<double>(k) / m);
        const bool discountApart = std::fabs(row[kDiscount] - v) > 1e-13 * v;
        const bool paymentApart = row[kPayment] != 0.0 && std::fabs(row[kPayment] * m - factor) > 1e-13 * factor;
        if (discountApart || paymentApart) {
            if (apart++ == 0)
                what += "row " + std::to_string(k) + (discountApart ? " discount" : " payment") + "; ";
        }
    }
    ReleaseDetailMemory(detail);
    const double value = Nac(0, years, m, interest, cola);
    if (std::fabs(value - sum) > 1e-13 * sum) {
        ++apart;
        what += "value " + std::to_string(value) + " against the rows' " + std::to_string(sum) + "; ";
    }
    return apart;
}

// From-times within a few ulps of a payment date plus the lookup's reach:
// the walk's counts and the lookup are one rule, so every payment of the
// walk, cost of living and discount, takes what the lookup gives at its
// own time (the steps are big enough that a payment read on the other
// side is far beyond the 1e-13 allowed), and the value alone is the sum of
// those payments.
TEST_F(ExportsTest, AtTheReachsEdgeTheWalkTakesWhatTheLookupGives) {
    int differ = 0;
    for (const int m : {1, 3, 4, 12}) {
        for (int n = 1; n <= 3 * m; n += (m > 1 ? m / 2 + 1 : 1)) {
            const double date = static_cast<double>(n) / m;
            double edge = date + qnRateSchedule::kFromTimeReach;
            for (int ulps = 0; ulps < 3; ++ulps) edge = std::nextafter(edge, 0.0);
            for (int ulps = -3; ulps <= 3; ++ulps, edge = std::nextafter(edge, 10.0)) {
                const Schedule cola = {{edge, 0.0, 2.0, edge}, kNone[0]};
                const Schedule interest = {{edge, 0.2, 2.0, edge}, {0.0, 0.0, 1.0, 0.0}};
                for (const bool onInterest : {false, true}) {
                    std::string what;
                    if (RowsApartFromTheLookup(5.0, m, onInterest ? interest : kNone, onInterest ? kNone : cola,
                                               what) == 0)
                        continue;
                    if (differ++ < 5)
                        ADD_FAILURE() << (onInterest ? "interest" : "cost of living") << ", m = " << m << ", step "
                                      << ulps << " ulps from " << date << " + reach: " << what;
                }
            }
        }
    }
    EXPECT_EQ(differ, 0);
}

// ---- Every fast path against the payment loop ---------------------------

// The same interest written as two segments of one rate, which no fast
// path takes: the payment loop, whose every payment reads the schedules at
// its date (the property test above checks the loop payment by payment).
Schedule TwoSegments(double rate) {
    return {{40.0, rate, std::pow(1.0 + rate, 40.0), 40.0}, {0.0, rate, 1.0, 0.0}};
}

// Every fast path (the level sums, the sums by year and by runs, the
// yearly cover's sum) against the payment loop, at D = 0, deferred and in
// force, on schedules at the edges of the reading. The two walks group
// their products differently, so they agree to 1e-12, far within the
// year's increase or step that a wrong reading moves a value by.
TEST_F(ExportsTest, EveryFastPathAnswersThePaymentLoop) {
    std::mt19937_64 g(93);
    int differ = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const int m = std::vector<int>{1, 2, 3, 4, 12}[static_cast<std::size_t>(trial % 5)];
        double since = -1.0;
        const Schedule cola = EdgeSchedule(g, m, since);
        const double i = Uniform(g, 0.0, 0.07);
        const Schedule flat = {{0.0, i, 1.0, 0.0}};
        const Schedule two = TwoSegments(i);
        const double onDate = std::floor(Uniform(g, 1.0, 8.0 * m)) / m;
        const double deferrals[] = {0.0, std::floor(Uniform(g, 1.0, 5.0 * m)) / m,
                                    since >= 0.0 ? -since : -(onDate + (trial % 2 ? Uniform(g, 0.5, 2.0) * kEps : 0.0))};
        const double age = std::floor(Uniform(g, 50.0, 80.0));
        const double age2 = std::floor(Uniform(g, 50.0, 80.0));
        const double term = std::floor(Uniform(g, 5.0, 30.0));
        const bool immediate = trial % 3 == 1;
        const auto m16 = static_cast<std::int16_t>(m);
        for (const double d : deferrals) {
            struct Form {
                const char* name;
                double fast, loop;
            } forms[] = {
                {"nax", qnx_nax(age, d, m16, flat.data(), kSult, 0, -1, cola.data(), immediate, nullptr),
                 qnx_nax(age, d, m16, two.data(), kSult, 0, -1, cola.data(), immediate, nullptr)},
                {"nAAx", qnx_nAAx(age, d, m16, flat.data(), kSult, 0, -1, cola.data(), nullptr),
                 qnx_nAAx(age, d, m16, two.data(), kSult, 0, -1, cola.data(), nullptr)},
                {"naxy",
                 qnx_naxy(age, age2, d, m16, flat.data(), kSult, kSult, 0, -1, -1, cola.data(), immediate, nullptr),
                 qnx_naxy(age, age2, d, m16, two.data(), kSult, kSult, 0, -1, -1, cola.data(), immediate, nullptr)},
                {"mnax", qnx_mnax(age, d, term, m16, flat.data(), kSult, 0, -1, cola.data(), immediate, nullptr),
                 qnx_mnax(age, d, term, m16, two.data(), kSult, 0, -1, cola.data(), immediate, nullptr)},
            };
            for (const Form& f : forms) {
                if (std::fabs(f.fast - f.loop) <= 1e-12 * std::max(1.0, std::fabs(f.loop))) continue;
                if (differ++ < 8)
                    ADD_FAILURE() << f.name << " age " << age << ", deferral " << d << ", m = " << m
                                  << (immediate ? " immediate" : "") << ", interest " << i << ", cost of living "
                                  << Describe(cola) << ": " << f.fast << ", the loop " << f.loop;
            }
        }
    }
    EXPECT_EQ(differ, 0);
}

// The yearly sums with a cost of living that changes (a cover's, which
// steps the factor a run of years at a time, and an annuity's) take the
// payment loop's own products, so they give its value to the bit: the
// value alone against the same call with an exhibit, which walks the loop.
// Schedules at the edges of the reading and anywhere, at D = 0, deferred
// and in force; whole ages on the ultimate table, part ages on the select
// one; for life and for one to a few years, where most payments start or
// end a run.
TEST_F(ExportsTest, TheYearlySumsWithACostOfLivingAreTheLoopsToTheBit) {
    std::mt19937_64 g(931);
    std::mt19937_64 part(9311);
    qnDetailRecord* detail = AcquireDetailMemory(1);
    ASSERT_NE(detail, nullptr);
    const auto withExhibit = [detail](auto call) {
        detail->request = 1;
        return call(detail);
    };
    int differ = 0;
    for (int trial = 0; trial < 600; ++trial) {
        double since = -1.0;
        const Schedule cola = trial % 2 ? EdgeSchedule(g, 1, since) : RandomSchedule(g, 1, false);
        const Schedule flat = {{0.0, Uniform(g, 0.0, 0.07), 1.0, 0.0}};
        const double age = std::floor(Uniform(g, 20.0, 90.0));
        const double d = since >= 0.0 ? -since
                         : trial % 3 == 0 ? 0.0
                         : trial % 3 == 1 ? std::floor(Uniform(g, 1.0, 15.0))
                                          : -Uniform(g, 0.0, 12.0);
        const auto cover = [&](qnDetailRecord* r) {
            return qnx_nAAx(age, d, 1, flat.data(), kSult, 0, -1, cola.data(), r);
        };
        const auto annuity = [&](qnDetailRecord* r) {
            return qnx_nax(age, d, 1, flat.data(), kSult, 0, -1, cola.data(), trial % 4 == 1, r);
        };
        const double shortTerm = 1.0 + trial % 6 + (trial % 5 == 0 ? 0.5 : 0.0);
        const auto temporary = [&](qnDetailRecord* r) {
            return qnx_mnax(age, d, shortTerm, 1, flat.data(), kSult, 0, -1, cola.data(), trial % 4 == 2, r);
        };
        // A part age on the select table, selected up to two years before
        // (drawn apart, so that the other forms see the same trials).
        const double partAge = age + Uniform(part, 0.0, 1.0);
        const double selected = partAge - std::floor(Uniform(part, 0.0, 3.0));
        const auto selectAnnuity = [&](qnDetailRecord* r) {
            return qnx_nax(partAge, d, 1, flat.data(), kSelect, 0, selected, cola.data(), trial % 4 == 3, r);
        };
        const struct {
            const char* name;
            double sum, loop;
        } forms[] = {{"nAAx", cover(nullptr), withExhibit(cover)},
                     {"nax", annuity(nullptr), withExhibit(annuity)},
                     {"mnax, a few years", temporary(nullptr), withExhibit(temporary)},
                     {"nax, select table", selectAnnuity(nullptr), withExhibit(selectAnnuity)}};
        for (const auto& f : forms) {
            if (f.sum == f.loop) continue;
            if (differ++ < 8)
                ADD_FAILURE() << f.name << " age " << age << ", deferral " << d << ", cost of living "
                              << Describe(cola) << std::setprecision(17) << ": " << f.sum << ", the loop " << f.loop;
        }
    }
    ReleaseDetailMemory(detail);
    EXPECT_EQ(differ, 0);
}

// A certain annuity at one rate and one cost-of-living factor, valued
// alone, against the same call with an exhibit, which walks the payment
// loop: the same value to the bit, at every frequency, with a part period
// at the end, deferred, immediate and in force; the factor 1, a level
// factor other than 1 (a segment without increases) and the flat flavour.
TEST_F(ExportsTest, TheLevelCertainSumIsTheLoopsToTheBit) {
    std::mt19937_64 g(1161);
    int differ = 0;
    for (int trial = 0; trial < 500; ++trial) {
        const int m = trial % 4 == 0 ? 1 + static_cast<int>(g() % 366) : std::vector<int>{1, 2, 4, 12, 26}[g() % 5];
        const auto m16 = static_cast<std::int16_t>(m);
        const double i = Uniform(g, -0.02, 0.12);
        const Schedule flat = {{0.0, i, 1.0, 0.0}};
        const Schedule level = {{0.0, 0.0, Uniform(g, 0.5, 2.0), 0.0}};
        const double years = trial % 3 == 0 ? std::floor(Uniform(g, 1.0, 60.0)) : Uniform(g, 0.0, 60.0);
        const double d = trial % 3 == 0   ? 0.0
                         : trial % 3 == 1 ? Uniform(g, 0.0, 20.0)
                                          : -Uniform(g, 0.0, years);
        const bool immediate = trial % 2 == 1;
        qnDetailRecord* detail = AcquireDetailMemory(m16);
        ASSERT_NE(detail, nullptr);
        const auto withExhibit = [detail](auto call) {
            detail->request = 1;
            return call(detail);
        };
        const auto plain = [&](qnDetailRecord* r) { return qnx_nac(d, years, m16, flat.data(), nullptr, immediate, r); };
        const auto scaled = [&](qnDetailRecord* r) {
            return qnx_nac(d, years, m16, flat.data(), level.data(), immediate, r);
        };
        const auto flavour = [&](qnDetailRecord* r) { return qn_nac(d, years, m16, i, 0.0, immediate, r); };
        const struct {
            const char* name;
            double sum, loop;
        } forms[] = {{"nac", plain(nullptr), withExhibit(plain)},
                     {"nac, level factor", scaled(nullptr), withExhibit(scaled)},
                     {"nac, flat rates", flavour(nullptr), withExhibit(flavour)}};
        ReleaseDetailMemory(detail);
        for (const auto& f : forms) {
            if (f.sum == f.loop) continue;
            if (differ++ < 8)
                ADD_FAILURE() << f.name << " deferral " << d << ", " << years << " years, m = " << m
                              << (immediate ? " immediate" : "") << ", interest " << i << std::setprecision(17)
                              << ": " << f.sum << ", the loop " << f.loop;
        }
    }
    EXPECT_EQ(differ, 0);
}

// A certain annuity whose every payment is nothing, or a negative nothing
// (a last payment of weight 0 at a negative cost of living, a contract in
// force past its end), is worth 0, never -0: valued alone at one rate and
// one factor it answers what its exhibit's loop answers, to the bit, and
// what the exhibit's payment values add up to from the last row back. Calls
// at the edges: no term, a part period, in force before and past the end,
// costs of living below -1, negative interest, every kind of frequency.
TEST_F(ExportsTest, TheLevelCertainSumNeverAnswersMinusZero) {
    const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    struct Edge {
        double deferred, years;
        int m;
        double i, cola;
        bool immediate;
    };
    // The calls that answered -0 alone, then random ones.
    std::vector<Edge> calls = {{-6, 1.3, 60, 0.05, -1.515, true}, {0, 0, 12, 0.05, -2, false}};
    std::mt19937_64 g(1266);
    const int frequencies[] = {1, 2, 4, 12, 24, 26, 52, 60, 365, 366};
    for (int trial = 0; trial < 3000; ++trial) {
        const int m = trial % 3 == 0 ? 1 + static_cast<int>(g() % 366) : frequencies[g() % std::size(frequencies)];
        const double years = trial % 5 == 0   ? 0.0
                             : trial % 5 == 1 ? std::floor(Uniform(g, 0.0, 3.0 * m)) / m
                             : trial % 5 == 2 ? Uniform(g, 0.0, 1.0 / m)
                                              : Uniform(g, 0.0, 40.0);
        const double deferred = trial % 4 == 0   ? 0.0
                                : trial % 4 == 1 ? Uniform(g, 0.0, 10.0)
                                : trial % 4 == 2 ? -Uniform(g, 0.0, years)
                                                 : -years - Uniform(g, 0.0, 10.0);
        const double colas[] = {0.0, -1.0, -2.0, -1.515, 0.02};
        const double cola = trial % 2 == 0 ? colas[g() % std::size(colas)] : Uniform(g, -3.0, 0.2);
        calls.push_back({deferred, years, m, Uniform(g, -0.05, 0.15), cola, g() % 2 == 1});
    }
    qnDetailRecord* small = AcquireDetailMemory(12);
    qnDetailRecord* large = AcquireDetailMemory(366);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    int zeros = 0, wrong = 0;
    for (const Edge& c : calls) {
        const auto m16 = static_cast<std::int16_t>(c.m);
        qnDetailRecord* detail = c.m > 24 ? large : small;
        for (const bool deferredForm : {true, false}) {
            const auto call = [&](qnDetailRecord* r) {
                if (r) r->request = 1;
                return deferredForm ? qn_nac(c.deferred, c.years, m16, c.i, c.cola, c.immediate, r)
                                    : qn_ac(c.years, m16, c.i, c.cola, c.immediate, r);
            };
            const double alone = call(nullptr);
            const double loop = call(detail);
            double rows = 0.0;
            for (std::int32_t k = detail->rowCount - 1; k >= 0; --k)
                rows += detail->rows[std::int64_t{k} * detail->valuesPerRow + qn::core::layout::certain::kPaymentValue];
            if (loop == qnFailureValue) rows = qnFailureValue;
            if (alone == 0.0) ++zeros;
            if (bits(alone) == bits(loop) && bits(alone) == bits(rows) && !(alone == 0.0 && std::signbit(alone)))
                continue;
            if (wrong++ < 8) {
                std::ostringstream args;
                args << std::setprecision(17);
                if (deferredForm) args << c.deferred << ", ";
                args << c.years << ", " << c.m << ", " << c.i << ", " << c.cola << ", " << c.immediate;
                ADD_FAILURE() << (deferredForm ? "qn_nac(" : "qn_ac(") << args.str() << "): " << std::setprecision(17)
                              << alone << ", the loop " << loop << ", its rows " << rows;
            }
        }
    }
    ReleaseDetailMemory(small);
    ReleaseDetailMemory(large);
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(zeros, 100);  // the draw reaches the annuities worth nothing
}

// Each fast path's value to the last bit: the level sums by year (yearly
// and monthly), the yearly sum with a cost of living, the sums by runs of
// two lives and of covers (one and several payments a year), the yearly
// cover's sum with a cost of living, in force and not, and the reversion.
// Against the payment loop the sums agree only to their rounding (their
// products are grouped otherwise), so these values, written to 17 digits,
// are what shows a change of one ulp in a fast path's result.
TEST_F(ExportsTest, EachFastPathKeepsItsValueToTheBit) {
    const struct Pinned {
        const char* what;
        double (*value)();
        double pinned;
    } calls[] = {
        {"level, yearly", [] { return qn_ax(65, 1, 0.05, kSult, -1, 0.0, false, nullptr); }, 13.549790037743083},
        {"level, yearly, deferred immediate",
         [] { return qn_nax(60, 5, 1, 0.04, kSult, 0, -1, 0.0, true, nullptr); }, 11.161462116934253},
        {"level, monthly", [] { return qn_ax(65, 12, 0.05, kSult, -1, 0.0, false, nullptr); }, 13.085951478785415},
        {"level, quarterly, deferred", [] { return qn_nax(55, 10, 4, 0.05, kSult, 0, -1, 0.0, false, nullptr); }, 7.8150812289715503},
        {"2%, yearly", [] { return qn_ax(65, 1, 0.05, kSult, -1, 0.02, false, nullptr); }, 16.540360866626212},
        {"2%, yearly, in force", [] { return qn_nax(70, -3.4, 1, 0.05, kSult, 0, -1, 0.02, false, nullptr); }, 14.603856848012384},
        {"two lives, monthly", [] { return qn_axy(65, 62, 12, 0.05, kSult, kSult, -1, -1, 0.0, false, nullptr); }, 11.662655729126271},
        {"two lives, yearly", [] { return qn_axy(65, 62, 1, 0.05, kSult, kSult, -1, -1, 0.0, false, nullptr); }, 12.128319390770203},
        {"last survivor, quarterly",
         [] { return qn_LSA(70, 65, 4, 1, 0.5, 0.05, kSult, kSult, -1, -1, 0.0, false, nullptr); }, 13.043722847858616},
        {"cover, monthly", [] { return qn_nAAx(65, 0, 12, 0.05, kSult, 0, -1, 0.0, nullptr); }, 0.36283047370467653},
        {"cover, yearly", [] { return qn_nAAx(65, 0, 1, 0.05, kSult, 0, -1, 0.0, nullptr); }, 0.35477190296461431},
        {"two-life cover, quarterly", [] { return qn_AAxy(60, 58, 4, 0.05, kSult, kSult, -1, -1, 0.0, nullptr); }, 0.36260977306542402},
        {"cover, yearly, 2%", [] { return qn_nAAx(65, 0, 1, 0.05, kSult, 0, -1, 0.02, nullptr); }, 0.51707672642503422},
        {"cover, yearly, 2%, in force", [] { return qn_nAAx(65, -0.25, 1, 0.05, kSult, 0, -1, 0.02, nullptr); }, 0.51968368170645463},
        {"reversion, monthly", [] { return Reversion(65, 62, 12, kNone, false).at(1); }, 2.135613332134136},
    };
    for (const Pinned& c : calls)
        EXPECT_EQ(c.value(), c.pinned) << c.what << ": " << std::setprecision(17) << c.value();
}

}  // namespace
