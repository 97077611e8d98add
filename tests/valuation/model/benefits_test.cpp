/*
 * Tests read_benefits, which reads a participant's "benefits" array into benefit definitions and
 * compiles any formula and eligibilityFormula text against a participant schema. benefit() starts
 * from one valid annuity with a fixed amount and applies changes or a removal. participant_with
 * and one wrap the result as a participant. shared_schema builds a schema once from an empty
 * object and reuses it across tests. The cases cover the values read, sharing of the schema by the
 * compiled programs, rules on count and id, one message per bad member, and compile failures
 * taking precedence over the insurance check.
 */
#include "valuation/model/benefits.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "valuation/model/participant_schema.h"

namespace zv = zrval::projection;
namespace zf = zrval::formula;
using zv::json;

namespace {

// "B0", "B1", ...
std::string numbered(const char* prefix, int i) {
    // For example, numbered("B", 7) gives "B7", which keeps the ids of generated benefits
    // distinct.
    std::string text = prefix;
    text += std::to_string(i);
    return text;
}

// Same pattern as the basis tests: changes overwrite or add members, then remove erases one.
// Removing "amount" is how a test makes room for a formula, since a benefit takes exactly one
// source.
json benefit(const json& changes = json::object(), const char* remove = nullptr) {
    json b = {{"id", "Pension"},         {"recipient", "Member"}, {"kind", "Annuity"},    {"unit", "Annual"},
              {"paymentsPerYear", 12},   {"deferralMonths", 0},   {"guaranteeMonths", 0}, {"coverage", 1},
              {"participation", 1},      {"annualLapse", 0},      {"triggers", {"Retirement"}},
              {"amount", 12000}};
    for (auto it = changes.begin(); it != changes.end(); ++it) b[it.key()] = it.value();
    if (remove != nullptr) b.erase(remove);
    return b;
}

json participant_with(const json& benefits) { return json{{"id", "P1"}, {"benefits", benefits}}; }

json one(const json& b) { return participant_with(json::array({b})); }

// The function-local static is built on the first call and returned by reference. Every test
// therefore reads against the same schema object.
const std::shared_ptr<const zf::schema>& shared_schema() {
    static const auto s = zv::build_shared_participant_schema(json::object());
    return s;
}

// Returns the exception text, or an empty string when read_benefits succeeds.
std::string failure_of(const json& participant) {
    try {
        zv::read_benefits(participant, shared_schema());
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(Benefits, ReadsDefinitionsInOrder) {
    const json first = benefit({{"label", "Life pension"}, {"triggers", {"Retirement", "Termination"}},
                                {"minimumAge", 55}, {"stopAge", 100}});
    // The second benefit removes amount so that its formula is its only source.
    const json second = benefit({{"id", "Death"},
                                 {"kind", "Insurance"},
                                 {"unit", "PerPayment"},
                                 {"paymentsPerYear", 1},
                                 {"coverage", 0.5},
                                 {"participation", 0.75},
                                 {"annualLapse", 0.1},
                                 {"triggers", {"Death"}},
                                 {"formulaTiming", "AtExit"},
                                 {"formula", "return EE.Salary * 2;"},
                                 {"eligibilityFormula", "return Current.ExitAge >= 55;"}},
                                "amount");
    const auto defs = zv::read_benefits(participant_with({first, second}), shared_schema());
    ASSERT_EQ(defs.size(), 2u);
    // The whole input object is kept as the definition, including members such as label and
    // stopAge that have no field of their own.
    EXPECT_EQ(defs[0].definition, first);
    EXPECT_EQ(defs[0].id, "Pension");
    EXPECT_EQ(defs[0].recipient, "Member");
    EXPECT_EQ(defs[0].kind, "Annuity");
    EXPECT_EQ(defs[0].unit, "Annual");
    // formulaTiming defaults to AtPayment when absent.
    EXPECT_EQ(defs[0].formula_timing, "AtPayment");
    EXPECT_EQ(defs[0].triggers, (std::vector<std::string>{"Retirement", "Termination"}));
    // With no formula or eligibility text, both programs stay empty.
    EXPECT_FALSE(defs[0].formula);
    EXPECT_FALSE(defs[0].eligibility);
    EXPECT_EQ(defs[0].payments_per_year, 12);

    EXPECT_EQ(defs[1].formula_timing, "AtExit");
    EXPECT_EQ(defs[1].payments_per_year, 1);
    EXPECT_EQ(defs[1].coverage, 0.5);
    EXPECT_EQ(defs[1].participation, 0.75);
    EXPECT_EQ(defs[1].annual_lapse, 0.1);
    ASSERT_TRUE(defs[1].formula);
    // The amount formula compiles to a double result and the eligibility formula to a bool result.
    EXPECT_EQ(defs[1].formula->return_type, zf::value_type::double_type);
    ASSERT_TRUE(defs[1].eligibility);
    EXPECT_EQ(defs[1].eligibility->return_type, zf::value_type::bool_type);
}

TEST(Benefits, ProgramsShareOneSchema) {
    // A participant schema with a large table: every program of the
    // participant must point at the one copy rather than own a copy each.
    std::string keys, cells;
    // Builds 50000 comma-separated integer keys and a matching row of 50000 cells, so a copied
    // schema would be large.
    for (int i = 0; i < 50000; ++i) {
        if (i != 0) {
            keys += ',';
            cells += ',';
        }
        keys += std::to_string(i);
        cells += "1.5";
    }
    const auto schema = zv::build_shared_participant_schema(
        json{{"formulaSchema", "T\tbig\tBig\tdouble\tError\t0\t1\nA\tKey\tinteger\t" + keys + "\nC\t" + cells + "\n"}});
    json benefits = json::array();
    // Thirty benefits, each with two programs, give 60 compiled programs in all.
    for (int i = 0; i < 30; ++i)
        benefits.push_back(benefit({{"id", numbered("B", i)},
                                    {"formula", "return Big[Current.Month];"},
                                    {"eligibilityFormula", "return true;"}},
                                   "amount"));
    const auto defs = zv::read_benefits(participant_with(benefits), schema);
    ASSERT_EQ(defs.size(), 30u);
    for (const auto& d : defs) {
        EXPECT_EQ(d.formula->definitions.get(), schema.get());
        EXPECT_EQ(d.eligibility->definitions.get(), schema.get());
    }
    // The count is the local handle plus one per program. This shows that every program holds a
    // shared pointer to this schema and that read_benefits keeps no other reference once it
    // returns.
    EXPECT_EQ(schema.use_count(), 1 + 60);

    // The overload for a schema the caller keeps makes one copy for all.
    const auto from_copy = zv::read_benefits(participant_with(benefits), *schema);
    EXPECT_EQ(from_copy[0].formula->definitions.get(), from_copy[29].eligibility->definitions.get());
    EXPECT_NE(from_copy[0].formula->definitions.get(), schema.get());
}

TEST(Benefits, CountAndIdentity) {
    json thirty = json::array();
    for (int i = 0; i < 30; ++i) thirty.push_back(benefit({{"id", numbered("B", i)}}));
    json thirty_one = thirty;
    thirty_one.push_back(benefit({{"id", "B30"}}));
    // Thirty definitions is the accepted maximum, one more fails, and an empty array fails with
    // the same count message.
    EXPECT_EQ(zv::read_benefits(participant_with(thirty), shared_schema()).size(), 30u);
    const std::string count = "Each participant needs 1..30 benefit definitions.";
    EXPECT_EQ(failure_of(participant_with(thirty_one)), count);
    EXPECT_EQ(failure_of(participant_with(json::array())), count);
    EXPECT_EQ(failure_of(participant_with(benefit())), count); // an object, not an array
    // A missing benefits member gives the library's key-not-found text.
    EXPECT_NE(failure_of(json{{"id", "P1"}}).find("key 'benefits' not found"), std::string::npos);

    const std::string unique = "Benefit IDs must be unique within a participant.";
    EXPECT_EQ(failure_of(participant_with(json::array({benefit({{"id", "Medical"}}), benefit({{"id", "Medical"}})}))),
              unique);
    // An empty id is refused with the uniqueness message. The next case shows ids are compared
    // case-sensitively, so "medical" and "Medical" coexist.
    EXPECT_EQ(failure_of(one(benefit({{"id", ""}}))), unique);
    EXPECT_EQ(failure_of(participant_with(json::array({benefit({{"id", "medical"}}), benefit({{"id", "Medical"}})}))),
              "");
}

TEST(Benefits, MemberFailures) {
    struct Case {
        json changes;
        const char* remove;
        const char* message;
    };
    // paymentsPerYear 5 is within range but fails the divides-12 check, while 13 fails the range
    // itself. coverage at 1.0000001 shows the upper bound 1 is inclusive but exact. A formula next
    // to an amount breaks the one-source rule, and a non-text formula is reported as a type error
    // first.
    const Case cases[] = {
        {{{"Amount", 1}}, nullptr, "Unknown input property: Amount"},
        {{{"id", 7}}, nullptr, "id must be text."},
        {json::object(), "recipient", "Unsupported recipient: "},
        {{{"recipient", "member"}}, nullptr, "Unsupported recipient: member"},
        {{{"kind", "Pension"}}, nullptr, "Unsupported kind: Pension"},
        {{{"unit", "Weekly"}}, nullptr, "Unsupported unit: Weekly"},
        {{{"paymentsPerYear", 5}}, nullptr, "Monthly grid requires a frequency dividing 12."},
        {{{"paymentsPerYear", 13}}, nullptr, "paymentsPerYear must be an integer in range."},
        {{{"deferralMonths", 1801}}, nullptr, "deferralMonths must be an integer in range."},
        {{{"guaranteeMonths", -1}}, nullptr, "guaranteeMonths must be an integer in range."},
        {{{"coverage", 1.0000001}}, nullptr, "Coverage must be in [0,1]."},
        {{{"participation", -0.1}}, nullptr, "Participation must be in [0,1]."},
        {{{"annualLapse", 2}}, nullptr, "Lapse must be in [0,1]."},
        {{{"annualLapse", "x"}}, nullptr, "annualLapse must be numeric."},
        {{{"triggers", json::array()}}, nullptr, "Benefit needs explicit event triggers."},
        {{{"triggers", "Retirement"}}, nullptr, "Benefit needs explicit event triggers."},
        {{{"triggers", {"retirement"}}}, nullptr, "Unsupported benefit trigger."},
        {{{"triggers", {"Retirement", "Retirement"}}}, nullptr, "Duplicate benefit trigger."},
        {{{"formulaTiming", "Later"}}, nullptr, "Unsupported formulaTiming: Later"},
        {{{"formula", "return 1.0;"}}, nullptr,
         "Benefit must have exactly one amount, formula, or medical-cost source."},
        {json::object(), "amount", "Benefit must have exactly one amount, formula, or medical-cost source."},
        {{{"formula", 3}}, "amount", "formula must be text."},
        {{{"eligibilityFormula", false}}, nullptr, "eligibilityFormula must be text."},
        {{{"kind", "Insurance"}, {"guaranteeMonths", 12}}, nullptr,
         "Insurance does not accept annuity guarantee or deferral."},
        {{{"kind", "Insurance"}, {"deferralMonths", 1}}, nullptr,
         "Insurance does not accept annuity guarantee or deferral."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure_of(one(benefit(c.changes, c.remove))), c.message) << c.changes.dump();

    // Present counts, null included; the three defaults pass.
    EXPECT_EQ(failure_of(one(benefit({{"amount", nullptr}}))), "");
    // Coverage 0 is the inclusive lower edge. Plain Insurance passes because the default guarantee
    // and deferral are 0.
    EXPECT_EQ(failure_of(one(benefit({{"coverage", 0}, {"participation", 1}}))), "");
    EXPECT_EQ(failure_of(one(benefit({{"kind", "Insurance"}}))), "");
    // A number among the triggers fails with the library's string error.
    EXPECT_NE(failure_of(one(benefit({{"triggers", {"Death", 4}}})))
                  .find("type must be string, but is number"),
              std::string::npos);
}

// Each case throws zf::Failure from the compiler: a bool amount formula, a double eligibility
// formula, and an insurance benefit whose invalid eligibility text fails before its guarantee of
// 12 is checked against the insurance rule.
TEST(Benefits, CompilerFailuresComeBeforeTheInsuranceCheck) {
    const json wrong_type = benefit({{"formula", "return true;"}}, "amount");
    EXPECT_THROW(zv::read_benefits(one(wrong_type), shared_schema()), zf::Failure);
    const json wrong_eligibility = benefit({{"eligibilityFormula", "return 1.5;"}});
    EXPECT_THROW(zv::read_benefits(one(wrong_eligibility), shared_schema()), zf::Failure);
    const json insurance = benefit({{"kind", "Insurance"}, {"guaranteeMonths", 12}, {"eligibilityFormula", "1 +"}});
    EXPECT_THROW(zv::read_benefits(one(insurance), shared_schema()), zf::Failure);
}

} // namespace
