// The other exports: user names, the uniform generator and the year tables
// of the VBA exports.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/exports_other.h"
#include "runtime/date_function_table.h"
#include "runtime/rate_schedule.h"
#include "runtime/memory_pool.h"
#include "tests/core/exports_fixture.h"
#include "tests/pool_held.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

using namespace exports_test;

namespace {

// The generator as its author printed it: each component masked with the
// constant that clears its low bits.
struct ReferenceLfsr258 {
    unsigned long long z1, z2, z3, z4, z5;
    double Next() {
        unsigned long long b;
        b = ((z1 << 1) ^ z1) >> 53;
        z1 = ((z1 & 18446744073709551614ULL) << 10) ^ b;
        b = ((z2 << 24) ^ z2) >> 50;
        z2 = ((z2 & 18446744073709551104ULL) << 5) ^ b;
        b = ((z3 << 3) ^ z3) >> 23;
        z3 = ((z3 & 18446744073709547520ULL) << 29) ^ b;
        b = ((z4 << 5) ^ z4) >> 24;
        z4 = ((z4 & 18446744073709420544ULL) << 23) ^ b;
        b = ((z5 << 3) ^ z5) >> 33;
        z5 = ((z5 & 18446744073701163008ULL) << 8) ^ b;
        return (z1 ^ z2 ^ z3 ^ z4 ^ z5) * 5.4210108624275221e-20;
    }
};

TEST(UniformRand, FollowsTheCombinedTauswortheRecurrence) {
    // The author's suggested seed (each word 123456789).
    const std::uint64_t seeds[5] = {123456789, 123456789, 123456789, 123456789, 123456789};
    qnUniformRandSeed(seeds);
    ReferenceLfsr258 reference{123456789, 123456789, 123456789, 123456789, 123456789};
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(qnUniformRand(), reference.Next()) << i;
    // Words below their minimum are replaced, never left to stick at zero.
    const std::uint64_t zeros[5] = {};
    qnUniformRandSeed(zeros);
    std::set<double> seen;
    for (int i = 0; i < 100; ++i) {
        const double u = qnUniformRand();
        EXPECT_GE(u, 0.0);
        EXPECT_LE(u, 1.0);
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST_F(ExportsTest, CertainAnnuityYearTable) {
    const double noIncrease[2] = {0.0, 1.0};
    double out[302];
    std::fill(out, out + 302, -7.0);
    ASSERT_EQ(vbac(3, 1, 0.0, 0, 1, noIncrease, out), 1);
    const double expected[][2] = {{0, 1}, {1, 1}, {2, 1}, {3, 0}, {151, 3}, {152, 2}, {153, 1}, {154, 0}};
    for (const auto& e : expected) EXPECT_NEAR(out[static_cast<int>(e[0])], e[1], 1e-12) << e[0];
    // At 5% the running values are the reserves of the remaining payments.
    ASSERT_EQ(vbac(10, 12, 0.05, 0, 1, noIncrease, out), 1);
    const double i12 = 12 * (std::pow(1.05, 1.0 / 12) - 1);
    const double d12 = i12 / (1 + i12 / 12);
    for (int y = 0; y < 10; ++y) {
        EXPECT_NEAR(out[y], 1.0, 1e-12) << y;
        EXPECT_NEAR(out[151 + y], (1 - std::pow(1.05, -(10 - y))) / d12, 1e-9) << y;
    }
    std::fill(out, out + 302, -7.0);
    EXPECT_EQ(vbac(3, 0, 0.0, 0, 1, noIncrease, out), 0);
    // No cost-of-living point: not even a level annuity, nothing written.
    EXPECT_EQ(vbac(3, 1, 0.0, 0, 0, noIncrease, out), 0);
    // Payments past year 150 do not fit the table.
    EXPECT_EQ(vbac(200, 1, 0.05, 0, 1, noIncrease, out), 0);
    EXPECT_EQ(out[0], -7.0);
}

TEST_F(ExportsTest, DeferredAnnuityYearTable) {
    // Born 1 January 1960, valued 1 January 2025 (age 65), payments from 1
    // January 2030 for 20 years, 5 of them certain.
    const std::int32_t birth = 21916, valuation = 45658, start = 47484, certainEnd = 49310, end = 54789;
    double points[302] = {};
    points[151] = 1.0;
    double out[302];
    ASSERT_EQ(vbmnaxc(birth, start, certainEnd, end, 12, 0.05, 0, 0, valuation, "Standard Ultimate Life Table", 1,
                      points, out),
              1);
    const double value = qn_mnaxc(65, 5, 5, 20, 12, 0.05, kUltimate, 0, -1, 0.0, false, nullptr);
    EXPECT_NEAR(out[151], value, 1e-9);
    for (int y = 0; y < 5; ++y) EXPECT_EQ(out[y], 0.0) << y;
    EXPECT_NEAR(out[5], 1.0, 1e-9);  // twelve certain twelfths
    // After the certain period, expected payments: survival from the valuation.
    double expected10 = 0;
    for (int k = 0; k < 12; ++k) expected10 += qn_tpx(65, 10 + k / 12.0, kUltimate, -1) / 12;
    EXPECT_NEAR(out[10], expected10, 1e-9);
    EXPECT_NEAR(out[151 + 5], value * std::pow(1.05, 5), 1e-9 * value);
    EXPECT_EQ(out[25], 0.0);
    // Names of 512 bytes or more, and more than 151 points, are refused.
    const std::string longName(511, 'x');
    EXPECT_EQ(vbmnaxc(birth, start, certainEnd, end, 12, 0.05, 0, 0, valuation, longName.c_str(), 1, points, out), 0);
    EXPECT_EQ(vbmnaxc(birth, start, certainEnd, end, 12, 0.05, 0, 0, valuation, "Standard Ultimate Life Table", 152,
                      points, out),
              0);
}

// The year tables take a detail record of their own. With every block of
// its size held by the calling thread, they answer 0 at once and leave Out
// alone; held by another thread, they wait for it to give one back and
// answer their table, or answer 0 and leave Out alone when the wait runs
// out. A table of the other size answers at once either way.
TEST_F(ExportsTest, YearTablesWaitBrieflyForAnotherThreadsDetailBlocksNeverForTheirOwn) {
    const double noIncrease[2] = {0.0, 1.0};
    const std::int32_t birth = 21916, valuation = 45658, start = 47484, certainEnd = 49310, end = 54789;
    double points[302] = {};
    points[151] = 1.0;
    struct Case {
        int heldClass;   // 5: the small detail block, 7: the large one
        std::int16_t m;  // payments a year of the call
        bool itsClass;
    };
    for (const Case c : {Case{5, 12, true}, Case{7, 26, true}, Case{7, 12, false}, Case{5, 26, false}}) {
        for (const bool deferred : {false, true}) {
            double out[302], freeOut[302];
            const auto call = [&] {
                return deferred ? vbmnaxc(birth, start, certainEnd, end, c.m, 0.05, 0, 0, valuation,
                                          "Standard Ultimate Life Table", 1, points, out)
                                : vbac(10, c.m, 0.05, 0, 1, noIncrease, out);
            };
            std::fill(out, out + 302, -7.0);
            ASSERT_EQ(call(), 1);
            std::copy(out, out + 302, freeOut);
            for (const bool ownHold : {true, false}) {
                SCOPED_TRACE(testing::Message() << c.heldClass << " " << c.m << (deferred ? " vbmnaxc" : " vbac")
                                                << (ownHold ? ", own hold" : ", held apart"));
                std::fill(out, out + 302, -7.0);
                std::int32_t answer = -1;
                if (ownHold) {
                    EXPECT_TRUE(qn::testing::AnswersWithoutWaitingOnItsOwnHold(c.heldClass, call, &answer));
                } else {
                    qn::testing::PoolClassHeld held(c.heldClass);
                    EXPECT_EQ(qn::testing::AnswersWithoutWaiting(held, c.heldClass, call, &answer), !c.itsClass);
                }
                if (c.itsClass && ownHold) {
                    EXPECT_EQ(answer, 0);
                    EXPECT_EQ(std::count(out, out + 302, -7.0), 302);
                } else {
                    EXPECT_EQ(answer, 1);
                    EXPECT_TRUE(std::equal(out, out + 302, freeOut));
                }
            }
        }
    }
    // Held apart and never given back: 0 once the wait runs out.
    double out[302];
    std::fill(out, out + 302, -7.0);
    qn::testing::PoolClassHeld held(5);
    std::int32_t answer = -1;
    EXPECT_TRUE(qn::testing::AnswersWhenItsWaitRunsOut(
        held, 5, [&] { return vbac(10, 12, 0.05, 0, 1, noIncrease, out); }, &answer));
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(std::count(out, out + 302, -7.0), 302);
    held.Release();
    EXPECT_EQ(qnPoolClassFree(5), 32);
    EXPECT_EQ(qnPoolClassFree(7), 32);
}

// A plan's own date rules installed as the current table: vbmnaxc reads its
// age and periods through them (method 3), as the date exports do.
int g_lastAgeMethod = -1, g_lastServiceMethod = -1;
double PlanAge(std::int32_t, std::int32_t, std::int32_t method) {
    g_lastAgeMethod = method;
    return 70.0;
}
double PlanService(std::int32_t hire, std::int32_t asOf, std::int32_t method) {
    g_lastServiceMethod = method;
    return qnBuiltInCalendarTable.Service(hire, asOf, method) / 2;
}

TEST_F(ExportsTest, DeferredAnnuityYearTableReadsDatesThroughTheCurrentTable) {
    qnCalendarCallbackTable plan = qnBuiltInCalendarTable;
    plan.Age = PlanAge;
    plan.Service = PlanService;
    qnGetQNTable(&plan);
    const std::int32_t birth = 21916, valuation = 45658, start = 47484, certainEnd = 49310, end = 54789;
    double points[302] = {};
    points[151] = 1.0;
    double out[302];
    const std::int32_t answered = vbmnaxc(birth, start, certainEnd, end, 12, 0.05, 0, 0, valuation,
                                          "Standard Ultimate Life Table", 1, points, out);
    qnGetQNTable(nullptr);
    ASSERT_EQ(answered, 1);
    EXPECT_EQ(g_lastAgeMethod, 3);
    EXPECT_EQ(g_lastServiceMethod, 3);
    // Age 70; the plan's rules halve the 5-year deferral and certain period
    // and the 20 years paid.
    EXPECT_NEAR(out[151], qn_mnaxc(70, 2.5, 2.5, 10, 12, 0.05, kUltimate, 0, -1, 0.0, false, nullptr), 1e-9);
}

TEST_F(ExportsTest, UserNamesAndDefaultMethods) {
    char16_t wide[QN_USER_NAME_UNITS];
    std::fill(wide, wide + QN_USER_NAME_UNITS, u'#');
    const std::int16_t method = qnUserName(wide, -1, false);
    EXPECT_GE(method, 0);
    EXPECT_EQ(wide[0], u'#');  // untouched
    ASSERT_EQ(qnUserName(wide, 0, false), 1);
    const std::u16string name(wide);
    EXPECT_LT(name.size(), 128u);
    char narrow[QN_USER_NAME_NARROW_BYTES];
    ASSERT_EQ(qnUserName(narrow, 99, true), 1);  // outside the list: entry 0
    EXPECT_EQ(std::strlen(narrow), name.size());
}

}  // namespace
