#include "valuation/projection/formula_evaluation.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/valuation/projection_fixture.h"
#include "valuation/formula/compile.h"
#include "valuation/model/participant_schema.h"
#include "valuation/projection/project.h"

namespace zv = zrval::projection;
namespace zf = zrval::formula;
using zv::json;

namespace {

zv::benefit_definition benefit_for(const char* recipient) {
    zv::benefit_definition b;
    b.id = "B";
    b.recipient = recipient;
    return b;
}

TEST(FormulaEvaluation, ScenarioOfAPaymentMonth) {
    const zv::participant_grid grid = projection_test::make_grid(48);
    zv::scenario_values values;
    zv::scenario_builder builder(values, grid);
    const zv::exit_cohort cohort{12, 0.25, "Termination"};

    zv::build_scenario_fields(builder, 36, cohort, benefit_for("Member"), 1.5);
    ASSERT_EQ(values.size(), 9u);
    EXPECT_EQ(values.at("current.age").number, 63.0);
    EXPECT_EQ(values.at("current.service").number, 31.0); // stays at the exit month
    EXPECT_EQ(values.at("current.exitservice").number, 31.0);
    EXPECT_EQ(values.at("current.exitage").number, 61.0);
    EXPECT_EQ(values.at("current.date").type, zf::value_type::date_type);
    EXPECT_EQ(values.at("current.date").integer, zv::days_from_civil({2028, 1, 31}));
    EXPECT_EQ(values.at("current.month").integer, 36);
    EXPECT_EQ(values.at("current.event").integer, 2);
    EXPECT_EQ(values.at("current.recipientage").number, 63.0);
    EXPECT_EQ(values.at("current.trend").number, 1.5);

    // Later months overwrite the same entries in place; ee.* entries stay.
    values["ee.salary"] = zf::make_double_value(50000);
    const zf::value* age_slot = &values.at("current.age");
    zv::build_scenario_fields(builder, 48, cohort, benefit_for("Member"), 1.0);
    EXPECT_EQ(values.size(), 10u);
    EXPECT_EQ(&values.at("current.age"), age_slot);
    EXPECT_EQ(values.at("current.age").number, 64.0);
    EXPECT_EQ(values.at("current.service").number, 31.0);
    EXPECT_EQ(values.at("ee.salary").number, 50000.0);

    EXPECT_THROW(zv::build_scenario_fields(builder, 49, cohort, benefit_for("Member"), 1.0), std::invalid_argument);
}

TEST(FormulaEvaluation, EventCodesAndRecipientAges) {
    const zv::participant_grid grid = projection_test::make_grid(12);
    zv::scenario_values values;
    zv::scenario_builder builder(values, grid);
    const struct {
        const char* event;
        std::int64_t code;
    } events[] = {{"Retirement", 1}, {"Termination", 2}, {"Disability", 3}, {"Death", 4}, {"InPayment", 0},
                  {"Survivor", 0}};
    for (const auto& e : events) {
        zv::build_scenario_fields(builder, 0, zv::exit_cohort{0, 1.0, e.event}, benefit_for("Member"), 1.0);
        EXPECT_EQ(values.at("current.event").integer, e.code) << e.event;
    }
    const struct {
        const char* recipient;
        double age;
    } recipients[] = {{"Member", 61.0}, {"Dependent", 11.0}, {"Spouse", 59.0},
                      {"Survivor", 59.0}, {"Joint", 59.0},    {"LastSurvivor", 59.0}};
    for (const auto& r : recipients) {
        zv::build_scenario_fields(builder, 12, zv::exit_cohort{0, 1.0, "InPayment"}, benefit_for(r.recipient), 1.0);
        EXPECT_EQ(values.at("current.recipientage").number, r.age) << r.recipient;
    }
}

TEST(FormulaEvaluation, BudgetIsCheckedAfterTheEvaluation) {
    const zf::schema s = zv::build_participant_schema(json{{"formulaSchema",
                                                            "T\trates\tRate\tdouble\tFallback\t0\t1\n"
                                                            "A\tKey\tinteger\t1,2\n"
                                                            "C\t0.5,0.6\n"}});
    const zf::program code = zf::compile_formula("return Rate[Current.Month] + Rate[Current.Month + 1];", s,
                                                 zf::value_type::double_type);
    zv::formula_context context;
    context.participant_id = "E-17";
    context.values["current.month"] = zf::make_integer_value(2); // one miss a run

    EXPECT_EQ(zv::evaluate_counted(context, code).number, 0.6);
    EXPECT_EQ(context.evaluation_count, 1u);
    EXPECT_EQ(context.table_fallback_count, 1);

    context.evaluation_count = zv::max_formula_evaluations - 1;
    EXPECT_NO_THROW(zv::evaluate_counted(context, code)); // the 2,000,000th
    try {
        zv::evaluate_counted(context, code);
        FAIL() << "the 2,000,001st evaluation must fail";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Formula evaluation budget exceeded for E-17");
    }
    // It ran before the check: its fallback is counted.
    EXPECT_EQ(context.table_fallback_count, 3);
    EXPECT_EQ(context.evaluation_count, zv::max_formula_evaluations + 1);

    // Failures of the formula itself pass through unchanged.
    zv::formula_context missing;
    EXPECT_THROW(zv::evaluate_counted(missing, code), zf::Failure);
}


TEST(FormulaEvaluation, EachMemberSeesOnlyItsOwnInputs) {
    // One context serves the members in turn, its entries recycled between
    // them: each member's values hold its own fields and nothing left over
    // from the member before (a missing date must read as missing).
    const zv::participant_grid grid = projection_test::make_grid(12);
    const zv::civil_date spouse{1970, 3, 1};
    const zv::civil_date dependent{2010, 5, 9};
    const struct {
        std::optional<zv::civil_date> spouse_birth;
        std::optional<zv::civil_date> dependent_birth;
        std::vector<std::string> keys;
    } members[] = {
        {spouse, dependent, {"ee.dependentdob", "ee.dob", "ee.doh", "ee.salary", "ee.service", "ee.spousedob"}},
        {std::nullopt, std::nullopt, {"ee.dob", "ee.doh", "ee.salary", "ee.service"}},
        {std::nullopt, dependent, {"ee.dependentdob", "ee.dob", "ee.doh", "ee.salary", "ee.service"}},
        {spouse, std::nullopt, {"ee.dob", "ee.doh", "ee.salary", "ee.service", "ee.spousedob"}},
    };
    zv::formula_context context;
    zv::participant member;
    member.schema = zv::build_shared_participant_schema(json::object());
    member.birth_date = {1965, 1, 1};
    member.hire_date = {1990, 7, 1};
    for (const auto& m : members) {
        member.annual_salary += 1000.0;
        member.spouse_birth_date = m.spouse_birth;
        member.dependent_birth_date = m.dependent_birth;
        context.values["current.age"] = zf::make_double_value(40.0); // the last member's scenario
        zv::set_formula_inputs(context, member, json::object(), grid);

        std::vector<std::string> keys;
        for (const auto& [key, value] : context.values) keys.push_back(key);
        EXPECT_EQ(keys, m.keys);
        EXPECT_EQ(context.values.at("ee.salary").number, member.annual_salary);
        EXPECT_EQ(context.values.at("ee.dob").integer, zv::days_from_civil(member.birth_date));
        EXPECT_EQ(context.values.at("ee.service").number, grid.service.at(0));
        if (m.spouse_birth) {
            EXPECT_EQ(context.values.at("ee.spousedob").integer, zv::days_from_civil(spouse));
        }
        if (m.dependent_birth) {
            EXPECT_EQ(context.values.at("ee.dependentdob").integer, zv::days_from_civil(dependent));
        }
    }
}

TEST(FormulaEvaluation, OnlyTheGivenValuesAreLeft) {
    // Successive members on one context: an entry held before keeps its
    // place and takes the new value, others go, missing ones are made. The
    // fields may come in any order.
    const struct {
        std::vector<std::string_view> identities;
        const char* extra; // an entry the member before left behind
    } steps[] = {
        {{"b", "d"}, nullptr},  {{"a", "b", "c", "d"}, "current.x"}, {{"c"}, "e"},
        {{}, "z"},              {{"a", "e"}, nullptr},                {{"e", "a"}, nullptr},
        {{"d", "a", "b"}, "c"}, {{"e", "d", "c", "b", "a"}, nullptr},
    };
    zv::formula_context context;
    std::int64_t round = 0;
    for (const auto& step : steps) {
        ++round;
        if (step.extra != nullptr) context.values[step.extra] = zf::make_integer_value(-1);
        std::map<std::string, const zf::value*, std::less<>> before;
        for (const auto& [key, value] : context.values) before[key] = &value;
        std::vector<zv::named_value> fields;
        for (std::string_view identity : step.identities)
            fields.push_back({identity, zf::make_integer_value(round * 100 + identity[0])});

        zv::set_only_values(context, fields);
        ASSERT_EQ(context.values.size(), fields.size());
        for (const zv::named_value& field : fields) {
            const auto entry = context.values.find(field.identity);
            ASSERT_NE(entry, context.values.end()) << field.identity;
            EXPECT_EQ(entry->second.integer, field.value.integer);
            const auto held = before.find(field.identity);
            if (held != before.end()) {
                EXPECT_EQ(&entry->second, held->second) << field.identity;
            }
        }
    }
}

// A field named twice would leave the map holding either value: a caller's
// fault, which the engine's checked build (every test's) stops at once.
TEST(FormulaEvaluation, AFieldNamedTwiceIsRefused) {
    zv::formula_context context;
    std::vector<zv::named_value> fields{{"b", zf::make_integer_value(1)},
                                        {"a", zf::make_integer_value(2)},
                                        {"b", zf::make_integer_value(3)}};
    EXPECT_DEATH(zv::set_only_values(context, fields), "precondition failed");
}

} // namespace
