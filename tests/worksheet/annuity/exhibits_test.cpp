// Exhibits and single equivalent rates of the annuity functions, called from
// ranges of the stand-in host's sheet.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/worksheet/annuity/annuity_host_fixture.h"

namespace {
using annuitytest::kSult;
using annuitytest::SharedHost;
using qn::host::Value;

const Value& At(const Value& a, int r, int c) { return a.items[static_cast<std::size_t>(r * a.cols + c)]; }

// The first cell of an exhibit that holds a negative zero, as "row, column"
// (a cell shows it as -0), or "" when none does.
std::string NegativeZeroCell(const Value& a) {
    for (int r = 0; r < a.rows; ++r)
        for (int c = 0; c < a.cols; ++c)
            if (At(a, r, c).kind == Value::Kind::Num && At(a, r, c).num == 0.0 && std::signbit(At(a, r, c).num))
                return std::to_string(r) + ", " + std::to_string(c);
    return "";
}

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

// Every kind of exhibit fills the range it is entered over, its own block
// at the top left and its fill beyond it (an empty text, 0 in the cash
// flows), while that padded exhibit holds at most 1,048,576 cells; over a
// larger range it is its own block alone (Excel shows #N/A in the rest).
// The padded exhibit has the exhibit's own columns, or the range's where
// those are more for the certain annuities' quarterly exhibit and cash
// flows: it is that size that counts, so a whole column of an exhibit two
// or more columns wide is past the bound.
TEST_F(Exhibits, PaddedUpToTheBoundLargerRangesSizedByTheirOwnBlock) {
    auto& h = SharedHost();
    struct Kind {
        const char* name;
        std::vector<const char*> args;
        bool rangeColumns;  // grows to the range's columns
        bool zeroFill;      // a cash flow: filled with 0, else with empty texts
    };
    const Kind kinds[] = {
        {"ac", {"10", "12", "0.05", "@missing", "FALSE", "@missing", "1"}, false, false},
        {"ac", {"10", "1", "0.05", "@missing", "@missing", "@missing", "2"}, false, false},
        {"ac", {"10", "4", "0.05", "@missing", "@missing", "@missing", "3"}, true, false},
        {"ac", {"10", "1", "0.05", "@missing", "@missing", "@missing", "-2"}, true, true},
        {"ac", {"10", "4", "0.05", "@missing", "@missing", "@missing", "-3"}, true, true},
        {"nac", {"5", "10", "1", "0.05", "@missing", "@missing", "@missing", "-4"}, false, true},
        {"ax", {"65", "12", "0.05", kSult, "0", "@missing", "FALSE", "@missing", "1"}, false, false},
        {"ax", {"65", "4", "0.05", kSult, "@missing", "@missing", "@missing", "@missing", "3"}, false, false},
        {"ax", {"65", "1", "0.05", kSult, "@missing", "@missing", "@missing", "@missing", "-2"}, false, true},
        {"axy", {"65", "62", "1", "0.05", kSult, kSult, "@missing", "@missing", "@missing", "@missing", "@missing",
                 "1"}, false, false},
        {"LSA", {"65", "62", "1", "1", "0.5", "0.05", kSult, kSult, "@missing", "@missing", "@missing", "@missing",
                 "@missing", "2"}, false, false},
        {"AAx", {"65", "12", "0.05", kSult, "@missing", "@missing", "@missing", "1"}, false, false},
        {"LSI", {"65", "62", "4", "0.05", kSult, kSult, "@missing", "@missing", "@missing", "@missing", "-3"}, false,
         true},
    };
    constexpr std::int64_t kBound = 1048576;
    for (const Kind& kind : kinds) {
        std::vector<Value> args;
        for (const char* a : kind.args) args.push_back(qn::host::ParseValue(a));
        SCOPED_TRACE(std::string(kind.name) + " Request " + kind.args.back());
        From(2, 1);  // not one cell, where a certain annuity answers its size
        const Value own = h.Call(kind.name, args);
        ASSERT_EQ(own.kind, Value::Kind::Multi) << own.ToText();
        const Value fill = kind.zeroFill ? Value::Number(0) : Value::Text(std::u16string_view(u""));
        const int largest = static_cast<int>(kBound / own.cols);  // the most rows its own columns pad to
        // ASSERTs end the range's check alone, so that every range reports.
        const auto check = [&](int rows, int cols) {
            SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(cols));
            const int paddedRows = std::max(rows, own.rows);
            const int paddedCols = kind.rangeColumns ? std::max(cols, own.cols) : own.cols;
            const bool padded = std::int64_t{paddedRows} * paddedCols <= kBound;
            From(rows, cols);
            const Value got = h.Call(kind.name, args);
            ASSERT_EQ(got.kind, Value::Kind::Multi) << (got.items.empty() ? got.ToText() : "");
            ASSERT_EQ(got.rows, padded ? paddedRows : own.rows);
            ASSERT_EQ(got.cols, padded ? paddedCols : own.cols);
            for (int r = 0; r < own.rows; ++r)
                for (int c = 0; c < own.cols; ++c) ASSERT_EQ(At(got, r, c), At(own, r, c)) << r << ", " << c;
            if (got.rows > own.rows) {
                EXPECT_EQ(At(got, own.rows, 0), fill);
                EXPECT_EQ(At(got, got.rows - 1, got.cols - 1), fill);
            }
        };
        // The largest range of one column the exhibit pads, one row more (on
        // the sheet), a whole column and the whole sheet.
        for (const auto& [rows, cols] : {std::pair{largest, 1}, {largest + 1, 1}, {1048576, 1}, {1048576, 16384}})
            if (rows <= 1048576) check(rows, cols);
    }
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

// A Request no exhibit serves is answered after the calculation: #VALUE!
// when it fails (a table that is not found, an unusable rate or
// cost-of-living argument), #N/A only when it succeeds.
TEST_F(Exhibits, UnknownRequestsAnswerAfterTheCalculation) {
    auto& h = SharedHost();
    From(1, 1);
    struct Case {
        const char* name;
        std::vector<const char*> args;
        int error;
    } cases[] = {
        {"ax", {"65", "12", "0.05", "\"No Such Table\"", "@missing", "@missing", "@missing", "@missing", "5"}, 15},
        {"ax", {"65", "12", "0.05", "\"No Such Table\"", "@missing", "@missing", "@missing", "@missing", "-4"}, 15},
        {"ax", {"65", "12", "TRUE", kSult, "@missing", "@missing", "@missing", "@missing", "2000"}, 15},
        {"ac", {"10", "1", "0.05", "{1,2,3}", "@missing", "@missing", "4"}, 15},
        {"AAx", {"65", "1", "0.05", "\"No Such Table\"", "@missing", "@missing", "@missing", "-5"}, 15},
        {"ax", {"65", "12", "0.05", kSult, "@missing", "@missing", "@missing", "@missing", "5"}, 42},
        {"ax", {"65", "12", "0.05", kSult, "@missing", "@missing", "@missing", "@missing", "-4"}, 42},
        {"ac", {"10", "1", "0.05", "@missing", "@missing", "@missing", "4"}, 42},
        {"AAx", {"65", "1", "0.05", kSult, "@missing", "@missing", "@missing", "-5"}, 42},
    };
    for (const Case& c : cases) {
        std::vector<Value> args;
        for (const char* a : c.args) args.push_back(qn::host::ParseValue(a));
        EXPECT_EQ(h.Call(c.name, args), Value::Error(c.error)) << c.name << " " << c.args[3] << " " << c.args.back();
    }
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

// Every function that shows a detail exhibit answers Request 2 under its own
// title: a title table out of step with the dispatcher's kinds, or a body
// handing the wrong kind, shows another function's name. The arguments
// follow the names the add-in registered.
TEST_F(Exhibits, EveryExhibitFunctionTitlesItsByYearExhibit) {
    auto& h = SharedHost();
    const std::map<std::u16string, const char*> byName = {
        {u"TimeOfPayment", "10"}, {u"YearsToPayment", "10"}, {u"YearsPaid", "10"}, {u"YearsInsured", "10"},
        {u"YearsDeferred", "5"},  {u"YearsCertain", "5"},    {u"PPY", "1"},        {u"PayMode", "1"},
        {u"InterestRate", "0.05"}, {u"Age", "65"},          {u"Age1", "65"},      {u"Age2", "62"},
        {u"TableName", kSult},    {u"TableName1", kSult},    {u"TableName2", kSult}, {u"ContinueTo1", "0.5"},
        {u"ContinueTo2", "0.5"},  {u"Request", "2"}};
    const char* const functions[] = {
        "vn",    "ac",   "nac",   "nEx",   "ax",   "axn",   "nax",    "mnax",   "axc",    "axnc", "naxc",
        "mnaxc", "nExy", "axy",   "naxy",  "axyn", "mnaxy", "axyc",   "axync",  "naxyc",  "mnaxyc", "LSA",
        "nLSA",  "LSAn", "mnLSA", "LSAc",  "LSAnc", "nLSAc", "mnLSAc", "AAx",   "AAxn",   "nAAx", "mnAAx",
        "AAxy",  "AAxyn", "nAAxy", "mnAAxy", "LSI", "LSIn",  "nLSI",   "mnLSI"};
    ASSERT_EQ(std::size(functions), 41u);
    From(20, 12);
    for (const char* name : functions) {
        SCOPED_TRACE(name);
        const std::u16string wide(name, name + std::strlen(name));
        const auto registration = h.Host().Find(wide);
        ASSERT_TRUE(registration);
        std::vector<Value> args;
        bool request = false;
        for (std::u16string_view rest = registration->argumentText; !rest.empty() && !request;) {
            const std::size_t comma = std::min(rest.find(u','), rest.size());
            const std::u16string argument(rest.substr(0, comma));
            rest.remove_prefix(std::min(comma + 1, rest.size()));
            const auto known = byName.find(argument);
            args.push_back(known == byName.end() ? Value::MissingArg() : qn::host::ParseValue(known->second));
            request = argument == u"Request";
        }
        ASSERT_TRUE(request) << "no Request in " << std::string(registration->argumentText.begin(),
                                                               registration->argumentText.end());
        const Value a = h.Call(name, args);
        ASSERT_EQ(a.kind, Value::Kind::Multi) << a.ToText();
        EXPECT_EQ(At(a, 0, 0).str, wide + u" (By Year)");
    }
}


// The value of a yearly column discounted at 5 % from row 3 on, each year's
// amount `shift` years after the year's start; the row where the years end.
double YearsValued(const Value& a, int column, double shift, int& end) {
    double sum = 0.0;
    for (end = 3; end < a.rows && At(a, end, 0).kind == Value::Kind::Num; ++end)
        sum += At(a, end, column).num * std::pow(1.05, -(end - 3 + shift));
    return sum;
}

TEST_F(Exhibits, JointLifeAndSurvivorByYearAddUpToTheirValues) {
    auto& h = SharedHost();
    struct Case {
        const char* name;
        const char16_t* title;
        std::vector<const char*> args;  // up to the interest rate
    };
    // Joint life, and joint and 50 % survivor to life 2.
    const Case cases[] = {{"axy", u"axy (By Year)", {"65", "62", "1", "0.05"}},
                          {"LSA", u"LSA (By Year)", {"65", "62", "1", "1", "0.5", "0.05"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Value> args;
        for (const char* a : c.args) args.push_back(qn::host::ParseValue(a));
        for (int i = 0; i < 2; ++i) args.push_back(qn::host::ParseValue(kSult));
        for (int i = 0; i < 5; ++i) args.push_back(Value::MissingArg());
        From(1, 1);
        const Value value = h.Call(c.name, args);
        ASSERT_EQ(value.kind, Value::Kind::Num) << value.ToText();
        args.push_back(Value::Number(2));
        From(40, 7);
        const Value a = h.Call(c.name, args);
        ASSERT_EQ(a.kind, Value::Kind::Multi) << a.ToText();
        ASSERT_EQ(a.cols, 7);
        EXPECT_EQ(At(a, 0, 0).str, c.title);
        EXPECT_EQ(At(a, 2, 1).str, u"Beginning Age1");
        EXPECT_EQ(At(a, 2, 2).str, u"Beginning Age2");
        EXPECT_EQ(At(a, 3, 1).num, 65.0);
        EXPECT_EQ(At(a, 4, 2).num, 63.0);
        EXPECT_NEAR(At(a, 3, 4).num, 1.0, 1e-15);  // LSA: 1 + 0.5 - 0.5 while both live
        EXPECT_EQ(At(a, 3, 6).num, value.num);
        int end = 0;
        EXPECT_NEAR(YearsValued(a, 5, 0.0, end), value.num, 1e-10);  // payments at the start of each year
        EXPECT_EQ(At(a, end, 6).num, 0.0);

        args.back() = Value::Number(-2);
        From(80, 2);
        const Value cf = h.Call(c.name, args);
        ASSERT_EQ(cf.cols, 2);
        double sum = 0.0;
        for (int y = 0; y < cf.rows; ++y) sum += At(cf, y, 0).num * std::pow(1.05, -y);
        EXPECT_NEAR(sum, value.num, 1e-10);
        EXPECT_EQ(At(cf, 0, 1).num, value.num);
    }
}

TEST_F(Exhibits, InsuranceByYearAddsUpAndShowsTheAverageCover) {
    auto& h = SharedHost();
    From(1, 1);
    const double yearly = h.Number("AAx", {"65", "1", "0.05", kSult});
    From(70, 6);
    const Value a = h.Call("AAx", {"65", "1", "0.05", kSult, "@missing", "@missing", "@missing", "2"});
    ASSERT_EQ(a.kind, Value::Kind::Multi) << a.ToText();
    ASSERT_EQ(a.cols, 6);
    EXPECT_EQ(At(a, 0, 0).str, u"AAx (By Year)");
    EXPECT_EQ(At(a, 2, 3).str, u"Average Insurance");
    EXPECT_EQ(At(a, 2, 5).str, u"Expected Present Value of Insurance Coverage");
    EXPECT_EQ(At(a, 3, 1).num, 65.0);
    EXPECT_EQ(At(a, 3, 2).num, 1.0);  // a benefit paid at the end of the year it falls in
    int end = 0;
    EXPECT_NEAR(YearsValued(a, 4, 1.0, end), yearly, 1e-10);
    EXPECT_EQ(At(a, end, 5).num, 0.0);

    // Monthly: twelve periods of 1 average 1; the ages are those at each
    // year's start.
    const Value m = h.Call("AAx", {"65", "12", "0.05", kSult, "@missing", "@missing", "@missing", "2"});
    ASSERT_EQ(m.kind, Value::Kind::Multi) << m.ToText();
    EXPECT_NEAR(At(m, 3, 1).num, 65.0, 1e-12);
    EXPECT_NEAR(At(m, 4, 1).num, 66.0, 1e-12);
    EXPECT_NEAR(At(m, 4, 3).num, 1.0, 1e-15);

    // First and second death: the same ages, other mortality; the
    // last-survivor record's unwritten columns stay off the sheet.
    const auto twoLives = [&](const char* name, const char* request) {
        return h.Call(name, {"65", "62", "1", "0.05", kSult, kSult, "@missing", "@missing", "@missing", "@missing",
                             request});
    };
    const Value first = twoLives("AAxy", "2"), second = twoLives("LSI", "2");
    ASSERT_EQ(first.kind, Value::Kind::Multi) << first.ToText();
    ASSERT_EQ(second.kind, Value::Kind::Multi) << second.ToText();
    EXPECT_EQ(first.cols, 7);
    for (int c = 1; c <= 2; ++c) EXPECT_EQ(At(first, 5, c).num, At(second, 5, c).num);
    EXPECT_EQ(At(second, 3, 2).num, 62.0);
    EXPECT_NE(At(first, 5, 5).num, At(second, 5, 5).num);
    EXPECT_NEAR(YearsValued(second, 5, 1.0, end), h.Number("LSI", {"65", "62", "1", "0.05", kSult, kSult}), 1e-10);
    From(10, 12);
    const Value byPeriod = twoLives("LSI", "1");
    ASSERT_EQ(byPeriod.kind, Value::Kind::Multi) << byPeriod.ToText();
    EXPECT_EQ(byPeriod.cols, 7);
    EXPECT_EQ(At(byPeriod, 2, 4).str, u"Last Survivor Mortality Charge");
    EXPECT_EQ(twoLives("AAxy", "4"), Value::Error(42));
}

TEST_F(Exhibits, InsuranceSingleEquivalentRateOfATwoRateSeries) {
    auto& h = SharedHost();
    From(1, 1);
    const double value = h.Number("AAx", {"65", "1", "{0,0.04;5,0.06}", kSult});
    const double rate =
        h.Number("AAx", {"65", "1", "{0,0.04;5,0.06}", kSult, "@missing", "@missing", "@missing", "-1"});
    EXPECT_GT(rate, 0.04);
    EXPECT_LT(rate, 0.06);
    EXPECT_NEAR(h.Number("AAx", {"65", "1", std::to_string(rate).c_str(), kSult}) / value, 1.0, 1e-5);
}

}  // namespace

// A life beyond its table is insured for nothing; its rows still show the
// life's own ages, whatever the pay mode and deferral, and for two lives
// each life's.
TEST_F(Exhibits, InsuranceOfALifeBeyondItsTableShowsItsOwnAge) {
    auto& h = SharedHost();
    From(4, 6);
    const struct {
        const char* name;
        std::vector<const char*> args;
        double age;
    } cases[] = {
        {"AAx", {"125", "1", "0.05", kSult, "@missing", "@missing", "@missing", "2"}, 125},
        {"AAx", {"125", "12", "0.05", kSult, "@missing", "@missing", "@missing", "2"}, 125},
        {"AAx", {"121", "4", "0.05", kSult, "@missing", "@missing", "@missing", "3"}, 121},
        {"nAAx", {"118", "5", "12", "0.05", kSult, "@missing", "@missing", "@missing", "@missing", "2"}, 118},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.args[0] + " " + c.args[1]);
        std::vector<Value> args;
        for (const char* a : c.args) args.push_back(qn::host::ParseValue(a));
        const Value a = h.Call(c.name, args);
        ASSERT_EQ(a.kind, Value::Kind::Multi) << a.ToText();
        EXPECT_EQ(At(a, 0, 1).num, 0.0);
        EXPECT_NEAR(At(a, 3, 1).num, c.age, 1e-12);
    }
    From(4, 7);
    const Value two = h.Call("AAxy", {"125", "62", "12", "0.05", kSult, kSult, "@missing", "@missing", "@missing",
                                      "@missing", "2"});
    ASSERT_EQ(two.kind, Value::Kind::Multi) << two.ToText();
    EXPECT_NEAR(At(two, 3, 1).num, 125.0, 1e-12);
    EXPECT_NEAR(At(two, 3, 2).num, 62.0, 1e-12);
}

// Request 1 of a life beyond its table lists its one row under the
// layout's headings, one over every column: the record of that row carries
// a further column (its discount column) that no exhibit shows.
TEST_F(Exhibits, PaymentDetailOfALifeBeyondItsTableHasAHeadingOverEveryColumn) {
    auto& h = SharedHost();
    From(1, 1);
    const char* const m = "@missing";
    const struct {
        const char* name;
        std::vector<const char*> args;
        int columns;
    } cases[] = {
        {"nEx", {"117", "10", "0.05", kSult, m, m, m, m, "1"}, 6},
        {"ax", {"121", "12", "0.05", kSult, m, m, "TRUE", m, "1"}, 6},
        {"nax", {"117", "10", "1", "0.05", kSult, m, m, m, m, m, "1"}, 6},
        {"axy", {"121", "60", "1", "0.05", kSult, kSult, m, m, m, m, m, "1"}, 8},
        {"naxy", {"117", "60", "10", "4", "0.05", kSult, kSult, m, m, m, m, m, m, "1"}, 8},
        {"LSA", {"121", "121", "1", "1", "0.5", "0.05", kSult, kSult, m, m, m, m, m, "1"}, 11},
        {"AAx", {"125", "1", "0.05", kSult, m, m, m, "1"}, 6},
        {"nAAxy", {"117", "60", "10", "1", "0.05", kSult, kSult, m, m, m, m, m, "1"}, 7},
        {"nLSI", {"117", "117", "10", "1", "0.05", kSult, kSult, m, m, m, m, m, "1"}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.args[0] + " " + c.args[1]);
        std::vector<Value> args;
        for (const char* a : c.args) args.push_back(qn::host::ParseValue(a));
        const Value a = h.Call(c.name, args);
        ASSERT_EQ(a.kind, Value::Kind::Multi) << a.ToText();
        EXPECT_EQ(At(a, 0, 1).num, 0.0);
        ASSERT_GE(a.rows, 4);
        EXPECT_EQ(a.cols, c.columns);
        for (int col = 0; col < a.cols; ++col) {
            EXPECT_EQ(At(a, 2, col).kind, Value::Kind::Str) << "column " << col;
            EXPECT_FALSE(At(a, 2, col).str.empty()) << "column " << col;
            EXPECT_EQ(At(a, 3, col).kind, Value::Kind::Num) << "column " << col;
        }
    }
}

// A whole-year term ends with a row of weight 0 a year after its last
// payment: the stacked exhibit counts the years of payments, so one whose
// last payment falls in year 148 fits, the closing row in year 149 or not.
TEST_F(Exhibits, StackedCashFlowCountsTheYearsOfPayments) {
    auto& h = SharedHost();
    struct Case {
        const char* deferred;
        const char* paid;
        int firstYear;
        bool fits;
    } cases[] = {{"100", "49", 100, true}, {"0", "149", 0, true},    {"148", "1", 148, true},
                 {"0", "148.5", 0, true},  {"0", "149.5", 0, false}, {"149", "1", 149, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.deferred << " deferred, " << c.paid << " paid");
        const std::vector<Value> args = {Value::Number(std::stod(c.deferred)), Value::Number(std::stod(c.paid)),
                                         Value::Number(1), Value::Number(0.05), Value::MissingArg(),
                                         Value::MissingArg(), Value::MissingArg(), Value::Number(-4)};
        From(1, 1);
        if (!c.fits) {
            EXPECT_EQ(h.Call("nac", args), Value::Error(42));
            continue;
        }
        EXPECT_EQ(h.Call("nac", args), Value::Text(std::u16string_view(u"qnExhibit Rows=300 Columns=1")));
        const double value = h.Call("nac", std::vector<Value>(args.begin(), args.end() - 1)).num;
        From(300, 1);
        const Value a = h.Call("nac", args);
        ASSERT_EQ(a.kind, Value::Kind::Multi) << a.ToText();
        ASSERT_EQ(a.rows, 300);
        const double last = std::stod(c.paid) == 148.5 ? 0.5 : 1.0;
        for (int year = 0; year < 150; ++year) {
            const double paid = year < c.firstYear ? 0.0 : year < 148 ? 1.0 : year == 148 ? last : 0.0;
            EXPECT_EQ(At(a, year, 0).num, paid) << year;
        }
        // The values at the start of each year, from the function's value
        // down to what is left after year 148.
        EXPECT_NEAR(At(a, 150, 0).num, value, 1e-9 * value);
        double v = value;
        for (int year = 0; year <= 148; ++year) {
            v = v * 1.05 - At(a, year, 0).num * 1.05;
            EXPECT_NEAR(At(a, 151 + year, 0).num, v, 1e-9 * value) << year;
        }
        EXPECT_NEAR(At(a, 299, 0).num, 0.0, 1e-9 * value);
    }
}

// The stacked exhibit holds the cash flows of years 0 to 148 above the
// values: a payment counted in year 149 (a time just short of 149 rounds up
// into it) has no row, while one in year 148 fills the last value row.
TEST_F(Exhibits, StackedCashFlowKeepsEveryPaymentInsideItsRows) {
    auto& h = SharedHost();
    From(300, 1);
    const auto stacked = [&](const char* deferred) {
        // Half a year paid: one payment of 0.5, the record's only row.
        return h.Call("nac", {deferred, "0.5", "1", "0.05", "@missing", "@missing", "@missing", "-4"});
    };
    for (const char* lateDeferral : {"148.999999999", "149"}) {
        SCOPED_TRACE(lateDeferral);
        EXPECT_EQ(stacked(lateDeferral), Value::Error(42));
    }
    const Value last = stacked("148.9");
    ASSERT_EQ(last.kind, Value::Kind::Multi) << last.ToText();
    ASSERT_EQ(last.rows, 300);
    EXPECT_EQ(At(last, 148, 0).num, 0.5);
    EXPECT_NEAR(At(last, 150 + 148, 0).num, 0.5 * std::pow(1.05, -0.9), 1e-12);
    EXPECT_NEAR(At(last, 299, 0).num, 0.0, 1e-12);
}

// The value column of the life and insurance exhibits by year and by
// quarter (Requests 2, 3, -2, -3) against the rows of Request 1: at the
// start of each period it is what the later rows' present values are worth
// then (a twin: the rows summed, at the flat 5 %), and after the last row
// whose payment has a value it is exactly 0, with no rounding left (a term
// of whole periods closes with a row of weight 0 in a period of its own).
// The exhibit fills 5 rows more than the number of the last row's period.
// Random calls of every life and insurance function, fixed seed, without
// and with a cost of living (rates, and factors above 1 and below 0, where
// every present value is negative).
TEST_F(Exhibits, AfterTheLastPaymentTheValueIsExactlyZero) {
    auto& h = SharedHost();
    const char* const functions[] = {
        "nEx",   "ax",   "axn",   "nax",   "mnax",  "axc",   "axnc",   "naxc",   "mnaxc", "nExy",   "axy",
        "naxy",  "axyn", "mnaxy", "axyc",  "axync", "naxyc", "mnaxyc", "LSA",    "nLSA",  "LSAn",   "mnLSA",
        "LSAc",  "LSAnc", "nLSAc", "mnLSAc", "AAx", "AAxn",  "nAAx",   "mnAAx",  "AAxy",  "AAxyn", "nAAxy",
        "mnAAxy", "LSI", "LSIn",  "nLSI",  "mnLSI"};
    std::mt19937 random(20250101);
    const auto pick = [&](std::initializer_list<double> from) {
        return *(from.begin() + std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random));
    };
    int zeroCells = 0;
    for (int call = 0; call < 240; ++call) {
        const char* name = functions[call % std::size(functions)];
        const bool insurance = std::strstr(name, "AAx") != nullptr || std::strstr(name, "LSI") != nullptr;
        bool inArrear = pick({0, 1}) == 1;  // where the function takes IsImmediate
        const std::map<std::u16string, double> byName = {
            {u"Age", pick({30, 65, 100, 117})}, {u"Age1", pick({60, 65, 116})},
            {u"Age2", pick({55, 62, 115})},          {u"YearsToPayment", pick({1, 3, 2.5, 10})},
            {u"YearsPaid", pick({1, 3, 4, 2.5, 6.25})}, {u"YearsInsured", pick({1, 3, 5, 2.5})},
            {u"YearsDeferred", pick({0, 2, 1.5})},   {u"YearsCertain", pick({0, 2, 5})},
            {u"PPY", pick({1, 2, 4, 12})},            {u"PayMode", pick({1, 2, 4, 12})},
            {u"ContinueTo1", pick({1, 0.5})},         {u"ContinueTo2", pick({0.5, 1, 0})},
            {u"InterestRate", 0.05},                  {u"COLA", pick({0, 0.03, -0.02, 1.5, -2, -0.5})}};
        const std::u16string wide(name, name + std::strlen(name));
        const auto registration = h.Host().Find(wide);
        ASSERT_TRUE(registration) << name;
        std::vector<Value> args;  // up to Request, the last
        for (std::u16string_view rest = registration->argumentText; !rest.empty();) {
            const std::size_t comma = std::min(rest.find(u','), rest.size());
            const std::u16string argument(rest.substr(0, comma));
            rest.remove_prefix(std::min(comma + 1, rest.size()));
            const auto known = byName.find(argument);
            if (known != byName.end()) args.push_back(Value::Number(known->second));
            else if (argument.rfind(u"TableName", 0) == 0) args.push_back(qn::host::ParseValue(kSult));
            else if (argument == u"IsImmediate") args.push_back(Value::Boolean(inArrear));
            else args.push_back(Value::MissingArg());
            if (argument == u"Request") break;
        }
        inArrear = inArrear && registration->argumentText.find(u"IsImmediate") != std::u16string::npos;
        const int request = static_cast<int>(pick({2, 3, -2, -3}));
        std::ostringstream trace;
        trace << name << "(";
        for (std::size_t i = 0; i + 1 < args.size(); ++i) trace << args[i].ToText() << ",";
        trace << "Request " << request << ")";
        SCOPED_TRACE(trace.str());

        args.back() = Value::Number(1);
        From(1, 1);
        const Value rows = h.Call(name, args);
        ASSERT_EQ(rows.kind, Value::Kind::Multi) << rows.ToText();
        args.back() = Value::Number(request);
        const Value a = h.Call(name, args);
        ASSERT_EQ(a.kind, Value::Kind::Multi) << a.ToText();
        EXPECT_EQ(NegativeZeroCell(rows), "") << "Request 1";
        EXPECT_EQ(NegativeZeroCell(a), "");

        const int perYear = request == 3 || request == -3 ? 4 : 1;
        const bool atEnd = insurance || inArrear;
        // Request 1's rows: time (an insurance row's end) and present value
        // in the last headed column; the period each belongs to.
        int pvColumn = rows.cols - 1;
        while (pvColumn > 0 && At(rows, 2, pvColumn).str.empty()) --pvColumn;
        std::vector<std::pair<int, double>> valued;  // period, present value
        int lastRowPeriod = 0, lastValued = -1;
        for (int r = 3; r < rows.rows && At(rows, r, 0).kind == Value::Kind::Num; ++r) {
            const double t = At(rows, r, 0).num * perYear;
            const int period = std::max(0, static_cast<int>(atEnd ? std::ceil(t - 1e-7) - 1 : std::floor(t + 1e-7)));
            const double pv = At(rows, r, pvColumn).num;
            valued.emplace_back(period, pv);
            lastRowPeriod = period;
            if (pv != 0.0) lastValued = period;
        }
        ASSERT_FALSE(valued.empty());
        EXPECT_EQ(a.rows, lastRowPeriod + 5);

        const bool cashFlow = request < 0;
        const int valueColumn = cashFlow ? 1 : a.cols - 1, top = cashFlow ? 0 : 3;
        const double scale = std::max(1.0, std::fabs(At(rows, 0, 1).num));
        for (int p = 0; p <= lastRowPeriod + 1; ++p) {
            const double shown = At(a, top + p, valueColumn).num;
            if (p > lastValued) {
                EXPECT_EQ(shown, 0.0) << "period " << p;
                ++zeroCells;
                continue;
            }
            double worth = 0.0;
            for (const auto& [period, pv] : valued)
                if (period >= p) worth += pv * std::pow(1.05, static_cast<double>(p) / perYear);
            // The rolled value carries the rounding of every step, grown
            // with the interest since.
            EXPECT_NEAR(shown, worth, 1e-12 * scale * std::pow(1.05, static_cast<double>(p) / perYear))
                << "period " << p;
        }
    }
    EXPECT_GT(zeroCells, 200);
}

// ---------------------------------------------------------------- certain

namespace {

// A random certain cash flow at a flat 5 %: ac or nac, in advance or in
// arrear, 1 to 12 payments a year, a term (and for nac a deferral) of whole
// years, a few ulps or a hair (1e-9 years, within the time tolerance) off
// one, or a part of a year. Fixed seed by the caller.
struct CertainCall {
    const char* name;
    std::vector<Value> args;  // up to Request, the last
    bool inArrear;
    int perYear;
    std::string text;
};

CertainCall RandomCertainCall(std::mt19937& random) {
    const auto pick = [&](std::initializer_list<double> from) {
        return *(from.begin() + std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random));
    };
    const auto nearWhole = [&](double whole) {
        double t = whole;
        const int ulps = static_cast<int>(pick({0, 0, 1, 4}));
        const double toward = pick({-HUGE_VAL, HUGE_VAL});
        for (int k = 0; k < ulps; ++k) t = std::nextafter(t, toward);
        return t + pick({0, 0, 0, -1e-9, 1e-9});
    };
    CertainCall c;
    c.name = pick({0, 1}) == 0 ? "ac" : "nac";
    c.inArrear = pick({0, 1}) == 1;
    c.perYear = static_cast<int>(pick({1, 2, 4, 12}));
    const double term = pick({0, 1}) == 0 ? nearWhole(pick({1, 3, 8, 12})) : pick({0.66, 0.5, 2.25, 3.4, 7.75});
    std::ostringstream text;
    text << std::setprecision(17) << c.name << "(";
    if (std::strcmp(c.name, "nac") == 0) {
        const double deferred = pick({0, 0, 1, 2.5}) == 0 ? 0.0 : nearWhole(pick({1, 2, 5}));
        c.args.push_back(Value::Number(deferred));
        text << deferred << ",";
    }
    c.args.push_back(Value::Number(term));
    c.args.push_back(Value::Number(c.perYear));
    c.args.push_back(Value::Number(0.05));
    c.args.push_back(Value::MissingArg());
    c.args.push_back(Value::Boolean(c.inArrear));
    c.args.push_back(Value::MissingArg());
    c.args.push_back(Value::Number(1));
    text << term << "," << c.perYear << ",0.05," << (c.inArrear ? "in arrear" : "in advance");
    c.text = text.str();
    return c;
}

// Request 1's rows: time and present value of each.
std::vector<std::pair<double, double>> PaymentRows(const Value& rows) {
    std::vector<std::pair<double, double>> out;
    for (int r = 3; r < rows.rows && At(rows, r, 0).kind == Value::Kind::Num; ++r)
        out.emplace_back(At(rows, r, 0).num, At(rows, r, 3).num);
    return out;
}

// The period (year, or quarter) a row belongs to: a row on a boundary
// belongs to the period it starts, or in arrear to the one it ends.
int PeriodOfRow(double t, int perYear, bool inArrear) {
    const double p = t * perYear;
    return static_cast<int>(inArrear ? std::ceil(p - 1e-7) - 1 : std::floor(p + 1e-7));
}

// The rows of an exhibit array, or the rows its one-cell size text names.
int RowsOf(const Value& v) {
    if (v.kind == Value::Kind::Multi) return v.rows;
    const std::u16string prefix = u"qnExhibit Rows=";
    if (v.kind != Value::Kind::Str || v.str.rfind(prefix, 0) != 0) return -1;
    return std::stoi(std::string(v.str.begin() + prefix.size(), v.str.end()));
}

}  // namespace

// The certain exhibits by year and quarter list each period from time 0 to
// the one of the last row Request 1 lists; with their headings they fill 4
// rows more, the cash flows 2 more, and the size a one-cell caller is
// given is the size of the array. Payments in arrear whose last row falls
// on a year's end were counted a year more by the cash flows and their
// size than by the yearly exhibit.
TEST_F(Exhibits, CertainExhibitsFillTheRowsTheirSizeStates) {
    auto& h = SharedHost();
    std::mt19937 random(20261215);
    for (int call = 0; call < 250; ++call) {
        CertainCall c = RandomCertainCall(random);
        SCOPED_TRACE(c.text);
        const auto answer = [&](int request, int rows, int cols) {
            c.args.back() = Value::Number(request);
            From(rows, cols);
            return h.Call(c.name, c.args);
        };
        const Value detail = answer(1, 1, 1);
        ASSERT_EQ(detail.kind, Value::Kind::Multi) << detail.ToText();
        const auto rows = PaymentRows(detail);
        ASSERT_FALSE(rows.empty());
        for (const int perYear : {1, 4}) {
            SCOPED_TRACE(perYear == 1 ? "by year" : "by quarter");
            const int periods = PeriodOfRow(rows.back().first, perYear, c.inArrear) + 1;
            const int summary = perYear == 1 ? 2 : 3, cashFlow = -summary;
            EXPECT_EQ(RowsOf(answer(summary, 2, 4)), periods + 4);
            EXPECT_EQ(RowsOf(answer(cashFlow, 2, 2)), periods + 2);
            EXPECT_EQ(RowsOf(answer(cashFlow, 1, 1)), periods + 2);
            if (perYear == 4) {
                EXPECT_EQ(RowsOf(answer(summary, 1, 1)), periods + 4);
            }
        }
    }
}

// Every value cell of the certain exhibits by year and by quarter
// (Requests 2, 3, -2, -3, and -4 of nac) against the rows of Request 1, as
// the life exhibits are checked: what the later rows' present values are
// worth at the start of each period, and exactly 0 (not a negative zero)
// after the period of the last row that has a value, where the steps leave
// a rounding.
TEST_F(Exhibits, CertainExhibitsShowZeroAfterTheLastPayment) {
    auto& h = SharedHost();
    std::mt19937 random(20261216);
    int zeroCells = 0;
    for (int call = 0; call < 200; ++call) {
        CertainCall c = RandomCertainCall(random);
        SCOPED_TRACE(c.text);
        const auto answer = [&](int request, int rows, int cols) {
            c.args.back() = Value::Number(request);
            From(rows, cols);
            return h.Call(c.name, c.args);
        };
        const Value detail = answer(1, 1, 1);
        ASSERT_EQ(detail.kind, Value::Kind::Multi) << detail.ToText();
        const auto rows = PaymentRows(detail);
        ASSERT_FALSE(rows.empty());
        const double value = At(detail, 0, 1).num;
        std::vector<int> requests = {2, 3, -2, -3};
        if (std::strcmp(c.name, "nac") == 0) requests.push_back(-4);
        for (const int request : requests) {
            SCOPED_TRACE(testing::Message() << "Request " << request);
            const int perYear = request == 3 || request == -3 ? 4 : 1;
            const Value a = request == -4 ? answer(-4, 300, 1) : answer(request, 2, 4);
            if (request == -4 && a.kind == Value::Kind::Err) continue;  // payments past the stacked years
            ASSERT_EQ(a.kind, Value::Kind::Multi) << a.ToText();
            EXPECT_EQ(NegativeZeroCell(a), "");
            int lastValued = -1;
            for (const auto& [t, pv] : rows)
                if (pv != 0.0) lastValued = PeriodOfRow(t, perYear, c.inArrear);
            const int lastPeriod = PeriodOfRow(rows.back().first, perYear, c.inArrear);
            const auto cell = [&](int p) -> const Value& {
                return request > 0 ? At(a, 3 + p, 3) : request == -4 ? At(a, 150 + p, 0) : At(a, p, 1);
            };
            for (int p = 0; p <= lastPeriod + 1; ++p) {
                const Value& shown = cell(p);
                ASSERT_EQ(shown.kind, Value::Kind::Num) << "period " << p;
                if (p > lastValued) {
                    EXPECT_TRUE(shown.num == 0.0 && !std::signbit(shown.num)) << "period " << p << ": " << shown.num;
                    ++zeroCells;
                    continue;
                }
                const double growth = std::pow(1.05, static_cast<double>(p) / perYear);
                double worth = 0.0;
                for (const auto& [t, pv] : rows)
                    if (PeriodOfRow(t, perYear, c.inArrear) >= p) worth += pv * growth;
                EXPECT_NEAR(shown.num, worth, 1e-12 * std::max(1.0, value) * growth) << "period " << p;
            }
        }
    }
    EXPECT_GT(zeroCells, 400);
}

// ------------------------------------------------- two lives, and in force

namespace {

// The arguments of `name` by the names the add-in registered, Request the
// last: what `byName` gives, the rest missing.
std::vector<Value> ArgumentsByName(annuitytest::AnnuityHost& h, const char* name,
                                   const std::map<std::u16string, Value>& byName) {
    const std::u16string wide(name, name + std::strlen(name));
    const auto registration = h.Host().Find(wide);
    EXPECT_TRUE(registration) << name;
    std::vector<Value> args;
    if (!registration) return args;
    for (std::u16string_view rest = registration->argumentText; !rest.empty();) {
        const std::size_t comma = std::min(rest.find(u','), rest.size());
        const std::u16string argument(rest.substr(0, comma));
        rest.remove_prefix(std::min(comma + 1, rest.size()));
        const auto known = byName.find(argument);
        args.push_back(known == byName.end() ? Value::MissingArg() : known->second);
        if (argument == u"Request") break;
    }
    return args;
}

std::string CallText(const char* name, const std::vector<Value>& args) {
    std::string text = std::string(name) + "(";
    for (std::size_t i = 0; i < args.size(); ++i) text += (i ? "," : "") + args[i].ToText();
    return text + ")";
}

}  // namespace

// A joint-life row's cells make its value: payment x both lives' mortality
// discounts x interest discount is the row's "Payment Value", in the row
// where the certain payments end too (partly certain, partly on both
// lives), so that every period's expected payments follow. And the single
// equivalent rate of a rate array, the one flat rate at which the expected
// payments are worth the value, gives the value again as the rate of the
// call. Random calls of the nine joint-life forms, the certain ones most,
// with fixed seed: certain periods ending within a payment period or on its
// boundary, deferrals past and ahead, every deferral mortality code, in
// advance and in arrear, with and without a cost of living.
TEST_F(Exhibits, JointLifeRowsMakeTheirValuesAndTheirRatesGiveTheValueAgain) {
    auto& h = SharedHost();
    std::mt19937 random(20261216);
    const auto pick = [&](std::initializer_list<double> from) {
        return *(from.begin() + std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random));
    };
    const char* const certainForms[] = {"axyc", "axync", "naxyc", "mnaxyc"};
    const char* const otherForms[] = {"nExy", "axy", "naxy", "axyn", "mnaxy"};
    const char* const rateArrays[] = {"{0,0.03;5,0.05}", "{0.06;0.05;0.04;0.03}", "{0,0.02;2,0.07;8,0.04}"};
    int straddling = 0, rates = 0;
    for (int call = 0; call < 240; ++call) {
        const char* name = call % 5 == 4 ? otherForms[call / 5 % std::size(otherForms)]
                                         : certainForms[call % std::size(certainForms)];
        const Value table1 = qn::host::ParseValue(pick({0, 1}) == 0 ? kSult : annuitytest::kSelect);
        const Value table2 = qn::host::ParseValue(pick({0, 1}) == 0 ? kSult : annuitytest::kSelect);
        std::map<std::u16string, Value> byName = {
            {u"Age1", Value::Number(pick({45, 60, 65, 72.25, 100}))},
            {u"Age2", Value::Number(pick({55, 60, 63.5, 90}))},
            {u"YearsCertain", Value::Number(pick({0.5, 1, 5.29, 10.5, 13, 20}))},
            {u"YearsPaid", Value::Number(pick({3, 9.68, 12, 25}))},
            {u"YearsDeferred", Value::Number(pick({0, 2, 1.5, -0.75, -3}))},
            {u"YearsToPayment", Value::Number(pick({1, 2.5, 10}))},
            {u"PPY", Value::Number(pick({1, 2, 4, 12}))},
            {u"InterestRate", qn::host::ParseValue(rateArrays[call % std::size(rateArrays)])},
            {u"TableName1", table1},
            {u"TableName2", table2},
            {u"DeferredMortalityAssumption", Value::Number(pick({0, 1, -1, -2}))},
            {u"COLA", pick({0, 1}) == 0 ? Value::MissingArg() : Value::Number(pick({0.03, -0.02}))},
            {u"IsImmediate", Value::Boolean(pick({0, 1}) == 1)},
            {u"Request", Value::Number(0)}};
        std::vector<Value> args = ArgumentsByName(h, name, byName);
        ASSERT_FALSE(args.empty());
        SCOPED_TRACE(CallText(name, args));
        From(1, 1);
        const Value value = h.Call(name, args);
        ASSERT_EQ(value.kind, Value::Kind::Num) << value.ToText();

        args.back() = Value::Number(1);
        const Value rows = h.Call(name, args);
        ASSERT_EQ(rows.kind, Value::Kind::Multi) << rows.ToText();
        ASSERT_EQ(rows.cols, 8);
        double sum = 0.0;
        for (int r = 3; r < rows.rows && At(rows, r, 0).kind == Value::Kind::Num; ++r) {
            double cells = 1.0;
            for (const int c : {3, 4, 5, 6}) cells *= At(rows, r, c).num;
            const double pv = At(rows, r, 7).num;
            EXPECT_NEAR(cells, pv, 1e-13 * std::fabs(pv) + 1e-300) << "row at time " << At(rows, r, 0).num;
            sum += pv;
            const double s1 = At(rows, r, 4).num, s2 = At(rows, r, 5).num;
            if ((s1 != 1.0 || s2 != 1.0) && r > 3 && At(rows, r - 1, 4).num == 1.0 && At(rows, r - 1, 5).num == 1.0)
                ++straddling;  // the first row after payments that are certain alone
        }
        EXPECT_NEAR(sum, value.num, 1e-12 * std::max(1.0, std::fabs(value.num)));

        args.back() = Value::Number(-1);
        const Value rate = h.Call(name, args);
        if (rate.kind != Value::Kind::Num || value.num == 0.0) continue;  // #NUM!: no rate gives the value
        ++rates;
        std::vector<Value> flat = args;
        const auto at = std::find_if(flat.begin(), flat.end(), [&](const Value& v) { return v.kind == Value::Kind::Multi; });
        ASSERT_NE(at, flat.end());
        *at = rate;
        flat.back() = Value::Number(0);
        const Value again = h.Call(name, flat);
        ASSERT_EQ(again.kind, Value::Kind::Num) << again.ToText();
        EXPECT_NEAR(again.num / value.num, 1.0, 1e-9) << "at the rate " << rate.num;
    }
    EXPECT_GT(straddling, 30);
    EXPECT_GT(rates, 150);
}

// A contract in force paid in arrear, begun j whole periods ago, splits
// into years and quarters as its not-yet-begun twin, the same payments from
// the next one on (`YearsDeferred` 0, the terms less the j periods), does:
// its payments keep their dates and their timing, so that a payment at a
// period's end belongs to the period it ends. The contract has one payment
// more, due now (1/PPY, certain), which year 0 and quarter 0 count; every
// later period, the size of each exhibit and the size text a one-cell
// caller is given are the twin's. Random calls of every deferred annuity
// that takes a past start, fixed seed.
TEST_F(Exhibits, InForceInArrearSplitsAsItsTwinNotYetBegun) {
    auto& h = SharedHost();
    std::mt19937 random(20261217);
    const auto pick = [&](std::initializer_list<double> from) {
        return *(from.begin() + std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random));
    };
    const char* const functions[] = {"nac",  "nax",   "mnax",   "naxc",   "mnaxc", "naxy",
                                     "mnaxy", "naxyc", "mnaxyc", "nLSA",  "nLSAc", "mnLSAc"};
    for (int call = 0; call < 180; ++call) {
        const char* name = functions[call % std::size(functions)];
        const int m = static_cast<int>(pick({1, 2, 4, 12}));
        const int periods = static_cast<int>(pick({1, 2, 3, 7, 8, 12}));
        const double past = static_cast<double>(periods) / m;
        const double term = past + pick({1, 2.5, 4, 9.5, 10, 13.25});
        const double certain = pick({0, 1, 3, 5.5, 20});
        std::map<std::u16string, Value> byName = {
            {u"Age", Value::Number(pick({30, 63.75, 70, 85}))}, {u"Age1", Value::Number(pick({60, 65, 70}))},
            {u"Age2", Value::Number(pick({55, 62, 80}))},      {u"PPY", Value::Number(m)},
            {u"ContinueTo1", Value::Number(1)},                {u"ContinueTo2", Value::Number(pick({0.5, 1}))},
            {u"InterestRate", Value::Number(0.05)},            {u"TableName", qn::host::ParseValue(kSult)},
            {u"TableName1", qn::host::ParseValue(kSult)},      {u"TableName2", qn::host::ParseValue(kSult)},
            {u"IsImmediate", Value::Boolean(true)},            {u"Request", Value::Number(0)}};
        byName[u"YearsDeferred"] = Value::Number(-past);
        byName[u"YearsPaid"] = Value::Number(term);
        byName[u"YearsCertain"] = Value::Number(certain);
        std::vector<Value> inForce = ArgumentsByName(h, name, byName);
        byName[u"YearsDeferred"] = Value::Number(0);
        byName[u"YearsPaid"] = Value::Number(term - past);
        byName[u"YearsCertain"] = Value::Number(std::max(0.0, certain - past));
        std::vector<Value> twin = ArgumentsByName(h, name, byName);
        ASSERT_FALSE(inForce.empty());
        SCOPED_TRACE(CallText(name, inForce) + " against " + CallText(name, twin));
        const bool isCertain = std::strcmp(name, "nac") == 0;
        const double due = 1.0 / m;  // the payment due now

        for (const int request : {2, 3, -2, -3}) {
            SCOPED_TRACE(testing::Message() << "Request " << request);
            inForce.back() = twin.back() = Value::Number(request);
            // The certain annuities give a one-cell caller the size of their
            // quarterly exhibit and cash flows; the others their array.
            From(1, 1);
            const Value oneCell = h.Call(name, inForce), oneCellTwin = h.Call(name, twin);
            if (oneCell.kind == Value::Kind::Str || oneCellTwin.kind == Value::Kind::Str) {
                EXPECT_EQ(oneCell.ToText(), oneCellTwin.ToText());
            }
            From(2, 2);
            const Value a = h.Call(name, inForce), b = h.Call(name, twin);
            ASSERT_EQ(a.kind, Value::Kind::Multi) << a.ToText();
            ASSERT_EQ(b.kind, Value::Kind::Multi) << b.ToText();
            ASSERT_EQ(a.rows, b.rows);
            ASSERT_EQ(a.cols, b.cols);
            const bool cashFlow = request < 0;
            const int top = cashFlow ? 0 : 3;
            // The columns period 0 adds the payment due now to (the cash
            // flow or the payments, scheduled and expected, and the value)
            // and its weighted time: the certain annuities show the time,
            // the payments and the value, the others the time, the
            // scheduled and the expected payments and the value last.
            const int n = a.cols;
            const std::vector<int> added = cashFlow    ? std::vector<int>{0, 1}
                                           : isCertain ? std::vector<int>{2, 3}
                                                       : std::vector<int>{n - 3, n - 2, n - 1};
            const int timeColumn = cashFlow ? -1 : isCertain ? 1 : n - 4;
            const int paidColumn = isCertain ? 2 : n - 2;
            const double scale = std::max(1.0, std::fabs(At(a, top, n - 1).num));
            for (int r = top; r < a.rows; ++r) {
                for (int c = 0; c < n; ++c) {
                    const Value &x = At(a, r, c), &y = At(b, r, c);
                    ASSERT_EQ(x.kind, y.kind) << "row " << r << " column " << c;
                    if (x.kind != Value::Kind::Num) continue;
                    double expected = y.num;
                    if (r == top && std::find(added.begin(), added.end(), c) != added.end()) expected += due;
                    if (c == timeColumn) {
                        // A time weighted by payments of a rounding's size
                        // (the part payment a term one ulp past a whole
                        // number of periods leaves) says nothing.
                        const double paid = At(b, r, paidColumn).num + (r == top ? due : 0.0);
                        if (std::fabs(paid) < 1e-9) continue;
                        if (r == top) expected = y.num * (paid - due) / paid;
                    }
                    EXPECT_NEAR(x.num, expected, 1e-12 * scale) << "row " << r << " column " << c;
                }
            }
        }
    }
}

// A joint-life certain exhibit shows the blended mortality discount only on
// the row that holds the end of the certain period strictly inside it; every
// other row shows each life's own figure: on a row wholly within the certain
// period the certain payments' factor (1, or under code -1 or -2 the
// survival of that life through the deferral, under that life), and on a
// row wholly after it each life's survival to the row's time (`tpx` from
// time 0, or from the end of the deferral for a life whose mortality the
// deferral does not apply). A row paid for a part of its period (the last
// of a term) is measured against that part. Random contracts of the four
// certain forms, fixed seed: certain periods ending on a payment date and
// inside a period, in advance and in arrear, with and without a deferral,
// every deferral code of the wizard list.
TEST_F(Exhibits, JointLifeCertainRowsBlendOnlyWhereTheCertainPeriodEndsInside) {
    auto& h = SharedHost();
    std::mt19937 random(20261218);
    const auto pick = [&](std::initializer_list<double> from) {
        return *(from.begin() + std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random));
    };
    const auto whole = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const char* const forms[] = {"axyc", "axync", "naxyc", "mnaxyc"};
    const char* const tables[] = {kSult, annuitytest::kSelect};
    std::map<std::string, double> survival;  // tpx by table, age and years
    const auto tpx = [&](int table, double age, double years) {
        std::ostringstream key;
        key << table << ' ' << std::setprecision(17) << age << ' ' << years;
        const auto known = survival.find(key.str());
        if (known != survival.end()) return known->second;
        const Value v = h.Call("tpx", std::vector<Value>{Value::Number(age), Value::Number(years),
                                                          qn::host::ParseValue(tables[table])});
        EXPECT_EQ(v.kind, Value::Kind::Num) << "tpx " << key.str() << ": " << v.ToText();
        return survival[key.str()] = v.num;
    };
    int onDate = 0, inside = 0, arrear = 0, blended = 0, after = 0, within = 0, deferred = 0;
    int lastUnderLife2 = 0;  // a last part row wholly certain, life 2's mortality on every payment
    for (int call = 0; call < 400; ++call) {
        const char* name = forms[call % std::size(forms)];
        const bool deferredForm = name[0] == 'n' || name[0] == 'm';
        const bool termForm = std::strcmp(name, "axync") == 0 || std::strcmp(name, "mnaxyc") == 0;
        const int m = static_cast<int>(pick({1, 2, 4, 12}));
        // Certain periods of whole quarters end on a payment date of every
        // frequency but 12 a year, where they do when a whole number of
        // months; the others end a part of a period past one.
        const bool endsOnDate = whole(0, 1) == 1;
        const double periods = whole(1, 12 * std::min(m, 4));
        double certain = endsOnDate ? periods / std::min(m, 4) : (periods + pick({0.25, 0.5, 0.7})) / m;
        if (endsOnDate && m == 12) certain = std::floor(certain * 4.0) / 4.0 + 1.0;
        // A third of the terms end with the certain period.
        const double paid = termForm ? certain + pick({0, 0, 0, 0.5, 1.0 / m, 2.3, 7, 25, 40}) : 0.0;
        const double deferral = deferredForm ? pick({0, 1, 2.5, 5}) : 0.0;
        const int code = deferredForm ? static_cast<int>(pick({0, 1, -1, -2})) : 0;
        const bool inArrear = whole(0, 1) == 1;
        const int table1 = whole(0, 1), table2 = whole(0, 1);
        const double age1 = whole(45, 80), age2 = whole(45, 80);
        std::map<std::u16string, Value> byName = {
            {u"Age1", Value::Number(age1)},
            {u"Age2", Value::Number(age2)},
            {u"YearsCertain", Value::Number(certain)},
            {u"YearsPaid", Value::Number(paid)},
            {u"YearsDeferred", Value::Number(deferral)},
            {u"PPY", Value::Number(m)},
            {u"InterestRate", Value::Number(0.05)},
            {u"TableName1", qn::host::ParseValue(tables[table1])},
            {u"TableName2", qn::host::ParseValue(tables[table2])},
            {u"DeferredMortalityAssumption", Value::Number(code)},
            {u"IsImmediate", Value::Boolean(inArrear)},
            {u"Request", Value::Number(1)}};
        const std::vector<Value> args = ArgumentsByName(h, name, byName);
        ASSERT_FALSE(args.empty());
        SCOPED_TRACE(CallText(name, args));
        From(1, 1);
        const Value rows = h.Call(name, args);
        ASSERT_EQ(rows.kind, Value::Kind::Multi) << rows.ToText();
        ASSERT_EQ(rows.cols, 8);
        onDate += endsOnDate;
        inside += !endsOnDate;
        arrear += inArrear;
        deferred += deferral > 0.0;

        // The certain period in payments from the first: a term holds it.
        const double certainPeriods = (termForm ? std::min(certain, paid) : certain) * m;
        const double firstTime = deferral + (inArrear ? 1.0 / m : 0.0);
        // Each life's own figure: survival to time t from time 0, or from
        // the end of the deferral when its mortality does not apply during
        // it; and the certain payments' factor.
        const auto own = [&](int life, double t) {
            const int table = life == 1 ? table1 : table2;
            const double age = life == 1 ? age1 : age2;
            const bool fromStart = code == 0 || code == -life;
            const double s = tpx(table, age, t);
            return fromStart || deferral == 0.0 ? s : s / tpx(table, age, deferral);
        };
        const double certain1 = code == -1 ? tpx(table1, age1, deferral) : 1.0;
        const double certain2 = code == -2 ? tpx(table2, age2, deferral) : 1.0;
        int last = 3;
        while (last + 1 < rows.rows && At(rows, last + 1, 0).kind == Value::Kind::Num) ++last;
        for (int r = 3; r <= last; ++r) {
            const double t = At(rows, r, 0).num;
            const int k = static_cast<int>(std::lround((t - firstTime) * m));
            // The rows about the end of the certain period and the last.
            if (std::abs(k - certainPeriods) > 2.5 * m && r != last) continue;
            const double width = At(rows, r, 3).num * m;  // the part of its period the row pays
            const double certainPart = std::clamp(certainPeriods - k, 0.0, width);
            const double life1 = At(rows, r, 4).num, life2 = At(rows, r, 5).num;
            SCOPED_TRACE(testing::Message() << "row at time " << t << ", certain part " << certainPart << " of "
                                            << width);
            if (width == 0.0) continue;  // pays nothing
            if (certainPart < 1e-9) {
                EXPECT_NEAR(life1, own(1, t), 1e-12);
                EXPECT_NEAR(life2, own(2, t), 1e-12);
                ++after;
            } else if (certainPart > width - 1e-9) {
                EXPECT_NEAR(life1, certain1, 1e-12);
                EXPECT_NEAR(life2, certain2, 1e-12);
                ++within;
                lastUnderLife2 += r == last && width < 1.0 && code == -2;
            } else {
                const double both = own(1, t) * own(2, t);
                EXPECT_NEAR(life1, (certainPart * certain1 * certain2 + (width - certainPart) * both) / width, 1e-12);
                EXPECT_EQ(life2, 1.0);
                ++blended;
            }
        }
    }
    EXPECT_GT(onDate, 50);
    EXPECT_GT(inside, 50);
    EXPECT_GT(arrear, 50);
    EXPECT_GT(deferred, 40);
    EXPECT_GT(blended, 50);
    EXPECT_GT(after, 500);
    EXPECT_GT(within, 300);
    EXPECT_GT(lastUnderLife2, 2);
}

namespace {

// The last data row of a by-year or by-quarter exhibit (the row before the
// one that holds only the value), or of a cash flow (the last row with a
// number in its first column): the row that closes the term.
int ClosingRow(const Value& a, bool cashFlow) {
    int last = -1;
    for (int r = cashFlow ? 0 : 3; r < a.rows; ++r)
        if (At(a, r, 0).kind == Value::Kind::Num && (cashFlow || At(a, r, 1).kind == Value::Kind::Num)) last = r;
    return last;
}

}  // namespace

// A monthly contract in force whose term left ends on a year (a quarter)
// closes its by-year (by-quarter) exhibit and cash flow with a row of 0
// (payments, expected payments and value), as its twin not yet begun does: the term left, a difference of times, is taken to whole
// periods within the tolerance of a date on the grid, so no part payment of
// a rounding's size is left after the last one. The documented contract
// first, then random monthly contracts of the forms with a term, begun a
// whole number of months ago, in advance and in arrear.
TEST_F(Exhibits, InForceMonthlyContractClosesWithExactZeros) {
    auto& h = SharedHost();
    const std::string inForce = std::string("mnax 58 -2.25 7.25 12 0.05 ") + kSult + " 0 @missing @missing TRUE @missing ";
    const std::string twin = std::string("mnax 58 0 5 12 0.05 ") + kSult + " 0 @missing @missing TRUE @missing ";
    const auto call = [&](const std::string& line) {
        std::vector<Value> args;
        std::istringstream words(line.substr(5));
        for (std::string w; words >> w;) {
            if (w.front() == '"') {
                std::string rest;
                while (w.back() != '"' && words >> rest) w += " " + rest;
            }
            args.push_back(qn::host::ParseValue(w));
        }
        return h.Call("mnax", args);
    };
    for (const int request : {2, 3}) {
        From(14 + (request == 3 ? 20 : 0), 6);
        const Value a = call(inForce + std::to_string(request)), b = call(twin + std::to_string(request));
        ASSERT_EQ(a.kind, Value::Kind::Multi) << a.ToText();
        ASSERT_EQ(b.kind, Value::Kind::Multi) << b.ToText();
        const int ra = ClosingRow(a, false), rb = ClosingRow(b, false);
        ASSERT_EQ(ra, rb) << "Request " << request;
        for (int c = 0; c < 6; ++c) {
            ASSERT_EQ(At(a, ra, c).kind, Value::Kind::Num) << "Request " << request << " column " << c;
            EXPECT_EQ(At(a, ra, c).num, At(b, rb, c).num) << "Request " << request << " column " << c;
        }
        for (int c = 3; c < 6; ++c) EXPECT_EQ(At(a, ra, c).num, 0.0) << "Request " << request << " column " << c;
    }

    std::mt19937 random(20261218);
    const auto pick = [&](std::initializer_list<double> from) {
        return *(from.begin() + std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random));
    };
    std::uniform_int_distribution<int> months(1, 120), quarters(1, 40);  // ending before the table does
    const char* const functions[] = {"mnax", "mnaxc", "mnaxy", "mnaxyc", "mnLSAc", "nac"};
    for (int trial = 0; trial < 240; ++trial) {
        const char* name = functions[trial % std::size(functions)];
        // What is left ends on a quarter, on a year every fourth time: the
        // row of the year (quarter) after the last payment is the last one.
        const int past = months(random), left = 3 * quarters(random) * (trial % 4 == 0 ? 4 : 1);
        // Entered as a sheet's formulas would give them: months over 12.
        std::map<std::u16string, Value> byName = {
            {u"Age", Value::Number(pick({40, 58, 63.5, 70}))},   {u"Age1", Value::Number(pick({60, 65}))},
            {u"Age2", Value::Number(pick({55, 62}))},            {u"PPY", Value::Number(12)},
            {u"ContinueTo1", Value::Number(1)},                  {u"ContinueTo2", Value::Number(0.5)},
            {u"InterestRate", Value::Number(0.05)},              {u"TableName", qn::host::ParseValue(kSult)},
            {u"TableName1", qn::host::ParseValue(kSult)},        {u"TableName2", qn::host::ParseValue(kSult)},
            {u"YearsDeferred", Value::Number(-past / 12.0)},     {u"YearsPaid", Value::Number((past + left) / 12.0)},
            {u"YearsCertain", Value::Number(pick({0, 1, 2.5}))}, {u"IsImmediate", Value::Boolean(pick({0, 1}) == 1)},
            {u"Request", Value::Number(0)}};
        std::vector<Value> args = ArgumentsByName(h, name, byName);
        ASSERT_FALSE(args.empty());
        for (const int request : {2, 3, -2, -3}) {
            if (left % 12 != 0 && (request == 2 || request == -2)) continue;
            args.back() = Value::Number(request);
            SCOPED_TRACE(CallText(name, args));
            From(2, 2);
            const Value a = h.Call(name, args);
            ASSERT_EQ(a.kind, Value::Kind::Multi) << a.ToText();
            const bool cashFlow = request < 0;
            const int r = ClosingRow(a, cashFlow);
            ASSERT_GE(r, 0);
            // The payments and the value: every column after the weighted
            // time (the certain annuity has one column of payments).
            const int from = cashFlow ? 0 : a.cols - (std::strcmp(name, "nac") == 0 ? 2 : 3);
            for (int c = from; c < a.cols; ++c) {
                ASSERT_EQ(At(a, r, c).kind, Value::Kind::Num) << "column " << c;
                EXPECT_EQ(At(a, r, c).num, 0.0) << "row " << r << " column " << c;
            }
        }
    }
}

// ac and vn take Request -4 as nac does (their wizard lists offer it, see
// the registration test): ac is nac deferred 0 and vn nac's one payment (one year paid yearly) at
// its time, cell for cell, one cell answering the same size text. Random
// terms, frequencies, rates and timings, fixed seed.
TEST_F(Exhibits, CertainAnnuitiesAllStackTheirCashFlows) {
    auto& h = SharedHost();
    std::mt19937 random(4125);
    const auto pick = [&](std::initializer_list<double> from) {
        return *(from.begin() + std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random));
    };
    for (int trial = 0; trial < 60; ++trial) {
        const Value years = Value::Number(pick({0.5, 1, 3, 12.25, 40, 148.5})), m = Value::Number(pick({1, 2, 4, 12}));
        const Value rate = Value::Number(pick({0.0, 0.03, 0.05})), late = Value::Boolean(pick({0, 1}) == 1);
        const Value at = Value::Number(pick({0, 0.5, 3, 147.25})), minus4 = Value::Number(-4), none = Value::MissingArg();
        const std::vector<Value> ac = {years, m, rate, none, late, none, minus4};
        const std::vector<Value> nac = {Value::Number(0), years, m, rate, none, late, none, minus4};
        const std::vector<Value> vn = {at, rate, none, none, minus4};
        const std::vector<Value> nacOne = {at, Value::Number(1), Value::Number(1), rate, none, none, none, minus4};
        SCOPED_TRACE(CallText("ac", ac) + " and " + CallText("vn", vn));
        for (const int rows : {1, 300}) {
            From(rows, 1);
            EXPECT_EQ(h.Call("ac", ac), h.Call("nac", nac));
            EXPECT_EQ(h.Call("vn", vn), h.Call("nac", nacOne));
        }
    }
}
