// What each family refuses, and how: one table per family. #VALUE! unless
// the row says otherwise.
#include <string>

#include "tests/worksheet/annuity/annuity_host_fixture.h"

namespace annuitytest {
namespace {

constexpr int kValue = 15, kNA = 42;

struct Refusal {
    const char* why;
    const char* function;
    std::initializer_list<const char*> args;
    int error = kValue;
};

void ExpectRefusals(std::initializer_list<Refusal> table) {
    for (const Refusal& r : table) {
        SCOPED_TRACE(std::string(r.function) + ": " + r.why);
        EXPECT_EQ(SharedHost().Call(r.function, r.args), Value::Error(r.error));
    }
}

TEST(AnnuityRefusals, SingleLife) {
    ExpectRefusals({
        {"age missing", "ax", {"@missing", "12", "0.05", kSult}},
        {"age empty", "ax", {"@empty", "12", "0.05", kSult}},
        {"age an error", "ax", {"#N/A", "12", "0.05", kSult}},
        {"PPY missing", "ax", {"65", "@missing", "0.05", kSult}},
        {"PPY empty counts 0", "ax", {"65", "@empty", "0.05", kSult}},
        {"PPY 0", "ax", {"65", "0", "0.05", kSult}},
        {"PPY 367", "ax", {"65", "367", "0.05", kSult}},
        {"rate missing", "ax", {"65", "12", "@missing", kSult}},
        {"rate empty", "ax", {"65", "12", "@empty", kSult}},
        {"rate below -0.999999999999", "ax", {"65", "12", "-0.9999999999991", kSult}},
        {"table not a text", "ax", {"65", "12", "0.05", "5"}},
        {"no such table", "ax", {"65", "12", "0.05", "\"No Such Table\""}},
        {"COLA a text", "ax", {"65", "12", "0.05", kSult, "@missing", "\"x\""}},
        {"date of birth without valuation date", "ax", {"21916", "12", "0.05", kSult}},
        {"date of selection without valuation date", "ax", {"65", "12", "0.05", kSult, "1097"}},
        {"request not a number", "ax", {"65", "12", "0.05", kSult, "@missing", "@missing", "@missing", "@missing",
                                        "\"abc\""}},
        {"no such request", "ax", {"65", "12", "0.05", kSult, "@missing", "@missing", "@missing", "@missing", "5"},
         kNA},
        {"stacked cash flow is the certain annuities'", "ax",
         {"65", "12", "0.05", kSult, "@missing", "@missing", "@missing", "@missing", "-4"}, kNA},
        {"years to payment below 0", "nEx", {"65", "-1", "0.05", kSult}},
        {"years to payment empty", "nEx", {"65", "@empty", "0.05", kSult}},
        {"deferral code -1", "nax", {"65", "5", "12", "0.05", kSult, "-1"}},
        {"deferral code 2", "naxc", {"65", "5", "5", "12", "0.05", kSult, "2"}},
        {"deferral code 2", "nEx", {"65", "5", "0.05", kSult, "2"}},
        {"certain above 200", "axc", {"65", "200.5", "12", "0.05", kSult}},
        {"certain above 200", "axc", {"65", "250", "12", "0.05", kSult}},
        {"years paid date without valuation date", "axn", {"65", "49310", "12", "0.05", kSult}},
        {"deferral beyond 1096 years", "nax", {"65", "-1097", "12", "0.05", kSult}},
        {"deferral date without valuation date", "mnax", {"65", "49310", "5", "12", "0.05", kSult}},
        {"date of birth beyond the calendar", "ax",
         {"3000000", "12", "0.05", kSult, "@missing", "@missing", "@missing", "45658"}},
        {"end date beyond the calendar", "axn",
         {"65", "2958466", "12", "0.05", kSult, "@missing", "@missing", "@missing", "45658"}},
        {"valuation date beyond the calendar", "axn",
         {"65", "49310", "12", "0.05", kSult, "@missing", "@missing", "@missing", "2958466"}},
    });
}

TEST(AnnuityRefusals, Certain) {
    ExpectRefusals({
        {"time missing", "vn", {"@missing", "0.05"}},
        {"rate missing", "vn", {"10", "@missing"}},
        {"rate empty", "vn", {"10", "@empty"}},
        {"time below 0", "vn", {"-0.1", "0.05"}},
        {"time above 201", "vn", {"201.5", "0.05"}},
        {"a date without valuation date is too many years", "vn", {"49310", "0.05"}},
        {"years paid below 0", "ac", {"-1", "1", "0.05"}},
        {"years paid above 200", "ac", {"200.5", "1", "0.05"}},
        {"PPY missing", "ac", {"10", "@missing", "0.05"}},
        {"date without valuation date", "ac", {"49310", "1", "0.05"}},
        {"deferral date without valuation date: 45000 years", "nac", {"45000", "5", "1", "0.05"}},
        {"deferral beyond 1096 years", "nac", {"-5000", "5", "1", "0.05"}},
    });
}

TEST(AnnuityRefusals, RateAndCostOfLivingArguments) {
    ExpectRefusals({
        {"three columns", "ac", {"10", "1", "{0,0.05,1}"}},
        {"header not beginning with @", "ac", {"10", "1", "{\"x\";2;0.05}"}},
        {"empty header text", "ac", {"10", "1", "{\"\";2;0.05}"}},
        {"header without data", "ac", {"10", "1", "{\"@\";2}"}},
        {"shift beyond 1000 years", "ac", {"10", "1", "{\"@\";1E+300;0.05}"}},
        {"negative shift", "ac", {"10", "1", "{\"@\",-1;0,0.05}"}},
        {"first time not a timing code", "ac", {"10", "1", "{1,0.05;2,0.06}"}},
        {"times not rising", "ac", {"10", "1", "{0,0.05;5,0.06;5,0.07}"}},
        {"a blank time reads 0", "ac", {"10", "1", "{0,0.05;@empty,0.06}"}},
        {"COLA with three columns", "ac", {"10", "1", "0.05", "{0,1,2}"}},
        {"COLA date without valuation date", "ac", {"10", "1", "0.05", "{0,1;46023,2}"}},
        {"COLA times not rising", "ac", {"10", "1", "0.05", "{0,1;2,1.1;1,1.2}"}},
        {"COLA header not beginning with @", "ac", {"10", "1", "0.05", "{\"x\";1;0.03}"}},
        {"COLA shift beyond 1000 years", "ac", {"10", "1", "0.05", "{\"@\";5000;0.03}"}},
        // The number beside or below "@" must read as one.
        {"shift a text", "vn", {"0", "{\"@\",\"x\";0,0.05}"}},
        {"shift an error", "vn", {"0", "{\"@\",#N/A;0,0.05}"}},
        {"shift empty", "vn", {"0", "{\"@\",@empty;0,0.05}"}},
        {"column shift a text", "ac", {"10", "1", "{\"@\";\"two\";0.05;0.06}"}},
        {"column shift an error", "ac", {"10", "1", "{\"@\";#DIV/0!;0.05;0.06}"}},
        {"COLA shift a text", "vn", {"3", "0.05", "{\"@\",\"x\";0,1;1,1.1}"}},
        {"COLA shift an error", "vn", {"3", "0.05", "{\"@\",#N/A;0,1;1,1.1}"}},
        {"COLA column shift empty", "vn", {"3", "0.05", "{\"@\";@empty;0.03;0.02}"}},
        {"COLA column shift an error", "ac", {"10", "1", "0.05", "{\"@\";#VALUE!;0.03;0.02}"}},
    });
}

}  // namespace
}  // namespace annuitytest
