// The sizes the interest and cost-of-living readers take into their fixed
// buffers: the largest array is read, one row more is refused with #VALUE!
// before anything is copied.
#include <cstdint>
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

struct Shape {
    const char* name;
    Value (*array)(int, double);
};
const Shape kShapes[] = {{"column", Column}, {"(time, value) rows", TimedRows}};

TEST(RateLimits, InterestArraysOfAtMost511Rows) {
    const Value none = Value::MissingArg();
    const Value flat = Ac(Value::Number(0.05), none);
    ASSERT_EQ(flat.kind, Value::Kind::Num) << flat.ToText();
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(Ac(s.array(511, 0.05), none), flat);
        EXPECT_EQ(Ac(s.array(512, 0.05), none), Value::Error(15));
    }
}

// Through the worksheet a cost-of-living array is refused past 2411 rows;
// the engine itself takes schedules of at most 152 segments, so 152 rows
// is the longest array that is valued.
TEST(RateLimits, CostOfLivingArraysOfAtMost2411Rows) {
    const Value interest = Value::Number(0.05);
    const Value flat = Ac(interest, Value::MissingArg());
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(Ac(interest, s.array(152, 1.0)), flat);
        EXPECT_EQ(Ac(interest, s.array(2412, 1.0)), Value::Error(15));
    }
    // The core's preparation behind the reader: 2412 entries fit the
    // schedule the reader gives, 2413 are refused before any is written.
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
