// SSMaxPIA through the host: the maximum benefits the Social Security
// Administration published for workers reaching full retirement age, and
// the exhibit of the calculation.
#include <cmath>

#include "tests/worksheet/limits/limits_host.h"

namespace {

using namespace limits_test;

Value Call(const char* name, std::vector<Value> args) { return LimitsHost::Get().Call(name, std::move(args)); }

// Commencing (and leaving work) at the normal retirement date, earnings at
// the wage base every year, no assumed increases past the data.
Value MaxPIA(double birth, double normalDate, int request = 0) {
    return Call("SSMaxPIA", {N(2026), N(birth), N(normalDate), N(normalDate), N(1), N(0), N(0), N(request)});
}

constexpr double kBorn1958 = 21200, kNormal1958 = 45566;  // 15 Jan 1958, 66 and 8 months: 1 Oct 2024
constexpr double kBorn1959 = 21565, kNormal1959 = 45992;  // 15 Jan 1959, 66 and 10 months: 1 Dec 2025

TEST(MaxPIAFunction, PublishedMaximumBenefitsAtFullRetirementAge) {
    EXPECT_EQ(MaxPIA(kBorn1958, kNormal1958), N(3822 * 12));  // $3,822 a month in 2024
    EXPECT_EQ(MaxPIA(kBorn1959, kNormal1959), N(4018 * 12));  // $4,018 a month in 2025
}

const Value& At(const Value& array, int row, int column) {
    return array.items.at(static_cast<std::size_t>(row * array.cols + column));
}

TEST(MaxPIAFunction, ExhibitShowsTheBendPointFormula) {
    const Value exhibit = LimitsHost::Get().CallOver(
        40, 9, "SSMaxPIA", {N(2026), N(kBorn1958), N(kNormal1958), N(kNormal1958), N(1), N(0), N(0), N(1)});
    ASSERT_EQ(exhibit.kind, Value::Kind::Multi) << exhibit.ToText();
    // 2020 bend points: $960 and $5,785 from the 2018 wage index.
    EXPECT_EQ(At(exhibit, 6, 4), N(960));
    EXPECT_EQ(At(exhibit, 8, 4), N(5785));
    EXPECT_EQ(At(exhibit, 3, 3), T("NAW in 2018"));
    EXPECT_EQ(At(exhibit, 3, 4), N(52145.80));
    const double aime = At(exhibit, 24, 1).num;
    EXPECT_EQ(aime, std::trunc(At(exhibit, 23, 1).num / (35 * 12)));
    const double formula = 0.9 * 960 + 0.32 * (5785 - 960) + 0.15 * (aime - 5785);
    EXPECT_NEAR(At(exhibit, 14, 4).num, std::trunc(formula * 10 + 1e-12) / 10, 1e-9);
    EXPECT_EQ(At(exhibit, 20, 4), N(3822));
    EXPECT_EQ(At(exhibit, 21, 4), N(3822 * 12));
}

// Born 15 March 1960, leaving at 65 and commencing at the normal retirement
// date (1 April 2027): earnings rows 1978 to 2026, one row more than the
// commencement year alone would give room for.
TEST(MaxPIAFunction, ExhibitHoldsEveryEarningsYearAndItsTotals) {
    const std::vector<Value> args = {N(2026), N(21990), N(45731), N(46478), N(0), N(0.02), N(0.03), N(1)};
    const Value exhibit = LimitsHost::Get().CallOver(10, 9, "SSMaxPIA", args);
    // From a single cell: the same array, sized by the function.
    EXPECT_EQ(LimitsHost::Get().CallOver(1, 1, "SSMaxPIA", args), exhibit);
    ASSERT_EQ(exhibit.kind, Value::Kind::Multi) << exhibit.ToText();
    ASSERT_EQ(exhibit.rows, 78);
    EXPECT_EQ(exhibit.cols, 9);
    EXPECT_EQ(At(exhibit, 0, 0), T("Primary Insurance\nAmount (PIA)"));
    EXPECT_EQ(At(exhibit, 22, 1), N(2020));  // indexed to the year of 60
    EXPECT_EQ(At(exhibit, 29, 0), N(1978));
    EXPECT_EQ(At(exhibit, 77, 0), N(2026));
    EXPECT_EQ(At(exhibit, 77, 3), N(0));  // "Zero": nothing after the termination year
    int marked = 0;
    double total = 0;
    for (int row = 29; row < 78; ++row) {
        if (At(exhibit, row, 8) == T("x")) ++marked, total += At(exhibit, row, 7).num;
    }
    EXPECT_EQ(marked, 35);
    EXPECT_NEAR(At(exhibit, 23, 1).num, total, 1e-6);
    // Cost-of-living rows from 2022; none from the termination year (2025) on.
    EXPECT_EQ(At(exhibit, 5, 6), N(2022));
    EXPECT_EQ(At(exhibit, 5, 7), N(0.087));
    EXPECT_EQ(At(exhibit, 8, 7), N(0));
    EXPECT_EQ(At(exhibit, 9, 6), N(2026));
    EXPECT_EQ(At(exhibit, 11, 6), T("Post-COLA PIA"));
    const Value value = Call("SSMaxPIA", {N(2026), N(21990), N(45731), N(46478), N(0), N(0.02), N(0.03), N(0)});
    EXPECT_EQ(At(exhibit, 21, 4), value);
}

// The earnings years run from the year of 18 to the year before the year
// of the month before commencement (SSDOC moved to the first of a month),
// and with "Zero" hold no earnings after the termination year. Born
// 15 January 1958: its year of 18 is 1976, row 29 of the exhibit.
TEST(MaxPIAFunction, EarningsRunToTheYearBeforeTheMonthBeforeCommencement) {
    const struct {
        const char* what;
        double dot, ssdoc, post;
        int lastYear, lastEarningsYear;
        double aime;
    } cases[] = {
        {"left 1 Oct 2024, commencing 15 Oct (1 Nov) 2024", 45566, 45580, 1, 2023, 2023, 10911},
        {"commencing 1 Jan 2025: the month before is in 2024", 45566, 45658, 1, 2023, 2023, 10911},
        {"commencing 1 Feb 2025: the month before is in 2025", 45566, 45689, 1, 2024, 2024, 11017},
        {"left 1 Oct 2022, \"Zero\", commencing 1 Nov 2024", 44835, 45580, 0, 2023, 2022, 10824},
    };
    for (const auto& c : cases) {
        const Value exhibit = LimitsHost::Get().CallOver(
            1, 1, "SSMaxPIA", {N(2026), N(kBorn1958), N(c.dot), N(c.ssdoc), N(c.post), N(0.025), N(0.03), N(1)});
        ASSERT_EQ(exhibit.kind, Value::Kind::Multi) << c.what;
        const int last = 29 + (c.lastYear - 1976);
        ASSERT_EQ(exhibit.rows, last + 1) << c.what;
        EXPECT_EQ(At(exhibit, 29, 0), N(1976)) << c.what;
        EXPECT_EQ(At(exhibit, last, 0), N(c.lastYear)) << c.what;
        for (int row = 29; row <= last; ++row) {
            const int year = 1976 + row - 29;
            EXPECT_EQ(At(exhibit, row, 3).num > 0, year <= c.lastEarningsYear) << c.what << " " << year;
        }
        EXPECT_EQ(At(exhibit, 24, 1), N(c.aime)) << c.what;
    }
}

// Serials around both ends of the range in each date argument: a number
// that is no date answers #VALUE!; a termination date anywhere in the range
// reads as a date (the benefit ends its earnings at commencement).
TEST(MaxPIAFunction, DateArgumentsAreDates) {
    const Value born = N(23177), left = N(47665);  // 15 June 1963, 1 July 2030
    const Value normal = Call("SSMaxPIA", {N(2026), born, left, left, N(1), N(0.025), N(0.03), N(0)});
    ASSERT_EQ(normal.kind, Value::Kind::Num);
    std::vector<double> serials = {-1e6, -1, 0, 0.5, 2958466, 2958466.5, 3000000, 2147483647};
    for (int k = 0; k < 20; ++k) serials.push_back(2958466 + k * 7919);
    for (double v : serials) {
        EXPECT_EQ(Call("SSMaxPIA", {N(2026), N(v), left, left, N(1), N(0.025), N(0.03), N(0)}), kValueError) << v;
        EXPECT_EQ(Call("SSMaxPIA", {N(2026), born, N(v), left, N(1), N(0.025), N(0.03), N(0)}), kValueError) << v;
        EXPECT_EQ(Call("SSMaxPIA", {N(2026), born, left, N(v), N(1), N(0.025), N(0.03), N(0)}), kValueError) << v;
    }
    for (double v : {47665.0, 100000.0, 2958000.0, 2958465.0})
        EXPECT_EQ(Call("SSMaxPIA", {N(2026), born, N(v), left, N(1), N(0.025), N(0.03), N(0)}), normal) << v;
}

TEST(MaxPIAFunction, RefusedInputs) {
    // No date of birth, a call not from cells, more earnings years than the input holds.
    EXPECT_EQ(Call("SSMaxPIA", {N(2026), Value::Empty(), N(45731), N(46478), N(0), N(0), N(0), N(0)}), kValueError);
    qn::host::Host::SetCallerOutsideCells();
    EXPECT_EQ(LimitsHost::Get().Host().Call(std::string_view("SSMaxPIA"),
                                            {N(2026), N(21990), N(45731), N(46478), N(0), N(0), N(0), N(1)})
                  .value,
              kNotAvailable);
    EXPECT_EQ(Call("SSMaxPIA", {N(2026), N(153), N(47484), N(47484), N(1), N(0), N(0), N(0)}), kValueError);
    EXPECT_EQ(Call("SSMaxPIA", {N(2026), N(21990), N(45731), N(46478), N(2), N(0), N(0), N(0)}), kValueError);
    // Dates that are no dates (1 to 2958465 are), and a birth whose normal
    // retirement date would fall after 31 December 9999.
    EXPECT_EQ(Call("SSMaxPIA", {N(2026), N(3000000), N(47665), N(47665), N(1), N(0.02), N(0.03), N(0)}),
              kValueError);
    EXPECT_EQ(Call("SSMaxPIA", {N(2026), N(23177), N(3000000), N(47665), N(1), N(0.02), N(0.03), N(0)}),
              kValueError);
    EXPECT_EQ(Call("SSMaxPIA", {N(2026), N(23177), N(47665), N(0), N(1), N(0.02), N(0.03), N(0)}), kValueError);
    EXPECT_EQ(Call("SSMaxPIA", {N(2026), N(2940000), N(2958000), N(2958000), N(1), N(0.02), N(0.03), N(0)}),
              kValueError);
    // A law year before the wage base can be projected: the result code as a number.
    EXPECT_EQ(Call("SSMaxPIA", {N(1978), N(21990), N(45731), N(46478), N(0), N(0), N(0), N(0)}), N(-5));
}

}  // namespace
