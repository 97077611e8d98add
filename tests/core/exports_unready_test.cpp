// Before the one-time set-up has run, the life-table exports, the Social
// Security and plan-limit lookups and the reversionary annuity answer their
// failure value or status and touch no pool.
#include <gtest/gtest.h>

#include "runtime/rate_schedule.h"
#include "dataservice/setup.h"
#include "runtime/memory_pool.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace {

TEST(ExportsBeforeSetup, LifeTablesAndLookupsFail) {
    ASSERT_FALSE(qnSetupHasRun());
    const char16_t* T = u"Standard Ultimate Life Table";
    constexpr double F = QN_FAILURE_VALUE;
    EXPECT_EQ(qn_qx(65, T, -1), F);
    EXPECT_EQ(qn_lx(65, T, -1), F);
    EXPECT_EQ(qn_tpx(65, 1, T, -1), F);
    EXPECT_EQ(qn_tqx(65, 1, T, -1), F);
    EXPECT_EQ(qn_etqx(65, 1, T, -1, -1), F);
    EXPECT_EQ(qn_tpqx(65, 1, T, -1), F);
    EXPECT_EQ(qn_lxy(65, 60, T, T, -1, -1), F);
    EXPECT_EQ(qn_tpxy(65, 60, 1, T, T, -1, -1), F);
    EXPECT_EQ(qn_LifeExp(65, T, -1), F);
    EXPECT_EQ(qn_JointLifeExp(65, 60, T, T, -1, -1), F);
    EXPECT_EQ(qn_tpxSolve(65, 0.5, T, -1), F);
    EXPECT_EQ(vbtpx(65, 1, "Standard Ultimate Life Table", -1), F);
    EXPECT_EQ(qn_ScaleRate(50, u"Sample Improvement Scale", 2020, 2020, -2), F);
    std::int32_t rows = 0, columns = 0;
    EXPECT_EQ(qn_lxArray(T, &rows, &columns), nullptr);
    double out[4] = {};
    EXPECT_FALSE(qn_PopulateST(0, 60, 61, T, out));
    EXPECT_EQ(qn_PeriodPaymentVars(65, 65, 10, 12, T, -1), nullptr);
    char16_t text[64];
    EXPECT_FALSE(qn_TableInfo(T, 0, text, 64));

    double v = -7;
    EXPECT_EQ(qn_SSAnnualCOLA(2026, 2025, 0.02, &v), QN_STATUS_NO_ARRAY_GROUP);
    EXPECT_EQ(qn_SSNAW(2026, 2024, 0.03, &v), QN_STATUS_NO_ARRAY_GROUP);
    EXPECT_EQ(qn_SSTaxableWageBase(2026, 2026, 0.03, &v), QN_STATUS_NO_ARRAY_GROUP);
    EXPECT_EQ(qn_USPensionLimit(0, 2026, 2026, 0.03, 0, &v, 4), QN_STATUS_NO_ARRAY_GROUP);
    EXPECT_EQ(v, -7);

    double cells[400] = {};
    qnDetailRecord detail{};
    detail.rows = cells;
    const qnRateSchedule flat[1] = {{0.0, 0.0, 1.0, 0.0}};
    EXPECT_EQ(qnxsprev2(65, 65, 65, 62, 62, 62, 0, 0, 100, 121, 12, flat, 0.05, T, T, 121, 0, &detail), nullptr);
    double points[302] = {};
    points[151] = 1;
    double table[302] = {};
    EXPECT_EQ(vbmnaxc(21916, 47484, 49310, 54789, 12, 0.05, 0, 0, 45658, "Standard Ultimate Life Table", 1, points,
                      table),
              0);
    EXPECT_FALSE(qnSetupHasRun());
}

}  // namespace
