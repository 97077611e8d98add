// Certain annuities and every form of the rate and cost-of-living
// arguments through the host: each form gives the value of the equivalent
// number rate or prepared series.
#include <algorithm>
#include <array>
#include <cmath>
#include <iomanip>
#include <random>
#include <string>
#include <vector>

#include "runtime/calc_constants.h"
#include "tests/worksheet/annuity/annuity_host_fixture.h"

namespace annuitytest {
namespace {
using QnxVn = double (*)(double, const void*, const void*, void*);
using QnxAx = double (*)(double, std::int16_t, const void*, const char16_t*, double, const void*, bool, void*);
using GetRate = bool (*)(const char16_t*, double*, void*);

// The tolerance of the arrays' steps: kept this far before their times under
// spot rates and after them under late spot rates.
using qn::runtime::kEps;

class CertainAndRates : public ::testing::Test {
protected:
    AnnuityHost& h = SharedHost();
};

TEST_F(CertainAndRates, CertainAnnuitiesInClosedForm) {
    const double v = 1 / 1.05;
    EXPECT_NEAR(h.Number("vn", {"10", "0.05"}), std::pow(v, 10), 1e-13);
    EXPECT_NEAR(h.Number("vn", {"10", "0.05", "0.03"}), std::pow(1.03 / 1.05, 10), 1e-13);
    EXPECT_NEAR(h.Number("ac", {"10", "1", "0.05"}), 8.1078216756, 1e-10);
    EXPECT_NEAR(h.Number("ac", {"10", "1", "0.05", "@missing", "TRUE"}), 7.7217349292, 1e-10);
    EXPECT_NEAR(h.Number("ac", {"10", "12", "0.05"}), 7.9293064440, 1e-10);
    EXPECT_NEAR(h.Number("nac", {"5", "10", "1", "0.05"}), 6.3526904359, 1e-10);
    EXPECT_EQ(h.Call("vn", {"201", "0.05"}).kind, Value::Kind::Num);
    // A payment end on or before the valuation date: nothing to pay, whatever is asked.
    EXPECT_EQ(h.Call("ac", {"45000", "12", "0.05", "@missing", "@missing", "45658"}), Value::Number(0));
    EXPECT_EQ(h.Call("ac", {"45000", "12", "0.05", "@missing", "@missing", "45658", "2"}), Value::Number(0));
    // Dates as terms: 1 January 2025 to 1 January 2035 and on to 2040.
    EXPECT_NEAR(h.Number("ac", {"49310", "1", "0.05", "@missing", "@missing", "45658"}),
                h.Number("ac", {"10", "1", "0.05"}), 1e-12);
    EXPECT_NEAR(h.Number("nac", {"49310", "51136", "1", "0.05", "@missing", "@missing", "45658"}),
                h.Number("nac", {"10", "5", "1", "0.05"}), 1e-12);
    EXPECT_NEAR(h.Number("vn", {"49310", "0.05", "@missing", "45658"}), h.Number("vn", {"10", "0.05"}), 1e-12);
}

TEST_F(CertainAndRates, EveryRateFormMatchesItsNumberRate) {
    const double flat = h.Number("ac", {"10", "1", "0.05"});
    const char* forms[] = {
        "{0.05;0.05;0.05;0.05;0.05;0.05;0.05;0.05;0.05;0.05;0.05;0.05}",  // yearly rates
        "{0,0.05;4,0.05}",                                                 // (time, rate) rows
        "{\"@\";2;0.05;0.05;0.05;0.05;0.05;0.05;0.05;0.05;0.05;0.05;0.05;0.05;0.05}",  // shifted yearly rates
        "{\"@\",3;0,0.05}",                                                // shifted rows
    };
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        EXPECT_NEAR(h.Number("ac", {"10", "1", form}), flat, 1e-12);
    }
    // A life annuity reads its arrays over 300 years.
    EXPECT_NEAR(h.Number("ax", {"65", "12", "{0,0.05}", kSult}), h.Number("ax", {"65", "12", "0.05", kSult}), 1e-12);
}

TEST_F(CertainAndRates, ArraysOfChangingRatesAsPreparedSeries) {
    // Spot rates of 4% to five years, 6% beyond: yearly rates and (time,
    // rate) rows agree.
    const double rows = h.Number("ac", {"10", "1", "{0,0.04;5,0.06}"});
    EXPECT_NEAR(h.Number("ac", {"10", "1", "{0.04;0.04;0.04;0.04;0.04;0.06;0.06;0.06;0.06;0.06;0.06}"}), rows, 1e-12);
    double expected = 0;
    for (int k = 0; k < 10; ++k) expected += std::pow(k < 5 ? 1.04 : 1.06, -k);
    EXPECT_NEAR(rows, expected, 1e-12);
}

// The first time of a (time, rate) array names the timing: -2 forward rates
// (4% for years 0-5, then 6% compounded on from there), -1 late spot rates
// (the payment at year 5 still discounted at 4% for five years), and an "@"
// header before the timing row leaves it the first data row.
TEST_F(CertainAndRates, ForwardAndLateSpotRateArrays) {
    const auto forward = [](int k) { return std::pow(1.04, -std::min(k, 5)) * std::pow(1.06, -std::max(k - 5, 0)); };
    const auto lateSpot = [](int k) { return std::pow(k <= 5 ? 1.04 : 1.06, -k); };
    double forwardDue = 0, lateSpotDue = 0;
    for (int k = 0; k < 10; ++k) {
        forwardDue += forward(k);
        lateSpotDue += lateSpot(k);
    }
    const struct {
        const char* rates;
        double expected;
    } cases[] = {
        {"{-2,0.04;5,0.06}", forwardDue},
        {"{-1,0.04;5,0.06}", lateSpotDue},
        {"{\"@\",0;-2,0.04;5,0.06}", forwardDue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rates);
        EXPECT_NEAR(h.Number("ac", {"10", "1", c.rates}), c.expected, 1e-12);
    }
    EXPECT_NEAR(forwardDue, 8.29988656188, 1e-11);
    EXPECT_NEAR(h.Number("ax", {"65", "12", "{-2,0.04;5,0.06}", kSult}), 12.9177398967, 1e-10);
    EXPECT_EQ(h.Call("ac", {"10", "1", "{-3,0.04;5,0.06}"}), Value::Error(15));
}

// The deferred certain annuity reads its rates over the deferral and the
// payments: spot rates of 5% to year 5 and 10% from year 6 discount the
// payments at years 10 to 14 at 10% (read over the term alone, the rates
// would stop at year 5 and 5% would apply beyond).
// Late spot steps (kept a tolerance after their times) half a tolerance
// after payment dates: every step is read alike, all as at the payment or
// all after it, so the value is that of a start a little earlier (every
// step at the payment) or a little later (every step after it), to the
// 1e-11 or so that the start itself moves it; the two readings lie 1e-3
// apart.
TEST_F(CertainAndRates, LateSpotStepsHalfAToleranceFromPaymentsReadAlike) {
    const char* rates = "{-1,0.06;2,0.01;3,0.03;4,0.02;7,0.04}";
    const char* table = "\"Standard Ultimate Life Table\"";
    struct Row {
        const char* function;
        const char* m;
    } rows[] = {{"nAAx", "1"}, {"nax", "1"}, {"nAAx", "3"}, {"nax", "3"}, {"nAAx", "12"}, {"nax", "12"}};
    for (const Row& r : rows) {
        const auto at = [&](const char* start) { return h.Number(r.function, {"65", start, r.m, rates, table, "0"}); };
        const double edge = at("-4.999999998418843");
        const double stepsAt = at("-4.999999999999");
        const double stepsAfter = at("-4.999999997");
        const bool alike =
            std::fabs(edge - stepsAt) < 1e-9 * stepsAt || std::fabs(edge - stepsAfter) < 1e-9 * stepsAfter;
        EXPECT_TRUE(alike) << r.function << " m = " << r.m << ": " << edge << ", every step at " << stepsAt
                           << ", every step after " << stepsAfter;
    }
}

TEST_F(CertainAndRates, DeferredCertainReadsRatesOverDeferralAndTerm) {
    std::string rates = "{";
    for (int year = 0; year < 20; ++year) rates += std::string(year ? ";" : "") + (year <= 5 ? "0.05" : "0.1");
    rates += "}";
    double expected = 0;
    for (int k = 10; k < 15; ++k) expected += std::pow(1.1, -k);
    EXPECT_NEAR(h.Number("nac", {"10", "5", "1", rates.c_str()}), expected, 1e-12);
}

// A shifted column keeps every year inside the horizon: vn over 5 years
// shifted by 3 reads the spot rates to year 8, the last two at 10%, and
// discounts from year 3 to year 8 (dropping the last two years would leave
// 5% there).
TEST_F(CertainAndRates, ShiftedYearlyRatesKeepTheirLastYears) {
    const char* shifted = "{\"@\";3;0.05;0.05;0.05;0.05;0.05;0.05;0.05;0.1;0.1}";
    EXPECT_NEAR(h.Number("vn", {"5", shifted}), std::pow(1.05, 3) / std::pow(1.1, 8), 1e-12);
}

// The issue's rows: an "@" shift 1.25 tolerances before a spot step, or
// 0.75 after a late spot one, is in the step's segment as `vn` reads it
// there, and the array discounts from the shift at the step's rate.
TEST_F(CertainAndRates, AShiftAtTheReachOfAStepDiscountsFromIt) {
    const char* spot = "{\"@\",3.999999996047106;0,0.05;4,0.1}";
    const char* late = "{\"@\",4.0000000023717365;-1,0.05;4,0.1}";
    const struct {
        const char* function;
        std::vector<const char*> args;
        double expected;
    } rows[] = {
        {"vn", {"0", spot}, 1.0},
        {"ac", {"2", "1", spot}, 1.0 + 1.0 / 1.1},
        {"nax", {"65", "0", "1", spot, kSult}, h.Number("nax", {"65", "0", "1", "{\"@\",4;0,0.05;4,0.1}", kSult})},
        {"vn", {"0", late}, 1.0},
        {"vn", {"1", late}, 1.0 / 1.1},
    };
    for (const auto& row : rows) {
        std::vector<Value> args;
        for (const char* a : row.args) args.push_back(qn::host::ParseValue(a));
        const Value v = h.Call(row.function, args);
        ASSERT_EQ(v.kind, Value::Kind::Num) << row.function << " " << row.args.back();
        EXPECT_NEAR(v.num, row.expected, 2e-15 * row.expected) << row.function << " " << row.args.back();
    }
    EXPECT_NEAR(rows[2].expected, 9.24455130252042, 1e-13);
}

// The shift beside or below "@" is read as numbers are: a Boolean and a
// numeric text give their number (refusals_test has the cells that give
// none).
TEST_F(CertainAndRates, TheShiftReadsAsANumber) {
    const struct {
        const char* shifted;
        const char* same;
    } rows[] = {
        {"{\"@\",TRUE;0,0.05;1,0.1}", "{\"@\",1;0,0.05;1,0.1}"},
        {"{\"@\",FALSE;0,0.05;1,0.1}", "{0,0.05;1,0.1}"},
        {"{\"@\";\"2\";0.05;0.06;0.07;0.08}", "{\"@\";2;0.05;0.06;0.07;0.08}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shifted);
        EXPECT_EQ(h.Number("ac", {"3", "1", row.shifted}), h.Number("ac", {"3", "1", row.same}));
        EXPECT_EQ(h.Number("vn", {"3", "0.05", row.shifted}), h.Number("vn", {"3", "0.05", row.same}));
    }
}

// An array with an "@" header of N years discounts from N: `vn 0` is 1 and
// each payment of `ac` and `nax` at t takes P(0, N + t) / P(0, N) of the
// array without the header, as `vn` reads it, for N anywhere and within two
// tolerances of a step (a few ulps either side of the edges of the
// lookup's reach). Where N + t itself falls on the edge of a later step (to
// its rounding, `vn` a few ulps either side apart) either reading counts.
TEST_F(CertainAndRates, AnArrayShiftedByAtDiscountsFromTheShift) {
    struct Array {
        const char* name;
        std::vector<std::pair<double, double>> rows;  // (time, rate); one column: years from 0
        bool oneColumn;
    } arrays[] = {
        {"one column", {{0, 0.05}, {1, 0.05}, {2, 0.06}, {3, 0.045}, {4, 0.1}, {5, 0.1}, {6, 0.03}}, true},
        {"spot", {{0, 0.05}, {4, 0.1}, {7.5, 0.02}}, false},
        {"late spot", {{-1, 0.05}, {4, 0.1}, {7.5, 0.02}}, false},
    };
    const auto array = [](const Array& a, bool header, double n) {
        std::vector<Value> items;
        const int columns = a.oneColumn ? 1 : 2;
        if (header) {
            items.push_back(Value::Text(std::string_view("@")));
            items.push_back(Value::Number(n));
        }
        for (const auto& [time, rate] : a.rows) {
            if (!a.oneColumn) items.push_back(Value::Number(time));
            items.push_back(Value::Number(rate));
        }
        const int rows = static_cast<int>(items.size()) / columns;
        return Value::Array(rows, columns, std::move(items));
    };
    const auto vn = [&](double t, const Value& rates) {
        const Value v = h.Call("vn", {Value::Number(t), rates});
        return v.kind == Value::Kind::Num ? v.num : std::nan("");
    };
    // Survival of a life aged 65 to each payment, for nax.
    std::vector<double> survival;
    for (int k = 0; k <= 60; ++k)
        survival.push_back(h.Number("nEx", {"65", std::to_string(k).c_str(), "0", kSult}));
    // Every sum the payments' readings can give: one reading a payment, two
    // where N + t lies on an edge.
    const auto sums = [&](const Value& plain, double n, const std::vector<double>& times,
                          const std::vector<double>& weights) {
        std::vector<double> totals{0.0};
        const double atN = vn(n, plain);
        for (std::size_t k = 0; k < times.size(); ++k) {
            double below = n + times[k], above = n + times[k];
            for (int u = 0; u < 8; ++u) {
                below = std::nextafter(below, -HUGE_VAL);
                above = std::nextafter(above, HUGE_VAL);
            }
            const double lo = vn(below, plain) / atN, hi = vn(above, plain) / atN;
            std::vector<double> readings{vn(n + times[k], plain) / atN};
            if (std::fabs(lo - hi) > 1e-12 * lo) readings = {lo, hi};
            std::vector<double> next;
            for (double total : totals)
                for (double reading : readings) next.push_back(total + weights[k] * reading);
            totals = next;
        }
        return totals;
    };
    const auto oneOf = [](double value, const std::vector<double>& totals) {
        for (double total : totals)
            if (std::fabs(value - total) <= 1e-13 * total) return true;
        return false;
    };
    std::vector<double> yearly, monthly, yearlyWeights, monthlyWeights;
    for (int k = 0; k < 10; ++k) yearly.push_back(k), yearlyWeights.push_back(1.0);
    for (int k = 0; k < 24; ++k) monthly.push_back(k / 12.0), monthlyWeights.push_back(1.0 / 12);
    std::vector<double> lifetime(survival.size());
    for (std::size_t k = 0; k < lifetime.size(); ++k) lifetime[k] = static_cast<double>(k);

    std::mt19937_64 random(314159);
    std::uniform_real_distribution<double> within(-2.0, 2.0), anywhere(0.0, 9.0);
    std::uniform_int_distribution<int> ulps(-4, 4);
    for (const Array& a : arrays) {
        SCOPED_TRACE(a.name);
        std::vector<double> shifts;
        for (const double step : {4.0, 7.5})
            for (double offset : {-1.5, -1.25, -1.0, -0.5, 0.0, 0.5, 0.75, 1.0, 1.5, within(random)}) {
                double n = step + offset * kEps;
                const int k = ulps(random);
                for (int u = 0; u < std::abs(k); ++u) n = std::nextafter(n, k * HUGE_VAL);
                shifts.push_back(n);
            }
        for (std::size_t k = 0, near = shifts.size(); k < near; ++k) shifts.push_back(anywhere(random));
        // P(0, T) from the array without its header. A column is read as
        // its (year, rate) rows, which give the same readings.
        const Value plain = array({a.name, a.rows, false}, false, 0.0);
        for (const double n : shifts) {
            SCOPED_TRACE(testing::Message() << "@ " << std::setprecision(17) << n);
            const Value shifted = array(a, true, n);
            EXPECT_EQ(vn(0.0, shifted), 1.0);
            const Value ac = h.Call("ac", {Value::Number(10), Value::Number(1), shifted});
            const Value acMonthly = h.Call("ac", {Value::Number(2), Value::Number(12), shifted});
            const Value nax = h.Call("nax", {Value::Number(65), Value::Number(0), Value::Number(1), shifted,
                                             qn::host::ParseValue(kSult)});
            EXPECT_TRUE(oneOf(ac.num, sums(plain, n, yearly, yearlyWeights))) << "ac 10 1: " << ac.ToText();
            EXPECT_TRUE(oneOf(acMonthly.num, sums(plain, n, monthly, monthlyWeights)))
                << "ac 2 12: " << acMonthly.ToText();
            EXPECT_TRUE(oneOf(nax.num, sums(plain, n, lifetime, survival))) << "nax 65 0 1: " << nax.ToText();
        }
    }
}

// The factors of years 0 to years - 1 that a one-column cost-of-living
// array gives, written from the words of the page ("Cost-of-living
// increases") and nothing of the add-in's: fewer than 31 values that, after
// any leading zeros, all lie within -0.25..0.25 are increases (row k's
// raises the payments from anniversary k + 1 on); a first value outside
// that band followed only by values within it is a starting factor (nothing
// is paid before its year) then increases (row k's from year k on);
// otherwise each value is the factor of its year. Past the last row its
// last increase (or factor) goes on. `defined` gets the years the rows
// themselves give, before anything goes on.
std::vector<double> ColumnFactors(const std::vector<double>& v, int years, int& defined) {
    const auto inBand = [](double x) { return std::fabs(x) <= 0.25; };
    const int n = static_cast<int>(v.size());
    int lead = 0;
    while (lead < n && v[lead] == 0) ++lead;
    const bool fewValues = n < 31;
    const bool restInBand = std::all_of(v.begin() + std::min(lead + 1, n), v.end(), inBand);
    std::vector<double> f(years);
    if (fewValues && restInBand && (lead == n || inBand(v[lead]))) {
        defined = n + 1;
        double factor = 1;
        for (int k = 0; k < years; ++k) {
            f[k] = factor;
            factor *= 1 + v[std::min(k, n - 1)];
        }
    } else if (fewValues && restInBand) {
        defined = n;
        const double last = n - 1 > lead ? v[n - 1] : 0.0;  // a start in the last row goes on level
        for (int k = lead; k < years; ++k) f[k] = k == lead ? v[lead] : f[k - 1] * (1 + (k < n ? v[k] : last));
    } else {
        defined = n;
        for (int k = 0; k < years; ++k) f[k] = v[std::min(k, n - 1)];
    }
    return f;
}

// A one-column array is its (year, value) rows: the two forms give one
// value at every time, interest and cost of living, with and without an
// "@" shift, in vn, ac, nac and a temporary life annuity (which reads
// whole columns), whatever part of the column a call's term keeps. Half the times lie within a few tolerances or a few
// ulps of a whole year of the array's clock, a third of those in the 1.5
// tolerances before the year from which the lookup takes its step (a column
// cut at the whole years of the horizon leaves that year out). The
// cost-of-living columns take every everyday shape: factors (negative ones
// too), yearly increases, a starting factor then increases, any of these
// after leading zeros (a deferred start), a reduced first benefit, a start
// and increases followed by a later factor, 31 rows or more of increases,
// and zeros alone; band edges (+-0.25) among the increases. The two-column
// form holds the factors the page's words give the whole column; the
// calls' times stay within the years the rows give, where the forms agree
// without going on past the last row.
TEST_F(CertainAndRates, OneColumnArraysReadAsTheirTwoColumnForm) {
    std::mt19937_64 random(1050003);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const auto integer = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // An "@" header: two rows of a column, one row of two columns.
    const auto header = [](std::vector<Value>& items, bool oneColumn, double n) {
        items.push_back(Value::Text(std::string_view("@")));
        items.push_back(Value::Number(n));
        return oneColumn ? 2 : 1;
    };
    const auto column = [&](const std::vector<double>& values, bool shifted, double n) {
        std::vector<Value> items;
        int rows = shifted ? header(items, true, n) : 0;
        for (double v : values) items.push_back(Value::Number(v)), ++rows;
        return Value::Array(rows, 1, std::move(items));
    };
    const auto twoColumns = [&](const std::vector<double>& factors, bool shifted, double n) {
        std::vector<Value> items;
        int rows = shifted ? header(items, false, n) : 0;
        for (std::size_t k = 0; k < factors.size(); ++k, ++rows) {
            items.push_back(Value::Number(static_cast<double>(k)));
            items.push_back(Value::Number(factors[k]));
        }
        return Value::Array(rows, 2, std::move(items));
    };
    // A time of the array's clock near a whole year.
    const auto nearYear = [&](int k) {
        switch (integer(0, 2)) {
            case 0: return k + uniform(-1.5, -1.0) * kEps;
            case 1: return k + uniform(-3.0, 3.0) * kEps;
            default: {
                double t = k;
                const int ulps = integer(-8, 8);
                for (int u = 0; u < std::abs(ulps); ++u) t = std::nextafter(t, ulps * HUGE_VAL);
                return t;
            }
        }
    };
    const auto increase = [&] {
        const int edge = integer(0, 9);
        return edge == 0 ? 0.25 : edge == 1 ? -0.25 : uniform(-0.05, 0.1);
    };
    const auto factor = [&] { return uniform(0.3, 3.0) * (integer(0, 3) == 0 ? -1 : 1); };
    enum Shape {
        kFactors, kIncreases, kStartThenIncreases, kZerosThenIncreases, kZerosThenStart, kZerosThenFactors,
        kReducedFirst, kLaterFactor, kLongIncreases, kZeros, kShapes
    };
    for (int trial = 0; trial < 400; ++trial) {
        const int shape = trial % kShapes;
        const int n = shape == kLongIncreases ? integer(31, 40) : integer(3, 9);  // rows
        std::vector<double> rates(n), cola(n);
        for (double& r : rates) r = uniform(-0.02, 0.12);
        const int zeros = integer(1, n - 2);
        for (int k = 0; k < n; ++k) {
            switch (shape) {
                case kFactors: cola[k] = factor(); break;
                case kIncreases: case kLongIncreases: cola[k] = increase(); break;
                case kStartThenIncreases: cola[k] = k == 0 ? factor() : increase(); break;
                case kZerosThenIncreases: cola[k] = k < zeros ? 0.0 : increase(); break;
                case kZerosThenStart: cola[k] = k < zeros ? 0.0 : k == zeros ? factor() : increase(); break;
                case kZerosThenFactors: cola[k] = k < zeros ? 0.0 : k == zeros ? factor() : cola[k - 1]; break;
                case kReducedFirst: cola[k] = k == 0 ? uniform(0.05, 0.9) : 1.0; break;
                case kLaterFactor: cola[k] = k == 0 ? factor() : k == zeros + 1 ? factor() : increase(); break;
                default: cola[k] = 0.0; break;
            }
        }
        int defined = 0;
        const std::vector<double> factors = ColumnFactors(cola, n + 1, defined);
        const bool shifted = integer(0, 1) == 1;
        double shift = 0.0;
        if (shifted) shift = integer(0, 1) == 1 ? nearYear(integer(0, n - 2)) : uniform(0.0, n - 2.0);
        shift = std::max(shift, 0.0);
        // The time of the calls, on the array's clock: within the years the
        // rows give and at most about six years on from the shift.
        const int lastYear = std::min(defined - 1, static_cast<int>(std::ceil(shift)) + 6);
        const double at = integer(0, 1) == 1 ? nearYear(integer(static_cast<int>(std::ceil(shift)), lastYear))
                                             : uniform(shift, static_cast<double>(lastYear));
        const double t = std::max(at - shift, 0.0);
        const Value rateOne = column(rates, shifted, shift), colaOne = column(cola, shifted, shift);
        const Value rateTwo = twoColumns(rates, shifted, shift), colaTwo = twoColumns(factors, shifted, shift);
        const double m = std::array{1.0, 2.0, 4.0, 12.0}[integer(0, 3)];
        const double deferred = uniform(0.0, t);
        const Value flat = Value::Number(0.04);
        const Value immediate = Value::Boolean(integer(0, 1) == 1);
        const Value age = Value::Number(uniform(60.0, 75.0)), table = qn::host::ParseValue(kSult);
        const auto calls = [&](const Value& r, const Value& c) {
            return std::vector<Value>{
                h.Call("vn", {Value::Number(t), r}),
                h.Call("vn", {Value::Number(t), flat, c}),
                h.Call("vn", {Value::Number(t), r, c}),
                h.Call("ac", {Value::Number(t), Value::Number(m), r, c, immediate}),
                h.Call("nac", {Value::Number(deferred), Value::Number(t - deferred), Value::Number(m), r, c}),
                h.Call("axn", {age, Value::Number(t), Value::Number(m), r, table, Value::MissingArg(), c}),
            };
        };
        const std::vector<Value> one = calls(rateOne, colaOne), two = calls(rateTwo, colaTwo);
        // The forms keep different years beyond the horizon, which some of
        // the payment loops tell apart (a level schedule or not), to the
        // last few bits of the payments (factors of either sign near 1 make
        // sums well below them).
        for (std::size_t i = 0; i < one.size(); ++i) {
            ASSERT_EQ(two[i].kind, Value::Kind::Num) << two[i].ToText();
            ASSERT_EQ(one[i].kind, Value::Kind::Num) << one[i].ToText();
            const double tolerance = i + 1 == one.size() ? 1e-14 : 4e-15;
            EXPECT_NEAR(one[i].num, two[i].num, tolerance * std::max(std::fabs(two[i].num), 1.0))
                << std::setprecision(17) << "call " << i << " at t = " << t << ", shift " << (shifted ? shift : -1.0)
                << ", m = " << m << ", deferred " << deferred << ", shape " << shape << ", rates "
                << rateOne.ToText() << ", cola " << colaOne.ToText();
        }
    }
}

// A short term keeps the first years of a column, and they read as the
// whole column reads: {0;0;1;1;1} holds factors (none in years 0 and 1),
// so do {0.2;0.2;1;1} (0.2 a year for two years), {1;0.05;0.05;2} (year 1's
// is 0.05), {0.1;0.1;0.1;2} (rates then a later factor) and
// {0;0;0;0;1.14;1.14;1.14} (nothing before year 4), also behind an "@"
// shift; the first years of increases, of a start then increases, and of
// zeros before either still read so. A cell that holds no number ends the
// column: the rows after it take no part in its reading.
TEST_F(CertainAndRates, AShortTermReadsTheFirstYearsAsTheWholeColumn) {
    const struct {
        std::vector<const char*> call;
        double expected;
    } rows[] = {
        {{"vn", "1", "0", "{0;0;1;1;1}"}, 0.0},
        {{"ac", "1", "1", "0", "{0;0;1;1;1}"}, 0.0},
        {{"ac", "2", "1", "0", "{0;0;1;1;1}"}, 0.0},
        {{"ac", "3", "1", "0", "{0;0;1;1;1}"}, 1.0},
        {{"ac", "1", "12", "0", "{0.2;0.2;1;1}"}, 0.2},
        {{"ac", "1.5", "4", "0", "{0.2;0.2;1;1}"}, 0.3},
        {{"vn", "1", "0", "{1;0.05;0.05;2}"}, 0.05},
        {{"ac", "2", "1", "0", "{0.1;0.1;0.1;2}"}, 0.2},
        {{"ac", "3.97", "12", "0", "{0;0;0;0;1.14;1.14;1.14}"}, 0.0},
        {{"vn", "0", "0", "{\"@\";1;0;0;1;1;1}"}, 0.0},
        {{"vn", "1", "0", "{\"@\";1;0;0;1;1;1}"}, 1.0},
        {{"nac", "1", "1", "1", "0", "{0;0;1;1;1}"}, 0.0},
        {{"ac", "1", "1", "0", "{0.1;0.1;0.1}"}, 1.0},
        {{"vn", "1", "0", "{3;0.05;0.1}"}, 3.15},
        {{"vn", "1", "0", "{0;0;0.02;0.03}"}, 1.0},
        {{"vn", "1", "0", "{0;0;2;0.1}"}, 0.0},
        {{"vn", "2", "0", "{0;0;2;0.1;0.1}"}, 2.0},
        {{"ac", "1", "1", "0", "{0.1;0.1;\"x\";5}"}, 1.0},
        {{"ac", "3", "1", "0", "{0.1;0.1;\"x\";5}"}, 3.31},
    };
    for (const auto& row : rows) {
        std::vector<Value> args;
        for (std::size_t i = 1; i < row.call.size(); ++i) args.push_back(qn::host::ParseValue(row.call[i]));
        const Value v = h.Call(row.call[0], args);
        ASSERT_EQ(v.kind, Value::Kind::Num) << row.call[0] << " " << row.call[1] << " " << v.ToText();
        EXPECT_NEAR(v.num, row.expected, 1e-14) << row.call[0] << " " << row.call[1] << " " << row.call.back();
    }
}

// The reversion's benefit schedule is read as any cost-of-living argument:
// a one-column schedule gives the pairs of its two-column form, the factors
// the page's words give the whole column, run on past its rows.
TEST_F(CertainAndRates, OneColumnBenefitSchedulesReadAsTheirTwoColumnForm) {
    const struct {
        std::vector<double> column;
        double shift;  // an "@" header when above 0
    } schedules[] = {
        {{0, 0, 1, 1, 1}, 0},  {{0.2, 0.2, 1, 1}, 0},   {{1, 0.05, 0.05, 2}, 0},   {{0, 0, 2, 0.03}, 0},
        {{0.02, 0.02, 0.03}, 0}, {{3, 0.05, 0.1}, 0}, {{0, 0, 1, 1, 1}, 1.5}, {{0, 0.02, 0.25}, 2},
    };
    const auto call = [&](const Value& benefits) {
        std::vector<Value> args;
        for (const char* a : {"65", "65", "65", "62", "62", "62", "0", "0", "100", "121", "121", "12"})
            args.push_back(qn::host::ParseValue(a));
        args.push_back(benefits);
        for (const char* a : {"0.05", kSult, kSult, "FALSE"}) args.push_back(qn::host::ParseValue(a));
        return h.Call("ReversionAnnuity", args);
    };
    for (const auto& s : schedules) {
        int defined = 0;
        const std::vector<double> factors = ColumnFactors(s.column, 80, defined);
        std::vector<Value> one, two;
        if (s.shift > 0) {
            for (auto* items : {&one, &two}) items->push_back(Value::Text(std::string_view("@")));
            one.push_back(Value::Number(s.shift));
            two.push_back(Value::Number(s.shift));
        }
        for (double v : s.column) one.push_back(Value::Number(v));
        for (std::size_t k = 0; k < factors.size(); ++k) {
            two.push_back(Value::Number(static_cast<double>(k)));
            two.push_back(Value::Number(factors[k]));
        }
        const int header = s.shift > 0 ? 1 : 0;
        const Value a = call(Value::Array(static_cast<int>(one.size()), 1, one));
        const Value b = call(Value::Array(static_cast<int>(factors.size()) + header, 2, two));
        SCOPED_TRACE(Value::Array(static_cast<int>(one.size()), 1, one).ToText());
        ASSERT_EQ(a.kind, Value::Kind::Multi) << a.ToText();
        ASSERT_EQ(b.kind, Value::Kind::Multi) << b.ToText();
        ASSERT_EQ(a.items.size(), b.items.size());
        for (std::size_t k = 0; k < a.items.size(); ++k)
            EXPECT_NEAR(a.items[k].num, b.items[k].num, 1e-13 * std::fabs(b.items[k].num)) << "value " << k;
    }
}

TEST_F(CertainAndRates, CostOfLivingForms) {
    const double flat = h.Number("ac", {"10", "1", "0.05", "0.03"});
    EXPECT_NEAR(h.Number("ac", {"10", "1", "0.05", "{0.03;0.03;0.03;0.03;0.03;0.03;0.03;0.03;0.03;0.03}"}), flat,
                1e-12);
    std::string factors = "{";
    for (int year = 0; year <= 10; ++year)
        factors += (year ? ";" : "") + std::to_string(year) + "," + std::to_string(std::pow(1.03, year));
    factors += "}";
    EXPECT_NEAR(h.Number("ac", {"10", "1", "0.05", factors.c_str()}), flat, 1e-6);
    // Dates in the time column count from the valuation date (1 January 2025).
    EXPECT_NEAR(h.Number("ac", {"10", "1", "0.05", "{0,1;46023,2}", "@missing", "45658"}),
                h.Number("ac", {"10", "1", "0.05", "{0,1;1,2}"}), 1e-12);
    // A constant factor multiplies every payment.
    EXPECT_NEAR(h.Number("ac", {"10", "1", "0.05", "1.5"}), 1.5 * h.Number("ac", {"10", "1", "0.05"}), 1e-12);
}

TEST_F(CertainAndRates, StoredSeriesByNameMatchesItsRecord) {
    const char* query = "\"Sample Yield Curve >= 1/15/2020\"";
    const double value = h.Number("ax", {"65", "12", query, kSult});
    auto getRate = h.Export<GetRate>("qn_GetRateFromInterestSeries");
    auto ax = h.Export<QnxAx>("qnx_ax");
    ASSERT_TRUE(getRate && ax);
    alignas(8) unsigned char record[16432];
    double shift = 0;
    ASSERT_TRUE(getRate(u"Sample Yield Curve >= 1/15/2020", &shift, record));
    const double noCola[4] = {0, 0, 1, 0};
    EXPECT_DOUBLE_EQ(value, ax(65, 12, record + 16, u"Standard Ultimate Life Table", -1, noCola, false, nullptr));
    EXPECT_EQ(h.Call("ax", {"65", "12", "\"No Such Series >= 1/15/2020\"", kSult}), Value::Error(15));
    // A stored series: the solver finds the one rate worth the same.
    const Value rate = h.Call("ax", {"65", "12", query, kSult, "@missing", "@missing", "@missing", "@missing", "-1"});
    ASSERT_EQ(rate.kind, Value::Kind::Num);
    EXPECT_NEAR(h.Number("ax", {"65", "12", std::to_string(rate.num).c_str(), kSult}) / value, 1.0, 1e-5);
}

}  // namespace
}  // namespace annuitytest
