// The reversionary annuity on the Standard Ultimate Life Table (Makeham)
// against a brute-force monthly sum, and its two paths against each other.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/calc_constants.h"
#include "runtime/rate_schedule.h"
#include "runtime/memory_pool.h"
#include "core/exports_reversion_impl.h"
#include "tests/core/exports_fixture.h"
#include "tests/core/reversion_benefits.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

using namespace exports_test;
using namespace reversion_test;

namespace {

const char16_t* const T = kUltimate;
constexpr double A = 0.00022, B = 0.0000027, c = 1.124;

double L(int x) {
    return x > 120 ? 0.0 : 1e6 * std::exp(-A * (x - 20) - B * std::pow(c, 20) * (std::pow(c, x - 20) - 1) / std::log(c));
}
double Lfrac(double x) {
    const int k = static_cast<int>(std::floor(x + 1e-12));
    return L(k) + (x - k) * (L(k + 1) - L(k));
}

struct Case {
    double memberAge = 65, spouseAge = 62;
    double paymentsStart = 0, certainTo = 0, stopYears = 100, spouseStop = 121, insuranceStop = 121;
    bool anySpouse = false;
};

// The 302 pair values, or an empty result on failure.
std::vector<double> Reversion(const Case& k, const qnRateSchedule* benefits) {
    qnDetailRecord* d = AcquireDetailMemory(12);
    const double* pairs = qnxsprev2(k.memberAge, k.memberAge, k.memberAge, k.spouseAge, k.spouseAge, k.spouseAge,
                                    k.paymentsStart, k.certainTo, k.stopYears, k.spouseStop, 12, benefits, 0.05, T,
                                    T, k.insuranceStop, k.anySpouse, d);
    std::vector<double> out;
    if (pairs != nullptr) out.assign(pairs, pairs + 302);
    ReleaseDetailMemory(d);
    return out;
}

const qnRateSchedule kFlat[1] = {{0.0, 0.0, 1.0, 0.0}};

TEST_F(ExportsTest, ReversionMatchesAMonthlySum) {
    // Member 65 retiring now, spouse 62: 1/12 a month to the spouse from
    // the month after the member's death for life.
    const auto pairs = Reversion(Case{}, kFlat);
    ASSERT_EQ(pairs.size(), 302u);
    double value = 0, year3 = 0;
    for (int j = 1; j <= 12 * 59; ++j) {
        const double t = j / 12.0;
        const double paid = (1 - Lfrac(65 + t) / L(65)) * Lfrac(62 + t) / L(62) / 12;
        value += paid * std::pow(1.05, -t);
        if (t > 3 - 1e-9 && t < 4 - 1e-9) year3 += paid;  // a payment at 3 opens year 3
    }
    EXPECT_NEAR(pairs[1], value, 1e-9);
    EXPECT_NEAR(pairs[2 * 3], year3, 1e-12);
}

TEST_F(ExportsTest, ReversionPathsAgreeOnADeferredStart) {
    // Payments from the spouse's age 70 only: the direct path (no year
    // counts) and the general path (a certain period of a moment) must both
    // weigh the spouse's survival to 70.
    Case direct;
    direct.paymentsStart = 70;
    Case general = direct;
    general.certainTo = 1e-7;
    const auto a = Reversion(direct, kFlat);
    const auto b = Reversion(general, kFlat);
    ASSERT_EQ(a.size(), 302u);
    ASSERT_EQ(b.size(), 302u);
    EXPECT_GT(a[1], 0.5);
    for (int y = 0; y < 60; ++y) {
        EXPECT_NEAR(a[2 * y], b[2 * y], 1e-6) << "payments of year " << y;
        EXPECT_NEAR(a[2 * y + 1], b[2 * y + 1], 1e-5) << "value at year " << y;
    }
    for (int y = 0; y < 8; ++y) EXPECT_EQ(a[2 * y], 0.0) << y;
}

TEST_F(ExportsTest, ReversionStopWindowAndSchedule) {
    // StopYears 5: only the 60 months after the member's death are paid.
    Case five;
    five.stopYears = 5;
    const auto pairs = Reversion(five, kFlat);
    ASSERT_EQ(pairs.size(), 302u);
    double value = 0;
    for (int j = 1; j <= 12 * 59; ++j) {
        const double t = j / 12.0;
        const double back = std::max(0.0, t - 5);
        const double died = (Lfrac(65 + back) - Lfrac(65 + t)) / L(65);
        value += died * Lfrac(62 + t) / L(62) / 12 * std::pow(1.05, -t);
    }
    EXPECT_NEAR(pairs[1], value, 1e-9);

    // The caller's benefit schedule is read, never changed.
    qnRateSchedule rising[3] = {{2.0, 0.0, 1.5, 2.0}, {1.0, 0.0, 1.2, 1.0}, {0.0, 0.0, 1.0, 0.0}};
    qnRateSchedule copy[3];
    std::memcpy(copy, rising, sizeof rising);
    Case general;
    general.paymentsStart = 1;  // one year after the death: general path
    ASSERT_EQ(Reversion(general, rising).size(), 302u);
    EXPECT_EQ(std::memcmp(copy, rising, sizeof rising), 0);

    EXPECT_EQ(qnxsprev2(65, 65, 65, 62, 62, 62, 0, 0, 100, 121, 12, kFlat, 0.05, T, T, 121, 0, nullptr), nullptr);
}

// A level benefit schedule of any length the preparation makes pays as the
// one-segment schedule on both paths: the direct path reads it, the general
// path shifts it month by month.
TEST_F(ExportsTest, ReversionTakesBenefitSchedulesOfEveryLength) {
    Case direct;
    Case general;
    general.paymentsStart = 1;
    const auto directFlat = Reversion(direct, kFlat), generalFlat = Reversion(general, kFlat);
    ASSERT_EQ(directFlat.size(), 302u);
    ASSERT_EQ(generalFlat.size(), 302u);
    for (const int count : {1, 151, 152, 153, 2411, 2412}) {
        SCOPED_TRACE(count);
        const std::vector<double> ones(static_cast<std::size_t>(count), 1.0);
        std::vector<qnRateSchedule> benefits(static_cast<std::size_t>(count) + 2);
        ASSERT_TRUE(qn_PrepareCOLASeries(ones.data(), static_cast<std::uint16_t>(count), 1, benefits.data(), 0.0));
        const auto a = Reversion(direct, benefits.data()), b = Reversion(general, benefits.data());
        ASSERT_EQ(a.size(), 302u);
        ASSERT_EQ(b.size(), 302u);
        for (std::size_t k = 0; k < 302; ++k) {
            EXPECT_NEAR(a[k], directFlat[k], 1e-12) << k;
            EXPECT_NEAR(b[k], generalFlat[k], 1e-12) << k;
        }
    }
}

// A benefit that grows by a rate every year up to a later step pays what
// the same amounts written as level yearly pieces pay, on the general path
// that shifts the schedule month by month.
TEST_F(ExportsTest, ReversionReadsARatedScheduleAsItsYearlyPieces) {
    using qn::runtime::kEps;
    struct Pair {
        double rate, level, member, spouse;
    } pairs[] = {{0.08, 3.16, 56, 50}, {0.08, 3.05, 56, 50}, {0.05, 2.0, 60, 58}, {0.03, 4.5, 65, 62}};
    for (const Pair& p : pairs) {
        std::vector<qnRateSchedule> rated = {{p.level, 0.0, 2.0, p.level - kEps}, {0.0, p.rate, 1.0, 0.0}};
        std::vector<qnRateSchedule> pieces = {rated[0]};
        for (int y = static_cast<int>(std::ceil(p.level)) - 1; y >= 1; --y)
            pieces.push_back({double(y), 0.0, std::pow(1.0 + p.rate, y), y - kEps});
        pieces.push_back({0.0, 0.0, 1.0, 0.0});
        Case k;
        k.memberAge = p.member;
        k.spouseAge = p.spouse;
        k.paymentsStart = 0.5;
        const auto a = Reversion(k, rated.data());
        const auto b = Reversion(k, pieces.data());
        ASSERT_EQ(a.size(), 302u);
        ASSERT_EQ(b.size(), 302u);
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], 1e-12 * std::max(1.0, b[i])) << p.rate << " to " << p.level << ", value " << i;
    }
}

TEST_F(ExportsTest, ReversionRefusesArgumentsWithoutAWindow) {
    // The ten double arguments before PaymentsPerYear, then the insurance
    // stop: member 65 retiring now, spouse 62, paid for life.
    struct Arguments {
        double v[11] = {65, 65, 65, 62, 62, 62, 0, 0, 100, 121, 121};
    };
    auto run = [](const Arguments& a, std::vector<double>* out = nullptr) {
        qnDetailRecord* d = AcquireDetailMemory(12);
        const double* pairs = qnxsprev2(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7], a.v[8],
                                        a.v[9], 12, kFlat, 0.05, T, T, a.v[10], 0, d);
        if (pairs != nullptr && out != nullptr) out->assign(pairs, pairs + 302);
        ReleaseDetailMemory(d);
        return pairs != nullptr;
    };
    const Arguments plain;
    std::vector<double> forLife;
    ASSERT_TRUE(run(plain, &forLife));
    // A negative or non-finite StopYears has no window; every age (and
    // year-or-age argument) far beyond any table is refused.
    const double bad[] = {1e308, -1e308, INFINITY, -INFINITY, NAN, 4e9};
    for (int position = 0; position < 11; ++position) {
        for (double value : bad) {
            if (position == 8 && std::isfinite(value) && value > 0) continue;  // a window of any length
            Arguments a;
            a.v[position] = value;
            EXPECT_FALSE(run(a)) << "argument " << position << " = " << value;
        }
    }
    Arguments negative;
    negative.v[8] = -1;
    EXPECT_FALSE(run(negative));
    // A window longer than any life pays for life.
    for (double years : {4e9, 1e308}) {
        Arguments a;
        a.v[8] = years;
        std::vector<double> pairs;
        ASSERT_TRUE(run(a, &pairs)) << years;
        EXPECT_EQ(pairs, forLife) << years;
    }
}

}  // namespace

namespace {

// The general path walks only the benefit segments its payments can reach;
// the whole schedule must give the same pairs, to the last bit, whatever
// limits the walk: the stop age, StopYears, the spouse's stop age, a start
// at the decrement (one more month's shift) or years later, a deferral or a
// certain period counted in years or as an age, a spouse age at which the
// payments start long after the last insured death (within StopYears of
// it).
TEST_F(ExportsTest, ReversionWalksOnlyTheBenefitsItReaches) {
    using qn::core::detail::BenefitWalk;
    struct Arguments {
        double memberVal, memberDec, memberStart, spouseVal, spouseDec, spouseStart, paymentsStart, certainTo,
            stopYears, spouseStop, insuranceStop;
    };
    const Arguments cases[] = {
        {50, 60, 60, 47, 57, 57, 0, 5, 10, 120, 100},      {65, 65, 65, 62, 62, 62, 1, 0, 100, 121, 121},
        {50, 60, 70, 47, 57, 67, 2, 0, 1e308, 121, 121}, {55, 55, 55, 52, 52, 52, 0, 10, 30, 90, 80},
        {60, 60, 62, 58, 58, 60, 70, 75, 40, 121, 10},   {40, 50, 50, 40, 50, 50, 0.5, 3, 200, 121, 121},
        {60, 60, 60, 58, 58, 58, 88, 1e-6, 35, 121, 1},
    };
    std::vector<qnRateSchedule> yearly(2413), timed(2414);
    std::vector<double> values, pairs;
    for (int k = 0; k < 2412; ++k) {
        values.push_back(std::pow(1.02, k));
        pairs.insert(pairs.end(), {0.25 + 0.4 * k, std::pow(1.02, k)});
    }
    ASSERT_TRUE(qn_PrepareCOLASeries(values.data(), 2411, 1, yearly.data(), 0.0));
    ASSERT_TRUE(qn_PrepareCOLASeries(pairs.data(), 2412, 2, timed.data(), 0.0));
    const auto run = [](const Arguments& a, const qnRateSchedule* benefits, BenefitWalk walk) {
        qnDetailRecord* d = AcquireDetailMemory(12);
        const double* out = qn::core::detail::ReversionPairs(
            a.memberVal, a.memberDec, a.memberStart, a.spouseVal, a.spouseDec, a.spouseStart, a.paymentsStart,
            a.certainTo, a.stopYears, a.spouseStop, 12, benefits, 0.05, T, T, a.insuranceStop, 1, d, walk);
        std::vector<double> result;
        if (out != nullptr) result.assign(out, out + 302);
        ReleaseDetailMemory(d);
        return result;
    };
    for (const Arguments& a : cases) {
        for (const qnRateSchedule* benefits : {yearly.data(), timed.data()}) {
            SCOPED_TRACE(testing::Message() << "member " << a.memberDec << ", stop " << a.insuranceStop
                                            << (benefits == yearly.data() ? ", yearly" : ", timed"));
            const auto reaching = run(a, benefits, BenefitWalk::Reaching);
            ASSERT_EQ(reaching.size(), 302u);
            EXPECT_GT(reaching[1], 0.0);
            EXPECT_EQ(reaching, run(a, benefits, BenefitWalk::Whole));
        }
    }
}

}  // namespace

namespace {

struct Lives {
    double memberVal, memberDec, memberStart, spouseVal, spouseDec, spouseStart;
    std::int16_t m;
    bool anySpouse;
};

// Members 55 to 75 at the decrement, valued up to 5 years before it, the
// benefit starting at the decrement or up to 3 years later; spouses up to 5
// years older or 8 years younger; m = 1, 4 or 12.
Lives RandomLives(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Lives l;
    l.memberDec = 55.0 + 20.0 * u(rng);
    l.memberVal = l.memberDec - (u(rng) < 0.5 ? 0.0 : std::floor(6.0 * u(rng)));
    l.memberStart = l.memberDec + (u(rng) < 0.5 ? 0.0 : std::floor(37.0 * u(rng)) / 12.0);
    const double younger = -5.0 + 13.0 * u(rng);
    l.spouseVal = l.memberVal - younger;
    l.spouseDec = l.memberDec - younger;
    l.spouseStart = l.memberStart - younger;
    const std::int16_t frequencies[] = {1, 4, 12};
    l.m = frequencies[rng() % 3];
    l.anySpouse = rng() % 2 == 0;
    return l;
}

std::vector<double> ReversionOf(const Lives& l, double paymentsStart, double certainTo,
                                const std::vector<qnRateSchedule>& benefits) {
    qnDetailRecord* d = AcquireDetailMemory(12);
    const double* pairs = qnxsprev2(l.memberVal, l.memberDec, l.memberStart, l.spouseVal, l.spouseDec, l.spouseStart,
                                    paymentsStart, certainTo, 100, 121, l.m, benefits.data(), 0.05, T, T, 121,
                                    l.anySpouse, d);
    std::vector<double> out;
    if (pairs != nullptr) out.assign(pairs, pairs + 302);
    ReleaseDetailMemory(d);
    return out;
}

double Largest(const std::vector<double>& values) {
    double largest = 0.0;
    for (double x : values) largest = std::max(largest, std::fabs(x));
    return largest;
}

// Both paths read a benefit schedule as a cost-of-living schedule: a rated
// piece pays, year by year, what the same amounts written as level yearly
// steps pay, on the direct path (no year counts, or a start given as the
// spouse's age) and on the general path.
TEST_F(ExportsTest, ReversionReadsRatedBenefitsAsTheirYearlySteps) {
    std::mt19937_64 rng(99001);
    const struct {
        const char* what;
        double paymentsStart, certainTo;
    } forms[] = {{"direct", 0, 0},          {"direct from spouse age 70", 70, 0}, {"deferral of a moment", 1e-6, 0},
                 {"deferral of 0.5", 0.5, 0}, {"certain for a moment", 0, 1e-6},   {"certain for 5 years", 0, 5}};
    for (int trial = 0; trial < 24; ++trial) {
        const Lives l = RandomLives(rng);
        const Pieces pieces = RandomPieces(rng);
        const bool early = rng() % 2 == 0;
        const auto rated = Rated(pieces, early), stepped = Stepped(pieces, early);
        for (const auto& f : forms) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << f.what << ", m " << l.m << ", member "
                                            << l.memberDec << ", " << pieces.size() << " pieces");
            const auto a = ReversionOf(l, f.paymentsStart, f.certainTo, rated);
            const auto b = ReversionOf(l, f.paymentsStart, f.certainTo, stepped);
            ASSERT_EQ(a.size(), 302u);
            ASSERT_EQ(b.size(), 302u);
            const double tolerance = 1e-12 * std::max(1.0, Largest(b));
            for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], tolerance) << "value " << i;
        }
    }
}

// A 3% yearly increase from time 0 on both paths: the values of the same
// amounts written as yearly steps, (1.03)^n from year n on.
TEST_F(ExportsTest, ReversionOfAYearlyIncreaseOnBothPaths) {
    const std::vector<qnRateSchedule> rated = {{0.0, 0.03, 1.0, 0.0}};
    const auto stepped = Stepped({{0.0, 0.03, 1.0}}, false);
    const Lives at60{60, 60, 60, 57, 57, 57, 12, false};
    const struct {
        double paymentsStart, right;
    } rows[] = {{0.0, 4.0695287924796819}, {0.001, 4.0690324715713198}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "start " << r.paymentsStart);
        EXPECT_NEAR(ReversionOf(at60, r.paymentsStart, 0, rated).at(1), r.right, 1e-12 * r.right);
        EXPECT_NEAR(ReversionOf(at60, r.paymentsStart, 0, stepped).at(1), r.right, 1e-12 * r.right);
    }
}

// The largest amount over the smallest that the pieces pay in the first
// `years` years.
double Spread(const Pieces& pieces, double years) {
    double lowest = INFINITY, highest = 0.0;
    for (const qnRateSchedule& s : Stepped(pieces, false)) {
        if (s.originTime > years) continue;
        lowest = std::min(lowest, s.factor);
        highest = std::max(highest, s.factor);
    }
    return highest / lowest;
}

// A deferral or certain period of a moment takes the general path, which
// weighs the payments a little otherwise (and a lot otherwise for a spouse
// taken as alive at the member's death, or for yearly payments, which it
// dates from the month of the death). Both paths read one schedule alike,
// so only those weights move: where they all move one way, the value of
// any benefit moves, relative to it, at most as much as a level benefit's
// times the spread of the amounts paid.
TEST_F(ExportsTest, ReversionMovesLittleForAMomentsDeferralOrCertainty) {
    std::mt19937_64 rng(99002);
    const std::vector<qnRateSchedule> level = {{0.0, 0.0, 1.0, 0.0}};
    for (int trial = 0; trial < 40; ++trial) {
        const Lives l = RandomLives(rng);
        const Pieces pieces = RandomPieces(rng);
        const auto rated = Rated(pieces, rng() % 2 == 0);
        const double spread = Spread(pieces, 121.0 - l.spouseDec);
        const double levelAt0 = ReversionOf(l, 0, 0, level).at(1);
        const double ratedAt0 = ReversionOf(l, 0, 0, rated).at(1);
        ASSERT_GT(levelAt0, 0.0);
        for (const auto& [paymentsStart, certainTo] : {std::pair{1e-6, 0.0}, std::pair{0.0, 1e-6}}) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << ", start " << paymentsStart << ", certain "
                                            << certainTo << ", m " << l.m << ", member " << l.memberDec);
            const double levelMove = std::fabs(ReversionOf(l, paymentsStart, certainTo, level).at(1) / levelAt0 - 1);
            const double ratedMove = std::fabs(ReversionOf(l, paymentsStart, certainTo, rated).at(1) / ratedAt0 - 1);
            EXPECT_LE(ratedMove, spread * levelMove + 1e-12) << "level moves " << levelMove << ", spread " << spread;
        }
    }
}

}  // namespace

namespace {

// Contracts whose payments start at a spouse age (from 3 years before the
// spouse's benefit start age to 8 years after it), m = 1, 2, 4 or 12. Half
// of them are of the kind both paths weigh alike: monthly payments from a
// month's end, the benefit starting at the decrement, AnySpouse false.
Lives SpouseAgeLives(std::mt19937_64& rng, double& paymentsStart) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Lives l = RandomLives(rng);
    const std::int16_t frequencies[] = {1, 2, 4, 12};
    l.m = frequencies[rng() % 4];
    double after = -3.0 + 11.0 * u(rng);
    if (rng() % 2 == 0) {
        l.m = 12;
        l.anySpouse = false;
        l.spouseStart -= l.memberStart - l.memberDec;
        l.memberStart = l.memberDec;
        after = std::round(12.0 * after) / 12.0;
    } else if (rng() % 2 == 0) {
        after = std::round(12.0 * after) / 12.0;
    }
    paymentsStart = l.spouseStart + after;
    return l;
}

// With payments from a spouse age, a payment reads the benefit schedule at
// its own time after the benefit start on both paths, whenever the member
// died. The general path (forced by a certain period of a moment, or by a
// certain age at the spouse's benefit start, which certifies nothing)
// weighs the payments a little otherwise, the amounts not at all: the
// value of any benefit moves, relative to it, at most as much as a level
// benefit's times the spread of the amounts paid; where the level value
// does not move, neither does any other.
TEST_F(ExportsTest, ReversionFromASpouseAgeReadsOneScheduleOnBothPaths) {
    std::mt19937_64 rng(99004);
    const std::vector<qnRateSchedule> level = {{0.0, 0.0, 1.0, 0.0}};
    for (int trial = 0; trial < 48; ++trial) {
        double paymentsStart = 0.0;
        const Lives l = SpouseAgeLives(rng, paymentsStart);
        const Pieces pieces = RandomPieces(rng);
        const bool early = rng() % 2 == 0;
        const double spread = Spread(pieces, 121.0 - l.spouseDec);
        const double levelDirect = ReversionOf(l, paymentsStart, 0, level).at(1);
        ASSERT_GT(levelDirect, 0.0);
        for (const double certainTo : {1e-6, l.spouseStart}) {
            const double levelMove = std::fabs(ReversionOf(l, paymentsStart, certainTo, level).at(1) / levelDirect - 1);
            for (const auto& benefits : {Rated(pieces, early), Stepped(pieces, early)}) {
                SCOPED_TRACE(testing::Message() << "trial " << trial << ", start " << paymentsStart << ", certain "
                                                << certainTo << ", m " << l.m << ", any " << l.anySpouse
                                                << ", member " << l.memberVal << "/" << l.memberDec << "/"
                                                << l.memberStart << ", " << benefits.size() << " segments");
                const double direct = ReversionOf(l, paymentsStart, 0, benefits).at(1);
                const double general = ReversionOf(l, paymentsStart, certainTo, benefits).at(1);
                EXPECT_LE(std::fabs(general / direct - 1), spread * levelMove + 1e-12)
                    << "level moves " << levelMove << ", spread " << spread;
            }
        }
    }
}

}  // namespace

namespace {

std::vector<double> ReversionPairsOf(const double (&ages)[6], double paymentsStart, double certainTo, double stopYears,
                                     std::int16_t m, const std::vector<qnRateSchedule>& benefits, bool anySpouse) {
    qnDetailRecord* d = AcquireDetailMemory(12);
    const double* pairs = qnxsprev2(ages[0], ages[1], ages[2], ages[3], ages[4], ages[5], paymentsStart, certainTo,
                                    stopYears, 121, m, benefits.data(), 0.05, T, T, 121, anySpouse, d);
    std::vector<double> out;
    if (pairs != nullptr) out.assign(pairs, pairs + 302);
    ReleaseDetailMemory(d);
    return out;
}

// A benefit start given before the decrement is no start: the benefit
// starts at the decrement, the member at MemberDecAge and the spouse at
// SpouseDecAge, on both paths. Random contracts of every form (the
// direct path, payments from a spouse age, a deferral or a certain period
// in years, StopYears windows), the benefit start before, at or after the
// decrement: no year's expected payments are below 0, and a start before
// the decrement pays what a start at it pays.
TEST_F(ExportsTest, ReversionStartsNoEarlierThanTheDecrement) {
    std::mt19937_64 rng(99005);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const std::int16_t frequencies[] = {1, 2, 4, 12};
    for (int trial = 0; trial < 60; ++trial) {
        const double memberDec = 55.0 + 20.0 * u(rng);
        const double before = std::floor(6.0 * u(rng));
        const double younger = -5.0 + 13.0 * u(rng);
        const int form = static_cast<int>(rng() % 5);
        const double spouseDec = memberDec - younger;
        const double paymentsStart[] = {0, spouseDec + 8.0 * u(rng) - 2.0, 0, 2.0 * u(rng), 0};
        const double certainTo[] = {0, 0, 5.0 * u(rng), 0, spouseDec + 10.0 * u(rng)};
        const double stopYears = u(rng) < 0.5 ? 100.0 : 1.0 + std::floor(20.0 * u(rng));
        const std::int16_t m = frequencies[rng() % 4];
        const bool anySpouse = rng() % 2 == 0;
        const Pieces pieces = RandomPieces(rng);
        const auto benefits = Rated(pieces, rng() % 2 == 0);
        // The benefit start up to 5 years before the decrement, at it or up
        // to 3 years after it.
        const double start = memberDec + (u(rng) < 0.2 ? 0.0 : -5.0 + 8.0 * u(rng));
        const double ages[6] = {memberDec - before, memberDec, start, spouseDec - before, spouseDec,
                                spouseDec + (start - memberDec)};
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", form " << form << ", member " << ages[0] << "/"
                                        << ages[1] << "/" << ages[2] << ", spouse " << ages[3] << "/" << ages[4]
                                        << "/" << ages[5] << ", m " << m << ", stop " << stopYears);
        const auto pairs = ReversionPairsOf(ages, paymentsStart[form], certainTo[form], stopYears, m, benefits, anySpouse);
        ASSERT_EQ(pairs.size(), 302u);
        EXPECT_GT(pairs[1], 0.0);
        // Values at the start of the last years are what is left of the
        // first after the years' payments: a rounding's width below 0 at most.
        for (int y = 0; y < 151; ++y) {
            ASSERT_GE(pairs[2 * y], 0.0) << "payments of year " << y;
            ASSERT_GE(pairs[2 * y + 1], -1e-12 * pairs[1]) << "value at year " << y;
        }
        if (start < memberDec) {
            const double atDecrement[6] = {ages[0], ages[1], ages[1], ages[3], ages[4], ages[4]};
            EXPECT_EQ(pairs, ReversionPairsOf(atDecrement, paymentsStart[form], certainTo[form], stopYears, m, benefits,
                                              anySpouse));
        }
    }
}

// The spouse annuities of the general path are folded as they are walked,
// not laid out in the caller's record: a contract whose annuities hold more
// payments than the record has cells (daily payments certain to a spouse
// age near 170, in the record a monthly contract asks for) answers, and as
// it does in the record of its own frequency.
TEST_F(ExportsTest, ReversionAnswersWhateverTheSizeOfItsRecord) {
    const qnRateSchedule benefits[2] = {{1.0, 0.02, 1.02, 1.0 - qn::runtime::kEps}, {0.0, 0.0, 1.0, 0.0}};
    for (const double certainTo : {165.0, 3.5}) {
        std::vector<double> answers[2];
        for (const std::int32_t recordFrequency : {12, 366}) {
            qnDetailRecord* d = AcquireDetailMemory(recordFrequency);
            ASSERT_NE(d, nullptr);
            const double* pairs = qnxsprev2(30, 30, 30, 25, 25, 25, 0, certainTo, 150, 1000, 366, benefits, 0.05, T,
                                            T, 121, 0, d);
            if (pairs != nullptr) answers[recordFrequency == 366].assign(pairs, pairs + 302);
            ReleaseDetailMemory(d);
        }
        ASSERT_EQ(answers[0].size(), 302u) << "certain to " << certainTo;
        EXPECT_GT(answers[0][1], 0.0);
        EXPECT_EQ(answers[0], answers[1]) << "certain to " << certainTo;
    }
}

}  // namespace
