// Contracts in force whose cost of living changes keep their values to the
// last bit. Each payment left takes the reading at its own date, the
// factor of a rated segment stepped back a year at a time by one year's
// increase less; a level schedule whose latest step is in force at the
// first payment left goes through the level sums. The values are those
// these calls answer, written to 17 digits: a change in the grouping of
// the products or in the path a call takes shows here first.
#include <vector>

#include "tests/worksheet/annuity/annuity_host_fixture.h"

namespace {
using annuitytest::SharedHost;
using qn::host::Value;

struct Row {
    const char* function;
    std::vector<const char*> arguments;
    double value;
};

#define SULT "\"Standard Ultimate Life Table\""

TEST(InForceDigits, RatedAndSteppedColaKeepEveryBit) {
    const Row rows[] = {
        // A rated segment in force now.
        {"nac", {"-1.547579", "5", "1", "0.03", "0.02", "FALSE"}, 3.0499343714925242},
        {"nac", {"-5.742242", "20", "12", "{0,0.05;2,0.05}", "-0.01", "TRUE"}, 9.2087917097749497},
        {"mnax", {"65", "-4.5", "5", "2", "0.05", SULT, "1", "@missing", "-0.01", "TRUE"}, 0.94763469681450641},
        {"nAAx", {"55", "-4.25", "12", "0.0675", SULT, "0", "@missing", "0.03"}, 0.38214231859938924},
        {"naxy", {"60", "54", "-4.5", "4", "0.05", SULT, SULT, "0", "@missing", "@missing", "0.03", "TRUE"},
         21.138856857790397},
        {"nLSA", {"60", "67.01", "-7.955788", "6", "1", "0.5", "0.03", SULT, SULT, "0", "@missing", "@missing", "0.03",
                  "TRUE"}, 35.53626444552642},
        {"mnAAx", {"60", "-3.83333333333333", "10", "4", "0.03", SULT, "0", "@missing", "{1;1.02;1.04;1.07;1.1}"},
         0.027883413273251837},
        {"naxyc", {"55", "55", "-3.16666666666667", "10.5", "1", "0.03", SULT, SULT, "0", "@missing", "@missing",
                   "0.03", "FALSE"}, 28.611499229780215},
        // Level steps, the last one between now and the next payment.
        {"mnAAx", {"65", "-1.91666666666667", "5", "3", "0.0675", SULT, "0", "@missing",
                   "{0,1;0.5,1.1;1.25,1.2;2,1.3}"}, 0.023699285238372829},
        {"mnAAx", {"54", "-2.957582", "20", "6", "0.0675", SULT, "0", "@missing", "{0,1;1,1.02;2,1.05;3,1.08}"},
         0.0445569396293733},
        {"nax", {"55", "-7.210689", "12", "0.03", SULT, "0", "@missing", "{0,1;4.5,1.1;7.25,1.3}", "FALSE"},
         26.011641195475779},
        {"nAAxy", {"65", "70", "-2", "3", "0.03", SULT, SULT, "0", "@missing", "@missing",
                   "{0,1;0.5,1.1;1.25,1.2;2,1.3}"}, 0.83864257669332953},
    };
    for (const Row& r : rows) {
        std::vector<Value> args;
        for (const char* a : r.arguments) args.push_back(qn::host::ParseValue(a));
        const Value v = SharedHost().Call(r.function, args);
        ASSERT_EQ(v.kind, Value::Kind::Num) << r.function << " " << v.ToText();
        EXPECT_EQ(v.num, r.value) << r.function << " " << r.arguments[0] << " " << r.arguments[1];
    }
}

}  // namespace
