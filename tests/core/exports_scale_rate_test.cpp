// The improvement rate of a scale found by name through the store, in a
// process where nothing else has read a table yet: a sample scale, then one
// created by this process.
#include <vector>

#include "tests/core/admin_fixture.h"

namespace admin_test {
namespace {

using ScaleRateTest = AdminTestBase<true>;

constexpr double F = -2147483587.0;

TEST_F(ScaleRateTest, ScalesAreFoundByNameInAFreshProcess) {
    // Nothing has looked a table up before this call.
    EXPECT_NEAR(qn_ScaleRate(50, u"Sample Improvement Scale", 2020, 2020, -2), 0.02, 1e-12);

    const std::vector<double> rates = {0.01, 0.011, 0.012, 0.013};  // ages 60 to 63
    ASSERT_EQ(qnCreateProjectionScale(u"Fresh Scale", u"", u"", u"", 1, 1, 0, 0, 0, 0.0, 60, 63, 0, 0,
                                      rates.data()),
              1);
    double directoryTime = 0;
    ASSERT_EQ(qnSyncWithServer(&directoryTime), 1);
    for (int age = 60; age <= 63; ++age)
        EXPECT_EQ(qn_ScaleRate(static_cast<std::int16_t>(age), u"Fresh Scale", 2030, 2030, -2), rates[age - 60])
            << age;
    EXPECT_EQ(qn_ScaleRate(60, u"No Such Scale", 2030, 2030, -2), F);
    ASSERT_EQ(qnDeleteNames(NameList({u"Fresh Scale"}).c_str(), 1), 1);
}

}  // namespace
}  // namespace admin_test
