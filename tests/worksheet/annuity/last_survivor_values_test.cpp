// Last-survivor annuities through the host on the Standard Ultimate Life
// Table at 5%: the published value, the identity with the single-life and
// joint-life annuities, and the refusals of the share arguments.
#include "tests/worksheet/annuity/annuity_host_fixture.h"

namespace annuitytest {
namespace {

class LastSurvivorValues : public ::testing::Test {
protected:
    AnnuityHost& h = SharedHost();
};

TEST_F(LastSurvivorValues, WholeShareIsSingleLivesLessJoint) {
    const double lsa = h.Number("LSA", {"65", "62", "1", "1", "1", "0.05", kSult, kSult});
    EXPECT_NEAR(lsa, 15.8075, 5e-5);
    const double joint = h.Number("axy", {"65", "62", "1", "0.05", kSult, kSult});
    EXPECT_NEAR(lsa,
                h.Number("ax", {"65", "1", "0.05", kSult}) + h.Number("ax", {"62", "1", "0.05", kSult}) - joint,
                1e-9);
    // No share to a survivor: paid only while both live.
    EXPECT_NEAR(h.Number("LSA", {"65", "62", "12", "0", "0", "0.05", kSult, kSult}),
                h.Number("axy", {"65", "62", "12", "0.05", kSult, kSult}), 1e-9);
    EXPECT_NEAR(h.Number("LSA", {"65", "62", "1", "0", "0", "0.05", kSult, kSult}), joint, 1e-9);
}

TEST_F(LastSurvivorValues, FormsAddUpToTheWhole) {
    const double whole = h.Number("LSA", {"65", "62", "12", "1", "0.5", "0.05", kSult, kSult});
    EXPECT_NEAR(h.Number("LSAn", {"65", "62", "10", "12", "1", "0.5", "0.05", kSult, kSult}) +
                    h.Number("nLSA", {"65", "62", "10", "12", "1", "0.5", "0.05", kSult, kSult}),
                whole, 1e-9);
    // A certain period above the payment period is cut to it.
    EXPECT_NEAR(h.Number("LSAnc", {"65", "62", "15", "10", "12", "1", "0.5", "0.05", kSult, kSult}),
                h.Number("LSAnc", {"65", "62", "10", "10", "12", "1", "0.5", "0.05", kSult, kSult}), 1e-12);
    // A zero certain period is the plain annuity.
    EXPECT_NEAR(h.Number("LSAc", {"65", "62", "-3", "12", "1", "0.5", "0.05", kSult, kSult}), whole, 1e-9);
    EXPECT_NEAR(h.Number("mnLSAc", {"65", "62", "5", "0", "300", "12", "1", "0.5", "0.05", kSult, kSult}),
                h.Number("nLSA", {"65", "62", "5", "12", "1", "0.5", "0.05", kSult, kSult}), 1e-9);
}

TEST_F(LastSurvivorValues, SharesHaveNoDefaultAndFrequencyIsBounded) {
    const Value refused = Value::Error(15);
    EXPECT_EQ(h.Call("LSA", {"65", "62", "12", "1", "@missing", "0.05", kSult, kSult}), refused);
    EXPECT_EQ(h.Call("LSA", {"65", "62", "12", "1", "@empty", "0.05", kSult, kSult}), refused);
    EXPECT_EQ(h.Call("LSA", {"65", "62", "12", "#N/A", "1", "0.05", kSult, kSult}), refused);
    EXPECT_EQ(h.Call("LSA", {"65", "62", "0", "1", "1", "0.05", kSult, kSult}), refused);
    EXPECT_EQ(h.Call("LSA", {"65", "62", "367", "1", "1", "0.05", kSult, kSult}), refused);
    EXPECT_EQ(h.Call("LSA", {"65", "62", "12", "1", "1", "0.05", kSult, "@missing"}), refused);
    // Shares outside 0..1 reach the core unchanged.
    const double full = h.Number("LSA", {"65", "62", "1", "1", "1", "0.05", kSult, kSult});
    const double joint = h.Number("axy", {"65", "62", "1", "0.05", kSult, kSult});
    EXPECT_NEAR(h.Number("LSA", {"65", "62", "1", "1.5", "1.5", "0.05", kSult, kSult}),
                joint + 1.5 * (full - joint), 1e-9);
    // Request -1 with a flat rate is that rate.
    EXPECT_EQ(h.Call("LSA", {"65", "62", "12", "1", "1", "0.06", kSult, kSult, "@missing", "@missing", "@missing",
                             "@missing", "@missing", "-1"}),
              Value::Number(0.06));
}

}  // namespace
}  // namespace annuitytest
