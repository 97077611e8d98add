// Insurance through the host on the Standard Ultimate Life Table at 5%: the
// published value and, for each form, the identity A = 1 - d·ä with the
// annuity of the same lives.
#include "tests/worksheet/annuity/annuity_host_fixture.h"

namespace annuitytest {
namespace {

constexpr double kD = 0.05 / 1.05;

class InsuranceValues : public ::testing::Test {
protected:
    AnnuityHost& h = SharedHost();
};

TEST_F(InsuranceValues, PremiumIsOneLessDiscountTimesAnnuityDue) {
    const double aax = h.Number("AAx", {"65", "1", "0.05", kSult});
    EXPECT_NEAR(aax, 0.35477, 5e-6);
    EXPECT_NEAR(aax, 1.0 - kD * h.Number("ax", {"65", "1", "0.05", kSult}), 1e-9);
    EXPECT_NEAR(h.Number("AAxy", {"65", "62", "1", "0.05", kSult, kSult}),
                1.0 - kD * h.Number("axy", {"65", "62", "1", "0.05", kSult, kSult}), 1e-9);
    EXPECT_NEAR(h.Number("LSI", {"65", "62", "1", "0.05", kSult, kSult}),
                1.0 - kD * h.Number("LSA", {"65", "62", "1", "1", "1", "0.05", kSult, kSult}), 1e-9);
    // Term insurance: 1 - d·ä(temporary) less the pure endowment.
    EXPECT_NEAR(h.Number("AAxn", {"65", "10", "1", "0.05", kSult}),
                1.0 - kD * h.Number("axn", {"65", "10", "1", "0.05", kSult}) -
                    h.Number("nEx", {"65", "10", "0.05", kSult}),
                1e-9);
}

TEST_F(InsuranceValues, TermAndDeferredCoverMakeTheWhole) {
    struct Case {
        const char* whole;
        std::vector<const char*> lives;
        const char *term, *deferred, *deferredTerm;
    };
    const Case cases[] = {
        {"AAx", {"65"}, "AAxn", "nAAx", "mnAAx"},
        {"AAxy", {"65", "62"}, "AAxyn", "nAAxy", "mnAAxy"},
        {"LSI", {"65", "62"}, "LSIn", "nLSI", "mnLSI"},
    };
    for (const Case& c : cases) {
        const auto args = [&](std::vector<const char*> terms) {
            std::vector<Value> v;
            for (const char* a : c.lives) v.push_back(qn::host::ParseValue(a));
            for (const char* a : terms) v.push_back(qn::host::ParseValue(a));
            for (const char* a : {"12", "0.05", kSult, kSult}) v.push_back(qn::host::ParseValue(a));
            if (c.lives.size() == 1) v.pop_back();
            return v;
        };
        const Value whole = h.Call(c.whole, args({}));
        const Value term = h.Call(c.term, args({"10"}));
        const Value deferred = h.Call(c.deferred, args({"10"}));
        const Value middle = h.Call(c.deferredTerm, args({"5", "5"}));
        const Value first = h.Call(c.term, args({"5"}));
        ASSERT_EQ(whole.kind, Value::Kind::Num) << c.whole << " " << whole.ToText();
        ASSERT_EQ(deferred.kind, Value::Kind::Num) << c.deferred << " " << deferred.ToText();
        EXPECT_NEAR(term.num + deferred.num, whole.num, 1e-9) << c.whole;
        EXPECT_NEAR(first.num + middle.num, term.num, 1e-9) << c.deferredTerm;
    }
}

TEST_F(InsuranceValues, PayModeCodesAndRequests) {
    const Value refused = Value::Error(15);
    EXPECT_EQ(h.Call("AAx", {"65", "0", "0.05", kSult}), refused);
    EXPECT_EQ(h.Call("AAx", {"65", "367", "0.05", kSult}), refused);
    EXPECT_EQ(h.Call("AAx", {"65", "@missing", "0.05", kSult}), refused);
    EXPECT_EQ(h.Call("AAx", {"65", "12.9", "0.05", kSult}), h.Call("AAx", {"65", "12", "0.05", kSult}));
    EXPECT_EQ(h.Call("AAxn", {"65", "@empty", "12", "0.05", kSult}), refused);
    EXPECT_EQ(h.Call("AAxn", {"65", "-5", "12", "0.05", kSult}), Value::Number(0.0));
    // One life: with or without mortality during the deferral, nothing else.
    EXPECT_EQ(h.Call("nAAx", {"65", "5", "12", "0.05", kSult, "-1"}), refused);
    EXPECT_EQ(h.Call("mnAAx", {"65", "5", "5", "12", "0.05", kSult, "2"}), refused);
    // Two lives: life 1's mortality alone during the deferral reaches the core.
    const double both = h.Number("nAAxy", {"65", "62", "5", "12", "0.05", kSult, kSult, "0"});
    const double lifeOne = h.Number("nAAxy", {"65", "62", "5", "12", "0.05", kSult, kSult, "-1"});
    const double none = h.Number("nAAxy", {"65", "62", "5", "12", "0.05", kSult, kSult, "1"});
    EXPECT_LT(both, lifeOne);
    EXPECT_LT(lifeOne, none);
    EXPECT_EQ(h.Call("LSI", {"65", "62", "12", "0.05", kSult, "1"}), refused);
    EXPECT_EQ(h.Call("AAxy", {"65", "1097", "12", "0.05", kSult, kSult}), refused);
    EXPECT_EQ(h.Call("AAx", {"65", "12", "0.04", kSult, "@missing", "@missing", "@missing", "-1"}),
              Value::Number(0.04));
    EXPECT_EQ(h.Call("mnLSI", {"65", "62", "5", "5", "12", "0.04", kSult, kSult, "@missing", "@missing",
                               "@missing", "@missing", "@missing", "-1"}),
              Value::Number(0.04));
}

}  // namespace
}  // namespace annuitytest
