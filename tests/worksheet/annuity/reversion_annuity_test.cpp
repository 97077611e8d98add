// The reversionary annuity through the host: for a level benefit from the
// member's death for the spouse's life it is the spouse's annuity less the
// joint annuity, and its answer is always the 151 yearly pairs.
#include <string>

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

// Member 50 (the decrement at 60) and spouse 47 (57 then), monthly
// payments of 1 for the spouse's life. `certain` below 20 takes the general
// path, 0 the direct one; `stop` is MemberInsuranceStop.
Value DecrementAt60(AnnuityHost& h, const char* certain, const char* stop, const char* anySpouse,
                const char* spouseValAge = "47") {
    return h.Call("ReversionAnnuity", {"50", "60", "60", spouseValAge, "57", "57", "0", certain, "100", "121", stop,
                                       "12", "1", "0.05", kSult, kSult, anySpouse});
}

double Pair(const Value& v, int year, int column) { return v.items[static_cast<std::size_t>(2 * year + column)].num; }

bool AllZero(const Value& v) {
    if (v.kind != Value::Kind::Multi || v.rows != 151 || v.cols != 2) return false;
    for (const Value& x : v.items)
        if (x != Value::Number(0)) return false;
    return true;
}

// An insurance stop at or before the decrement (an age of 60 or 55, or no
// years after it) leaves nothing to insure on either path; a member past
// the end of the table at the benefit start, with a short StopYears, gets
// no months.
TEST_F(ReversionAnnuityCalls, NothingInsuredGivesZeroedPairs) {
    for (const char* certain : {"0", "5"})
        for (const char* stop : {"60", "55", "0"}) {
            SCOPED_TRACE(std::string("certain ") + certain + ", stop " + stop);
            const Value v = DecrementAt60(h, certain, stop, "FALSE");
            EXPECT_TRUE(AllZero(v)) << v.ToText();
        }
    const Value pastTheTable = h.Call("ReversionAnnuity", {"125", "125", "125", "62", "62", "62", "0", "0", "5",
                                                           "121", "121", "12", "1", "0.05", kSult, kSult, "FALSE"});
    EXPECT_TRUE(AllZero(pastTheTable)) << pastTheTable.ToText();
}

// AnySpouse TRUE takes the spouse as alive when the member dies; FALSE also
// weighs in the spouse's survival up to the death. On the direct path that
// survival is taken from the valuation to the decrement: 10 years here, and
// none when the spouse's ages at valuation and decrement are the same, so
// the two agree then. On the general path it runs from the decrement to
// the end of the month of death: with cover for one month after the
// decrement, FALSE is TRUE times the spouse's survival over that month.
TEST_F(ReversionAnnuityCalls, AnySpouseWeighsTheSpousesSurvivalToTheDeath) {
    const double tenYears = h.Number("tpx", {"47", "10", kSult});
    const char* monthAfter = "0.08333333333333333";
    const double oneMonth = h.Number("tpx", {"57", monthAfter, kSult});
    const struct {
        const char* certain;
        const char* stop;
        const char* spouseValAge;
        double falseOverTrue;
    } cases[] = {
        {"0", "100", "47", tenYears},
        {"0", "100", "57", 1.0},
        {"5", monthAfter, "47", oneMonth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("certain ") + c.certain + ", spouse " + c.spouseValAge);
        const Value any = DecrementAt60(h, c.certain, c.stop, "TRUE", c.spouseValAge);
        const Value weighed = DecrementAt60(h, c.certain, c.stop, "FALSE", c.spouseValAge);
        ASSERT_EQ(any.kind, Value::Kind::Multi) << any.ToText();
        ASSERT_EQ(weighed.kind, Value::Kind::Multi) << weighed.ToText();
        ASSERT_GT(Pair(any, 0, 1), 0.0);
        for (int year : {0, 10, 20})
            for (int column : {0, 1})
                EXPECT_NEAR(Pair(weighed, year, column), c.falseOverTrue * Pair(any, year, column),
                            1e-12 * Pair(any, 0, 1));
    }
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
