// The life-table, date and service functions as Excel calls them: the
// stand-in host loads Quennex.xll against the stand-in data service with its
// sample tables. Life-table values are checked on the Standard Ultimate Life
// Table (Makeham A = 0.00022, B = 0.0000027, c = 1.124, l(20) = 1,000,000,
// q(120) = 1, survivorship linear within each year) against the closed form
// and the published figures.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/excel/xlapi.h"
#include "platform/win/clock.h"
#include "tests/core/exports_service.h"

namespace {

using qn::host::Host;
using qn::host::Value;

constexpr double A = 0.00022, B = 0.0000027, c = 1.124;
double MakehamP(double x, double t) { return std::exp(-A * t - B * std::pow(c, x) * (std::pow(c, t) - 1) / std::log(c)); }
double L(int x) { return x > 120 ? 0.0 : 1e6 * MakehamP(20, x - 20); }
double CompleteExpectancy(int x) {
    double sum = 0;
    for (int k = x; k <= 120; ++k) sum += (L(k) + L(k + 1)) / 2;
    return sum / L(x);
}
double JointExpectancy(int x, int y) {
    double sum = 0;
    for (int k = 0; x + k <= 120 && y + k <= 120; ++k) {
        const double a0 = L(x + k), a1 = L(x + k + 1), b0 = L(y + k), b1 = L(y + k + 1);
        const double da = a1 - a0, db = b1 - b0;
        sum += a0 * b0 + (a0 * db + b0 * da) / 2 + da * db / 3;
    }
    return sum / (L(x) * L(y));
}

const Value T = Value::Text(std::string_view("Standard Ultimate Life Table"));
Value N(double v) { return Value::Number(v); }
const Value kMissing = Value::MissingArg();
const Value kEmpty = Value::Empty();
const Value kNA = Value::Error(xlerrNA);
const Value kValueError = Value::Error(xlerrValue);

class LifeFunctions : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        service_ = new exports_test::SampleService;
        clock_ = new qn::win::ManualClock(1767225600000LL);
        scoped_ = new qn::win::ScopedClock(*clock_);
        host_ = new Host;
        std::string problem;
        ASSERT_TRUE(host_->Load(QN_XLL, &problem)) << problem;
        host_->ShareClock(clock_);
        ASSERT_EQ(host_->Open(), 1);
        host_->RunFor(600);  // the start-up task binds the core on its first tick
    }
    static void TearDownTestSuite() {
        delete host_;
        delete scoped_;
        delete clock_;
        delete service_;
    }
    void SetUp() override { Host::SetCaller(0, 0); }

    static Value Call(const char* name, std::vector<Value> args) { return host_->Call(std::string_view(name), args).value; }
    static double Number(const char* name, std::vector<Value> args) {
        const Value v = Call(name, std::move(args));
        EXPECT_EQ(v.kind, Value::Kind::Num) << name << " gave " << v.ToText();
        return v.num;
    }

    static inline qn::win::ManualClock* clock_ = nullptr;
    static inline qn::win::ScopedClock* scoped_ = nullptr;
    static inline exports_test::SampleService* service_ = nullptr;
    static inline Host* host_ = nullptr;
};

TEST_F(LifeFunctions, RegisteredExceptTheServiceTables) {
    for (const char16_t* name : {u"Age", u"EligibilityDate", u"KHourService", u"DMYToDate", u"qx", u"tpx",
                                 u"LifeExp", u"JointLifeExp", u"tpqxy"})
        EXPECT_TRUE(host_->Find(name)) << std::u16string_view(name).size();
    EXPECT_EQ(host_->Find(u"AdvanceDate")->typeText, u"UBIII$");
    EXPECT_EQ(host_->Find(u"AgeSvcPointsDate")->typeText, u"UBBBBBQQ$");
    EXPECT_EQ(host_->Find(u"tpx")->typeText, u"UQQQQQ$");
    EXPECT_FALSE(host_->Find(u"qnServiceTable"));
    EXPECT_FALSE(host_->Find(u"qnValSvcTbl2"));
}

TEST_F(LifeFunctions, SingleLifeValuesFollowMakehamsLaw) {
    EXPECT_NEAR(Number("qx", {N(65), T}), 0.0059147, 5e-8);
    EXPECT_NEAR(Number("qx", {N(65.9), T, kEmpty}), 0.0059147, 5e-8);  // q at the whole age
    EXPECT_NEAR(Number("qx", {N(65), T}), 1 - MakehamP(65, 1), 1e-12);
    EXPECT_NEAR(Number("tpx", {N(65), N(10), T}), 0.9008638, 5e-8);
    EXPECT_NEAR(Number("tqx", {N(65), N(10), T}), 1 - MakehamP(65, 10), 1e-12);
    EXPECT_NEAR(Number("tpqx", {N(65), N(10), T}), MakehamP(65, 10) * (1 - MakehamP(75, 1)), 1e-12);
    EXPECT_NEAR(Number("lx", {N(65), T}) / 10, 94579.7, 0.05);
    EXPECT_NEAR(Number("LifeExp", {N(65), T}), 22.742, 5e-4);
    EXPECT_NEAR(Number("LifeExp", {N(65), T, kMissing}), CompleteExpectancy(65), 1e-9);
    // Request 1: the years after which survival from 65 equals the probability.
    EXPECT_NEAR(Number("tpx", {N(65), Value::Number(MakehamP(65, 10)), T, kMissing, N(1)}), 10, 1e-6);
    EXPECT_EQ(Number("tpx", {N(65), N(1), T, kMissing, N(1)}), 0);
}

TEST_F(LifeFunctions, RetiredProjectionParametersAreWarnedOncePerThread) {
    const Value retired = Value::Text(std::string_view("Standard Ultimate Life Table(Year = 2010)"));
    EXPECT_EQ(Call("qx", {N(65), retired}), kValueError);
    EXPECT_EQ(Call("qx", {N(66), retired}), kValueError);
    std::ifstream log(service_->home / "Quennel" / "logs" / "startup.log");
    int warnings = 0;
    for (std::string line; std::getline(log, line);)
        warnings += line.find("Unsupported mortality projection parameter: Year=") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

TEST_F(LifeFunctions, JointValues) {
    EXPECT_NEAR(Number("tpxy", {N(65), N(60), N(10), T, T}), MakehamP(65, 10) * MakehamP(60, 10), 1e-12);
    EXPECT_NEAR(Number("tqxy", {N(65), N(60), N(10), T, T}), 1 - MakehamP(65, 10) * MakehamP(60, 10), 1e-12);
    EXPECT_NEAR(Number("lxy", {N(65), N(65), T, T}), L(65) * L(65) / 1e6, 1e-6);
    EXPECT_NEAR(Number("JointLifeExp", {N(65), N(65), T, T}), JointExpectancy(65, 65), 1e-3);
    const double tpqxy = Number("tpqxy", {N(65), N(60), N(10), T, T});
    EXPECT_NEAR(tpqxy, MakehamP(65, 10) * MakehamP(60, 10) - MakehamP(65, 11) * MakehamP(60, 11), 1e-12);
}

TEST_F(LifeFunctions, RefusalsAndCoreCodesAreValueErrors) {
    struct Case {
        const char* name;
        std::vector<Value> args;
    } cases[] = {
        {"qx", {kEmpty, T}},
        {"qx", {kNA, T}},
        {"qx", {kMissing, T}},
        {"qx", {N(65), N(1)}},                      // a table name that is a number
        {"qx", {N(65), Value::Text(std::string_view("No Such Table"))}},
        {"lx", {N(65), T, Value::Text(std::string_view("x"))}},  // SelectAge that does not convert
        {"tpx", {N(65), N(1.2), T, kMissing, N(1)}},  // a probability above 1
        {"tpx", {N(65), N(10), T, kMissing, N(2)}},   // Request outside {0, 1}
        {"tpx", {N(65), N(10), T, kMissing, Value::Text(std::string_view(""))}},  // empty text is no default
        {"LifeExp", {N(10), T}},                      // below the table
        // A joint function never shows a code of one of its lives as a value.
        {"tpxy", {N(10), N(60), N(10), T, T}},
        {"tpxy", {N(10), N(10), N(10), T, T}},
        {"tqxy", {N(10), N(12), N(10), T, T}},
        {"tpqxy", {N(65), N(10), N(1), T, T}},
        {"lxy", {N(10), N(10), T, T}},
        {"JointLifeExp", {N(65), N(65), T, N(3)}},
    };
    for (const Case& c : cases) {
        std::string args;
        for (const Value& v : c.args) args += v.ToText() + ",";
        EXPECT_EQ(Call(c.name, c.args), kValueError) << c.name << "(" << args << ")";
    }
}

TEST_F(LifeFunctions, DatesThroughTheHost) {
    EXPECT_EQ(Call("Age", {N(22082), N(45658), N(5)}), N(64));
    EXPECT_EQ(Call("Age", {N(22082), N(45658), N(4)}), N(65));
    EXPECT_EQ(Call("Service", {N(40238), N(45658), N(4)}), N(14));
    EXPECT_EQ(Call("AdvanceDate", {N(43861), N(0), N(1), N(0)}), N(43890));
    EXPECT_EQ(Call("DMYToDate", {N(29), N(2), N(2000)}), N(36585));
    EXPECT_EQ(Call("DMYToDate", {N(29), N(2), N(1900)}), kValueError);
    EXPECT_EQ(Call("DateToDMY", {N(60)}), Value::Array(1, 3, {N(29), N(2), N(1900)}));
    EXPECT_EQ(Call("IsLeapYear", {N(2000)}), Value::Boolean(true));
    EXPECT_EQ(Call("FirstOfPlanYear", {N(45366), N(7)}), N(45108));
    EXPECT_EQ(Call("FirstOfPlanYear", {N(45366), N(13)}), kValueError);
    EXPECT_EQ(Call("KHourService", {N(43891), N(45658)}), N(5));
    EXPECT_EQ(Call("KHourService", {N(44027), N(45658), kMissing, Value::Boolean(true)}),
              Value::Text(std::string_view("Close in hire year")));
    EXPECT_EQ(Call("AgeDate", {N(22082), N(65)}), N(45823));  // the default method until the user's is read
}

TEST_F(LifeFunctions, EligibilityFromACellOrARange) {
    const Value criteria = Value::Array(1, 3, {N(65), kEmpty, kEmpty});
    const std::vector<Value> args = {N(22082), N(40238), N(45658), kMissing, criteria};
    EXPECT_EQ(Call("EligibilityDate", args), N(45823));
    Host::SetCallerRange(0, 0, 1, 1);
    EXPECT_EQ(Call("EligibilityDate", args), Value::Array(2, 2, {N(45823), N(219148), N(45823), N(219148)}));
}

}  // namespace
