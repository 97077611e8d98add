#include "valuation/model/participant_schema.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "valuation/formula/compile.h"

namespace zv = zrval::projection;
namespace zf = zrval::formula;
using zv::json;

namespace {

std::string failure_of(const json& participant) {
    try {
        zv::build_participant_schema(participant);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(ParticipantSchema, BuiltInFieldsInOrder) {
    struct Expected {
        const char* identity;
        const char* symbol;
        zf::value_type type;
        bool required;
    };
    const Expected expected[] = {
        {"ee.dob", "EE.DOB", zf::value_type::date_type, true},
        {"ee.doh", "EE.DOH", zf::value_type::date_type, true},
        {"ee.salary", "EE.Salary", zf::value_type::double_type, true},
        {"ee.service", "EE.ServiceAtValuation", zf::value_type::double_type, true},
        {"ee.spousedob", "EE.SpouseDOB", zf::value_type::date_type, false},
        {"ee.dependentdob", "EE.DependentDOB", zf::value_type::date_type, false},
        {"current.age", "Current.Age", zf::value_type::double_type, true},
        {"current.service", "Current.Service", zf::value_type::double_type, true},
        {"current.date", "Current.Date", zf::value_type::date_type, true},
        {"current.month", "Current.Month", zf::value_type::integer_type, true},
        {"current.event", "Current.Event", zf::value_type::integer_type, true},
        {"current.exitage", "Current.ExitAge", zf::value_type::double_type, true},
        {"current.exitservice", "Current.ExitService", zf::value_type::double_type, true},
        {"current.recipientage", "Current.RecipientAge", zf::value_type::double_type, true},
        {"current.trend", "Current.TrendFactor", zf::value_type::double_type, true},
    };
    // No schema member, an empty schema text and a non-object all give the
    // built-in fields alone.
    for (const json& participant : {json{{"id", "A"}}, json{{"formulaSchema", ""}}, json(3)}) {
        const zf::schema s = zv::build_participant_schema(participant);
        ASSERT_EQ(s.fields.size(), std::size(expected));
        EXPECT_TRUE(s.tables.empty());
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            EXPECT_EQ(s.fields[i].identity, expected[i].identity);
            EXPECT_EQ(s.fields[i].symbol, expected[i].symbol);
            EXPECT_EQ(s.fields[i].type, expected[i].type) << expected[i].identity;
            EXPECT_EQ(s.fields[i].required, expected[i].required) << expected[i].identity;
        }
    }
}

TEST(ParticipantSchema, CustomFieldsAndTablesFollow) {
    const json participant = {{"formulaSchema",
                               "F\tee.bonus\tEE.Bonus\tdouble\t0\n"
                               "F\tplan.code\tee.PlanCode\tinteger\t1\n"
                               "T\tfactors\tFactor\tdouble\tError\t0\t1\n"
                               "A\tKey\tinteger\t1,2\n"
                               "C\t0.5,0.6\n"}};
    const zf::schema s = zv::build_participant_schema(participant);
    ASSERT_EQ(s.fields.size(), 17u);
    EXPECT_EQ(s.fields[15].identity, "ee.bonus");
    EXPECT_EQ(s.fields[15].symbol, "EE.Bonus");
    EXPECT_EQ(s.fields[16].identity, "plan.code");
    EXPECT_TRUE(s.fields[16].required);
    ASSERT_EQ(s.tables.size(), 1u);
    EXPECT_EQ(s.tables[0].symbol, "Factor");
}

TEST(ParticipantSchema, Failures) {
    const struct {
        json participant;
        const char* message;
    } cases[] = {
        {{{"formulaSchema", "F\tee.salary\tee.Pay\tdouble\t0\n"}}, "Custom formula field collides with built-in: ee.Pay"},
        {{{"formulaSchema", "F\tpay\tee.Salary\tdouble\t0\n"}}, "Custom formula field collides with built-in: ee.Salary"},
        {{{"formulaSchema", "F\tpay\tEE.SALARY\tdouble\t0\n"}}, "Custom formula field collides with built-in: EE.SALARY"},
        {{{"formulaSchema", "F\tcurrent.trend\tcurrent.Growth\tdouble\t0\n"}},
         "Custom formula field collides with built-in: current.Growth"},
        {{{"formulaSchema", 12}}, "formulaSchema must be text."},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of(c.participant), c.message) << c.participant.dump();
    // The schema text's own failures pass through as formula failures.
    EXPECT_THROW(zv::build_participant_schema(json{{"formulaSchema", "F\tx\tnot.ok\tdouble\t0\n"}}), zf::Failure);
}

TEST(ParticipantSchema, FormulasNameFieldsBySymbol) {
    const zf::schema s = zv::build_participant_schema(json::object());
    EXPECT_NO_THROW(zf::compile_formula("return Current.TrendFactor * ee.serviceatvaluation;", s,
                                        zf::value_type::double_type));
    EXPECT_THROW(zf::compile_formula("return Current.Trend;", s, zf::value_type::double_type), zf::Failure);
}

} // namespace
