// Before the one-time set-up has run, the exports that use tables answer
// the failure value without touching the store; the certain annuities,
// which use no table, still compute.
#include <cmath>

#include <gtest/gtest.h>

#include "runtime/rate_schedule.h"
#include "dataservice/setup.h"
#include "runtime/memory_pool.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace {

TEST(ExportsBeforeSetup, TableExportsFailCertainOnesCompute) {
    ASSERT_FALSE(qnSetupHasRun());
    const char16_t* T = u"Standard Ultimate Life Table";
    EXPECT_EQ(qn_ax(65, 1, 0.05, T, -1, 0.0, false, nullptr), QN_FAILURE_VALUE);
    EXPECT_EQ(qn_nEx(65, 10, 0.05, T, 1, -1, 0.0, nullptr), QN_FAILURE_VALUE);
    EXPECT_EQ(qn_axy(65, 60, 1, 0.05, T, T, -1, -1, 0.0, false, nullptr), QN_FAILURE_VALUE);
    EXPECT_EQ(qn_AAx(65, 1, 0.05, T, -1, 0.0, nullptr), QN_FAILURE_VALUE);
    EXPECT_EQ(qn_mnLSI(65, 60, 5, 10, 1, 0.05, T, T, 0, -1, -1, 0.0, nullptr), QN_FAILURE_VALUE);
    EXPECT_NEAR(qn_ac(10, 1, 0.05, 0.0, false, nullptr), (1 - std::pow(1.05, -10)) / (0.05 / 1.05), 1e-12);
    EXPECT_NEAR(qn_vn(10, 0.05, 0.0, nullptr), std::pow(1.05, -10), 1e-15);
    EXPECT_FALSE(qnSetupHasRun());
}

}  // namespace
