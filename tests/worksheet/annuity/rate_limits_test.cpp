// The sizes the interest and cost-of-living readers take into their fixed
// buffers: the largest array is read, one row more is refused with #VALUE!
// before anything is copied.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "include/quennex.h"
#include "tests/worksheet/annuity/annuity_host_fixture.h"

namespace {
using annuitytest::SharedHost;
using qn::host::Value;

// A column of `rows` copies of `value`.
Value Column(int rows, double value) {
    return Value::Array(rows, 1, std::vector<Value>(static_cast<std::size_t>(rows), Value::Number(value)));
}

// (time, value) rows at times 0, 1, 2, ...
Value TimedRows(int rows, double value) {
    std::vector<Value> items;
    for (int r = 0; r < rows; ++r) {
        items.push_back(Value::Number(r));
        items.push_back(Value::Number(value));
    }
    return Value::Array(rows, 2, std::move(items));
}

// A ten-year certain annuity, yearly, with the given interest and cost of living.
Value Ac(const Value& interest, const Value& cola) {
    return SharedHost().Call("ac", {Value::Number(10), Value::Number(1), interest, cola});
}

// (time, value) rows 0.4 years apart: the longest array keeps its times
// below the serial dates.
Value CloseTimedRows(int rows, double value) {
    std::vector<Value> items;
    for (int r = 0; r < rows; ++r) {
        items.push_back(Value::Number(0.4 * r));
        items.push_back(Value::Number(value));
    }
    return Value::Array(rows, 2, std::move(items));
}

struct Shape {
    const char* name;
    Value (*array)(int, double);
};
const Shape kShapes[] = {{"column", Column}, {"(time, value) rows", TimedRows}};
const Shape kColaShapes[] = {{"column", Column}, {"(time, value) rows", CloseTimedRows}};

TEST(RateLimits, InterestArraysOfAtMost511Rows) {
    const Value none = Value::MissingArg();
    const Value flat = Ac(Value::Number(0.05), none);
    ASSERT_EQ(flat.kind, Value::Kind::Num) << flat.ToText();
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(Ac(s.array(511, 0.05), none), flat);
        EXPECT_EQ(Ac(s.array(512, 0.05), none), Value::Error(15));
    }
    // Rates that differ from year to year keep a segment each: a life
    // annuity reads 301 of them.
    const auto ax = [](const Value& interest) {
        return SharedHost().Call("ax", {Value::Number(65), Value::Number(12), interest,
                                        Value::Text(std::string_view("Standard Ultimate Life Table"))});
    };
    const Value level = ax(Value::Number(0.05));
    ASSERT_EQ(level.kind, Value::Kind::Num) << level.ToText();
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        Value rising = s.array(511, 0.05);
        for (int r = 0; r < 511; ++r) rising.items[static_cast<std::size_t>(r * rising.cols + rising.cols - 1)].num += 1e-9 * r;
        const Value v = ax(rising);
        ASSERT_EQ(v.kind, Value::Kind::Num) << v.ToText();
        EXPECT_LT(v.num, level.num);
        EXPECT_NEAR(v.num, level.num, 1e-5 * level.num);
    }
}

// The arguments of a registered function by name, as its registration
// lists them; `cola` for its COLA (or BenefitSchedule) argument.
std::vector<Value> ArgumentsOf(const char* name, const std::map<std::u16string, Value>& byName, const Value& cola) {
    const auto registration = SharedHost().Host().Find(std::u16string(name, name + std::strlen(name)));
    EXPECT_TRUE(registration) << name;
    std::vector<Value> args;
    if (!registration) return args;
    for (std::u16string_view rest = registration->argumentText; !rest.empty();) {
        const std::size_t comma = std::min(rest.find(u','), rest.size());
        const std::u16string argument(rest.substr(0, comma));
        rest.remove_prefix(std::min(comma + 1, rest.size()));
        if (argument == u"COLA" || argument == u"BenefitSchedule") {
            args.push_back(cola);
            continue;
        }
        const auto known = byName.find(argument);
        args.push_back(known == byName.end() ? Value::MissingArg() : known->second);
    }
    return args;
}

// The same answer, numbers to rounding.
void ExpectSame(const Value& got, const Value& expected) {
    ASSERT_EQ(got.kind, expected.kind) << got.ToText() << " for " << expected.ToText();
    if (got.kind == Value::Kind::Multi) {
        ASSERT_EQ(got.items.size(), expected.items.size());
        for (std::size_t k = 0; k < got.items.size(); ++k) ExpectSame(got.items[k], expected.items[k]);
    } else if (got.kind == Value::Kind::Num) {
        EXPECT_NEAR(got.num, expected.num, 1e-12 * std::fabs(expected.num));
    } else {
        EXPECT_EQ(got, expected);
    }
}

// A cost-of-living array of every length the reader takes, 1 to 2411 rows,
// is valued by every function that reads one: a level array of ones values
// as no increase at all, also for payments begun in the past, whose
// schedule is re-based. A 2412-row array is refused.
TEST(RateLimits, CostOfLivingArraysOfEveryLengthUpTo2411Rows) {
    const char* const functions[] = {
        "vn",    "ac",   "nac",   "nEx",   "ax",   "axn",   "nax",    "mnax",   "axc",    "axnc", "naxc",
        "mnaxc", "nExy", "axy",   "naxy",  "axyn", "mnaxy", "axyc",   "axync",  "naxyc",  "mnaxyc", "LSA",
        "nLSA",  "LSAn", "mnLSA", "LSAc",  "LSAnc", "nLSAc", "mnLSAc", "AAx",   "AAxn",   "nAAx", "mnAAx",
        "AAxy",  "AAxyn", "nAAxy", "mnAAxy", "LSI", "LSIn",  "nLSI",   "mnLSI"};
    const Value sult = Value::Text(std::string_view("Standard Ultimate Life Table"));
    std::map<std::u16string, Value> byName = {
        {u"TimeOfPayment", Value::Number(10)}, {u"YearsToPayment", Value::Number(10)},
        {u"YearsPaid", Value::Number(10)},     {u"YearsInsured", Value::Number(10)},
        {u"YearsCertain", Value::Number(5)},   {u"PPY", Value::Number(12)},
        {u"PayMode", Value::Number(12)},       {u"InterestRate", Value::Number(0.05)},
        {u"Age", Value::Number(65)},           {u"Age1", Value::Number(65)},
        {u"Age2", Value::Number(62)},          {u"TableName", sult},
        {u"TableName1", sult},                 {u"TableName2", sult},
        {u"ContinueTo1", Value::Number(0.5)},  {u"ContinueTo2", Value::Number(0.5)}};
    for (const double deferral : {5.0, -2.25}) {
        byName[u"YearsDeferred"] = Value::Number(deferral);
        for (const char* name : functions) {
            SCOPED_TRACE(testing::Message() << name << ", deferral " << deferral);
            const Value level = SharedHost().Call(name, ArgumentsOf(name, byName, Value::MissingArg()));
            if (deferral > 0) {
                EXPECT_EQ(level.kind, Value::Kind::Num) << level.ToText();
            }
            for (const Shape& s : kColaShapes) {
                SCOPED_TRACE(s.name);
                for (const int rows : {1, 151, 152, 153, 2411}) {
                    SCOPED_TRACE(rows);
                    ExpectSame(SharedHost().Call(name, ArgumentsOf(name, byName, s.array(rows, 1.0))), level);
                }
                EXPECT_EQ(SharedHost().Call(name, ArgumentsOf(name, byName, s.array(2412, 1.0))), Value::Error(15));
            }
        }
    }
}

// The same lengths as the benefit schedule of the reversionary annuity,
// on its direct path and, with payments deferred a year, its general path.
TEST(RateLimits, BenefitSchedulesOfEveryLengthUpTo2411Rows) {
    const auto reversion = [](double paymentsStart, const Value& benefits) {
        std::vector<Value> args;
        for (const double v : {50.0, 60.0, 60.0, 47.0, 57.0, 57.0, paymentsStart, 0.0, 10.0, 120.0, 100.0, 12.0})
            args.push_back(Value::Number(v));
        const Value sult = Value::Text(std::string_view("Standard Ultimate Life Table"));
        args.insert(args.end(), {benefits, Value::Number(0.05), sult, sult, Value::Boolean(true)});
        return SharedHost().Call("ReversionAnnuity", args);
    };
    for (const double paymentsStart : {0.0, 1.0}) {
        SCOPED_TRACE(paymentsStart);
        const Value level = reversion(paymentsStart, Value::Number(1));
        ASSERT_EQ(level.kind, Value::Kind::Multi) << level.ToText();
        ASSERT_EQ(level.rows, 151);
        for (const Shape& s : kColaShapes) {
            SCOPED_TRACE(s.name);
            for (const int rows : {1, 151, 152, 153, 2411}) {
                SCOPED_TRACE(rows);
                ExpectSame(reversion(paymentsStart, s.array(rows, 1.0)), level);
            }
            EXPECT_EQ(reversion(paymentsStart, s.array(2412, 1.0)), Value::Error(15));
        }
    }
}

// The core's preparation behind the reader: 2412 entries fit the schedule
// the reader gives, 2413 are refused before any is written.
TEST(RateLimits, CostOfLivingPreparationTakes2412Entries) {
    using Prepare = bool (*)(const double*, std::uint16_t, std::uint16_t, qnRateSchedule*, double);
    const auto prepare = SharedHost().Export<Prepare>("qn_PrepareCOLASeries");
    ASSERT_NE(prepare, nullptr);
    const std::vector<double> values(2 * 2413, 1.0);
    std::vector<qnRateSchedule> out(2414, qnRateSchedule{-1.0, -1.0, -1.0, -1.0});
    EXPECT_TRUE(prepare(values.data(), 2412, 1, out.data(), 0.0));
    EXPECT_EQ(out[2411].originTime, 0.0);
    EXPECT_EQ(out[2412].originTime, -1.0);
    EXPECT_FALSE(prepare(values.data(), 2413, 1, out.data(), 0.0));
}

}  // namespace
