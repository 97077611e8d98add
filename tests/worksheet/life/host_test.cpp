// The life-table, date and service functions as Excel calls them: the
// stand-in host loads Quennex.xll against the stand-in data service with its
// sample tables. Life-table values are checked on the Standard Ultimate Life
// Table (Makeham A = 0.00022, B = 0.0000027, c = 1.124, l(20) = 1,000,000,
// q(120) = 1, survivorship linear within each year) against the closed form
// and the published figures.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "platform/excel/xlapi.h"
#include "platform/win/clock.h"
#include "tests/core/exports_service.h"

namespace {

using qn::host::Host;
using qn::host::Value;

// The law's parameters A, B and c.
constexpr double kA = 0.00022, kB = 0.0000027, kC = 1.124;
double MakehamP(double x, double t) {
    return std::exp(-kA * t - kB * std::pow(kC, x) * (std::pow(kC, t) - 1) / std::log(kC));
}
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

TEST_F(LifeFunctions, Registered) {
    for (const char16_t* name : {u"Age", u"EligibilityDate", u"KHourService", u"DMYToDate", u"qx", u"tpx",
                                 u"LifeExp", u"JointLifeExp", u"tpqxy"})
        EXPECT_TRUE(host_->Find(name)) << std::u16string_view(name).size();
    EXPECT_EQ(host_->Find(u"AdvanceDate")->typeText, u"UBIII$");
    EXPECT_EQ(host_->Find(u"AgeSvcPointsDate")->typeText, u"UBBBBBQQ$");
    EXPECT_EQ(host_->Find(u"tpx")->typeText, u"UQQQQQ$");
    ASSERT_TRUE(host_->Find(u"qnServiceTable"));
    EXPECT_EQ(host_->Find(u"qnServiceTable")->macroType, 1);
    ASSERT_TRUE(host_->Find(u"qnValSvcTbl2"));
    EXPECT_EQ(host_->Find(u"qnValSvcTbl2")->macroType, 2);  // a command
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
        // qx's ages past a short integer, which would wrap to a valid age
        // (20 and 65).
        {"qx", {N(65556), T}},
        {"qx", {N(65), Value::Text(std::string_view("Standard Select Life Table")), N(65601)}},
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

// Random starts over the whole range of dates, every method, targets near
// 0: AgeDate and ServiceDate answer the first date on or after the start at
// which Age (Service) reaches the target (within 1e-12 year); the start
// itself when it does, a target of 0 above all; #VALUE! when that date falls
// after 1 January 2500, the searches' "never" (so for every start after it). The searches of both and of
// points answer on or after the hire date; the implied dates of birth and
// hire on or before the valuation date, which a target of 0 gives.
TEST_F(LifeFunctions, TargetDatesNeverPrecedeTheirStarts) {
    constexpr double kLast = 2958465, kNever = 219148;
    std::mt19937 random(1104);
    std::uniform_real_distribution<double> anyDate(1, kLast + 1);
    std::uniform_real_distribution<double> near0(0.0, 1.5);
    const double edges[] = {1, 2, 60, 61, kLast - 800, kLast};
    const double fixed[] = {0, 1e-13, 1e-12, 1e-9, 0.25, 0.5, 1};
    struct Search {
        const char* search;
        const char* measure;
        int methods;
    } searches[] = {{"AgeDate", "Age", 8}, {"ServiceDate", "Service", 13}};
    const auto reached = [&](const char* measure, double start, double date, double method, double x) {
        return Number(measure, {N(start), N(date), N(method)}) > x - 1e-12;
    };
    for (int trial = 0; trial < 30; ++trial) {
        const double start = std::floor(trial < 6 ? edges[trial] : anyDate(random));
        for (int t = 0; t < 9; ++t) {
            const double x = t < 7 ? fixed[t] : near0(random);
            for (const Search& s : searches) {
                for (int m = 0; m < s.methods; ++m) {
                    const Value r = Call(s.search, {N(start), N(x), N(m)});
                    SCOPED_TRACE(::testing::Message() << s.search << ' ' << start << ' ' << x << ' ' << m << " -> "
                                                      << r.ToText());
                    if (r.kind != Value::Kind::Num) {  // reached only after 1 January 2500
                        EXPECT_EQ(r, kValueError);
                        EXPECT_TRUE(start > kNever || !reached(s.measure, start, kNever, m, x));
                        continue;
                    }
                    ASSERT_GE(r.num, start);
                    ASSERT_LE(r.num, kNever);
                    EXPECT_TRUE(reached(s.measure, start, r.num, m, x));
                    if (reached(s.measure, start, start, m, x)) {
                        EXPECT_EQ(r.num, start);
                    } else {
                        EXPECT_FALSE(reached(s.measure, start, r.num - 1, m, x));
                    }
                }
            }
        }
    }
    std::uniform_real_distribution<double> birthDates(1, kNever - 5000);
    std::uniform_real_distribution<double> daysToHire(0, 4000);
    std::uniform_real_distribution<double> signedNear0(-1.0, 1.5);
    for (int trial = 0; trial < 400; ++trial) {
        const double dob = std::floor(birthDates(random)), doh = dob + std::floor(daysToHire(random));
        const double age = trial % 3 ? near0(random) : 0, service = trial % 5 ? near0(random) : 0;
        const Value am = N(trial % 8), sm = N(trial % 13);
        SCOPED_TRACE(::testing::Message() << dob << ' ' << doh << ' ' << age << ' ' << service << ' ' << trial);
        const Value both = Call("AgeSvcDate", {N(dob), N(doh), N(age), N(service), am, sm});
        ASSERT_EQ(both.kind, Value::Kind::Num);
        EXPECT_GE(both.num, doh);
        EXPECT_EQ(both.num, std::max(Number("AgeDate", {N(dob), N(age), am}), Number("ServiceDate", {N(doh), N(service), sm})));
        // The targets of points are not refused below 0.
        const double points = signedNear0(random) * 3;
        EXPECT_GE(Number("PointsDate", {N(dob), N(doh), N(points), am, sm}), doh);
        const double anyAge = signedNear0(random), anyService = signedNear0(random);
        EXPECT_GE(Number("AgeSvcPointsDate", {N(dob), N(doh), N(anyAge), N(anyService), N(points), am, sm}), doh);
        const double asOf = doh, x = trial % 4 ? near0(random) : 0;
        const double dobImplied = Number("ImpliedDOB", {N(asOf), N(x), am});
        const double dohImplied = Number("ImpliedDOH", {N(asOf), N(x), N(trial % 14)});
        EXPECT_LE(dobImplied, asOf);
        EXPECT_LE(dohImplied, asOf);
        if (x == 0) {
            EXPECT_EQ(dobImplied, asOf);
            EXPECT_EQ(dohImplied, asOf);
        }
    }
}

// Once the add-in has installed its date table, every calendar export of
// the C interface answers what its worksheet twin answers, and -1 where the
// twin answers #VALUE!: at both ends of the dates and past them.
TEST_F(LifeFunctions, CalendarExportsAnswerAsTheirWorksheetTwins) {
    void* library = dlopen(QN_XLL, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    using OfDate = std::int32_t (*)(std::int32_t);
    const std::pair<const char*, const char*> twins[] = {
        {"qn_CWON", "CWON"},
        {"qn_FirstOfMonth", "FirstOfMonth"},
        {"qn_FirstOfNextMonth", "FirstOfNextMonth"},
        {"qn_NearestMonth", "NearestMonth"},
        {"qn_NearestYear", "NearestYear"},
        {"qn_DaysInMonth", "DaysInMonth"},
        {"qn_DaysInYear", "DaysInYear"},
        {"qn_FirstOfYear", "FirstOfYear"},
        {"qn_FirstOfNextYear", "FirstOfNextYear"},
    };
    const std::int32_t dates[] = {-1, 0, 1, 2, 59, 60, 61, 1900, 2557, 2958100, 2958101, 2958435, 2958450,
                                  2958464, 2958465, 2958466, 3000000};
    for (const auto& [exported, sheet] : twins) {
        const auto f = reinterpret_cast<OfDate>(dlsym(library, exported));
        ASSERT_NE(f, nullptr) << exported;
        for (const std::int32_t d : dates) {
            const Value v = Call(sheet, {N(d)});
            EXPECT_EQ(f(d), v == kValueError ? -1 : v.num) << exported << "(" << d << ")";
        }
    }
    using Advance = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t);
    const auto advance = reinterpret_cast<Advance>(dlsym(library, "qn_AdvanceDate"));
    ASSERT_NE(advance, nullptr);
    for (const std::int32_t d : dates)
        for (const int days : {-1, 0, 1}) {
            const Value v = Call("AdvanceDate", {N(d), N(0), N(0), N(days)});
            EXPECT_EQ(advance(d, 0, 0, days), v == kValueError ? -1 : v.num) << d << " " << days;
        }
    using Points = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, double);
    const auto points = reinterpret_cast<Points>(dlsym(library, "qn_DateOfPoints"));
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points(21990, 36678, 3, 3, 9999), -1);
    EXPECT_EQ(Call("PointsDate", {N(21990), N(36678), N(9999), N(3), N(3)}), kValueError);
    dlclose(library);
}

TEST_F(LifeFunctions, EligibilityFromACellOrARange) {
    const Value criteria = Value::Array(1, 3, {N(65), kEmpty, kEmpty});
    const std::vector<Value> args = {N(22082), N(40238), N(45658), kMissing, criteria};
    EXPECT_EQ(Call("EligibilityDate", args), N(45823));
    Host::SetCallerRange(0, 0, 1, 1);
    EXPECT_EQ(Call("EligibilityDate", args), Value::Array(2, 2, {N(45823), N(219148), N(45823), N(219148)}));
    // A row its cut-off leaves never met is never met, not eligible from its
    // "not before" date (a date past 2500, which would start after the open
    // end); a formula's blank in a date column is an empty cell.
    const auto row = [](Value metBefore, Value notBefore) {
        return Value::Array(1, 9, {N(65), kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, metBefore, notBefore});
    };
    const Value never = Value::Array(2, 2, {N(219148), N(219148), N(219148), N(219148)});
    EXPECT_EQ(Call("EligibilityDate", {N(21990), N(36678), N(45658), kMissing, row(N(40000), N(230000))}), never);
    EXPECT_EQ(Call("EligibilityDate", {N(21990), N(36678), N(45658), kMissing, row(kEmpty, Value::Text(std::string_view("")))}),
              Value::Array(2, 2, {N(45731), N(219148), N(45731), N(219148)}));
    Host::SetCaller(0, 0);
    EXPECT_EQ(Call("EligibilityDate", {N(21990), N(36678), N(45658), kMissing, row(N(40000), N(230000))}),
              N(219148));
    EXPECT_EQ(Call("EligibilityDate", {N(21990), N(36678), N(45658), kMissing, row(kEmpty, Value::Text(std::string_view("")))}), N(45731));
}

// Survivorship of the sample table is linear within each year.
double Lx(double x) {
    const int whole = static_cast<int>(x);
    return L(whole) + (x - whole) * (L(whole + 1) - L(whole));
}

Value Txt(const char* text) { return Value::Text(std::string_view(text)); }

// Final at 65 and death on the sample table; everything else off.
Value DeathOnlyInput() {
    std::vector<Value> cells;
    const char* titles[] = {"Final", "Retirement(3)", "Retirement(2)", "Retirement(1)", "Termination", "Disability",
                            "Death"};
    for (int r = 0; r < 7; ++r) {
        cells.push_back(Txt(titles[r]));
        cells.push_back(r == 0 ? Txt("At 65") : r == 6 ? Txt("Death") : kEmpty);
        cells.push_back(r == 0 ? N(65) : kEmpty);
        cells.push_back(r == 6 ? T : kEmpty);
        cells.push_back(r == 6 ? T : kEmpty);
    }
    return Value::Array(7, 5, cells);
}

TEST_F(LifeFunctions, ServiceTableOnTheSampleTable) {
    // Age 40.5 on 1 January 2025; multi-decrement probabilities, decrements at the start of each year.
    const std::vector<Value> args = {DeathOnlyInput(), N(45658), N(40.5), N(30), Txt("M"), N(-1), N(1)};
    const Value v = Call("qnServiceTable", args);
    ASSERT_EQ(v.kind, Value::Kind::Multi) << v.ToText();
    ASSERT_EQ(v.rows, 6);
    ASSERT_EQ(v.cols, 27);  // headers, Final, 25 yearly deaths
    auto at = [&](int r, int c) { return v.items[r * v.cols + c]; };
    EXPECT_EQ(at(0, 1), Txt("At 65"));
    EXPECT_NEAR(at(5, 1).num, Lx(65) / Lx(40.5), 1e-12);
    EXPECT_EQ(at(0, 26), Txt("Death"));
    EXPECT_NEAR(at(5, 26).num, 1 - Lx(41.5) / Lx(40.5), 1e-12);
    EXPECT_NEAR(at(5, 2).num, (Lx(64.5) - Lx(65)) / Lx(40.5), 1e-12);
    // Entered over a wider range: filler lines to its edge; u = 0 picks Final.
    Host::SetCallerRange(0, 0, 5, 39);
    std::vector<Value> withPick = args;
    withPick.insert(withPick.end(), {kMissing, N(0)});
    const Value wide = Call("qnServiceTable", withPick);
    ASSERT_EQ(wide.cols, 40);
    EXPECT_EQ(wide.items[1], Txt("MC At 65"));
    EXPECT_EQ(wide.items[39], Txt("NA"));
    // A table the service does not have.
    Host::SetCaller(0, 0);
    std::vector<Value> badTable = args;
    badTable[0].items[6 * 5 + 3] = Txt("No Such Table");
    EXPECT_EQ(Call("qnServiceTable", badTable), Txt("Error accessing tables"));
}

// A numeric age on the valuation date is the member born on the date
// ImpliedDOB answers for it (by calendar elapsed months, the method the
// table's ages use throughout): random ages (whole, whole months, any
// fraction), valuation dates, final ages and timings answer, cell for cell,
// what the same member given by that date of birth answers.
TEST_F(LifeFunctions, ServiceTableMemberOfANumericAgeIsBornOnTheImpliedDate) {
    std::mt19937 random(1333);
    std::uniform_int_distribution<int> valuationDay(36526, 62000), years(25, 62), months(0, 11), timing(-1, 2);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    int differ = 0;
    Host::SetCallerRange(0, 0, 5, 19);
    for (int trial = 0; trial < 200; ++trial) {
        const double valuation = valuationDay(random);
        const int kind = trial % 3;
        const double age = kind == 0 ? years(random) : kind == 1 ? years(random) + months(random) / 12.0
                                                                 : years(random) + fraction(random);
        Value input = DeathOnlyInput();
        input.items[2] = N(std::floor(age) + 3 + trial % 8);  // Final's age
        const double birth = Number("ImpliedDOB", {N(valuation), N(age), N(3)});
        std::vector<Value> args = {input, N(valuation), N(age), N(22), Txt("M"), N(timing(random))};
        const Value byAge = Call("qnServiceTable", args);
        args[2] = N(birth);
        const Value byBirth = Call("qnServiceTable", args);
        ASSERT_EQ(byAge.kind, Value::Kind::Multi) << byAge.ToText();
        if (byAge != byBirth && differ++ < 5)
            ADD_FAILURE() << "age " << std::setprecision(17) << age << " valued " << valuation << " (born "
                          << birth << "):\n" << byAge.ToText() << "\nby the date of birth:\n" << byBirth.ToText();
    }
    Host::SetCaller(0, 0);
    EXPECT_EQ(differ, 0);
}

TEST_F(LifeFunctions, ValuationServiceTableRunsAsACommand) {
    // Two yearly periods: termination on half the sample table, then certain retirement.
    const Value grid = Value::Array(2, 5, {N(45658), N(45658), Txt("Term"), Txt("Standard Ultimate Life Table * 0.5"),
                                           N(0), N(46023), N(46023), Txt("Ret"), Txt("!"), N(0)});
    const Value tables = Value::Array(6, 1, {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, T});
    const Value labels = Value::Array(2, 2, {Txt("Ret"), Txt("at 41"), Txt("Death"), Txt("sample")});
    const Value dates = Value::Array(5, 1, {N(45658), N(45658), N(30864), N(41821), N(0)});
    const Value list = Call("qnValSvcTbl2", {grid, N(2), tables, labels, dates, N(0), N(0), N(0)});
    ASSERT_EQ(list.kind, Value::Kind::Multi) << list.ToText();
    EXPECT_EQ(list.rows, 8);
    EXPECT_EQ(list.cols, 4);  // termination and death in the first year, retirement in the second
    // From 40.5 for a year, linear within each age, on the table and on half its rates.
    const double q40 = 1 - L(41) / L(40), q41 = 1 - L(42) / L(41);
    const double death = 1 - (1 - q40) / (1 - q40 / 2) * (1 - q41 / 2);
    const double half = 1 - (1 - q40 / 2) / (1 - q40 / 4) * (1 - q41 / 4);
    EXPECT_EQ(list.items[1], Txt("Ret"));  // ret/term lines from the last period back, then death
    EXPECT_EQ(list.items[2], Txt("Term"));
    EXPECT_NEAR(list.items[7 * 4 + 2].num, half * (1 - death / 2), 1e-12);
    EXPECT_EQ(list.items[3], Txt("Death"));
    EXPECT_NEAR(list.items[7 * 4 + 3].num, death * (1 - half / 2), 1e-12);
    const Value table = Call("qnValSvcTbl2", {grid, N(2), tables, labels, dates, N(0), N(0), N(1)});
    ASSERT_EQ(table.rows, 12);
    EXPECT_EQ(table.items[2 * 17 + 6], Txt("Death"));
    EXPECT_NEAR(table.items[2 * 17 + 7].num, death * (1 - half / 2), 1e-12);
    EXPECT_NEAR(table.items[1 * 17 + 7].num, 1 - half * (1 - death / 2) - death * (1 - half / 2), 1e-12);
}

}  // namespace
