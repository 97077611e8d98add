// The life-table exports on the stand-in service's Standard Ultimate Life
// Table (Makeham A = 0.00022, B = 0.0000027, c = 1.124, ages 20 to 120,
// l(20) = 1,000,000) against the closed form of Makeham's law, the published
// table, and survivorship linear between whole ages.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/rate_schedule.h"
#include "runtime/memory_pool.h"
#include "runtime/text.h"
#include "tests/core/exports_fixture.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

using namespace exports_test;

namespace {

const char16_t* const T = kUltimate;
constexpr double F = QN_FAILURE_VALUE;
constexpr double A = 0.00022, B = 0.0000027, c = 1.124;

// Makeham survival from x for t years and the table's l (radix 1,000,000 at
// 20, q(120) = 1).
double MakehamP(double x, double t) { return std::exp(-A * t - B * std::pow(c, x) * (std::pow(c, t) - 1) / std::log(c)); }
double L(int x) { return x > 120 ? 0.0 : 1e6 * MakehamP(20, x - 20); }
double Lfrac(double x) {
    const int k = static_cast<int>(std::floor(x));
    return L(k) + (x - k) * (L(k + 1) - L(k));
}
// Complete expectation with survivorship linear within each year.
double LifeExpectancy(int x) {
    double sum = 0;
    for (int k = x; k <= 120; ++k) sum += (L(k) + L(k + 1)) / 2;
    return sum / L(x);
}
double JointExpectancy(int x, int y) {
    double sum = 0;
    for (int k = 0; x + k <= 120 && y + k <= 120; ++k) {
        const double a0 = L(x + k), a1 = L(x + k + 1), b0 = L(y + k), b1 = L(y + k + 1);
        const double da = a1 - a0, db = b1 - b0;
        sum += a0 * b0 + (a0 * db + b0 * da) / 2 + da * db / 3;
    }
    return sum / (L(x) * L(y));
}
// The joint expectation summed a day at a time: the trapezoid rule with a
// step of 1/365 over the joint survival, survivorship linear within each
// year of each life.
double DailyJointExpectancy(int x, int y) {
    double sum = 0.5;  // half of day 0, where both live for certain
    for (int j = 1;; ++j) {
        const double t = j / 365.0;
        if (x + t >= 121 || y + t >= 121) break;
        sum += Lfrac(x + t) * Lfrac(y + t) / (L(x) * L(y));
    }
    return sum / 365;
}

TEST_F(ExportsTest, SingleLifeValuesFollowMakehamsLaw) {
    struct Case {
        const char* what;
        double value;
        double expected;
        double tolerance;
    } cases[] = {
        // Published Standard Ultimate Life Table (radix 100,000 at 20).
        {"l65 published", qn_lx(65, T, -1) / 10, 94579.7, 0.05},
        {"l45 published", qn_lx(45, T, -1) / 10, 99033.9, 0.05},
        {"q65 published", qn_qx(65, T, -1), 0.005915, 5e-7},
        {"q20", qn_qx(20, T, -1), 1 - MakehamP(20, 1), 1e-12},
        {"q100", qn_qx(100, T, -1), 1 - MakehamP(100, 1), 1e-12},
        {"q120", qn_qx(120, T, -1), 1.0, 0},
        {"l80", qn_lx(80, T, -1), L(80), 1e-6},
        {"l65.5 linear", qn_lx(65.5, T, -1), (L(65) + L(66)) / 2, 1e-6},
        {"l20", qn_lx(20, T, -1), 1e6, 1e-9},
        {"l past end", qn_lx(121, T, -1), 0.0, 0},
        {"l at the last age", qn_lx(120, T, -1), L(120), 1e-12},
        {"q past end", qn_qx(121, T, -1), 1.0, 0},
        {"tq past end", qn_tqx(121, 1, T, -1), 1.0, 0},
        {"etqx past end", qn_etqx(121, 1, T, -1, -1), 1.0, 0},
        {"10p65", qn_tpx(65, 10, T, -1), MakehamP(65, 10), 1e-9},
        {"2.25p60.5", qn_tpx(60.5, 2.25, T, -1), Lfrac(62.75) / Lfrac(60.5), 1e-9},
        {"0p70", qn_tpx(70, 0, T, -1), 1.0, 0},
        {"p to the end", qn_tpx(100, 21, T, -1), 0.0, 0},
        {"10q65", qn_tqx(65, 10, T, -1), 1 - MakehamP(65, 10), 1e-9},
        {"etqx ultimate", qn_etqx(65, 10, T, -1, 50), 1 - MakehamP(65, 10), 1e-9},
        {"etqx empty name", qn_etqx(65, 10, u"", -1, -1), 0.0, 0},
        {"10|q65", qn_tpqx(65, 10, T, -1), (L(75) - L(76)) / L(65), 1e-9},
        {"e65", qn_LifeExp(65, T, -1), LifeExpectancy(65), 1e-7},
        {"e20", qn_LifeExp(20, T, -1), LifeExpectancy(20), 1e-7},
        {"e past end", qn_LifeExp(121, T, -1), 0.0, 0},
        {"solve p = 1", qn_tpxSolve(65, 1.0, T, -1), 0.0, 0},
        {"q below the table", qn_qx(19, T, -1), F, 0},
        // Below the table the survival probabilities answer their code, the
        // other values the failure value.
        {"p below the table", qn_tpx(19, 5, T, -1), QN_SURVIVAL_AGE_BELOW_TABLE, 0},
        {"q of t below the table", qn_tqx(19, 5, T, -1), QN_SURVIVAL_AGE_BELOW_TABLE, 0},
        {"etqx below the table", qn_etqx(19, 5, T, -1, -1), QN_SURVIVAL_AGE_BELOW_TABLE, 0},
        {"vbtpx below the table", vbtpx(19, 5, "Standard Ultimate Life Table", -1), QN_SURVIVAL_AGE_BELOW_TABLE, 0},
        {"l below the table", qn_lx(19, T, -1), F, 0},
        {"deferred q below the table", qn_tpqx(19, 5, T, -1), F, 0},
        {"e below the table", qn_LifeExp(19, T, -1), F, 0},
        {"select above age", qn_tpx(60, 5, T, 61), QN_SURVIVAL_AGE_BELOW_SELECT, 0},
        {"etqx passes the code", qn_etqx(60, 5, T, 61, -1), QN_SURVIVAL_AGE_BELOW_SELECT, 0},
        {"missing table", qn_tpx(60, 5, u"No Such Table", -1), F, 0},
    };
    for (const auto& k : cases) EXPECT_NEAR(k.value, k.expected, k.tolerance) << k.what;
    // Survival falls to one half after the median future lifetime.
    const double t = qn_tpxSolve(65, 0.5, T, -1);
    EXPECT_NEAR(qn_tpx(65, t, T, -1), 0.5, 1e-9);
}

TEST_F(ExportsTest, TwoLifeValuesAndCodes) {
    struct Case {
        const char* what;
        double value;
        double expected;
        double tolerance;
    } cases[] = {
        {"lxy at the first ages", qn_lxy(20, 20, T, T, -1, -1), 1e6, 1e-6},
        {"lxy", qn_lxy(65, 60, T, T, -1, -1), L(65) * L(60) / 1e6, 1e-6},
        {"10pxy", qn_tpxy(65, 60, 10, T, T, -1, -1), MakehamP(65, 10) * MakehamP(60, 10), 1e-9},
        {"10qxy", qn_tqxy(65, 60, 10, T, T, -1, -1), 1 - MakehamP(65, 10) * MakehamP(60, 10), 1e-9},
        {"tqxy past end", qn_tqxy(121, 60, 1, T, T, -1, -1), 1.0, 0},
        {"10|qxy", qn_tpqxy(65, 60, 10, T, T, -1, -1),
         MakehamP(65, 10) * MakehamP(60, 10) - MakehamP(65, 11) * MakehamP(60, 11), 1e-9},
        {"exy", qn_JointLifeExp(65, 60, T, T, -1, -1), JointExpectancy(65, 60), 1e-4},
        {"exy past end", qn_JointLifeExp(121, 60, T, T, -1, -1), 1.0 / 730, 1e-15},
        // Two survival codes are no probability: the first passes through.
        {"two codes", qn_tpxy(60, 60, 5, T, T, 61, 62), QN_SURVIVAL_AGE_BELOW_SELECT, 0},
        {"code of life 2", qn_tpxy(60, 19, 5, T, T, -1, -1), QN_SURVIVAL_AGE_BELOW_TABLE, 0},
        {"tqxy code", qn_tqxy(60, 60, 5, T, T, 61, 62), QN_SURVIVAL_AGE_BELOW_SELECT, 0},
        {"tpqxy code", qn_tpqxy(60, 60, 5, T, T, 61, 62), QN_SURVIVAL_AGE_BELOW_SELECT, 0},
        {"failure", qn_tpxy(60, 60, 5, T, u"No Such Table", -1, -1), F, 0},
        {"vbtpx", vbtpx(65, 10, "Standard Ultimate Life Table", -1), MakehamP(65, 10), 1e-9},
        {"vbtpxy", vbtpxy(65, 60, 10, "Standard Ultimate Life Table", "Standard Ultimate Life Table", -1, -1),
         MakehamP(65, 10) * MakehamP(60, 10), 1e-9},
        {"vbtpxy codes", vbtpxy(60, 60, 5, "Standard Ultimate Life Table", "Standard Ultimate Life Table", 61, 61),
         QN_SURVIVAL_AGE_BELOW_SELECT, 0},
    };
    for (const auto& k : cases) EXPECT_NEAR(k.value, k.expected, k.tolerance) << k.what;
}

TEST_F(ExportsTest, JointLifeExpectancyIsTheDailySumJustAboveTheIntegral) {
    // Within each year the joint survival is a product of two falling lines,
    // convex, so the daily trapezoids lie above it, by little: a few
    // hundred-millionths at middle ages, more where both lives are oldest.
    const struct {
        int x, y;
        double mostAbove;
    } cases[] = {{70, 67, 1e-7}, {65, 60, 1e-7}, {20, 20, 1e-7}, {100, 100, 5e-7}, {110, 90, 5e-7}, {119, 119, 3e-6}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << " and " << k.y);
        const double e = qn_JointLifeExp(k.x, k.y, T, T, -1, -1);
        EXPECT_NEAR(e, DailyJointExpectancy(k.x, k.y), 1e-10);
        const double above = e - JointExpectancy(k.x, k.y);
        EXPECT_GT(above, 0.0);
        EXPECT_LT(above, k.mostAbove);
    }
}

TEST_F(ExportsTest, HugeAgesAndTermsLieBeyondTheTable) {
    // Ages and terms far past any table (beyond what an int holds) read as
    // beyond the end: nobody is left, on both kinds of table.
    constexpr double kHuge[] = {3e9, 1e12, 1e308, INFINITY};
    for (const char16_t* table : {kUltimate, kSelect}) {
        for (double x : kHuge) {
            SCOPED_TRACE(x);
            EXPECT_EQ(qn_lx(x, table, -1), 0.0);
            EXPECT_EQ(qn_tpx(x, 10, table, -1), 0.0);
            EXPECT_EQ(qn_tpx(65, x, table, -1), 0.0);
            EXPECT_EQ(qn_tqx(65, x, table, -1), 1.0);
            EXPECT_EQ(qn_tpqx(x, 10, table, -1), 0.0);
            EXPECT_EQ(qn_tpqx(65, x, table, -1), 0.0);
            EXPECT_EQ(qn_LifeExp(x, table, -1), 0.0);
            EXPECT_EQ(qn_tpxSolve(x, 0.5, table, -1), 0.0);
            EXPECT_EQ(qn_lxy(x, 60, table, table, -1, -1), 0.0);
            EXPECT_EQ(qn_tpxy(65, 60, x, table, table, -1, -1), 0.0);
        }
    }
    // A whole age below the table with the select age one above it.
    EXPECT_EQ(qn_lx(-1e308, kSelect, -1e308 + 1), F);
    EXPECT_EQ(qn_lx(-INFINITY, kSelect, -1), F);
}

TEST_F(ExportsTest, NarrowNamesStopBelow512Bytes) {
    // 510 characters and the terminator fit; 511 and the terminator do not.
    const std::string fits(510, 'x'), tooLong(511, 'x');
    EXPECT_EQ(vbtpx(65, 10, fits.c_str(), -1), F);  // no such table, but looked up
    EXPECT_EQ(vbtpx(65, 10, tooLong.c_str(), -1), F);
    EXPECT_EQ(vbtpx(65, 10, nullptr, -1), F);
}

TEST_F(ExportsTest, SelectTableRates) {
    const double q50 = qn_qx(50, T, -1);
    EXPECT_NEAR(qn_qx(50, kSelect, 50), 0.81 * q50, 1e-12);
    EXPECT_NEAR(qn_qx(50, kSelect, 49), 0.9 * q50, 1e-12);
    EXPECT_NEAR(qn_qx(50, kSelect, 40), q50, 1e-12);
    EXPECT_EQ(qn_qx(50, kSelect, 51), F);
    EXPECT_NEAR(qn_tpx(50, 1, kSelect, 50), 1 - 0.81 * q50, 1e-9);
    EXPECT_NEAR(qn_etqx(50, 1, kSelect, -1, 50), 0.81 * q50, 1e-9);
}

// Every export that takes a select age reads one within 3.1623e-9 years of
// the age, either side, as the age itself: random whole-month ages with a
// select age a rounding or two away answer what the age itself answers,
// where a select age above the age by more is refused.
TEST_F(ExportsTest, ASelectAgeWithinTheReachOfTheAgeIsTheAge) {
    std::mt19937 rng(126062);
    std::uniform_int_distribution<int> months(25 * 12, 95 * 12 - 1);
    std::uniform_real_distribution<double> within(-0.99, 0.99);
    const char16_t* S = kSelect;
    using Export = std::function<double(double age, double select)>;
    const std::pair<const char*, Export> exports[] = {
        {"qn_lx", [&](double x, double s) { return qn_lx(x, S, s); }},
        {"qn_tpx", [&](double x, double s) { return qn_tpx(x, 7.5, S, s); }},
        {"qn_tqx", [&](double x, double s) { return qn_tqx(x, 7.5, S, s); }},
        {"qn_etqx", [&](double x, double s) { return qn_etqx(x, 7.5, S, -1, s); }},
        {"qn_tpqx", [&](double x, double s) { return qn_tpqx(x, 3, S, s); }},
        {"qn_lxy", [&](double x, double s) { return qn_lxy(x, 60, S, S, s, -1); }},
        {"qn_tpxy", [&](double x, double s) { return qn_tpxy(60, x, 5, S, S, -1, s); }},
        {"qn_LifeExp", [&](double x, double s) { return qn_LifeExp(x, S, s); }},
        {"qn_tpxSolve", [&](double x, double s) { return qn_tpxSolve(x, 0.5, S, s); }},
        {"qn_axn", [&](double x, double s) { return qn_axn(x, 10, 12, 0.04, S, s, 0, false, nullptr); }},
        {"qn_mnaxc", [&](double x, double s) { return qn_mnaxc(x, 2, 5, 20, 4, 0.04, S, 0, s, 0.01, true, nullptr); }},
        {"qn_axy", [&](double x, double s) { return qn_axy(x, 58, 12, 0.04, S, S, s, -1, 0, false, nullptr); }},
        {"qn_axyc", [&](double x, double s) { return qn_axyc(61, x, 10, 1, 0.04, S, S, -1, s, 0, false, nullptr); }},
        {"qn_AAxn", [&](double x, double s) { return qn_AAxn(x, 15, 1, 0.04, S, s, 0, nullptr); }},
        {"qn_AAxy", [&](double x, double s) { return qn_AAxy(x, 58, 1, 0.04, S, S, s, -1, 0, nullptr); }},
    };
    for (int k = 0; k < 300; ++k) {
        const double age = months(rng) / 12.0;
        const double select = k % 4 == 0 ? std::nextafter(age, k % 8 ? 200.0 : 0.0) : age + within(rng) * 3.1623e-9;
        for (const auto& [name, call] : exports) {
            const double atAge = call(age, age);
            ASSERT_NE(atAge, F) << name << " " << age;
            EXPECT_EQ(call(age, select), atAge) << name << " age " << age << " select " << select;
        }
    }
    for (const auto& [name, call] : exports) {
        EXPECT_TRUE(call(52.5, 52.5 + 1e-6) == F || call(52.5, 52.5 + 1e-6) < 0) << name;
        EXPECT_NE(call(52.5, 52.5 - 1e-6), call(52.5, 52.5)) << name;
    }
}

// The survival solve ("years that match prob") answers the time at which
// tpx equals the probability, on every form: ultimate, select (at whole and
// fractional select ages, and selected at a fractional age itself) and by
// generation, from fractional and whole ages; probabilities at random and
// within four roundings of a survival reached at a whole age, where the
// crossing moves from one year of age to the next.
TEST_F(ExportsTest, TheSurvivalSolveInvertsTpxOnEveryForm) {
    // The two calls of the report: tpx falls to them after 0.75 and 1.738 years.
    EXPECT_NEAR(qn_tpxSolve(82.5, qn_tpx(82.5, 0.75, kSelect, 82), kSelect, 82), 0.75, 1e-12);
    EXPECT_NEAR(qn_tpxSolve(80.75, 0.9413, kSelect, 80), 1.738, 5e-4);
    const char16_t* const forms[] = {T, kSelect, u"Standard Generational Table",
                                     u"Standard Ultimate Life Table -> Sample Improvement Scale ( 2030+ )",
                                     u"Standard Select Life Table * 0.9"};
    std::mt19937 rng(132005);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    const auto whole = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int k = 0; k < 600; ++k) {
        const char16_t* form = forms[k % 5];
        const double x = k % 7 == 0 ? whole(20, 117) : uniform(20.0, 118.0);
        // Selected at the age itself, at a whole age below it or between two.
        const int kind = whole(0, 2);
        const double select = form == T || kind == 0 ? -1.0
                              : kind == 1           ? std::floor(uniform(std::max(20.0, x - 10.0), x))
                                                    : uniform(std::max(20.0, x - 10.0), x);
        double p = uniform(1e-6, 1.0 - 1e-6);
        if (k % 3 == 0) {
            // Survival to a whole age, then up to four roundings either side.
            const double years = std::ceil(x) + whole(0, 20) - x;
            p = qn_tpx(x, years, form, select);
            for (int ulps = whole(-4, 4); ulps != 0; ulps += ulps > 0 ? -1 : 1)
                p = std::nextafter(p, ulps > 0 ? 2.0 : -1.0);
            if (!(p > 0.0 && p < 1.0)) continue;
        }
        const double t = qn_tpxSolve(x, p, form, select);
        const std::string where = qnUtf16ToUtf8(form) + " at " + std::to_string(x) + " selected at " +
                                  std::to_string(select) + " for " + std::to_string(p);
        ASSERT_TRUE(std::isfinite(t) && t >= 0.0) << where << ": " << t;
        EXPECT_NEAR(qn_tpx(x, t, form, select), p, 1e-12) << where << ": " << t;
    }
}

TEST_F(ExportsTest, ArraysForOutsideCallers) {
    std::int32_t rows = 0, columns = 0;
    double* l = qn_lxArray(T, &rows, &columns);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(rows, 101);
    EXPECT_EQ(columns, 1);
    EXPECT_NEAR(l[0], 1e6, 1e-6);
    EXPECT_NEAR(l[45], L(65), 1e-6);
    qn_FreeArray(l);
    EXPECT_EQ(qn_lxArray(u"No Such Table", &rows, &columns), nullptr);

    // Four values from 118: q118, q119, then certain death; the slot after
    // them stays untouched.
    double out[5] = {-7, -7, -7, -7, -7};
    ASSERT_TRUE(qn_PopulateST(0, 118, 120, T, out));
    EXPECT_NEAR(out[0], 1 - MakehamP(118, 1), 1e-9);
    EXPECT_NEAR(out[1], 1 - MakehamP(119, 1), 1e-9);
    EXPECT_EQ(out[2], 1.0);
    EXPECT_EQ(out[3], 1.0);
    EXPECT_EQ(out[4], -7);
    EXPECT_FALSE(qn_PopulateST(0, 19, 20, T, out));
    EXPECT_FALSE(qn_PopulateST(0, 60, 61, u"", out));
    EXPECT_FALSE(qn_PopulateST(0, 60, 61, u"No Such Table", out));
    // A count of values that is no int, or whose two extra values would take
    // it past the int range, is refused with nothing written; counts below
    // the range are a count of none.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct CountCase {
        double n, x, y;
        bool answer;
    } counts[] = {
        {2147483647.0, 60, 61, false}, {2147483646.0 + 0.5, 60, 61, false}, {3e9, 60, 61, false},
        {nan, 60, 61, false},          {0, 60, inf, false},                 {0, 60, nan, false},
        {-3e9, 60, 50, true},          {-inf, 60, -inf, true},
    };
    for (const auto& k : counts) {
        double untouched[5] = {-7, -7, -7, -7, -7};
        EXPECT_EQ(qn_PopulateST(k.n, k.x, k.y, T, untouched), k.answer) << k.n << " " << k.x << " " << k.y;
        EXPECT_EQ(untouched[0], -7) << k.n << " " << k.x << " " << k.y;
    }

    double* vars = qn_PeriodPaymentVars(65, 65, 10, 12, T, -1);
    ASSERT_NE(vars, nullptr);
    EXPECT_EQ(vars[0], 0.0);   // no error
    EXPECT_EQ(vars[3], 12.0);  // m
    EXPECT_GE(vars[13], 120.0);  // payments
    EXPECT_EQ(vars[15], 0.0);
    qn_FreeArray(vars);
    EXPECT_EQ(qn_PeriodPaymentVars(65, 65, 10, 12, kSelect, 65), nullptr);
}

TEST_F(ExportsTest, TableAttributesAreCopiedIntoTheCallersBuffer) {
    char16_t text[64];
    ASSERT_TRUE(qn_TableInfo(T, 0, text, 64));
    EXPECT_EQ(std::u16string(text), u"Standard Ultimate Life Table");
    EXPECT_FALSE(qn_TableInfo(T, 0, text, 10));  // does not fit
    ASSERT_TRUE(qn_TableInfo(T, 7, text, 64));
    EXPECT_EQ(std::u16string(text), u"Mortality");
    struct Case {
        std::int16_t item;
        std::int16_t expected;
    } numbers[] = {{8, 2010}, {10, 0}, {11, 20}, {12, 120}, {13, -1}, {14, -1}};
    for (const auto& k : numbers) {
        std::int16_t value = 0;
        ASSERT_TRUE(qn_TableInfo(T, k.item, &value, 1)) << k.item;
        EXPECT_EQ(value, k.expected) << k.item;
    }
    // A select table answers its own ultimate ages (11, 12) and select ages
    // (13, 14), not the rows of the form it is computed in.
    const Case selectNumbers[] = {{10, 1}, {11, 20}, {12, 120}, {13, 20}, {14, 100}};
    for (const auto& k : selectNumbers) {
        std::int16_t value = 0;
        ASSERT_TRUE(qn_TableInfo(kSelect, k.item, &value, 1)) << k.item;
        EXPECT_EQ(value, k.expected) << k.item;
    }
    std::int16_t value = 0;
    EXPECT_FALSE(qn_TableInfo(T, 15, &value, 1));
    EXPECT_FALSE(qn_TableInfo(T, -1, &value, 1));
    EXPECT_FALSE(qn_TableInfo(u"No Such Table", 0, text, 64));
}

TEST_F(ExportsTest, ImprovementScaleRates) {
    const char16_t* S = u"Sample Improvement Scale";
    EXPECT_NEAR(qn_ScaleRate(50, S, 2020, 2020, -2), 0.02, 1e-12);
    EXPECT_NEAR(qn_ScaleRate(85, S, 2020, 0, -2), 0.01, 1e-12);
    EXPECT_EQ(qn_ScaleRate(50, S, 2020, 0, 0.01), QN_RETIRED_PARAMETER_VALUE);
    EXPECT_EQ(qn_ScaleRate(50, S, 2020, 2019, -2), QN_RETIRED_PARAMETER_VALUE);
    EXPECT_EQ(qn_ScaleRate(50, S, 2020, 2020, -1), QN_RETIRED_PARAMETER_VALUE);
    EXPECT_EQ(qn_ScaleRate(50, T, 2020, 2020, -2), F);  // not a scale
}

}  // namespace
