// Prepared rate series, cost-of-living schedules, series query texts and the
// searches inside a stored series' index and epochs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <vector>

#include "runtime/calc_constants.h"
#include "tables/series_prepare.h"

namespace {
using qn::runtime::kEps;

struct Prepared {
    qnPreparedSeriesHead head;
    qnRateSchedule segments[511];
};
static_assert(sizeof(Prepared) == qnPreparedSeriesBytes);

void ExpectSegment(const qnRateSchedule& s, double origin, double rate, double factor, double from) {
    EXPECT_DOUBLE_EQ(s.originTime, origin);
    EXPECT_DOUBLE_EQ(s.annualRate, rate);
    EXPECT_NEAR(s.factor, factor, 1e-12 * std::fabs(factor));
    EXPECT_DOUBLE_EQ(s.fromTime, from);
}

TEST(PrepareRateSeries, YearlyRatesMergeEqualNeighbours) {
    const double rates[] = {0.05, 0.05, 0.06};
    Prepared p{};
    ASSERT_TRUE(qn_PrepareRateSeries(rates, 3, 1, &p, 0.0));
    EXPECT_EQ(p.head.totalBytes, 80u);
    EXPECT_EQ(p.head.base, 25569);
    EXPECT_EQ(p.head.layout, 2);
    EXPECT_EQ(p.head.timing, 0);
    ASSERT_EQ(p.head.count, 2);
    ExpectSegment(p.segments[0], 2, 0.06, 1.06 * 1.06, 2 - kEps);
    ExpectSegment(p.segments[1], 0, 0.05, 1, 0);

    const double flat[] = {0.04, 0.04};
    ASSERT_TRUE(qn_PrepareRateSeries(flat, 2, 1, &p, 0.0));
    EXPECT_EQ(p.head.layout, 0);
    const double steps[] = {0.04, 0.05};
    ASSERT_TRUE(qn_PrepareRateSeries(steps, 2, 1, &p, 0.0));
    EXPECT_EQ(p.head.layout, 1);
}

TEST(PrepareRateSeries, RefusedInputs) {
    Prepared p{};
    const double one[] = {0.05};
    EXPECT_FALSE(qn_PrepareRateSeries(one, 0, 1, &p, 0.0));
    EXPECT_FALSE(qn_PrepareRateSeries(one, 512, 1, &p, 0.0));
    EXPECT_FALSE(qn_PrepareRateSeries(one, 1, 1, &p, -1.0));
    const double dying[] = {-0.999999999999};
    EXPECT_FALSE(qn_PrepareRateSeries(dying, 1, 1, &p, 0.0));
    const double badTiming[] = {1, 0.05, 5, 0.06};
    EXPECT_FALSE(qn_PrepareRateSeries(badTiming, 2, 2, &p, 0.0));
    // The writers' builder takes rates within -0.99 to 0.99 only.
    const double high[] = {0.995};
    EXPECT_TRUE(qn_PrepareRateSeries(high, 1, 1, &p, 0.0));
    EXPECT_FALSE(qnBuildRateSeries(1, 1, 0.0, high, &p));
}

TEST(PrepareRateSeries, ForwardPairsAndTheCallersArrayStaysAsItWas) {
    double pairs[] = {65534, 0.03, 5, 0.04, 10, 0.05};
    const std::vector<double> before(std::begin(pairs), std::end(pairs));
    Prepared p{};
    ASSERT_TRUE(qn_PrepareRateSeries(pairs, 3, 2, &p, 0.0));
    EXPECT_EQ(p.head.timing, 65534);
    EXPECT_EQ(p.head.layout, 2);
    ASSERT_EQ(p.head.count, 3);
    ExpectSegment(p.segments[2], 0, 0.03, 1, 0);
    ExpectSegment(p.segments[1], 5, 0.04, std::pow(1.03, 5), 5);
    ExpectSegment(p.segments[0], 10, 0.05, std::pow(1.04, 5) * std::pow(1.03, 5), 10);
    EXPECT_EQ(std::vector<double>(std::begin(pairs), std::end(pairs)), before);
    // A second call with the same array gives the same series.
    Prepared again{};
    ASSERT_TRUE(qn_PrepareRateSeries(pairs, 3, 2, &again, 0.0));
    EXPECT_EQ(std::memcmp(&p, &again, p.head.totalBytes), 0);
}

// The first pair's time names the timing as the sheet writes it (0, -1,
// -2); the 16-bit forms of the last two are the same codes. The head keeps
// the 16-bit form.
TEST(PrepareRateSeries, TimingCodesOfTheFirstPair) {
    const struct {
        double code;
        bool accepted;
        std::uint16_t timing;
    } cases[] = {{0, true, 0},         {0.5, true, 0},          {-1, true, 65535},    {65535, true, 65535},
                 {-2, true, 65534},    {-2.5, true, 65534},     {65534, true, 65534}, {1, false, 0},
                 {-3, false, 0},       {65533, false, 0},       {65536, false, 0},    {-65534, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const double pairs[] = {c.code, 0.04, 5, 0.06};
        Prepared p{};
        ASSERT_EQ(qn_PrepareRateSeries(pairs, 2, 2, &p, 0.0), c.accepted);
        if (!c.accepted) continue;
        EXPECT_EQ(p.head.timing, c.timing);
        ASSERT_EQ(p.head.count, 2);
        ExpectSegment(p.segments[1], 0, 0.04, 1, 0);
        // Forward rates compound on from the earlier rate; spot rates step
        // just before (spot) or just after (late spot) their time.
        const double from = c.timing == 65534 ? 5 : c.timing == 65535 ? 5 + kEps : 5 - kEps;
        ExpectSegment(p.segments[0], 5, 0.06, std::pow(c.timing == 65534 ? 1.04 : 1.06, 5), from);
    }
}

TEST(PrepareRateSeries, ShiftRebasesDiscounting) {
    const double rates[] = {0.05, 0.05, 0.06};
    Prepared p{};
    ASSERT_TRUE(qn_PrepareRateSeries(rates, 3, 1, &p, 0.5));
    EXPECT_EQ(p.head.layout, 2);
    EXPECT_EQ(p.head.totalBytes, 80u);  // the size as built
    ASSERT_EQ(p.head.count, 2);
    // Discounting from time 0.5: v(t) of the shifted series is v(t + 0.5) / v(0.5).
    const double d = std::pow(1.05, 0.5);
    ExpectSegment(p.segments[0], 1.5, 0.06, 1.06 * 1.06 / d, 1.5 - kEps);
    ExpectSegment(p.segments[1], 0, 0.05, 1, 0);
}

// Arrays as callers hand them in: yearly rates, one column of them as the
// worksheet passes it ((year, rate) pairs, spot), and (time, rate) pairs
// under spot, late spot and forward rates.
struct RateArray {
    const char* name;
    std::vector<double> values;
    std::uint16_t count, type;
};
const RateArray kRateArrays[] = {
    {"yearly", {0.04, 0.05, 0.05, 0.07, 0.02, 0.02, 0.03}, 7, 1},
    {"one column", {0, 0.05, 1, 0.05, 2, 0.06, 3, 0.045, 4, 0.1, 5, 0.1, 6, 0.03}, 7, 2},
    {"spot", {0, 0.05, 4, 0.1, 7.5, 0.02}, 3, 2},
    {"late spot", {-1, 0.05, 4, 0.1, 7.5, 0.02}, 3, 2},
    {"forward", {-2, 0.03, 2.25, 0.06, 6, 0.04}, 3, 2},
};

// Shifts near the series' kept starts (each step's from-time and time):
// at the edges of the lookup's reach (1.5, 1 and 0.5 tolerances before and
// after), exactly on them and anywhere within two tolerances, each a few
// ulps either side; and as many anywhere.
std::vector<double> ShiftsNearKeptStarts(const Prepared& p, std::mt19937_64& random) {
    std::uniform_real_distribution<double> within(-2.0, 2.0), anywhere(0.0, 10.0);
    std::uniform_int_distribution<int> ulps(-4, 4);
    std::vector<double> shifts;
    for (int i = 0; i + 1 < p.head.count; ++i)
        for (double start : {p.segments[i].fromTime, p.segments[i].originTime})
            for (double offset : {-1.5, -1.25, -1.0, -0.5, 0.0, 0.5, 1.0, 1.5, within(random), within(random)}) {
                double n = start + offset * kEps;
                const int k = ulps(random);
                for (int u = 0; u < std::abs(k); ++u) n = std::nextafter(n, k * HUGE_VAL);
                shifts.push_back(n);
            }
    const std::size_t near = shifts.size();
    for (std::size_t k = 0; k < near; ++k) shifts.push_back(anywhere(random));
    return shifts;
}

// P(0, T) of a prepared series: what the lookup reads at T.
double P(const qnRateSchedule* series, double T) { return qnRateSchedule::DiscountAt(series, T); }

// A value is P(0, T') / P(0, N) for a T' within a few ulps of T: the sum
// N + t rounds at its own size, so where it falls on the edge of a later
// step either side of the edge is the reading of that time.
bool DiscountsNear(const qnRateSchedule* series, double n, double T, double value) {
    double below = T, above = T;
    for (int ulps = 0; ulps <= 8; ++ulps) {
        for (double t : {below, above}) {
            const double expected = P(series, t) / P(series, n);
            if (std::fabs(value - expected) <= 1e-13 * expected) return true;
        }
        below = std::nextafter(below, -HUGE_VAL);
        above = std::nextafter(above, HUGE_VAL);
    }
    return false;
}

// Re-based at N, a series discounts from N: it reads 1 at its new time 0
// for every N, and P(0, N + t) / P(0, N) of the series as prepared at t,
// the segment in force at N chosen as the lookup chooses it there.
TEST(PrepareRateSeries, ARebasedSeriesDiscountsFromTheShift) {
    std::mt19937_64 random(99);
    for (const RateArray& a : kRateArrays) {
        SCOPED_TRACE(a.name);
        Prepared p{};
        ASSERT_TRUE(qn_PrepareRateSeries(a.values.data(), a.count, a.type, &p, 0.0));
        for (const double n : ShiftsNearKeptStarts(p, random)) {
            SCOPED_TRACE(testing::Message() << "shift " << std::setprecision(17) << n);
            Prepared q{};
            ASSERT_TRUE(qn_PrepareRateSeries(a.values.data(), a.count, a.type, &q, n));
            ASSERT_GT(qnRateScheduleLength(q.segments, q.head.count), 0);
            ASSERT_EQ(P(q.segments, 0.0), 1.0);
            for (const int m : {1, 12})
                for (int k = 1; k < 10 * m; ++k) {
                    const double t = static_cast<double>(k) / m;
                    ASSERT_TRUE(DiscountsNear(p.segments, n, n + t, P(q.segments, t)))
                        << "at " << t << ": " << P(q.segments, t) << ", from the series as prepared "
                        << P(p.segments, n + t) / P(p.segments, n);
                }
        }
    }
}

// At the edge of the lookup's reach, a shift up to 1.5 tolerances before a
// step (spot) or from half a tolerance after it (late spot) is in the
// step's segment, as the lookup reads it at that time: the re-based series
// discounts at the step's rate from its new time 0.
TEST(PrepareRateSeries, ARebasingAtTheReachOfAStepDividesByItsSegment) {
    const struct {
        double code, shift;
    } rows[] = {{0, 3.999999996047106}, {-1, 4.0000000023717365}, {0, 4.0 - 1.4 * kEps}, {-1, 4.0 + 0.6 * kEps}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << std::setprecision(17) << row.shift);
        const double pairs[] = {row.code, 0.05, 4, 0.1};
        Prepared p{}, q{};
        ASSERT_TRUE(qn_PrepareRateSeries(pairs, 2, 2, &p, 0.0));
        ASSERT_TRUE(qn_PrepareRateSeries(pairs, 2, 2, &q, row.shift));
        EXPECT_EQ(qnRateSchedule::InForce(p.segments, row.shift), &p.segments[0]);
        ASSERT_EQ(q.head.count, 1);
        ExpectSegment(q.segments[0], 0, 0.1, 1, 0);
        EXPECT_EQ(P(q.segments, 0.0), 1.0);
        EXPECT_NEAR(P(q.segments, 1.0), 1 / 1.1, 1e-15);
    }
}

TEST(PrepareColaSeries, ThreeReadingsOfYearlyValues) {
    qnRateSchedule out[8];
    double rates[] = {0, 0.02, 0.03};
    ASSERT_TRUE(qn_PrepareCOLASeries(rates, 3, 1, out, 0.0));
    ExpectSegment(out[0], 3, 0.03, 1.0506, 3 - kEps);
    ExpectSegment(out[1], 2, 0.02, 1.02, 2 - kEps);
    ExpectSegment(out[2], 1, 0, 1, 1 - kEps);
    ExpectSegment(out[3], 0, 0, 1, 0);

    double indexed[] = {100, 0.02};
    ASSERT_TRUE(qn_PrepareCOLASeries(indexed, 2, 1, out, 0.0));
    ExpectSegment(out[0], 1, 0.02, 102, 1 - kEps);
    ExpectSegment(out[1], 0, 0, 100, 0);
    // The starting index stays in the caller's array: a second call agrees.
    EXPECT_EQ(indexed[0], 100);
    qnRateSchedule again[8];
    ASSERT_TRUE(qn_PrepareCOLASeries(indexed, 2, 1, again, 0.0));
    EXPECT_EQ(std::memcmp(out, again, 2 * sizeof(qnRateSchedule)), 0);

    double index[] = {1.0, 1.5, 2.0};
    ASSERT_TRUE(qn_PrepareCOLASeries(index, 3, 1, out, 0.0));
    ExpectSegment(out[0], 2, 0, 2.0, 2 - kEps);
    ExpectSegment(out[2], 0, 0, 1.0, 0);
}

// The caller gives room for count + 2 segments; the schedule written is at
// most count + 1 of them, ending with the terminal segment, and the room
// past it is left as it was.
TEST(PrepareColaSeries, WritesAtMostOneSegmentMoreThanItsValues) {
    const struct {
        const char* what;
        std::vector<double> values;
        std::uint16_t count, type;
        double shift;
        int terminal;  // where the terminal segment lands
    } cases[] = {
        {"three yearly rates", {0, 0.02, 0.03}, 3, 1, 0.0, 3},
        {"a starting factor and a rate", {100, 0.02}, 2, 1, 0.0, 1},
        {"yearly factors", {1.0, 1.5, 2.0}, 3, 1, 0.0, 2},
        {"pairs from time 2", {2, 1.0, 5, 1.2}, 2, 2, 0.0, 2},
        {"pairs from time 0", {0, 1.0, 5, 1.2}, 2, 2, 0.0, 1},
        {"a rate moved a month", {0.02}, 1, 1, 1.0 / 12.0, 1},
        {"rates moved past a step", {0.02, 0.03, 0.04}, 3, 1, 1.5, 3},
    };
    const qnRateSchedule untouched{-9.0, -9.0, -9.0, -9.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<qnRateSchedule> out(c.count + 2u, untouched);
        ASSERT_TRUE(qn_PrepareCOLASeries(c.values.data(), c.count, c.type, out.data(), c.shift));
        int terminal = 0;
        while (terminal <= c.count && !(out[terminal].originTime == 0.0 && out[terminal].fromTime == 0.0)) ++terminal;
        EXPECT_EQ(terminal, c.terminal);
        EXPECT_EQ(std::memcmp(&out[c.count + 1u], &untouched, sizeof untouched), 0);
    }
}

TEST(PrepareColaSeries, PairsAndRefusals) {
    qnRateSchedule out[8];
    double late[] = {2, 1.0, 5, 1.2};
    ASSERT_TRUE(qn_PrepareCOLASeries(late, 2, 2, out, 0.0));
    ExpectSegment(out[0], 5, 0, 1.2, 5 - kEps);
    ExpectSegment(out[1], 2, 0, 1.0, 2 - kEps);
    ExpectSegment(out[2], 0, 0, 0, 0);  // nothing before the first time

    double negative[] = {-1, 1.0};
    EXPECT_FALSE(qn_PrepareCOLASeries(negative, 1, 2, out, 0.0));
    EXPECT_FALSE(qn_PrepareCOLASeries(late, 2, 3, out, 0.0));
    EXPECT_FALSE(qn_PrepareCOLASeries(late, 0, 2, out, 0.0));
    EXPECT_FALSE(qn_PrepareCOLASeries(late, 2, 2, out, -0.5));
}

TEST(PrepareColaSeries, ShiftMovesTheOrigin) {
    qnRateSchedule out[8];
    double rates[] = {0.02};
    ASSERT_TRUE(qn_PrepareCOLASeries(rates, 1, 1, out, 1.0 / 12.0));
    // {1, 0.02, 1.02, 1 - eps} moved back a month, then the terminal segment.
    EXPECT_NEAR(out[0].originTime, 11.0 / 12.0, 1e-15);
    EXPECT_NEAR(out[0].factor, 1.02, 1e-15);
    ExpectSegment(out[1], 0, 0, 1, 0);
}

// Moved to a new time 0 at N, a prepared cost-of-living schedule read at t
// gives what the schedule prepared without the shift gives at N + t (to the
// rounding of that sum at an edge of the reading): N exactly at a kept
// start, half a tolerance before one, either side within ulps, anywhere.
TEST(PrepareColaSeries, AShiftReadsAsTheUnshiftedScheduleAtTheShiftedTime) {
    const struct {
        const char* name;
        std::vector<double> values;
        std::uint16_t count, type;
    } arrays[] = {
        {"yearly rates", {0.0, 0.02, 0.03, 0.01}, 4, 1},
        {"index and rates", {100, 0.02, 0.04}, 3, 1},
        {"index values", {1.0, 1.5, 2.0, 2.5}, 4, 1},
        {"pairs", {0.5, 1.0, 2.25, 1.1, 4, 1.3}, 3, 2},
    };
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> anywhere(0.0, 6.0);
    for (const auto& a : arrays) {
        SCOPED_TRACE(a.name);
        qnRateSchedule base[8];
        std::vector<double> values = a.values;
        ASSERT_TRUE(qn_PrepareCOLASeries(values.data(), a.count, a.type, base, 0.0));
        std::vector<double> shifts;
        for (int i = 0; !base[i].IsTerminal(); ++i)
            for (double offset : {0.0, -0.5, 1.0, -1.5})
                for (int ulps = -2; ulps <= 2; ++ulps) {
                    double n = base[i].fromTime + offset * kEps;
                    for (int u = 0; u < std::abs(ulps); ++u) n = std::nextafter(n, ulps * HUGE_VAL);
                    shifts.push_back(n);
                }
        for (int k = 0; k < 20; ++k) shifts.push_back(anywhere(random));
        for (const double n : shifts) {
            qnRateSchedule shifted[8];
            ASSERT_TRUE(qn_PrepareCOLASeries(values.data(), a.count, a.type, shifted, n));
            for (const int m : {1, 12})
                for (int k = 0; k < 6 * m; ++k) {
                    const double t = static_cast<double>(k) / m;
                    const double factor = qnRateSchedule::ColaAt(shifted, t);
                    bool found = false;
                    double below = n + t, above = n + t;
                    for (int u = 0; u <= 8 && !found; ++u) {
                        found = qnRateSchedule::ColaAt(base, below) == factor ||
                                qnRateSchedule::ColaAt(base, above) == factor;
                        below = std::nextafter(below, -HUGE_VAL);
                        above = std::nextafter(above, HUGE_VAL);
                    }
                    ASSERT_TRUE(found) << "shift " << std::setprecision(17) << n << ", at " << t << ": " << factor
                                       << ", unshifted " << qnRateSchedule::ColaAt(base, n + t);
                }
        }
    }
}

TEST(SeriesQuery, MakeAndParse) {
    std::u16string out;
    ASSERT_TRUE(qnMakeSeriesQuery(u"Treasury", 15, 1, 2020, qnRuleAtOrAfter, 2.5, out));
    EXPECT_EQ(out, u"Treasury  >=  1/15/2020  @  2.5");
    EXPECT_FALSE(qnMakeSeriesQuery(u"Treasury  >=  1/15/2020", 0, 0, 0, qnRuleAtOrAfter, 0, out));
    EXPECT_FALSE(qnMakeSeriesQuery(u"Treasury", 15, 1, 2020, qnRuleNone, 0, out));
    // A name that holds its operator is written anew: two blanks on each
    // side of the operator, however it was spaced.
    struct Written {
        const char16_t* name;
        double years;
        const char16_t* query;
    } written[] = {
        {u"Treasury  <  March 3 2021", 1.0 / 3.0, u"Treasury  <  3/3/2021  @  0.333333333"},
        {u"Sample Yield Curve  >=  6/15/2020", 0, u"Sample Yield Curve  >=  6/15/2020"},
        {u"Sample Yield Curve>=6/15/2020", 0, u"Sample Yield Curve  >=  6/15/2020"},
        {u"Sample Yield Curve \t <= 6/15/2020 @ 2", 0, u"Sample Yield Curve  <=  6/15/2020  @  2"},
    };
    for (const auto& w : written) {
        ASSERT_TRUE(qnMakeSeriesQuery(w.name, 0, 0, 0, qnRuleNone, w.years, out));
        EXPECT_EQ(out, w.query);
    }

    char16_t buffer[qnSeriesQueryUnits];
    EXPECT_EQ(qn_MakeSeriesQuery(u"T", 1, 2, 2003, qnRuleEqual, 0, buffer) & 0xFF, 1);
    EXPECT_EQ(std::u16string(buffer), u"T  =  2/1/2003");

    struct Case {
        const char16_t* text;
        bool ok;
        std::int16_t rule;
        int day, month, year;
        double number;
    } cases[] = {
        {u"Treasury  >=  1/15/2020  @  2.5", true, 1, 15, 1, 2020, 2.5},
        {u"Treasury>1/15/2020", true, 2, 15, 1, 2020, 0},
        {u"Treasury <= Jan 2020", true, -1, 1, 1, 2020, 0},
        {u"Treasury < 15 January 2020 @ 1500", true, -2, 15, 1, 2020, 999},
        {u"Treasury = 2/30/2020", false, 0, 0, 0, 0, 0},
        {u"Treasury >", false, 0, 0, 0, 0, 0},
        {u"Treasury = 1/1/2020 @", false, 0, 0, 0, 0, 0},
        {u"Treasury = 1/1/2020 @ 2 x", false, 0, 0, 0, 0, 0},
        {u"Plain name", true, qnRuleNone, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        qnSeriesQuery q;
        ASSERT_EQ(qnParseSeriesQuery(c.text, q), c.ok) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)).size();
        if (!c.ok) continue;
        EXPECT_EQ(q.rule, c.rule);
        EXPECT_EQ(q.day, c.day);
        EXPECT_EQ(q.month, c.month);
        EXPECT_EQ(q.year, c.year);
        EXPECT_DOUBLE_EQ(q.number, c.number);
    }
}

// A years value that is not finite or has more than three integer digits
// (alone or added to the text's own) cannot be written into a query text.
TEST(SeriesQuery, YearsOutOfRangeAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    char16_t buffer[qnSeriesQueryUnits];
    for (const double years : {1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 1000.0}) {
        SCOPED_TRACE(years);
        EXPECT_EQ(qn_MakeSeriesQuery(u"T", 1, 2, 2003, qnRuleEqual, years, buffer) & 0xFF, 0);
        EXPECT_EQ(qn_MakeSeriesQuery(u"T", 0, 0, 0, qnRuleNone, years, buffer) & 0xFF, 0);
    }
    EXPECT_EQ(qn_MakeSeriesQuery(u"T = 2/1/2003 @ 999", 0, 0, 0, qnRuleNone, 2.0, buffer) & 0xFF, 0);
    EXPECT_EQ(qn_MakeSeriesQuery(u"T @ 999", 0, 0, 0, qnRuleNone, 2.0, buffer) & 0xFF, 0);
    ASSERT_EQ(qn_MakeSeriesQuery(u"T", 1, 2, 2003, qnRuleEqual, 999.5, buffer) & 0xFF, 1);
    EXPECT_EQ(std::u16string(buffer), u"T  =  2/1/2003  @  999.5");
    ASSERT_EQ(qn_MakeSeriesQuery(u"T", 1, 2, 2003, qnRuleEqual, -1e300, buffer) & 0xFF, 1);
    EXPECT_EQ(std::u16string(buffer), u"T  =  2/1/2003");
}

// An index of two epochs of 4 days from key 100: records at 101 and 103 in
// epoch 0, none in epoch 1.
struct SmallSeries {
    std::vector<std::uint8_t> index = std::vector<std::uint8_t>(68 + 16, 0);
    std::vector<std::uint8_t> epoch0;
    template <class T> static void Set(std::vector<std::uint8_t>& b, std::size_t at, T v) {
        std::memcpy(b.data() + at, &v, sizeof v);
    }
    SmallSeries() {
        Set<std::uint16_t>(index, 4, 2);
        Set<std::uint16_t>(index, 6, 4);
        Set<std::int32_t>(index, 8, 100);
        Set<std::int32_t>(index, 32, 101);
        Set<std::int32_t>(index, 36, 103);
        Set<std::int32_t>(index, 68, 101);
        Set<std::int32_t>(index, 72, 103);
        Set<std::int32_t>(index, 76, 0x7FFFFFFF);
        Set<std::int32_t>(index, 80, 0);
        epoch0.assign(16, 0);
        for (std::int32_t key : {101, 103}) {
            Set<std::uint32_t>(epoch0, 4 * (key - 100), static_cast<std::uint32_t>(epoch0.size()));
            std::vector<std::uint8_t> record(48, 0);
            Set<std::uint32_t>(record, 0, 48);
            Set<std::int32_t>(record, 4, key);
            Set<std::uint16_t>(record, 12, 1);
            Set<double>(record, 32, 1.0);
            epoch0.insert(epoch0.end(), record.begin(), record.end());
        }
    }
};

std::int32_t KeyOf(const std::uint8_t* record) {
    std::int32_t k;
    std::memcpy(&k, record + 4, 4);
    return k;
}

TEST(SeriesSearch, RulesPickTheRecord) {
    SmallSeries s;
    qnSeriesIndexView view;
    ASSERT_TRUE(view.Assign(s.index));
    const struct {
        std::int32_t key;
        std::int16_t rule;
        std::int32_t found;  // 0: none
    } cases[] = {{101, 0, 101}, {102, 0, 0},   {102, 1, 103}, {101, 2, 103}, {103, 2, 0},  {102, -1, 101},
                 {103, -2, 101}, {101, -2, 0}, {99, 1, 101},  {200, -1, 103}, {104, 0, 0}, {102, 7, 0}};
    for (const auto& c : cases) {
        const int e = qnFindSeriesEpoch(view, c.key, c.rule);
        const std::uint8_t* r = e == 0 ? qnFindSeriesRecord(view, s.epoch0, e, c.key, c.rule) : nullptr;
        if (c.found == 0) {
            EXPECT_EQ(r, nullptr) << c.key << " rule " << c.rule;
        } else {
            ASSERT_NE(r, nullptr) << c.key << " rule " << c.rule;
            EXPECT_EQ(KeyOf(r), c.found) << c.key << " rule " << c.rule;
        }
    }
}

TEST(SeriesSearch, MalformedIndexAndRecordsAreRefused) {
    SmallSeries s;
    qnSeriesIndexView view;
    auto zeroLength = s.index;
    SmallSeries::Set<std::uint16_t>(zeroLength, 6, 0);
    EXPECT_FALSE(view.Assign(zeroLength));
    EXPECT_EQ(qnFindSeriesEpoch(view, 101, 0), qnNoSeriesEpoch);
    EXPECT_FALSE(view.Assign(std::span<const std::uint8_t>(s.index.data(), 70)));  // epoch table cut off

    ASSERT_TRUE(view.Assign(s.index));
    // A record claiming more bytes than the buffer of a rate record holds,
    // or than its epoch has, is never answered.
    auto oversize = s.epoch0;
    SmallSeries::Set<std::uint32_t>(oversize, 16, qnRateRecordBytes + 32);
    EXPECT_EQ(qnFindSeriesRecord(view, oversize, 0, 101, 0), nullptr);
    auto pastEnd = s.epoch0;
    SmallSeries::Set<std::uint32_t>(pastEnd, 16, 4096);
    EXPECT_EQ(qnFindSeriesRecord(view, pastEnd, 0, 101, 0), nullptr);
    auto badOffset = s.epoch0;
    SmallSeries::Set<std::uint32_t>(badOffset, 4, 100000);
    EXPECT_EQ(qnFindSeriesRecord(view, badOffset, 0, 101, 0), nullptr);
    EXPECT_NE(qnFindSeriesRecord(view, s.epoch0, 0, 103, 0), nullptr);
}

// The "at or after" walk stays inside the epoch's own keys however far
// below them the index puts the epoch's first key (unbounded, this lookup
// walked about 2^31 keys).
TEST(SeriesSearch, AtOrAfterWalkIsHeldToTheEpoch) {
    SmallSeries s;
    SmallSeries::Set<std::int32_t>(s.index, 68, std::numeric_limits<std::int32_t>::min());
    qnSeriesIndexView view;
    ASSERT_TRUE(view.Assign(s.index));
    for (const std::int16_t rule : {qnRuleAtOrAfter, qnRuleAfter}) {
        const std::uint8_t* r = qnFindSeriesRecord(view, s.epoch0, 0, std::numeric_limits<std::int32_t>::min() + 1, rule);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(KeyOf(r), 101);
    }
}

// An epoch whose first key lies beyond the key range holds no key; its base
// is not wrapped round to the bottom of the range.
TEST(SeriesSearch, EpochBeyondTheKeyRangeHoldsNothing) {
    SmallSeries s;
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
    SmallSeries::Set<std::int32_t>(s.index, 8, top - 2);
    SmallSeries::Set<std::int32_t>(s.index, 76, bottom);
    SmallSeries::Set<std::int32_t>(s.index, 80, bottom + 3);
    qnSeriesIndexView view;
    ASSERT_TRUE(view.Assign(s.index));
    EXPECT_EQ(view.EpochBase(1), std::int64_t{top} + 2);
    for (const std::int32_t key : {bottom, bottom + 2, bottom + 3})
        for (const std::int16_t rule : {qnRuleEqual, qnRuleAtOrAfter, qnRuleAtOrBefore})
            EXPECT_EQ(qnFindSeriesRecord(view, s.epoch0, 1, key, rule), nullptr) << key << " rule " << rule;
}

}  // namespace
