// SSNAW, SSTWB, SSBendPoint and the retirement-date functions through the
// host, against the figures the Social Security Administration published.
#include <cmath>

#include "tests/worksheet/limits/limits_host.h"

namespace {

using namespace limits_test;

Value Call(const char* name, std::vector<Value> args) { return LimitsHost::Get().Call(name, std::move(args)); }

TEST(SocialSecurityFunctions, PublishedWageIndexWageBaseAndBendPoints) {
    struct Case {
        const char* function;
        std::vector<Value> args;
        double published;
    } cases[] = {
        {"SSNAW", {N(2026), N(2024), N(0.03)}, 69846.57},
        {"SSNAW", {N(2026), N(1977), N(0.03)}, 9779.44},
        {"SSNAW", {N(2026), N(1960), N(0.03)}, 4007.12},
        {"SSTWB", {N(2026), N(2026), N(0.03)}, 184500},
        {"SSTWB", {N(2026), N(2025), N(0.03)}, 176100},
        {"SSTWB", {N(2026), N(2000), N(0.03)}, 76200},
        {"SSTWB", {N(2026), N(1980), N(0.03)}, 25900},
        {"SSTWB", {N(2026), N(1951), N(0.03)}, 3600},
        // Bend points follow from the wage index of two years before.
        {"SSBendPoint", {N(2026), N(2026), N(0.03), N(1)}, 1286},
        {"SSBendPoint", {N(2026), N(2026), N(0.03), N(2)}, 7749},
        {"SSBendPoint", {N(2026), N(2025), N(0.03), N(1)}, 1226},
        {"SSBendPoint", {N(2026), N(2025), N(0.03), N(2)}, 7391},
        {"SSBendPoint", {N(2026), N(2024), N(0.03), N(1)}, 1174},
        {"SSBendPoint", {N(2026), N(2024), N(0.03), N(2)}, 7078},
        {"SSBendPoint", {N(2026), N(2000), N(0.03), N(1)}, 531},
        {"SSBendPoint", {N(2026), N(2000), N(0.03), N(2)}, 3202},
        {"SSBendPoint", {N(2026), N(1990), N(0.03), N(1)}, 356},
        {"SSBendPoint", {N(2026), N(1990), N(0.03), N(2)}, 2145},
        {"SSBendPoint", {N(2026), N(1979), N(0.03), N(1)}, 180},
        {"SSBendPoint", {N(2026), N(1979), N(0.03), N(2)}, 1085},
    };
    for (const Case& c : cases) {
        const Value v = Call(c.function, c.args);
        ASSERT_EQ(v.kind, Value::Kind::Num) << c.function << " " << c.args[1].num << " " << v.ToText();
        EXPECT_NEAR(v.num, c.published, 0.005) << c.function << " " << c.args[1].num;
    }
}

// Under an earlier law year the later figures are projected by the rules;
// with the growth that actually happened they give the published values.
TEST(SocialSecurityFunctions, ProjectedFiguresMeetThePublishedOnes) {
    const double growth2021 = 60575.07 / 55628.60 - 1;  // wage index 2020 to 2021
    // Law year 2022: the index is actual to 2020, the wage base to 2022.
    EXPECT_NEAR(Call("SSNAW", {N(2022), N(2021), N(growth2021)}).num, 60575.07, 0.011);
    EXPECT_EQ(Call("SSTWB", {N(2022), N(2023), N(growth2021)}), N(160200));
    EXPECT_EQ(Call("SSBendPoint", {N(2022), N(2023), N(growth2021), N(1)}), N(1115));
    EXPECT_EQ(Call("SSBendPoint", {N(2022), N(2023), N(growth2021), N(2)}), N(6721));
    // Beyond the data: the core's projection, to cents and to $300.
    const Value wage = Call("SSNAW", {N(2026), N(2026), N(0.03)});
    EXPECT_NEAR(wage.num, std::trunc((69846.57 * 1.0609 + 0.005) * 100) / 100, 1e-9);
    const Value base = Call("SSTWB", {N(2026), N(2028), N(0.03)});
    EXPECT_EQ(base, N(std::trunc((wage.num / 22935.42 * 60600 + 150 + 1e-12) / 300) * 300));
}

TEST(SocialSecurityFunctions, RefusedYearsAndCodes) {
    EXPECT_EQ(Call("SSBendPoint", {N(2026), N(1978), N(0.03), N(1)}), kValueError);
    EXPECT_EQ(Call("SSBendPoint", {N(1978), N(2000), N(0.03), N(1)}), kValueError);
    EXPECT_EQ(Call("SSBendPoint", {N(2026), N(2026), N(0.03), N(3)}), kValueError);
    EXPECT_EQ(Call("SSNAW", {N(2026), N(1950), N(0.03)}), kValueError);  // before the index
    EXPECT_EQ(Call("SSTWB", {N(1993), N(1993), N(0.03)}), kValueError);
}

TEST(SocialSecurityFunctions, RetirementAgeAndDates) {
    const double born1960 = 21990;  // 15 March 1960
    EXPECT_EQ(Call("SSNRA", {N(born1960)}), N(67));
    EXPECT_NEAR(Call("SSNRA", {N(15707)}).num, 65 + 10 / 12.0, 1e-12);  // 1 January 1943
    EXPECT_EQ(Call("SSNRA", {N(15708)}), N(66));                      // 2 January 1943
    EXPECT_EQ(Call("SSNRDate", {N(born1960)}), N(46478));             // 1 April 2027
    EXPECT_EQ(Call("SSERDate", {N(born1960)}), N(44682));             // 1 May 2022
    EXPECT_EQ(Call("SSEntitlementDate", {N(born1960)}), N(44652));    // 1 April 2022
}

// A date of birth is a serial the other date functions take, 1 (1 January
// 1900) to 2958465 (31 December 9999), else #VALUE!, as Age, Service and
// AdvanceDate answer; a retirement date after 31 December 9999 is no date
// either.
TEST(SocialSecurityFunctions, RetirementDatesRefuseSerialsThatAreNoDates) {
    struct Case {
        double dob;
        Value nra, nrd, erd, entitlement;
    } cases[] = {
        // 1 January 1900 counts as born in 1899: 65, on 1 January 1965; 62
        // on 1 January 1962.
        {1, N(65), N(23743), N(22678), N(22647)},
        {2958465, N(67), kValueError, kValueError, kValueError},
        {0, kValueError, kValueError, kValueError, kValueError},
        {-1, kValueError, kValueError, kValueError, kValueError},
        {-5, kValueError, kValueError, kValueError, kValueError},
        {2958466, kValueError, kValueError, kValueError, kValueError},
        {3000000, kValueError, kValueError, kValueError, kValueError},
        {2147483647, kValueError, kValueError, kValueError, kValueError},
        {-2147483648.0, kValueError, kValueError, kValueError, kValueError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dob);
        EXPECT_EQ(Call("SSNRA", {N(c.dob)}), c.nra);
        EXPECT_EQ(Call("SSNRDate", {N(c.dob)}), c.nrd);
        EXPECT_EQ(Call("SSERDate", {N(c.dob)}), c.erd);
        EXPECT_EQ(Call("SSEntitlementDate", {N(c.dob)}), c.entitlement);
    }
    // The last births whose dates fall within 9999 (on 1 December 9999);
    // for the day after, the date would be 1 January 10000.
    struct Last {
        const char* function;
        double dob;
    } lasts[] = {
        {"SSNRDate", 2933964},           // 1 December 9932, 67 on 1 December 9999
        {"SSERDate", 2935761},           // 2 November 9937
        {"SSEntitlementDate", 2935791},  // 2 December 9937
    };
    for (const Last& l : lasts) {
        EXPECT_EQ(Call(l.function, {N(l.dob)}), N(2958435)) << l.function;
        EXPECT_EQ(Call(l.function, {N(l.dob + 1)}), kValueError) << l.function;
        EXPECT_EQ(Call("SSNRA", {N(l.dob + 1)}), N(67));
    }
    // The refusals of the other date functions alike.
    EXPECT_EQ(Call("Age", {N(2147483647), N(45000)}), kValueError);
    EXPECT_EQ(Call("AdvanceDate", {N(3000000), N(1), N(0), N(0)}), kValueError);
}

}  // namespace
