// Shifted cost-of-living schedules of every length the readers take: the
// "@" header of a COLA array, the shift a C caller hands the preparation
// and the monthly shift of the reversionary annuity's general path move
// the whole schedule, so rows that no payment reaches change nothing. The
// values grow by 2% a year (a level array cannot show a segment left at
// its old time), and each answer is held against the same call over the
// shortest array that reaches every payment, the same call without the
// shift (the array cut at its new time 0) and, where a sum is short enough
// to write here, a hand value.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "include/quennex.h"
#include "tests/worksheet/annuity/annuity_host_fixture.h"

namespace {
using annuitytest::kSult;
using annuitytest::SharedHost;
using qn::host::Value;

// Lengths on both sides of 151 segments, and the longest array the
// readers take.
const int kRows[] = {120, 151, 152, 153, 300, 2411};

double Growth(int k) { return std::pow(1.02, k); }

// One column: an "@" header shifting by `shift` years (none when negative),
// then 1.02^(k + from) for k = 0, 1, ...; `rows` in all.
Value GrowingColumn(int rows, int shift, int from = 0) {
    std::vector<Value> items;
    if (shift >= 0) items = {Value::Text(std::string_view("@")), Value::Number(shift)};
    for (int k = 0; items.size() < static_cast<std::size_t>(rows); ++k) items.push_back(Value::Number(Growth(k + from)));
    return Value::Array(rows, 1, std::move(items));
}

// Two columns: an "@" header shifting by half a year, then (0.25 + 0.4k,
// 1.02^k); `rows` in all.
Value GrowingPairs(int rows) {
    std::vector<Value> items = {Value::Text(std::string_view("@")), Value::Number(0.5)};
    for (int k = 0; items.size() < 2 * static_cast<std::size_t>(rows); ++k) {
        items.push_back(Value::Number(0.25 + 0.4 * k));
        items.push_back(Value::Number(Growth(k)));
    }
    return Value::Array(rows, 2, std::move(items));
}

// l(x) of the Standard Ultimate Life Table (Makeham), linear within a year.
double Lx(double x) {
    constexpr double A = 0.00022, B = 0.0000027, c = 1.124;
    const auto whole = [&](int age) {
        return age > 120 ? 0.0
                         : 1e6 * std::exp(-A * (age - 20) - B * std::pow(c, 20) * (std::pow(c, age - 20) - 1) / std::log(c));
    };
    const int k = static_cast<int>(std::floor(x + 1e-12));
    return whole(k) + (x - k) * (whole(k + 1) - whole(k));
}

// The life annuity-due at 65, m payments a year at 5%, each scaled by
// cola(t) at its time t.
template <class Cola>
double LifeAnnuityByHand(int m, Cola cola) {
    double sum = 0.0;
    for (int j = 0; j < 56 * m; ++j) {
        const double t = double(j) / m;
        sum += std::pow(1.05, -t) * Lx(65 + t) / Lx(65) * cola(t) / m;
    }
    return sum;
}

// The factor of the pairs (0.25 + 0.4k, 1.02^k) shifted by half a year at
// time t: the last k with 0.4k - 0.25 at most t.
double PairsFactor(double t) { return Growth(static_cast<int>(std::floor((t + 0.25) / 0.4 + 1e-9))); }

double MonthlyCertainByHand() {
    double sum = 0.0;
    for (int j = 0; j < 120; ++j) sum += std::pow(1.05, -j / 12.0) * PairsFactor(j / 12.0) / 12.0;
    return sum;
}

double Number(const Value& v) {
    EXPECT_EQ(v.kind, Value::Kind::Num) << v.ToText();
    return v.kind == Value::Kind::Num ? v.num : std::nan("");
}

// A function of every family, its arguments as on the host's command line
// with "COLA" where the array goes.
struct Family {
    const char* function;
    std::vector<const char*> arguments;
    int shift;
    double hand;  // NaN where the sum is not written here
};

Value CallWith(const Family& f, const Value& cola) {
    std::vector<Value> args;
    for (const char* a : f.arguments) args.push_back(std::string_view(a) == "COLA" ? cola : qn::host::ParseValue(a));
    return SharedHost().Call(f.function, args);
}

TEST(ColaShift, HeaderShiftMovesEveryRowOfAColumn) {
    const double none = std::nan("");
    const Family families[] = {
        {"vn", {"10", "0.05", "COLA"}, 5, Growth(15) / std::pow(1.05, 10)},
        {"ax", {"65", "1", "0.05", kSult, "@missing", "COLA"}, 2,
         LifeAnnuityByHand(1, [](double t) { return Growth(static_cast<int>(t) + 2); })},
        {"ax", {"65", "12", "0.05", kSult, "@missing", "COLA"}, 5,
         LifeAnnuityByHand(12, [](double t) { return Growth(static_cast<int>(std::floor(t + 1e-9)) + 5); })},
        {"nac", {"5", "10", "12", "0.05", "COLA"}, 5, none},
        {"nEx", {"65", "10", "0.05", kSult, "@missing", "@missing", "COLA"}, 5, none},
        {"axn", {"65", "10", "12", "0.05", kSult, "@missing", "COLA"}, 5, none},
        {"mnax", {"65", "5", "10", "12", "0.05", kSult, "@missing", "@missing", "COLA"}, 5, none},
        {"axc", {"65", "5", "12", "0.05", kSult, "@missing", "COLA"}, 5, none},
        {"axy", {"65", "62", "12", "0.05", kSult, kSult, "@missing", "@missing", "COLA"}, 5, none},
        {"LSA", {"65", "62", "12", "1", "0.5", "0.05", kSult, kSult, "@missing", "@missing", "COLA"}, 5, none},
        {"AAx", {"65", "12", "0.05", kSult, "@missing", "COLA"}, 5, none},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(testing::Message() << f.function << " " << f.arguments[1] << ", shift " << f.shift);
        const double shortest = Number(CallWith(f, GrowingColumn(kRows[0], f.shift)));
        EXPECT_NEAR(shortest, Number(CallWith(f, GrowingColumn(kRows[0], -1, f.shift))), 1e-12 * shortest);
        if (!std::isnan(f.hand)) {
            EXPECT_NEAR(shortest, f.hand, 1e-9 * f.hand);
        }
        for (const int rows : kRows) {
            EXPECT_NEAR(Number(CallWith(f, GrowingColumn(rows, f.shift))), shortest, 1e-12 * shortest) << rows << " rows";
        }
    }
}

TEST(ColaShift, HeaderShiftMovesEveryPairOfTwoColumns) {
    const Family ac{"ac", {"10", "12", "0.05", "COLA"}, 0, MonthlyCertainByHand()};
    const double shortest = Number(CallWith(ac, GrowingPairs(kRows[0])));
    EXPECT_NEAR(shortest, ac.hand, 1e-12 * ac.hand);
    for (const int rows : kRows) {
        EXPECT_NEAR(Number(CallWith(ac, GrowingPairs(rows))), shortest, 1e-12 * shortest) << rows << " rows";
    }
}

// The general path (five years certain) shifts the benefit schedule a
// month for each month of the member's death.
TEST(ColaShift, ReversionShiftsTheWholeBenefitSchedule) {
    const auto reversion = [](const Value& benefits) {
        std::vector<Value> args;
        for (const double v : {50.0, 60.0, 60.0, 47.0, 57.0, 57.0, 0.0, 5.0, 10.0, 120.0, 100.0, 12.0})
            args.push_back(Value::Number(v));
        const Value sult = qn::host::ParseValue(kSult);
        args.insert(args.end(), {benefits, Value::Number(0.05), sult, sult, Value::Boolean(true)});
        return SharedHost().Call("ReversionAnnuity", args);
    };
    const Value shortest = reversion(GrowingColumn(kRows[0], -1));
    ASSERT_EQ(shortest.kind, Value::Kind::Multi) << shortest.ToText();
    ASSERT_EQ(shortest.rows, 151);
    EXPECT_NEAR(shortest.items[1].num, 1.9504801480652, 1e-12);
    for (const int rows : kRows) {
        SCOPED_TRACE(testing::Message() << rows << " rows");
        const Value v = reversion(GrowingColumn(rows, -1));
        ASSERT_EQ(v.kind, Value::Kind::Multi) << v.ToText();
        ASSERT_EQ(v.items.size(), shortest.items.size());
        for (std::size_t k = 0; k < v.items.size(); ++k)
            EXPECT_NEAR(v.items[k].num, shortest.items[k].num, 1e-12 * std::fabs(shortest.items[k].num)) << k;
    }
}

// A C caller's shift: (0.25 + 0.4k, 1.02^k) pairs shifted by half a year,
// and a column of 1.02^k shifted by five years, then the monthly life
// annuity at 65 through qnx_ax.
TEST(ColaShift, PreparationShiftMovesEverySegment) {
    using Prepare = bool (*)(const double*, std::uint16_t, std::uint16_t, qnRateSchedule*, double);
    using Annuity = double (*)(double, std::int16_t, qn_rates, qn_name, double, qn_rates, bool, qnDetailRecord*);
    const auto prepare = SharedHost().Export<Prepare>("qn_PrepareCOLASeries");
    const auto ax = SharedHost().Export<Annuity>("qnx_ax");
    ASSERT_NE(prepare, nullptr);
    ASSERT_NE(ax, nullptr);
    const qnRateSchedule interest[1] = {{0.0, 0.05, 1.0, 0.0}};
    const auto value = [&](int count, int type, double shift) {
        std::vector<double> values;
        for (int k = 0; k < count; ++k) {
            if (type == 2) values.push_back(0.25 + 0.4 * k);
            values.push_back(Growth(k));
        }
        std::vector<qnRateSchedule> cola(static_cast<std::size_t>(count) + 2);
        EXPECT_TRUE(prepare(values.data(), static_cast<std::uint16_t>(count), static_cast<std::uint16_t>(type),
                            cola.data(), shift));
        return ax(65, 12, interest, u"Standard Ultimate Life Table", -1, cola.data(), false, nullptr);
    };
    // The pairs reach the last age of the table from 151 on.
    struct Case {
        int type;
        double shift;
        int shortestCount;
        double hand;
    } cases[] = {
        {2, 0.5, 151, LifeAnnuityByHand(12, PairsFactor)},
        {1, 5.0, 120,
         LifeAnnuityByHand(12, [](double t) { return Growth(static_cast<int>(std::floor(t + 1e-9)) + 5); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", shift " << c.shift);
        const double shortest = value(c.shortestCount, c.type, c.shift);
        EXPECT_NEAR(shortest, c.hand, 1e-9 * c.hand);
        for (const int count : kRows) {
            if (count < c.shortestCount) continue;
            EXPECT_NEAR(value(count, c.type, c.shift), shortest, 1e-12 * shortest) << count;
        }
        EXPECT_NEAR(value(2412, c.type, c.shift), shortest, 1e-12 * shortest);
    }
}

}  // namespace
