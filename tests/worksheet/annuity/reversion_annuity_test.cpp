// The reversionary annuity through the host: for a level benefit from the
// member's death for the spouse's life it is the spouse's annuity less the
// joint annuity, and its answer is always the 151 yearly pairs.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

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

// A benefit schedule as the worksheet takes it: a column of yearly rates
// (or a starting amount then yearly rates; the last rate goes on every
// year), and the same amounts written as (time, amount) rows, one a year.
struct Benefits {
    std::string rated, steps;
    std::vector<double> amounts;  // of years 0, 1, ...

    // The largest amount over the smallest in the first `years` years.
    double Spread(double years) const {
        const auto end = amounts.begin() + std::min<std::ptrdiff_t>(std::ptrdiff_t(years) + 1, amounts.size());
        return *std::max_element(amounts.begin(), end) / *std::min_element(amounts.begin(), end);
    }
};

std::string Number(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", x);
    return text;
}

// Amounts from year 0 to 80 (beyond every payment of the cases), each the
// year before's grown by the year's rate.
Benefits RandomBenefits(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const bool startingAmount = rng() % 2 == 0;
    const int rates = 1 + static_cast<int>(rng() % 5);
    std::vector<double> column;
    if (startingAmount) column.push_back(0.5 + 1.5 * u(rng));
    for (int k = 0; k < rates; ++k) column.push_back(u(rng) < 0.2 ? 0.0 : -0.03 + 0.08 * u(rng));
    // The rate of year y >= 1: the column's y-th (first) value after the
    // amount, the last one from there on.
    const auto rateOfYear = [&](int y) {
        const int first = startingAmount ? 1 : 0;
        const int last = static_cast<int>(column.size()) - 1;
        return column[static_cast<std::size_t>(std::min(first + y - 1, last))];
    };
    Benefits b;
    double amount = startingAmount ? column[0] : 1.0;
    for (std::size_t k = 0; k < column.size(); ++k) b.rated += (k == 0 ? "{" : ";") + Number(column[k]);
    b.rated += "}";
    for (int y = 0; y <= 80; ++y) {
        if (y > 0) amount *= 1.0 + rateOfYear(y);
        b.steps += (y == 0 ? "{" : ";") + std::to_string(y) + "," + Number(amount);
        b.amounts.push_back(amount);
    }
    b.steps += "}";
    return b;
}

// The first row's value of a reversion of member 55 to 75 and spouse up to
// 5 years older or 8 younger, both at their decrement ages, valued there or
// up to 5 years before.
struct Lives {
    double member, spouse, yearsBefore;
    int m;
    bool anySpouse;
};

double FirstValue(AnnuityHost& h, const Lives& l, double paymentsStart, double certainTo, const std::string& benefits) {
    const std::string args[] = {Number(l.member - l.yearsBefore), Number(l.member), Number(l.member),
                                Number(l.spouse - l.yearsBefore), Number(l.spouse), Number(l.spouse),
                                Number(paymentsStart), Number(certainTo), "100", "121", "121", std::to_string(l.m),
                                benefits, "0.05", kSult, kSult, l.anySpouse ? "TRUE" : "FALSE"};
    std::vector<Value> values;
    for (const std::string& a : args) values.push_back(qn::host::ParseValue(a));
    const Value v = h.Call("ReversionAnnuity", values);
    EXPECT_EQ(v.kind, Value::Kind::Multi) << v.ToText();
    return v.kind == Value::Kind::Multi ? Pair(v, 0, 1) : std::nan("");
}

// Both paths read the benefit schedule as a cost-of-living argument: rated
// years pay what their amounts written year by year pay, on the direct path
// and on the general one; and a deferral or certain period of a moment
// (the general path) moves the value, relative to it, no more than it moves
// a level benefit's times the spread of the amounts paid (the weights of
// the payments move alike, the amounts not at all).
TEST_F(ReversionAnnuityCalls, RatedBenefitsPayAsTheirYearlySteps) {
    std::mt19937_64 rng(99003);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int frequencies[] = {1, 4, 12};
    const struct {
        double paymentsStart, certainTo;
    } forms[] = {{0, 0}, {1e-6, 0}, {0, 1e-6}, {0.5, 0}};
    for (int trial = 0; trial < 12; ++trial) {
        Lives lives;
        lives.member = 55.0 + 20.0 * u(rng);
        lives.spouse = lives.member + 5.0 - 13.0 * u(rng);
        lives.yearsBefore = std::floor(6.0 * u(rng));
        lives.m = frequencies[rng() % 3];
        lives.anySpouse = rng() % 2 == 0;
        const Benefits b = RandomBenefits(rng);
        double level[4], rated[4];
        for (int f = 0; f < 4; ++f) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << ", form " << f << ", m " << lives.m << ", "
                                            << b.rated);
            level[f] = FirstValue(h, lives, forms[f].paymentsStart, forms[f].certainTo, "1");
            rated[f] = FirstValue(h, lives, forms[f].paymentsStart, forms[f].certainTo, b.rated);
            const double steps = FirstValue(h, lives, forms[f].paymentsStart, forms[f].certainTo, b.steps);
            EXPECT_NEAR(rated[f], steps, 1e-12 * std::max(1.0, steps));
        }
        const double spread = b.Spread(121.0 - lives.spouse);
        for (int f : {1, 2}) {
            const double levelMove = std::fabs(level[f] / level[0] - 1);
            EXPECT_LE(std::fabs(rated[f] / rated[0] - 1), spread * levelMove + 1e-12)
                << "trial " << trial << ", form " << f << ", level moves " << levelMove << ", spread " << spread;
        }
    }
}

// A 3% yearly increase on every path: the values of the same amounts
// written year by year, 1.03^y from year y on.
TEST_F(ReversionAnnuityCalls, AYearlyIncreaseOnEveryPath) {
    std::string steps = "{0,1";
    for (int y = 1; y <= 69; ++y) steps += ";" + std::to_string(y) + "," + Number(std::pow(1.03, y));
    steps += "}";
    const Lives at65{65, 62, 0, 12, false};
    const struct {
        double paymentsStart, certainTo, right;
    } rows[] = {{0, 0, 4.1786551256174924}, {0.0001, 0, 4.1786020742562462}, {0, 0.0001, 4.178655125617583}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "start " << r.paymentsStart << ", certain " << r.certainTo);
        EXPECT_NEAR(FirstValue(h, at65, r.paymentsStart, r.certainTo, "0.03"), r.right, 1e-12 * r.right);
        EXPECT_NEAR(FirstValue(h, at65, r.paymentsStart, r.certainTo, steps), r.right, 1e-12 * r.right);
    }
}

// One contract, one answer. Payments from a spouse age read the benefit
// schedule at their time after the benefit start on both paths: the direct
// path and the general one (a certain period of a moment) agree row by row
// for a step and for a yearly increase, as they do for a level benefit. A
// benefit start before the decrement starts the benefit at the decrement:
// no expected payment below 0, and the pairs of the start at the decrement.
// A benefit start after the decrement pays each payment at the time at which
// it weighs it, on the direct path as on the general one; one a month after
// the decrement pays what the start at it pays, whose first payment has no
// weight.
TEST_F(ReversionAnnuityCalls, OneContractOneAnswer) {
    using Args = std::vector<std::string>;
    const auto call = [&](const Args& args) {
        std::vector<Value> values;
        for (const std::string& a : args) values.push_back(qn::host::ParseValue(a));
        for (const char* last : {kSult, kSult, "FALSE"}) values.push_back(qn::host::ParseValue(last));
        const Value v = h.Call("ReversionAnnuity", values);
        EXPECT_EQ(v.kind, Value::Kind::Multi) << v.ToText();
        return v;
    };
    // An age a month after a whole age.
    const auto month = [](int age) { return Number(age + 1.0 / 12); };
    const struct {
        Args a, b;
        double tolerance;  // relative to the first row's value; 0: the same pairs
    } pairs[] = {
        {{"65", "65", "65", "62", "62", "62", "70", "0", "100", "121", "121", "12", "{0,1;8,2}", "0.05"},
         {"65", "65", "65", "62", "62", "62", "70", "1E-6", "100", "121", "121", "12", "{0,1;8,2}", "0.05"},
         1e-12},
        {{"60", "60", "60", "50", "50", "50", "65", "0", "100", "121", "121", "12", "0.03", "0.05"},
         {"60", "60", "60", "50", "50", "50", "65", "0.0001", "100", "121", "121", "12", "0.03", "0.05"},
         1e-12},
        {{"60", "65", "60", "57", "62", "57", "0", "0", "100", "121", "121", "12", "1", "0.05"},
         {"60", "65", "65", "57", "62", "62", "0", "0", "100", "121", "121", "12", "1", "0.05"}, 0},
        {{"65", "65", "63", "62", "62", "60", "0", "0", "100", "121", "121", "12", "1", "0.05"},
         {"65", "65", "65", "62", "62", "62", "0", "0", "100", "121", "121", "12", "1", "0.05"}, 0},
        {{"60", "65", "60", "57", "62", "57", "1E-6", "0", "100", "121", "121", "12", "1", "0.05"},
         {"60", "65", "65", "57", "62", "62", "1E-6", "0", "100", "121", "121", "12", "1", "0.05"}, 0},
        {{"65", "65", "68", "62", "62", "65", "0", "0", "100", "121", "121", "12", "1", "0.05"},
         {"65", "65", "68", "62", "62", "65", "0", "1E-6", "100", "121", "121", "12", "1", "0.05"}, 1e-12},
        {{"65", "65", month(65), "62", "62", month(62), "0", "0", "100", "121", "121", "12", "1", "0.05"},
         {"65", "65", "65", "62", "62", "62", "0", "0", "100", "121", "121", "12", "1", "0.05"}, 1e-12},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(testing::Message() << p.a[1] << " " << p.a[2] << " " << p.a[6] << " " << p.a[7] << " "
                                        << p.a[12]);
        const Value a = call(p.a), b = call(p.b);
        ASSERT_EQ(a.kind, Value::Kind::Multi);
        ASSERT_EQ(b.kind, Value::Kind::Multi);
        ASSERT_EQ(a.items.size(), 302u);
        ASSERT_EQ(b.items.size(), 302u);
        ASSERT_GT(Pair(b, 0, 1), 0.0);
        for (std::size_t k = 0; k < 302; ++k) {
            if (k % 2 == 0) {
                EXPECT_GE(a.items[k].num, 0.0) << "payments of year " << k / 2;
            }
            EXPECT_NEAR(a.items[k].num, b.items[k].num, p.tolerance * Pair(b, 0, 1)) << "value " << k;
        }
    }
}

// Every end counts from the member's death, on both paths: a deferral in
// years delays the first payment and moves neither StopYears, nor a certain
// period in years, nor SpouseStopAge; every payment at a spouse age below
// the stop age is paid whole, on the general path as on the direct one
// (ages off the month grid). Deaths in the first month only make a deferral
// of 2 years and a start at the spouse's age at that first payment one
// contract, with one value, a certain period of 5 years and a certain age 5
// years after the death one too.
TEST_F(ReversionAnnuityCalls, EveryEndCountsFromTheDeath) {
    const char* month = "0.0833333333333333";
    const struct {
        std::vector<const char*> ends;  // PaymentsStart to MemberInsuranceStop
        const char* spouse;
        double value;
    } rows[] = {
        {{"2", "0", "5", "121", "121"}, "62", 0.555114482036545},
        {{"5", "0", "100", "85", "121"}, "62", 0.623488866227442},
        {{"2", "0", "5", "121", month}, "62", 0.00122353324222585},
        {{"64.0833333333333", "0", "5", "121", month}, "62", 0.00122353324222585},
        {{"2", "5", "100", "121", month}, "62", 0.00589789212989357},
        {{"64.0833333333333", "67.0833333333333", "100", "121", month}, "62", 0.00589789212989357},
        {{"0", "0", "100", "85", "121"}, "62.04", 1.3789780560998},
        {{"0", "1E-6", "100", "85", "121"}, "62.04", 1.3789780560998},
    };
    for (const auto& r : rows) {
        std::vector<Value> args;
        for (const char* a : {"65", "65", "65", r.spouse, r.spouse, r.spouse}) args.push_back(qn::host::ParseValue(a));
        for (const char* a : r.ends) args.push_back(qn::host::ParseValue(a));
        for (const char* a : {"12", "1", "0.05", kSult, kSult, "FALSE"}) args.push_back(qn::host::ParseValue(a));
        SCOPED_TRACE(testing::Message() << "spouse " << r.spouse << ", " << r.ends[0] << " " << r.ends[1] << " "
                                        << r.ends[2] << " " << r.ends[3] << " " << r.ends[4]);
        const Value v = h.Call("ReversionAnnuity", args);
        ASSERT_EQ(v.kind, Value::Kind::Multi) << v.ToText();
        EXPECT_NEAR(Pair(v, 0, 1), r.value, 1e-12);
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
