// Social Security and plan-limit lookups against the figures the Social
// Security Administration and the Internal Revenue Service published, and
// the projection rules past the last published year.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "runtime/rate_schedule.h"
#include "runtime/memory_pool.h"
#include "tables/store_writes.h"
#include "tests/core/exports_fixture.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

using namespace exports_test;

namespace {

double Limit(int type, int law, int year, double cpi = 0.03, int request = 0) {
    double v = -1;
    EXPECT_EQ(qn_USPensionLimit(type, law, year, cpi, static_cast<std::int16_t>(request), &v, 4), QN_STATUS_OK)
        << type << " " << law << " " << year;
    return v;
}
double Wage(int law, int year, double growth = 0.03) {
    double v = -1;
    EXPECT_EQ(qn_SSNAW(law, year, growth, &v), QN_STATUS_OK) << law << " " << year;
    return v;
}
double WageBase(int law, int year, double growth = 0.03) {
    double v = -1;
    EXPECT_EQ(qn_SSTaxableWageBase(law, year, growth, &v), QN_STATUS_OK) << law << " " << year;
    return v;
}
double Cola(int law, int year, double assumed = 0.02) {
    double v = -1;
    EXPECT_EQ(qn_SSAnnualCOLA(law, year, assumed, &v), QN_STATUS_OK) << law << " " << year;
    return v;
}
// PIA bend points of a year from the wage index two years before (AWI 1977
// = 9,779.44), rounded to whole dollars.
double BendPoint(double base, int year) { return std::round(base * Wage(year, year - 2) / 9779.44); }

TEST_F(ExportsTest, PublishedSocialSecurityFigures) {
    struct Case {
        const char* what;
        double value;
        double published;
    } cases[] = {
        {"wage base 2026", WageBase(2026, 2026), 184500},
        {"wage base 2025", WageBase(2025, 2025), 176100},
        {"wage base 2024", WageBase(2026, 2024), 168600},
        {"wage base 2000", WageBase(2026, 2000), 76200},
        {"wage base 1992", WageBase(2026, 1992), 55500},
        {"AWI 2024", Wage(2026, 2024), 69846.57},
        {"AWI 2023", Wage(2025, 2023), 66621.80},
        {"AWI 2009", Wage(2026, 2009), 40711.61},
        {"COLA Dec 2025", Cola(2026, 2025), 0.028},
        {"COLA Dec 2022", Cola(2023, 2022), 0.087},
        {"COLA Dec 2009", Cola(2026, 2009), 0.0},
        {"first bend point 2026", BendPoint(180, 2026), 1286},
        {"second bend point 2026", BendPoint(1085, 2026), 7749},
        {"first bend point 2025", BendPoint(180, 2025), 1226},
        {"second bend point 2025", BendPoint(1085, 2025), 7391},
        {"first bend point 2024", BendPoint(180, 2024), 1174},
        {"second bend point 2024", BendPoint(1085, 2024), 7078},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.value, c.published, 1e-9) << c.what;
}

TEST_F(ExportsTest, SocialSecurityProjections) {
    // The year of the law: the assumed COLA from the law year on.
    EXPECT_EQ(Cola(2026, 2026, 0.021), 0.021);
    // Two years past the last actual wage index (2024 under the 2026 law).
    EXPECT_NEAR(Wage(2026, 2026), std::trunc((69846.57 * 1.0609 + 0.005) * 100) / 100, 1e-9);
    // A projected wage base: the 1994 base grown with the wage index, to the
    // nearest $300.
    const double projected = WageBase(2026, 2028);
    const double n1 = std::trunc((69846.57 * 1.0609 + 0.005) * 100) / 100;
    EXPECT_EQ(projected, std::trunc((n1 / 22935.42 * 60600 + 150 + 1e-12) / 300) * 300);
    EXPECT_EQ(std::fmod(projected, 300.0), 0.0);
    double v = -7;
    EXPECT_EQ(qn_SSTaxableWageBase(1993, 1993, 0.03, &v), QN_STATUS_NO_SUCH_VALUE);
    EXPECT_EQ(qn_SSNAW(2026, 1950, 0.03, &v), QN_STATUS_NO_SUCH_VALUE);  // before the index
    EXPECT_EQ(qn_SSAnnualCOLA(1990, 2000, 0.03, &v), QN_STATUS_NO_SUCH_VALUE);
    EXPECT_EQ(v, -7);
}

TEST_F(ExportsTest, PublishedPlanLimits) {
    struct Case {
        int type;
        int year;
        double published;
    } cases[] = {
        {0, 2026, 360000}, {1, 2026, 290000}, {2, 2026, 72000}, {3, 2026, 24500}, {4, 2026, 17000},
        {5, 2026, 8000},   {6, 2026, 4000},   {0, 2025, 350000}, {1, 2025, 280000}, {2, 2025, 70000},
        {3, 2025, 23500},  {4, 2025, 16500},  {5, 2025, 7500},   {6, 2025, 3500},   {0, 2024, 345000},
        {1, 2023, 265000}, {3, 2020, 19500},  {0, 2010, 245000}, {2, 2002, 40000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Limit(c.type, c.year, c.year), c.published) << c.type << " " << c.year;
        EXPECT_EQ(Limit(c.type, 2026, c.year, 0.03, 1), c.published) << c.type << " " << c.year;
    }
}

TEST_F(ExportsTest, PlanLimitRules) {
    // Projected with CPI and rounded down to the limit's increment.
    EXPECT_EQ(Limit(2, 2026, 2028), std::trunc(72000 * 1.0609 / 1000) * 1000);
    EXPECT_NEAR(Limit(2, 2026, 2028, 0.03, 1), 72000 * 1.0609, 1e-6);
    // Held up by the published limits of the years before.
    EXPECT_EQ(Limit(1, 2026, 2028, -0.05), 290000);
    EXPECT_EQ(Limit(0, 1988, 2020), 9999999.0);
    EXPECT_EQ(Limit(0, 2020, 1988), 200000.0);
    EXPECT_EQ(Limit(1, 2026, 1988), 98064);  // before the series: its first value

    double v = -7;
    EXPECT_EQ(qn_USPensionLimit(7, 2026, 2026, 0.03, 0, &v, 4), QN_STATUS_NO_SUCH_VALUE);
    EXPECT_EQ(qn_USPensionLimit(1, 1988, 2026, 0.03, 0, &v, 4), QN_STATUS_BEFORE_FIRST_YEAR);
    EXPECT_EQ(qn_USPensionLimit(1, 2026, 2026, 0.03, 5, &v, 4), QN_STATUS_NO_SUCH_VALUE);
    EXPECT_EQ(v, -7);

    char16_t text[256];
    ASSERT_EQ(qn_USPensionLimit(0, 2026, 2026, 0.03, 2, text, 256), QN_STATUS_OK);
    const std::u16string description = text;
    EXPECT_EQ(description, u"Annual compensation limit, IRC section 401(a)(17)");
    ASSERT_EQ(qn_USPensionLimit(0, 2026, 2026, 0.03, 3, text, 256), QN_STATUS_OK);
    EXPECT_EQ(std::u16string(text).substr(0, description.size() + 2), description + u"\n\n");
    ASSERT_EQ(qn_USPensionLimit(0, 2026, 2026, 0.03, 4, text, 256), QN_STATUS_OK);
    EXPECT_NE(std::u16string(text).find(u"IRS"), std::u16string::npos);
    // A text request before 1989 is still a text, and a short buffer is
    // refused without a write.
    ASSERT_EQ(qn_USPensionLimit(0, 1988, 1988, 0.03, 2, text, 256), QN_STATUS_OK);
    EXPECT_EQ(std::u16string(text), description);
    char16_t small[8] = {u'x', 0};
    EXPECT_EQ(qn_USPensionLimit(0, 2026, 2026, 0.03, 2, small, 8), QN_STATUS_NO_SUCH_VALUE);
    EXPECT_EQ(std::u16string(small), u"x");
}

// Under the older law years: the compensation limit's increment follows the
// law year, the limits that hold a projection up are rounded down with it,
// and the compensation limit looks back only past its 1994 cut.
TEST_F(ExportsTest, ProjectedLimitsUnderOlderLawYears) {
    struct Case {
        const char* what;
        int type, law, year;
        double cpi, rounded, unrounded;
    } cases[] = {
        {"the whole dollar under 1993", 0, 1993, 1995, 0.05, 260013, 260013.6},
        {"the whole dollar under 1993, twelve years on", 0, 1993, 2005, 0.03, 336251, 235840 * std::pow(1.03, 12)},
        {"the whole dollar under 1989", 0, 1989, 1991, 0.031, 212592, 200000 * 1.031 * 1.031},
        {"10000 to 2001", 0, 2001, 2004, 0.03, 180000, 170000 * 1.03 * 1.03 * 1.03},
        {"5000 from 2002", 0, 2002, 2003, 0.03, 205000, 206000},
        {"1989's 7627 rounded down", 3, 1989, 1990, 0.0, 7500, 7627},
        {"1990's 102582 rounded down", 1, 1990, 1991, 0.0, 100000, 102582},
        {"1993's 115641 rounded down", 1, 1993, 1994, 0.0, 115000, 115641},
        {"1994's 9240 rounded down", 3, 1994, 1998, 0.0, 9000, 9240},
        {"nothing before 1995 holds it up", 0, 1996, 1997, -0.1, 150000, 135000},
        {"nothing holds it up under 1994", 0, 1994, 1995, -0.1, 130000, 135000},
        {"1990 to 1993 under 1993", 0, 1993, 1994, -0.1, 235840, 235840 * 0.9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Limit(c.type, c.law, c.year, c.cpi), c.rounded) << c.what;
        EXPECT_NEAR(Limit(c.type, c.law, c.year, c.cpi, 1), c.unrounded, 1e-6) << c.what;
    }
}

// Under the law years 1989 to 1993 the compensation limit was indexed to the
// dollar: a projection that grows (no published figure of the years after
// 1989 holds it up) is its unrounded value cut to the dollar below it, over
// random years and rates.
TEST_F(ExportsTest, CompensationLimitUnderLawYears1989To1993IsCutToTheDollar) {
    std::mt19937 random(8104);
    std::uniform_int_distribution<int> law(1989, 1993), ahead(1, 40);
    std::uniform_real_distribution<double> cpi(0.0, 0.12);
    for (int trial = 0; trial < 300; ++trial) {
        const int l = law(random), year = l + ahead(random);
        const double rate = trial == 0 ? 0.05 : cpi(random);
        const double unrounded = Limit(0, l, year, rate, 1);
        EXPECT_EQ(Limit(0, l, year, rate), std::floor(unrounded)) << l << " " << year << " " << rate;
    }
}

// Years at the ends of the 32-bit range: a law year so early that the years
// before it cannot be counted is refused like any year before the series,
// never read as a year after it.
TEST_F(ExportsTest, YearsAtTheEndsOfTheIntegerRangeAnswerTheirStatus) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    using Lookup = std::function<std::int32_t(double*)>;
    auto cola = [](std::int32_t law, std::int32_t year) -> Lookup {
        return [=](double* v) { return qn_SSAnnualCOLA(law, year, 0.02, v); };
    };
    auto wage = [](std::int32_t law, std::int32_t year) -> Lookup {
        return [=](double* v) { return qn_SSNAW(law, year, 0.03, v); };
    };
    auto base = [](std::int32_t law, std::int32_t year) -> Lookup {
        return [=](double* v) { return qn_SSTaxableWageBase(law, year, 0.03, v); };
    };
    auto limit = [](std::int32_t type, std::int32_t law, std::int32_t year, double cpi) -> Lookup {
        return [=](double* v) { return qn_USPensionLimit(type, law, year, cpi, 0, v, 4); };
    };
    struct Case {
        const char* what;
        Lookup call;
        std::int32_t status;
        double value;  // written on success
    } cases[] = {
        {"COLA, law year INT32_MIN", cola(kMin, 2024), QN_STATUS_NO_SUCH_VALUE, 0},
        {"COLA, law year INT32_MIN + 1", cola(kMin + 1, 2024), QN_STATUS_NO_SUCH_VALUE, 0},
        {"COLA, year INT32_MIN", cola(2026, kMin), QN_STATUS_NO_SUCH_VALUE, 0},
        {"COLA, both INT32_MAX: the assumed COLA", cola(kMax, kMax), QN_STATUS_OK, 0.02},
        {"wage, law year INT32_MIN", wage(kMin, 2024), QN_STATUS_NO_SUCH_VALUE, 0},
        {"wage, law year INT32_MIN + 1", wage(kMin + 1, 2024), QN_STATUS_NO_SUCH_VALUE, 0},
        {"wage, law year INT32_MIN + 2", wage(kMin + 2, 2024), QN_STATUS_NO_SUCH_VALUE, 0},
        {"wage, year INT32_MIN", wage(2026, kMin), QN_STATUS_NO_SUCH_VALUE, 0},
        {"wage, law year INT32_MAX: published", wage(kMax, 2024), QN_STATUS_OK, 69846.57},
        {"wage, year INT32_MAX: no finite projection", wage(2026, kMax), QN_STATUS_NO_SUCH_VALUE, 0},
        {"wage base, law year INT32_MIN", base(kMin, 2024), QN_STATUS_NO_SUCH_VALUE, 0},
        {"wage base, year INT32_MIN", base(2026, kMin), QN_STATUS_NO_SUCH_VALUE, 0},
        {"wage base, year INT32_MAX", base(kMax, kMax), QN_STATUS_NO_SUCH_VALUE, 0},
        {"limit, law year INT32_MIN", limit(1, kMin, 2024, 0.03), QN_STATUS_BEFORE_FIRST_YEAR, 0},
        {"compensation limit, law year INT32_MIN", limit(0, kMin, 2024, 0.03), QN_STATUS_OK, 9999999.0},
        {"limit, year INT32_MIN: the first value", limit(1, 2026, kMin, 0.03), QN_STATUS_OK, 98064},
        {"limit, year INT32_MAX: no finite projection", limit(1, 2026, kMax, 0.03), QN_STATUS_NO_SUCH_VALUE, 0},
        {"limit, both INT32_MAX without inflation", limit(2, kMax, kMax, 0.0), QN_STATUS_OK, 72000},
    };
    for (const auto& c : cases) {
        double v = -7;
        EXPECT_EQ(c.call(&v), c.status) << c.what;
        EXPECT_EQ(v, c.status == QN_STATUS_OK ? c.value : -7) << c.what;
    }
}

}  // namespace

namespace {

// The wage index's group read afresh after a refusal of its first read:
// whatever the refusal's text, the read is tried again and the lookup
// answers. A text that reads like the library's own "memory ran out" is
// only a refusal; the machine has memory to spare.
TEST_F(ExportsTest, AGroupReadRefusedWithAnyTextIsReadAgain) {
    for (const char* text : {"Busy elsewhere", "std::bad_alloc"}) {
        SCOPED_TRACE(text);
        // Dropped from the pools as a write of the group drops it.
        { const qnStoreWrite dropped(u"US Social Security Rates"); }
        ASSERT_EQ(Samples().service->Control(std::string("next op=item-read status=409 body={\"error\":\"") + text +
                                             "\"}"),
                  "ok");
        double v = -1;
        EXPECT_EQ(qn_SSNAW(2026, 2024, 0.03, &v), QN_STATUS_OK);
        EXPECT_NEAR(v, 69846.57, 0.005);
    }
}

}  // namespace
