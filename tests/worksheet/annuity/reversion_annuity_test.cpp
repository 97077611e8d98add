// The reversionary annuity through the host: for a level benefit from the
// member's death for the spouse's life it is the spouse's annuity less the
// joint annuity, and its answer is always the 151 yearly pairs.
#include "tests/worksheet/annuity/annuity_host_fixture.h"

namespace annuitytest {
namespace {

class ReversionAnnuityCalls : public ::testing::Test {
protected:
    AnnuityHost& h = SharedHost();

    // Member 65, spouse 62, monthly payments for the spouse's life.
    Value Reversion(const char* ppy, const char* benefits, const char* memberTable = kSult) {
        return h.Call("ReversionAnnuity", {"65", "65", "65", "62", "62", "62", "0", "0", "100", "121", "121", ppy,
                                           benefits, "0.05", memberTable, kSult, "FALSE"});
    }
};

TEST_F(ReversionAnnuityCalls, LevelBenefitIsSpouseLessJoint) {
    const Value v = Reversion("12", "1");
    ASSERT_EQ(v.kind, Value::Kind::Multi) << v.ToText();
    ASSERT_EQ(v.rows, 151);
    ASSERT_EQ(v.cols, 2);
    const double spouse = h.Number("ax", {"62", "12", "0.05", kSult, "@missing", "@missing", "TRUE"});
    const double joint = h.Number("axy", {"65", "62", "12", "0.05", kSult, kSult, "@missing", "@missing",
                                          "@missing", "TRUE"});
    EXPECT_NEAR(v.items[1].num, spouse - joint, 1e-6);
}

TEST_F(ReversionAnnuityCalls, Refusals) {
    const Value refused = Value::Error(15);
    // No payment count the core can divide the year by.
    EXPECT_EQ(Reversion("0", "1"), refused);
    EXPECT_EQ(Reversion("-12", "1"), refused);
    EXPECT_EQ(Reversion("367", "1"), refused);
    EXPECT_EQ(Reversion("12", "{0,1;5,1;5,2}"), refused);
    EXPECT_EQ(Reversion("12", "@missing"), refused);
    EXPECT_EQ(Reversion("12", "@empty"), refused);
    EXPECT_EQ(Reversion("12", "1", "7"), refused);
}

}  // namespace
}  // namespace annuitytest
