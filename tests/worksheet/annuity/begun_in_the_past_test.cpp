// Annuities and covers whose payments began in the past (a negative
// YearsDeferred). The payments stay on the grid that began at the first
// payment, whatever the times of the cost-of-living array; an immediate
// annuity is the annuity-due one period later however short the time since
// it began, each payment keeping the factor it reads as an immediate one;
// a cover pays for the deaths from now on. Every case is a set of calls
// that must agree, so no value is written here: the other calls reach the
// same payments without any re-basing.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "tests/worksheet/annuity/annuity_host_fixture.h"

namespace {
using annuitytest::kSult;
using annuitytest::SharedHost;
using qn::host::Value;

// A call written as on the host's command line, with "D" where the
// deferral goes, "N" where the term goes, "COLA" where the cost-of-living
// argument goes and "IMM" where the immediate flag goes.
struct Call {
    const char* function;
    std::vector<const char*> arguments;
};

double Evaluate(const Call& c, double deferral, const Value& cola, bool immediate, double term = 0.0) {
    std::vector<Value> args;
    for (const char* a : c.arguments) {
        const std::string_view s(a);
        if (s == "D") args.push_back(Value::Number(deferral));
        else if (s == "N") args.push_back(Value::Number(term));
        else if (s == "COLA") args.push_back(cola);
        else if (s == "IMM") args.push_back(Value::Boolean(immediate));
        else args.push_back(qn::host::ParseValue(a));
    }
    const Value v = SharedHost().Call(c.function, args);
    EXPECT_EQ(v.kind, Value::Kind::Num) << v.ToText();
    return v.kind == Value::Kind::Num ? v.num : std::nan("");
}

double Evaluate(const char* function, std::vector<Value> args) {
    const Value v = SharedHost().Call(function, args);
    EXPECT_EQ(v.kind, Value::Kind::Num) << function << " " << v.ToText();
    return v.kind == Value::Kind::Num ? v.num : std::nan("");
}

// The time from now to the next date of the grid of m payments a year that
// began `elapsed` years ago.
double NextPayment(int m, double elapsed) { return std::ceil(m * elapsed - 1e-9) / m - elapsed; }

// Level arrays whose times (or whose "@" shift) are not whole periods from
// the first payment: every factor is 1, so each call must give the value of
// the same call without cost of living.
TEST(BegunInThePast, LevelColaOffThePaymentGridChangesNothing) {
    struct Case {
        Call call;
        double deferral;
        const char* level;
    } cases[] = {
        {{"nax", {"70", "D", "1", "0.05", kSult, "0", "@missing", "COLA"}}, -5, "{0,1;4.5,1}"},
        {{"nax", {"70", "D", "1", "0.05", kSult, "0", "@missing", "COLA"}}, -5, "{0,1;4.9,1}"},
        {{"nax", {"70", "D", "1", "0.05", kSult, "0", "@missing", "COLA"}}, -5.5, "{0,1;4.5,1}"},
        {{"nax", {"70", "D", "1", "0.05", kSult, "0", "@missing", "COLA"}}, -5, "{\"@\",0.5;0,1;1,1}"},
        {{"nax", {"70", "D", "1", "0.05", kSult, "0", "@missing", "COLA"}}, -5, "{\"@\";0.5;1;1;1;1;1;1;1;1}"},
        {{"nax", {"70", "D", "4", "0.05", kSult, "0", "@missing", "COLA"}}, -5, "{0,1;4.6,1}"},
        {{"nax", {"70", "D", "12", "0.05", kSult, "0", "@missing", "COLA"}}, -5, "{0,1;4.9,1}"},
        {{"nax", {"70", "D", "12", "0.05", kSult, "0", "@missing", "COLA"}}, -2.3, "{0,1;2.2,1}"},
        {{"mnax", {"70", "D", "10", "4", "0.05", kSult, "0", "@missing", "COLA"}}, -3, "{\"@\",0.3;0,1;1,1}"},
        {{"naxy", {"70", "65", "D", "12", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA"}}, -2,
         "{0,1;1.55,1}"},
        {{"mnaxy", {"70", "65", "D", "15", "1", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA"}}, -4,
         "{0,1;3.5,1}"},
        {{"nLSA",
          {"70", "65", "D", "1", "1", "1", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA"}},
         -5, "{0,1;4.5,1}"},
        {{"nac", {"D", "10", "1", "0.05", "COLA"}}, -5, "{0,1;4.5,1}"},
        {{"nac", {"D", "10", "12", "0.05", "COLA"}}, -2.3, "{\"@\",0.05;0,1;1,1}"},
        {{"naxc", {"70", "D", "10", "4", "0.05", kSult, "0", "@missing", "COLA"}}, -3.5, "{0,1;2.1,1}"},
        {{"mnaxc", {"70", "D", "5", "20", "12", "0.05", kSult, "0", "@missing", "COLA"}}, -1, "{0,1;0.35,1}"},
        {{"naxyc", {"70", "65", "D", "5", "1", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA"}}, -3,
         "{\"@\",0.5;0,1;1,1}"},
        {{"nLSAc",
          {"70", "65", "D", "5", "4", "1", "0.5", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA"}},
         -2, "{0,1;1.9,1}"},
        {{"mnLSAc", {"70", "65", "D", "5", "20", "12", "1", "0.5", "0.05", kSult, kSult, "0", "@missing",
                     "@missing", "COLA"}},
         -4, "{\"@\";0.45;1;1;1;1;1;1;1;1}"},
        {{"nAAx", {"70", "D", "1", "0.05", kSult, "0", "@missing", "COLA"}}, -5, "{0,1;3.5,1}"},
        {{"mnAAx", {"70", "D", "10", "12", "0.05", kSult, "0", "@missing", "COLA"}}, -2, "{0,1;1.05,1}"},
        {{"nAAxy", {"70", "65", "D", "4", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA"}}, -3,
         "{0,1;2.1,1}"},
        {{"nLSI", {"70", "65", "D", "1", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA"}}, -5,
         "{0,1;3.5,1}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.call.function << " " << c.deferral << " " << c.level);
        const double without = Evaluate(c.call, c.deferral, Value::MissingArg(), false);
        EXPECT_NEAR(Evaluate(c.call, c.deferral, qn::host::ParseValue(c.level), false), without, 1e-12 * without);
    }
}

// An immediate annuity that began `elapsed` years ago (less than one period)
// pays its first payment one period after it began: it is the annuity-due
// deferred by the rest of that period. The cost-of-living arrays change at
// whole periods from the start, where an immediate payment and the due one
// at the same time read the same factor.
TEST(BegunInThePast, ImmediateBegunWithinAPeriodIsDueAtTheEndOfIt) {
    struct Case {
        Call call;
        int m;
        double elapsed;
    } cases[] = {
        {{"nax", {"58", "D", "1", "0.05", kSult, "0", "@missing", "@missing", "IMM"}}, 1, 0.25},
        {{"nax", {"58", "D", "2", "0.05", kSult, "0", "@missing", "@missing", "IMM"}}, 2, 0.3},
        {{"nax", {"58", "D", "12", "0.05", kSult, "0", "@missing", "@missing", "IMM"}}, 12, 0.05},
        {{"nax", {"58", "D", "1", "0.05", kSult, "0", "@missing", "0.03", "IMM"}}, 1, 0.25},
        {{"nax", {"58", "D", "12", "0.05", kSult, "0", "@missing", "{0,1;0.5,1.1;1.25,1.2;2.0,1.3}", "IMM"}}, 12,
         0.05},
        {{"mnax", {"58", "D", "10", "2", "0.05", kSult, "0", "@missing", "@missing", "IMM"}}, 2, 0.2},
        {{"naxy", {"58", "55", "D", "12", "0.05", kSult, kSult, "0", "@missing", "@missing", "@missing", "IMM"}},
         12, 0.05},
        {{"mnaxy",
          {"58", "55", "D", "10", "1", "0.05", kSult, kSult, "0", "@missing", "@missing", "0.02", "IMM"}},
         1, 0.25},
        {{"nLSA", {"58", "55", "D", "2", "1", "0.5", "0.05", kSult, kSult, "0", "@missing", "@missing",
                   "@missing", "IMM"}},
         2, 0.3},
        {{"nac", {"D", "10", "1", "0.05", "@missing", "IMM"}}, 1, 0.25},
        {{"nac", {"D", "10", "12", "0.05", "0.03", "IMM"}}, 12, 0.05},
        {{"naxc", {"58", "D", "5", "1", "0.05", kSult, "0", "@missing", "@missing", "IMM"}}, 1, 0.25},
        {{"mnaxc", {"58", "D", "5", "15", "2", "0.05", kSult, "0", "@missing", "@missing", "IMM"}}, 2, 0.1},
        {{"naxyc", {"58", "55", "D", "5", "12", "0.05", kSult, kSult, "0", "@missing", "@missing", "@missing",
                    "IMM"}},
         12, 0.05},
        {{"nLSAc", {"58", "55", "D", "5", "1", "1", "0.5", "0.05", kSult, kSult, "0", "@missing", "@missing",
                    "@missing", "IMM"}},
         1, 0.25},
        {{"mnLSAc", {"58", "55", "D", "5", "15", "2", "1", "0.5", "0.05", kSult, kSult, "0", "@missing",
                     "@missing", "@missing", "IMM"}},
         2, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.call.function << " m = " << c.m << ", began " << c.elapsed);
        const double due = Evaluate(c.call, 1.0 / c.m - c.elapsed, Value::MissingArg(), false);
        EXPECT_NEAR(Evaluate(c.call, -c.elapsed, Value::MissingArg(), true), due, 1e-12 * due);
    }
}

// (0.25 + 0.4k, 1.02^k), k = 0, 1, ...: increases at times that are whole
// periods of no payment grid used here, headed by an "@" row shifting by
// `shift` years when it is not negative.
Value GrowingPairs(double shift) {
    constexpr int kPairs = 160;
    std::vector<Value> items;
    if (shift >= 0.0) items = {Value::Text(std::string_view("@")), Value::Number(shift)};
    for (int k = 0; k < kPairs; ++k) {
        items.push_back(Value::Number(0.25 + 0.4 * k));
        items.push_back(Value::Number(std::pow(1.02, k)));
    }
    const int rows = static_cast<int>(items.size()) / 2;
    return Value::Array(rows, 2, std::move(items));
}

// Growing factors: payments that began `elapsed` years ago are those of the
// same array read from the time of the next payment on ("@" shifted by the
// time from the first payment to it), deferred to that payment. So the
// increases already granted count and each later one keeps its date.
TEST(BegunInThePast, GrowingColaKeepsTheDatesOfItsIncreases) {
    struct Case {
        Call call;
        int m;
        double elapsed;
    } cases[] = {
        {{"nax", {"70", "D", "1", "0.05", kSult, "0", "@missing", "COLA"}}, 1, 4.9},
        {{"nax", {"70", "D", "1", "0.05", kSult, "0", "@missing", "COLA"}}, 1, 5},
        {{"nax", {"70", "D", "4", "0.05", kSult, "0", "@missing", "COLA"}}, 4, 5},
        {{"nax", {"70", "D", "12", "0.05", kSult, "0", "@missing", "COLA"}}, 12, 2.8},
        {{"naxy", {"70", "65", "D", "4", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA"}}, 4, 3.1},
        {{"nLSA",
          {"70", "65", "D", "12", "1", "0.5", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA"}},
         12, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.call.function << " m = " << c.m << ", began " << c.elapsed);
        const double next = NextPayment(c.m, c.elapsed);
        const double forward = Evaluate(c.call, next, GrowingPairs(c.elapsed + next), false);
        EXPECT_NEAR(Evaluate(c.call, -c.elapsed, GrowingPairs(-1.0), false), forward, 1e-12 * forward);
    }
}

// Covers that began `elapsed` years ago, paying at the end of each period of
// the grid that began at their start. On the grid the cover from now is
// the rest of its term; off it, the period running now pays at its end e
// for the deaths from now on (to the end of the term when that comes
// first), and the later periods are the cover deferred to e with the
// cost-of-living array read from there on ("@" shifted). The running
// period takes the factor of its own start.
TEST(BegunInThePast, CoverPaysForTheDeathsOfTheRunningPeriodAtItsEnd) {
    enum Deaths { kOne, kFirst, kSecond };
    struct Case {
        Call call;
        Deaths deaths;
        int m;
        double elapsed, term;  // term 0: whole life
        bool growing;          // growing factors, else no cost of living
    } cases[] = {
        {{"nAAx", {"65", "D", "1", "0.05", kSult, "0", "@missing", "COLA"}}, kOne, 1, 0.25, 0, false},
        {{"nAAx", {"65", "D", "1", "0.05", kSult, "0", "@missing", "COLA"}}, kOne, 1, 5, 0, false},
        {{"nAAx", {"65", "D", "12", "0.05", kSult, "0", "@missing", "COLA"}}, kOne, 12, 2.3, 0, true},
        {{"mnAAx", {"65", "D", "N", "1", "0.05", kSult, "0", "@missing", "COLA"}}, kOne, 1, 5, 10, false},
        {{"mnAAx", {"65", "D", "N", "12", "0.05", kSult, "0", "@missing", "COLA"}}, kOne, 12, 5, 10, false},
        {{"mnAAx", {"65", "D", "N", "1", "0.05", kSult, "0", "@missing", "COLA"}}, kOne, 1, 1, 1, false},  // ended
        {{"mnAAx", {"65", "D", "N", "1", "0.05", kSult, "0", "@missing", "COLA"}}, kOne, 1, 5.25, 10, false},
        {{"mnAAx", {"65", "D", "N", "4", "0.05", kSult, "0", "@missing", "COLA"}}, kOne, 4, 9.9, 9.95, false},
        {{"mnAAx", {"65", "D", "N", "12", "0.05", kSult, "0", "@missing", "COLA"}}, kOne, 12, 2.3, 10, true},
        {{"nAAxy", {"65", "62", "D", "2", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA"}}, kFirst, 2,
         0.3, 0, false},
        {{"nAAxy", {"65", "62", "D", "1", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA"}}, kFirst, 1,
         3.4, 0, true},
        {{"mnAAxy", {"65", "62", "D", "N", "4", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA"}}, kFirst,
         4, 1.1, 5, false},
        {{"mnAAxy", {"65", "62", "D", "N", "1", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA"}}, kFirst,
         1, 3, 3, false},  // ended
        {{"nLSI", {"65", "62", "D", "1", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA"}}, kSecond, 1,
         0.25, 0, false},
        {{"nLSI", {"65", "62", "D", "12", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA"}}, kSecond, 12,
         4.05, 0, true},
        {{"mnLSI", {"65", "62", "D", "N", "1", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA"}}, kSecond,
         1, 3, 10, false},
        {{"mnLSI", {"65", "62", "D", "N", "2", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA"}}, kSecond,
         2, 3.2, 10, true},
    };
    const auto n = [](double x) { return Value::Number(x); };
    const Value table = qn::host::ParseValue(kSult);
    const auto survival = [&](double age, double years) { return Evaluate("tpx", {n(age), n(years), table}); };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.call.function << " m = " << c.m << ", began " << c.elapsed);
        const double e = NextPayment(c.m, c.elapsed);
        const double next = c.elapsed + e;  // the end of the running period on the clock of the start
        const double term = c.term > 0.0 ? c.term : 300.0;
        const Value given = c.growing ? GrowingPairs(-1.0) : Value::MissingArg();
        const Value fromNext = c.growing ? GrowingPairs(next) : Value::MissingArg();
        double expected = Evaluate(c.call, e, fromNext, false, std::max(0.0, term - next));
        if (e > 1e-9) {
            const double covered = std::min(e, std::max(0.0, term - c.elapsed));
            const double p1 = survival(65, covered), p2 = c.deaths == kOne ? 1.0 : survival(62, covered);
            const double dies = c.deaths == kOne     ? 1.0 - p1
                                : c.deaths == kFirst ? 1.0 - p1 * p2
                                                     : (1.0 - p1) * (1.0 - p2);
            const double factor = c.growing ? Evaluate("vn", {n(next - 1.0 / c.m), n(0.0), given}) : 1.0;
            expected += Evaluate("vn", {n(e), n(0.05)}) * dies * factor;
        }
        const double value = Evaluate(c.call, -c.elapsed, given, false, c.term);
        EXPECT_NEAR(value, expected, 1e-12 * std::max(1e-3, expected));
        if (c.term > 0.0 && c.term <= c.elapsed) {
            EXPECT_EQ(value, 0.0);
        }
        // Begun a moment ago, the cover is worth what it is worth from now.
        const double now = Evaluate(c.call, 0.0, Value::MissingArg(), false, c.term);
        EXPECT_NEAR(Evaluate(c.call, -1e-7, Value::MissingArg(), false, c.term), now, 1e-6 * now);
    }
}

// An immediate payment takes the factor in force just before its own time
// on the clock of the start, begun in the past or not: with the factor 2
// from a time inside the first period that is still paid (or, with "@",
// before it), every payment from now on is doubled; from a time after the
// next payment, that one payment stays single.
TEST(BegunInThePast, ImmediatePaymentsReadTheFactorJustBeforeTheirTime) {
    struct Case {
        Call call;
        double deferral;
        const char* cola;
        double singleAt;  // a payment this far from now is not doubled (< 0: none)
    } cases[] = {
        {{"nax", {"65", "D", "1", "0.05", kSult, "0", "@missing", "COLA", "IMM"}}, -0.25, "{0,1;0.5,2}", -1},
        {{"nax", {"65", "D", "1", "0.05", kSult, "0", "@missing", "COLA", "IMM"}}, -0.25, "{\"@\",0.5;0,1;1,2}", -1},
        {{"nax", {"65", "D", "1", "0.05", kSult, "0", "@missing", "COLA", "IMM"}}, -1.25, "{0,1;1.5,2}", -1},
        {{"nax", {"65", "D", "1", "0.05", kSult, "0", "@missing", "COLA", "IMM"}}, -1.25, "{0,1;1.9,2}", -1},
        {{"nax", {"65", "D", "12", "0.05", kSult, "0", "@missing", "COLA", "IMM"}}, -2.2, "{0,1;2.21,2}", -1},
        {{"nax", {"65", "D", "1", "0.05", kSult, "0", "@missing", "COLA", "IMM"}}, 0, "{0,1;0.5,2}", -1},
        {{"mnax", {"65", "D", "10", "1", "0.05", kSult, "0", "@missing", "COLA", "IMM"}}, -0.25, "{0,1;0.5,2}", -1},
        {{"nac", {"D", "10", "1", "0.05", "COLA", "IMM"}}, -0.25, "{0,1;0.5,2}", -1},
        {{"naxc", {"65", "D", "5", "4", "0.05", kSult, "0", "@missing", "COLA", "IMM"}}, -1.1, "{0,1;1.2,2}", -1},
        {{"naxy", {"65", "62", "D", "1", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA", "IMM"}}, -1.25,
         "{0,1;1.5,2}", -1},
        {{"nLSA", {"65", "62", "D", "12", "1", "0.5", "0.05", kSult, kSult, "0", "@missing", "@missing", "COLA",
                   "IMM"}},
         -2.2, "{0,1;2.21,2}", -1},
        {{"nax", {"65", "D", "1", "0.05", kSult, "0", "@missing", "COLA", "IMM"}}, -1.25, "{0,1;2.1,2}", 0.75},
        {{"nac", {"D", "3", "1", "0", "COLA", "IMM"}}, -1e-6, "{0,1;0.7,2}", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.call.function << " " << c.deferral << " " << c.cola);
        double expected = 2.0 * Evaluate(c.call, c.deferral, Value::MissingArg(), true);
        if (c.singleAt >= 0.0) {
            const auto n = [](double x) { return Value::Number(x); };
            expected -= Evaluate("nEx", {n(65), n(c.singleAt), n(0.05), qn::host::ParseValue(kSult)});
        }
        EXPECT_NEAR(Evaluate(c.call, c.deferral, qn::host::ParseValue(c.cola), true), expected, 1e-12 * expected);
    }
}

// Begun a hair after a payment date (or a hair before one), as a formula
// of dates or months can give: the payments from the next date of the
// grid on, whatever form says that no factor changes. Each call equals the
// same call with the scalar multiplier, which reaches the same payments by
// another path: no cost of living against 1, a level array against its
// factor, an interest array of one rate against that rate.
TEST(BegunInThePast, AHairAfterAPaymentDateEqualsTheScalarMultiplier) {
    struct Form {
        const char* interest;
        const char* cola;
        const char* scalar;
    } forms[] = {
        {"0.05", nullptr, "1"},
        {"0.05", "{0,2}", "2"},
        {"{0,0.05;2,0.05}", nullptr, "1"},
    };
    struct Function {
        const char* name;
        bool term;
    } functions[] = {{"nax", false}, {"mnax", true}};
    const double deferrals[] = {-1e-12, -5e-9, -1e-8, -1.5e-8, -3.00000001, -2.99999999};
    for (const Function& f : functions) {
        for (const int m : {1, 2, 4, 12}) {
            for (const bool immediate : {false, true}) {
                for (const Form& form : forms) {
                    for (const double d : deferrals) {
                        SCOPED_TRACE(testing::Message() << f.name << " " << d << ", m = " << m
                                                        << (immediate ? ", immediate, " : ", due, ") << form.interest
                                                        << ", " << (form.cola ? form.cola : "no cost of living"));
                        const auto call = [&](const char* interest, const char* cola) {
                            const auto n = [](double x) { return Value::Number(x); };
                            std::vector<Value> args = {n(65), n(d)};
                            if (f.term) args.push_back(n(10));
                            args.push_back(n(m));
                            args.push_back(qn::host::ParseValue(interest));
                            args.push_back(qn::host::ParseValue(kSult));
                            args.push_back(n(0));
                            args.push_back(Value::MissingArg());
                            args.push_back(cola != nullptr ? qn::host::ParseValue(cola) : Value::MissingArg());
                            args.push_back(Value::Boolean(immediate));
                            return Evaluate(f.name, args);
                        };
                        const double expected = call("0.05", form.scalar);
                        EXPECT_NEAR(call(form.interest, form.cola), expected, 1e-12 * expected);
                    }
                }
            }
        }
    }
}

}  // namespace
