// Joint-life annuities through the host on the Standard Ultimate Life Table
// at 5%: the published value and the closed form from the product of the
// two lives' survival.
#include <cmath>

#include "tests/worksheet/annuity/annuity_host_fixture.h"

namespace annuitytest {
namespace {

class TwoLifeValues : public ::testing::Test {
protected:
    AnnuityHost& h = SharedHost();

    // Annual joint annuity-due from the product of survivals.
    double JointDue(int x, int y, double i) {
        const double v = 1.0 / (1.0 + i);
        double sum = 0.0;
        for (int k = 0; k <= 120; ++k) {
            const std::string t = std::to_string(k);
            const double p = h.Number("tpx", {std::to_string(x).c_str(), t.c_str(), kSult}) *
                             h.Number("tpx", {std::to_string(y).c_str(), t.c_str(), kSult});
            sum += std::pow(v, k) * p;
        }
        return sum;
    }
};

TEST_F(TwoLifeValues, JointLifeMatchesPublishedAndProductOfSurvivals) {
    EXPECT_NEAR(h.Number("axy", {"65", "65", "1", "0.05", kSult, kSult}), 11.6831, 5e-5);
    EXPECT_NEAR(h.Number("axy", {"65", "62", "1", "0.05", kSult, kSult}), JointDue(65, 62, 0.05), 1e-9);
    // Temporary plus deferred is the whole.
    const double whole = h.Number("axy", {"65", "62", "1", "0.05", kSult, kSult});
    EXPECT_NEAR(h.Number("axyn", {"65", "62", "10", "1", "0.05", kSult, kSult}) +
                    h.Number("naxy", {"65", "62", "10", "1", "0.05", kSult, kSult}),
                whole, 1e-12);
    // A joint pure endowment of 0 years is 1.
    EXPECT_NEAR(h.Number("nExy", {"65", "62", "0", "0.05", kSult, kSult}), 1.0, 1e-12);
}

}  // namespace
}  // namespace annuitytest
