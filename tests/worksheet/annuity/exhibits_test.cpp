// Exhibits and single equivalent rates of the annuity functions, called from
// ranges of the stand-in host's sheet.
#include <cmath>
#include <string>

#include "tests/worksheet/annuity/annuity_host_fixture.h"

namespace {
using annuitytest::kSult;
using annuitytest::SharedHost;
using qn::host::Value;

const Value& At(const Value& a, int r, int c) { return a.items[static_cast<std::size_t>(r * a.cols + c)]; }

class Exhibits : public ::testing::Test {
protected:
    void From(int rows, int cols) { qn::host::Host::SetCallerRange(0, 0, rows - 1, cols - 1); }
    void TearDown() override { qn::host::Host::SetCallerRange(0, 0, 0, 0); }
};

TEST_F(Exhibits, AxByYearFromA30By6Range) {
    auto& h = SharedHost();
    From(1, 1);
    const double value = h.Number("ax", {"65", "1", "0.05", kSult});
    From(30, 6);
    const Value a = h.Call("ax", {"65", "1", "0.05", kSult, "@missing", "@missing", "@missing", "@missing", "2"});
    ASSERT_EQ(a.kind, Value::Kind::Multi) << a.ToText();
    ASSERT_GT(a.rows, 30);  // every year to the end of the table, more than the range holds
    ASSERT_EQ(a.cols, 6);
    EXPECT_EQ(At(a, 0, 0).str, u"ax (By Year)");
    EXPECT_EQ(At(a, 0, 1).num, value);
    EXPECT_EQ(At(a, 2, 5).str, u"Expected Present Value");
    EXPECT_EQ(At(a, 3, 1).num, 65.0);
    EXPECT_EQ(At(a, 3, 5).num, value);
    double sum = 0.0;
    int row = 3;
    for (; row < a.rows && At(a, row, 0).kind == Value::Kind::Num; ++row)
        sum += At(a, row, 4).num * std::pow(1.05, -(row - 3));  // payments at the start of each year
    EXPECT_NEAR(sum, value, 1e-10);
    EXPECT_EQ(At(a, row, 5).num, 0.0);
    EXPECT_EQ(At(a, a.rows - 1, 0).str, u"");
}

TEST_F(Exhibits, SingleEquivalentRateOfATwoRateSeries) {
    auto& h = SharedHost();
    From(1, 1);
    for (const char* ppy : {"1", "12"}) {
        SCOPED_TRACE(ppy);
        const double value = h.Number("ac", {"10", ppy, "{0,0.04;5,0.06}"});
        const double rate = h.Number("ac", {"10", ppy, "{0,0.04;5,0.06}", "@missing", "@missing", "@missing", "-1"});
        EXPECT_GT(rate, 0.04);
        EXPECT_LT(rate, 0.06);
        EXPECT_NEAR(h.Number("ac", {"10", ppy, std::to_string(rate).c_str()}) / value, 1.0, 1e-6);
    }
    EXPECT_EQ(h.Number("ax", {"65", "1", "0.05", kSult, "@missing", "@missing", "@missing", "@missing", "-1"}), 0.05);
}

TEST_F(Exhibits, UnknownRequestsAndOneCellSizes) {
    auto& h = SharedHost();
    From(1, 1);
    for (const char* request : {"4", "2000", "-5"})
        EXPECT_EQ(h.Call("ax", {"65", "1", "0.05", kSult, "@missing", "@missing", "@missing", "@missing", request}),
                  Value::Error(42));
    EXPECT_EQ(h.Call("nac", {"5", "10", "1", "0.05", "@missing", "@missing", "@missing", "-4"}),
              Value::Text(std::u16string_view(u"qnExhibit Rows=300 Columns=1")));
    From(300, 1);
    const Value stacked = h.Call("nac", {"5", "10", "1", "0.05", "@missing", "@missing", "@missing", "-4"});
    ASSERT_EQ(stacked.rows, 300);
    EXPECT_EQ(At(stacked, 4, 0).num, 0.0);
    EXPECT_EQ(At(stacked, 5, 0).num, 1.0);
    EXPECT_EQ(At(stacked, 14, 0).num, 1.0);
    EXPECT_NEAR(At(stacked, 151, 0).num, At(stacked, 150, 0).num * 1.05, 1e-12);
}

TEST_F(Exhibits, FailingExhibitCallsLeaveTheDetailPoolIntact) {
    auto& h = SharedHost();
    From(10, 6);
    // More failures than the pool has blocks of a size: a lost record would
    // make the last call wait for ever.
    for (int i = 0; i < 45; ++i) {
        const Value v = h.Call("ax", {"65", "1", "0.05", "\"No Such Table\"", "@missing", "@missing", "@missing",
                                      "@missing", i % 2 ? "1" : "2"});
        EXPECT_EQ(v, Value::Error(15));
    }
    const Value a = h.Call("ax", {"65", "12", "0.05", kSult, "@missing", "@missing", "@missing", "@missing", "3"});
    EXPECT_EQ(a.kind, Value::Kind::Multi);
}

}  // namespace
