// Benefit valuation on exit cohorts without interest or mortality, so that
// each present value is a count of payments: due and arrears timing,
// deferral and guarantee, survivor cohorts, minimum conditions, insurance on
// death, and the stop age's effect on the exposure left at the horizon.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/valuation/project_request_fixture.h"
#include "valuation/projection/project.h"
#include "valuation/request/operation_project.h"

namespace zv = zrval::projection;
using project_test::json;

namespace {

struct Case {
    const char* name;
    json participant;
    json benefit_changes;
    json basis_changes;
    double pvfb;
    int eligible;
    bool exposure_warning;
};

json with(json base, const json& changes) {
    for (const auto& c : changes.items()) base[c.key()] = c.value();
    return base;
}

TEST(CohortValuation, PaymentMonthsEligibilityAndExposure) {
    const json retiree = project_test::retiree("P");
    json survivor = with(retiree, {{"status", "Survivor"}, {"spouseBirthDate", "1960-01-01"}});
    // Aged 50 with 35 years of service, out of service at the end of month 0.
    const json young = with(project_test::active("P"),
                            {{"birthDate", "1976-01-01"}, {"hireDate", "1991-01-01"}, {"forcedRetirementAge", 50.05}});
    const json monthly100 = {{"unit", "Monthly"}, {"amount", 100}};

    const std::vector<Case> cases = {
        {"due, 12 months", retiree, monthly100, json::object(), 1200, 1, true},
        {"arrears: month 12 lands in the last slot", retiree, monthly100, {{"paymentTiming", "EndOfMonth"}}, 1200, 1,
         true},
        {"deferred six months", retiree, with(monthly100, {{"deferralMonths", 6}}), json::object(), 600, 1, true},
        {"quarterly, Annual unit", retiree, {{"unit", "Annual"}, {"amount", 400}, {"paymentsPerYear", 4}},
         json::object(), 400, 1, true},
        {"retiree, retirement trigger", retiree, with(monthly100, {{"triggers", {"Retirement"}}}), json::object(), 0,
         0, false},
        {"survivor annuity to the survivor", survivor,
         with(monthly100, {{"recipient", "Survivor"}, {"triggers", {"Survivor"}}}), json::object(), 1200, 1, true},
        {"survivor cohort, member annuity", survivor, with(monthly100, {{"triggers", {"Survivor"}}}), json::object(),
         0, 1, false},
        {"survivor cohort, member annuity with guarantee", survivor,
         with(monthly100, {{"triggers", {"Survivor"}}, {"guaranteeMonths", 3}}), json::object(), 300, 1, false},
        {"stop age reached", retiree, with(monthly100, {{"stopAge", 70}}), json::object(), 0, 1, false},
        {"eligible by points", young,
         with(monthly100, {{"minimumAge", 55}, {"minimumPoints", 85}}), json::object(), 1100, 1, true},
        {"minimum age alone", young, with(monthly100, {{"minimumAge", 55}}), json::object(), 0, 0, false},
        {"minimum service alone", young, with(monthly100, {{"minimumService", 35}}), json::object(), 1100, 1, true},
    };
    for (const Case& c : cases) {
        json member = c.participant;
        member["benefits"][0] = with(member["benefits"][0], c.benefit_changes);
        json request = project_test::request({member}, 12, 0.0);
        request["basis"]["discountRate"] = 0;
        request["basis"] = with(request["basis"], c.basis_changes);
        const json result = zv::run_project(request);
        const json& p = result.at("participants")[0];
        EXPECT_DOUBLE_EQ(p.at("summary").at("pvfb").get<double>(), c.pvfb) << c.name;
        EXPECT_EQ(p.at("benefits")[0].at("eligibleExitCohorts"), c.eligible) << c.name;
        EXPECT_EQ(p.at("warnings").size(), c.exposure_warning ? 1u : 0u) << c.name;
    }
}

TEST(CohortValuation, MinimumsAreReadAgeFirstAndServiceOnlyWhenTheAgePasses) {
    // A retiree aged 70 with 40 years of service; each member that is read
    // fails when it is not a number, one that is not read never does.
    const struct {
        const char* name;
        json minimums;
        const char* failure; // empty: succeeds
        int eligible;
    } cases[] = {
        {"age fails, service never read", {{"minimumAge", 200}, {"minimumService", "x"}}, "", 0},
        {"age passes, service read", {{"minimumAge", 60}, {"minimumService", "x"}},
         "Participant P: minimumService must be numeric.", 0},
        {"absent age counts as 0 and passes", {{"minimumService", "x"}},
         "Participant P: minimumService must be numeric.", 0},
        {"age read first", {{"minimumAge", "x"}, {"minimumService", "y"}}, "Participant P: minimumAge must be numeric.",
         0},
        {"null age", {{"minimumAge", nullptr}}, "Participant P: minimumAge must be numeric.", 0},
        {"points read after a failed age", {{"minimumAge", 200}, {"minimumService", "x"}, {"minimumPoints", "y"}},
         "Participant P: minimumPoints must be numeric.", 0},
        {"service failure before points", {{"minimumAge", 60}, {"minimumService", "x"}, {"minimumPoints", "y"}},
         "Participant P: minimumService must be numeric.", 0},
        {"points pass after a failed age", {{"minimumAge", 200}, {"minimumService", "x"}, {"minimumPoints", 100}}, "",
         1},
        {"age and service pass", {{"minimumAge", 60}, {"minimumService", 30}}, "", 1},
    };
    for (const auto& c : cases) {
        json member = project_test::retiree("P");
        member["benefits"][0] = with(member["benefits"][0], c.minimums);
        const json request = project_test::request({member}, 12, 0.0);
        EXPECT_EQ(project_test::failure_of(request), c.failure) << c.name;
        if (*c.failure != '\0') continue;
        const json result = zv::run_project(request);
        const json& p = result.at("participants")[0];
        EXPECT_EQ(p.at("benefits")[0].at("eligibleExitCohorts"), c.eligible) << c.name;
        EXPECT_EQ(p.at("summary").at("pvfb").get<double>() > 0.0, c.eligible == 1) << c.name;
    }
}

TEST(CohortValuation, MemberInsuranceOnDeathPaysOnceAtTheDeathMonth) {
    json member = project_test::active("P");
    member["benefits"][0] = {{"id", "Death"},        {"recipient", "Member"}, {"kind", "Insurance"},
                             {"unit", "PerPayment"}, {"paymentsPerYear", 12}, {"deferralMonths", 0},
                             {"guaranteeMonths", 0}, {"coverage", 1},         {"participation", 1},
                             {"annualLapse", 0},     {"triggers", {"Death"}}, {"amount", 1000}};
    json request = project_test::request({member}, 12, 1.0); // certain death within the first month
    request["basis"]["discountRate"] = 0;
    const json result = zv::run_project(request);
    const json& p = result.at("participants")[0];
    EXPECT_DOUBLE_EQ(p.at("summary").at("pvfb").get<double>(), 1000.0);
    // Paid at the end of month 0, booked in its first slot.
    EXPECT_DOUBLE_EQ(p.at("monthly")[0].at("expectedPayment").get<double>(), 1000.0);
    EXPECT_EQ(p.at("terminalExposureIndicator").get<double>(), 0.0);

    // The same benefit to a survivor recipient is refused.
    request["participants"][0]["benefits"][0]["recipient"] = "Survivor";
    request["participants"][0]["spouseBirthDate"] = "1968-01-01";
    EXPECT_EQ(project_test::failure_of(request),
              "Participant P: Insurance recipient Survivor is ambiguous; use explicit death-triggered annuity or "
              "insured life.");
}

TEST(CohortValuation, CohortMonthBudgetAtItsEdge) {
    // Aged 20 with disability exits every month until forced retirement at
    // month 625, over 1112 months: each benefit triggered by disability
    // counts 625 * 1113 - 625 * 626 / 2 = 500,000 cohort-months, eligible or
    // not. Twenty such benefits use the whole budget of 10,000,000.
    json member = project_test::active("A");
    member["birthDate"] = "2006-01-01";
    member["hireDate"] = "2026-01-01";
    member["forcedRetirementAge"] = 72.05;
    member["disabilityTable"] = "d";
    json benefit = with(project_test::annuity("Disability"), {{"minimumAge", 200}});
    member["benefits"] = json::array();
    for (int i = 0; i < 21; ++i) {
        benefit["id"] = "B" + std::to_string(i);
        member["benefits"].push_back(benefit);
    }
    json request = project_test::request({member}, 1112, 0.0);
    request["tables"].push_back(project_test::flat_table("d", 0.01));
    EXPECT_EQ(project_test::failure_of(request),
              "Participant A: Projection work budget exceeded; split participant benefits.");
    request["participants"][0]["benefits"].erase(20);
    EXPECT_EQ(project_test::failure_of(request), "");
    // One more month of horizon adds 625 cohort-months per benefit.
    request["basis"]["horizonMonths"] = 1113;
    EXPECT_EQ(project_test::failure_of(request),
              "Participant A: Projection work budget exceeded; split participant benefits.");
}

TEST(CohortValuation, UnextinguishedExposureFailsWhenExtinctionIsRequired) {
    json request = project_test::request({project_test::retiree("P")}, 12, 0.0);
    request["basis"]["terminalPolicy"] = "RequireExtinguished";
    EXPECT_EQ(project_test::failure_of(request),
              "Participant P: Unextinguished terminal exposure for P; extend the horizon or provide an explicit "
              "contractual stop age.");
}

} // namespace
