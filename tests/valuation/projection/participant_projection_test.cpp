// One participant's projection: reading and its failure texts, the exits of
// an active member, a retiree checked against the annuity kernel, an active
// member's entry-age and projected-unit-credit figures checked by hand, and
// the allocation sums kept per exit month.
#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/valuation/project_request_fixture.h"
#include "valuation/kernels/kernels.h"
#include "valuation/model/kernel_inputs.h"
#include "valuation/projection/project.h"
#include "valuation/request/operation_project.h"
#include "valuation/request/operations.h"

namespace zv = zrval::projection;
using project_test::json;

namespace {

// The failure text of projecting the single participant of a request.
std::string participant_failure(const json& request) {
    return project_test::failure_of(request);
}

json benefits_to(const char* recipient) {
    json b = project_test::annuity("InPayment");
    b["recipient"] = recipient;
    return json::array({b});
}

TEST(ParticipantReading, FailureTexts) {
    struct Case {
        const char* name;
        json change; // members replaced in the participant (null removes)
        const char* message;
    };
    const std::vector<Case> cases = {
        {"hire before birth", {{"hireDate", "1950-01-01"}}, "Birth/hire/valuation dates must be ordered for A"},
        {"retirement age above terminal", {{"forcedRetirementAge", 120.5}}, "Invalid salary or retirement age for A"},
        {"negative salary", {{"annualSalary", -1}}, "Invalid salary or retirement age for A"},
        {"growth of -1", {{"salaryGrowth", -1}}, "Annual rate must be in (-1,100]."},
        {"spouse born late", {{"spouseBirthDate", "2026-01-02"}}, "Spouse born after valuation date."},
        {"null spouse, joint benefit",
         {{"spouseBirthDate", nullptr}, {"benefits", benefits_to("Joint")}},
         "Spouse date of birth required by Pension"},
        {"dependent benefit", {{"benefits", benefits_to("Dependent")}},
         "Dependent date of birth required by Pension"},
        {"built-in override", {{"formulaValues", {{"ee.salary", "1"}}}}, "Built-in formula fields cannot be overridden."},
        {"unknown member", {{"salary", 1}}, "Unknown input property: salary"},
    };
    for (const Case& c : cases) {
        json member = project_test::retiree("A");
        for (const auto& m : c.change.items()) member[m.key()] = m.value();
        EXPECT_EQ(participant_failure(project_test::request({member})), "Participant A: " + std::string(c.message))
            << c.name;
    }
    // Edges that pass: retirement age equal to the terminal age, growth of
    // 100, a spouse born on the valuation date, a value for no field.
    json member = project_test::retiree("A");
    member["forcedRetirementAge"] = 120;
    member["salaryGrowth"] = 100;
    member["spouseBirthDate"] = "2026-01-01";
    member["formulaValues"] = {{"nothing", "1"}};
    EXPECT_EQ(participant_failure(project_test::request({member})), "");
    // The mortality table is read after the benefits.
    member.erase("mortalityTable");
    EXPECT_THAT(participant_failure(project_test::request({member})), testing::HasSubstr("mortalityTable"));
}

// The improvement and the rate tables are read with the participant but
// fail only where the projection first uses them, so a failure that the
// same lookup meets first still comes first.
TEST(ParticipantReading, ImprovementAndRateTablesFailWhereFirstUsed) {
    const auto failure = [](const json& member) { return participant_failure(project_test::request({member})); };
    json member = project_test::retiree("A");
    member["mortalityImprovement"] = "x";
    EXPECT_EQ(failure(member), "Participant A: mortalityImprovement must be numeric.");
    member["mortalityTable"] = "none";
    EXPECT_EQ(failure(member), "Participant A: Required table snapshot missing: none");

    member = project_test::retiree("A");
    member["mortalityImprovement"] = 0.01;
    member["mortalityBaseYear"] = 2027;
    EXPECT_EQ(failure(member), "Participant A: Mortality projection year must not precede base year.");

    // Only an active member's rates are looked up.
    member = project_test::retiree("A");
    member["retirementTable"] = 7;
    EXPECT_EQ(failure(member), "");
    json active = project_test::active("A");
    active["retirementTable"] = 7;
    EXPECT_EQ(failure(active), "Participant A: retirementTable must be text.");
    active["retirementTable"] = "none";
    active["terminationTable"] = 7;
    EXPECT_EQ(failure(active), "Participant A: Required table snapshot missing: none");

    // An improvement lowers the retiree's mortality from the second year.
    const auto pvfb = [](const json& m) {
        return zv::run_project(project_test::request({m})).at("summary").at("pvfb").get<double>();
    };
    member = project_test::retiree("A");
    const double level = pvfb(member);
    member["mortalityImprovement"] = 0.02;
    EXPECT_GT(pvfb(member), level);
}

TEST(ActiveDecrements, ExitsAndWorkingLife) {
    // No rate tables and no mortality: one forced retirement at 61, a year
    // after the valuation date.
    const json request = project_test::request({project_test::active("A")}, 24, 0.0);
    const zv::valuation_basis basis = zv::read_basis(request);
    const zv::table_set tables = zv::read_table_snapshots(request);
    const json& object = request.at("participants")[0];
    const zv::participant member = zv::read_participant(object, basis);
    const zv::participant_grid grid = zv::build_participant_grid(member, basis, tables);
    const zv::decrement_projection exits = zv::project_decrements(member, basis, tables, grid, true);
    ASSERT_EQ(exits.cohorts.size(), 1u);
    EXPECT_EQ(exits.cohorts[0].exit_month, 12);
    EXPECT_EQ(exits.cohorts[0].event, "Retirement");
    EXPECT_EQ(exits.cohorts[0].mass, 1.0);
    EXPECT_EQ(exits.trace_rows.tree().size(), 12u);
    EXPECT_EQ(exits.active_beginning[12], 0.0);
    EXPECT_DOUBLE_EQ(exits.working_life_years, 1.0);

    // Certain death (an annual rate of 1 under constant force) sends the
    // whole active probability out as one Death cohort.
    const json dying = project_test::request({project_test::active("A")}, 24, 1.0);
    const zv::participant_grid dying_grid =
        zv::build_participant_grid(member, basis, zv::read_table_snapshots(dying));
    const zv::decrement_projection death =
        zv::project_decrements(member, basis, zv::read_table_snapshots(dying), dying_grid, false);
    ASSERT_EQ(death.cohorts.size(), 1u);
    EXPECT_EQ(death.cohorts[0].event, "Death");
    EXPECT_EQ(death.cohorts[0].exit_month, 1);

    // Multiple decrements are added before conversion and never rescaled.
    json multiple = project_test::request({project_test::active("A")}, 24, 0.2);
    multiple["basis"]["competition"] = "Multiple";
    multiple["tables"].push_back(project_test::flat_table("r", 0.3));
    for (const char* m : {"retirementTable", "terminationTable", "disabilityTable"})
        multiple["participants"][0][m] = "r";
    EXPECT_EQ(participant_failure(multiple),
              "Participant A: Annual multiple-decrement probabilities exceed one for A");
    multiple["basis"]["competition"] = "AssociatedSingle";
    EXPECT_EQ(participant_failure(multiple), "");

    // A retiree and a survivor enter as one cohort at the valuation date.
    json survivor = project_test::retiree("S");
    survivor["status"] = "Survivor";
    const zv::participant s = zv::read_participant(survivor, basis);
    const zv::decrement_projection in_payment = zv::project_decrements(s, basis, tables, grid, false);
    ASSERT_EQ(in_payment.cohorts.size(), 1u);
    EXPECT_EQ(in_payment.cohorts[0].event, "Survivor");
    EXPECT_EQ(in_payment.working_life_years, 0.0);
}

TEST(MonthlyGrid, SharedSeriesAndMonthCountsMatchTheCalendarKernel) {
    // Month ends, leap days and days past the end of shorter months, under
    // every convention: the grid built with the request's shared series must
    // hold exactly what the calendar kernel gives date by date.
    const char* const valuation_dates[] = {"2026-01-01", "2026-01-31", "2024-02-29", "2025-03-15"};
    const char* const birth_dates[] = {"1960-01-31", "1961-02-28", "1964-02-29", "1962-03-30", "1963-12-01",
                                       "1959-07-15", "1965-04-30"};
    for (const char* convention : {"CompletedMonths", "NextMonth", "NearestMonth", "QNCalendarMonths"}) {
        for (const char* valuation_date : valuation_dates) {
            json request = project_test::request({project_test::retiree("R")}, 40);
            request["basis"]["valuationDate"] = valuation_date;
            request["basis"]["monthConvention"] = convention;
            const zv::valuation_basis basis = zv::read_basis(request);
            const zv::table_set tables = zv::read_table_snapshots(request);
            const zv::request_series series = zv::build_request_series(basis);
            for (const char* birth : birth_dates) {
                json& object = request["participants"][0];
                object["birthDate"] = birth;
                object["hireDate"] = birth; // service from birth: a second start date, same checks
                object["spouseBirthDate"] = valuation_date;
                const zv::participant member = zv::read_participant(object, basis);
                const zv::participant_grid alone = zv::build_participant_grid(member, basis, tables);
                const zv::participant_grid shared = zv::build_participant_grid(member, basis, tables, &series);
                for (std::size_t j = 0; j < shared.dates.size(); ++j) {
                    const zv::civil_date expected = zv::add_months(basis.valuation_date, static_cast<std::int32_t>(j));
                    const std::string where = std::string(convention) + " " + valuation_date + " " + birth + " month " +
                                              std::to_string(j);
                    ASSERT_TRUE(shared.dates[j] == expected) << where;
                    EXPECT_EQ(shared.member_age[j],
                              zv::age_service_between(member.birth_date, expected, convention)) << where;
                    EXPECT_EQ(shared.spouse_age[j],
                              zv::age_service_between(*member.spouse_birth_date, expected, convention)) << where;
                    EXPECT_EQ(shared.member_age[j], alone.member_age[j]) << where;
                    EXPECT_EQ(shared.service[j], alone.service[j]) << where;
                    EXPECT_EQ(shared.discount_factor[j], alone.discount_factor[j]) << where;
                }
            }
        }
    }
}

TEST(ParticipantValuation, RetireeEqualsTheAnnuityKernel) {
    // A life aged 100 paid 1 a year in advance until the table ends at 105.
    const std::vector<double> q = {0.2, 0.25, 0.3, 0.4, 1.0};
    json table = {{"id", "q"},        {"axis", "Age"},           {"keys", {100, 101, 102, 103, 104}},
                  {"values", q},      {"interpolation", "Step"}, {"boundary", "Hold"}};
    json member = project_test::retiree("R");
    member["birthDate"] = "1926-01-01";
    member["hireDate"] = "1950-01-01";
    member["benefits"][0]["amount"] = 1.0;
    member["benefits"][0]["paymentsPerYear"] = 1;
    json request = project_test::request({member}, 60);
    request["tables"] = json::array({table});
    request["basis"]["terminalPolicy"] = "RequireExtinguished";
    const json result = zv::run_project(request);

    std::vector<double> curve = {1.0};
    for (double rate : q) curve.push_back(curve.back() * (1.0 - rate));
    const std::vector<double> amounts(q.size(), 1.0);
    const std::vector<double> spouse(curve.size(), 1.0);
    double expected = 0.0;
    for (const zv::payment_row& row :
         zv::life_annuity_payments(amounts, curve, spouse, 0.05, 1, true, 1.0, 1.0, "Member", 0))
        expected += row.present_value;

    const json& summary = result.at("summary");
    EXPECT_NEAR(summary.at("pvfb").get<double>(), expected, 1e-13 * expected);
    EXPECT_EQ(summary.at("eanAccruedLiability"), summary.at("pvfb"));
    EXPECT_EQ(summary.at("pucAccruedLiability"), summary.at("pvfb"));
    EXPECT_EQ(summary.at("eanNormalCost").get<double>(), 0.0);
    EXPECT_EQ(summary.at("pucNormalCost").get<double>(), 0.0);
    EXPECT_EQ(result.at("warningCount"), 0);
    EXPECT_EQ(result.at("earslYears").get<double>(), 0.0);
}

TEST(ParticipantValuation, ActiveMemberLiabilitiesByHand) {
    // Aged 60 with 10 years of service, forced to retire at 61 (month 12),
    // 100 a month from then to the end of the 24-month horizon, no mortality.
    const json result = zv::run_project(project_test::request({project_test::active("A")}, 24, 0.0));
    const json& p = result.at("participants")[0];
    const json& s = p.at("summary");

    const auto v = [](int month) { return 1.0 / std::exp(month / 12.0 * std::log1p(0.05)); };
    double pvfb = 0.0;
    for (int t = 12; t <= 23; ++t) pvfb += 100.0 * v(t);
    double total = 0.0, future = 0.0;
    for (int k = -120; k <= 11; ++k) {
        total += v(k + 1);
        if (k >= 0) future += v(k + 1);
    }
    const double tol = 1e-12 * pvfb;
    EXPECT_NEAR(s.at("pvfb").get<double>(), pvfb, tol);
    EXPECT_NEAR(s.at("pucAccruedLiability").get<double>(), pvfb * 10.0 / 11.0, tol);
    EXPECT_NEAR(s.at("pucNormalCost").get<double>(), pvfb / 11.0, tol);
    EXPECT_NEAR(s.at("eanAccruedLiability").get<double>(), pvfb - pvfb / total * future, tol);
    EXPECT_NEAR(s.at("eanNormalCost").get<double>(), pvfb / total * future, tol);
    // Comparison month 0: the end-point values are the valuation-date ones.
    EXPECT_NEAR(s.at("expectedEndpointPucLiability").get<double>(), pvfb * 10.0 / 11.0, tol);
    EXPECT_NEAR(s.at("expectedEndpointEanLiability").get<double>(), pvfb - pvfb / total * future, tol);
    EXPECT_EQ(s.at("expectedPayments").get<double>(), 1200.0);
    EXPECT_EQ(p.at("workingLifeYears").get<double>(), 1.0);
    EXPECT_EQ(p.at("benefits")[0].at("eligibleExitCohorts"), 1);
    // Alive and paid at the horizon: disclosed, not dropped.
    EXPECT_EQ(p.at("terminalExposureIndicator").get<double>(), 1.0);
    EXPECT_EQ(p.at("warnings"),
              json::array({"Projection stops with unextinguished exposure; values cover this finite horizon only."}));

    // The allocation basis is read only when an eligible cohort needs it.
    json request = project_test::request({project_test::active("A")}, 24, 0.0);
    json& member = request["participants"][0];
    member["allocationBasis"] = "Salary";
    member["annualSalary"] = 0;
    EXPECT_EQ(participant_failure(request), "Participant A: Salary allocation requires positive annual salary.");
    member.erase("allocationBasis");
    EXPECT_EQ(participant_failure(request), "Participant A: Unsupported allocationBasis: ");
    member["benefits"][0]["triggers"] = {"Death"};
    EXPECT_EQ(participant_failure(request), "");
}

TEST(ParticipantValuation, AllocationSumsEqualAFreshSumPerExitMonth) {
    json request = project_test::request({project_test::active("A")}, 36, 0.0);
    request["basis"]["comparisonMonths"] = 5;
    request["basis"]["normalCostMonths"] = 7;
    const zv::valuation_basis basis = zv::read_basis(request);
    const zv::table_set tables = zv::read_table_snapshots(request);
    const json& object = request.at("participants")[0];
    const zv::participant member = zv::read_participant(object, basis);
    const zv::participant_grid grid = zv::build_participant_grid(member, basis, tables);

    zv::allocation_schedule schedule(member, basis, grid, true);
    for (int m : {36, 1, 5, 6, 20}) {
        // The sums over months -e..m-1 taken afresh, as for one cohort alone.
        zv::compensated_sum total, future, next, endpoint;
        for (int k = -120; k < m; ++k) {
            const double w = zv::compound_annual_rate(0.03, (k + 1) / 12.0) * 60000.0 / 12.0;
            const double d = k + 1 >= 0 ? grid.discount_factor[k + 1] : 1.0 / zv::compound_annual_rate(0.05, (k + 1) / 12.0);
            zv::compensated_add(total, d * w);
            if (k >= 5) zv::compensated_add(endpoint, d * w);
            if (k >= 0) zv::compensated_add(future, d * w);
            if (k >= 0 && k < 7) zv::compensated_add(next, d * w);
        }
        const zv::allocation_sums& s = schedule.at(m);
        EXPECT_EQ(s.total, total.sum) << m;
        EXPECT_EQ(s.future, future.sum) << m;
        EXPECT_EQ(s.next_period, next.sum) << m;
        EXPECT_EQ(s.endpoint, endpoint.sum) << m;
    }
}

} // namespace

namespace {

// The sample request (an active member retiring between 55 and 65 over 240
// months, and a retiree) with the benefit paid from `formula`, or from the
// fixed amount when it is empty.
json sample_paid_by(const std::string& formula) {
    json request = zrval::projection::sample_request();
    request.erase("traceParticipant");
    for (json& p : request["participants"]) {
        json& b = p["benefits"][0];
        b.erase("formula");
        b.erase("amount");
        b["formulaTiming"] = "AtPayment";
        if (formula.empty()) {
            b.erase("formulaTiming");
            b["amount"] = 500;
        } else {
            b["formula"] = formula;
        }
    }
    return request;
}

// A mortality table by service (0.03 up to 38 years, then 0.05), so that a
// member's hire date reaches the lives valued on it.
json mortality_by_service(const char* id) {
    json table = project_test::flat_table(id, 0.03);
    table["axis"] = "Service";
    table["keys"] = {0, 38};
    table["values"] = {0.03, 0.05};
    return table;
}

// Each participant of the request gets, among the others, the figures it
// gets alone.
void expect_each_as_alone(const json& request) {
    const json together = zv::run_project(request);
    const json& people = request.at("participants");
    for (std::size_t i = 0; i < people.size(); ++i) {
        json alone_request = request;
        alone_request["participants"] = json::array({people[i]});
        const json alone = zv::run_project(alone_request).at("participants")[0];
        EXPECT_EQ(together.at("participants")[i].at("summary"), alone.at("summary")) << i;
        EXPECT_EQ(together.at("participants")[i].at("monthly"), alone.at("monthly")) << i;
    }
}

TEST(ParticipantValuation, FormulaAmountsSharedAcrossExitCohortsStillCountEveryEvaluation) {
    // The first formula reads only the month's fields, so one month's amount
    // serves every exit cohort; the second also reads the exit age, so it is
    // evaluated afresh for each; the fixed amount is the same money.
    const json shared = zv::run_project(sample_paid_by("return 500.0 * Current.TrendFactor;"));
    const json fresh =
        zv::run_project(sample_paid_by("return 500.0 * Current.TrendFactor + 0.0 * Current.ExitAge;"));
    const json fixed = zv::run_project(sample_paid_by(""));
    for (std::size_t i = 0; i < 2; ++i) {
        const json& a = shared.at("participants")[i];
        const json& b = fresh.at("participants")[i];
        const json& c = fixed.at("participants")[i];
        EXPECT_EQ(a.at("summary"), b.at("summary")) << i;
        EXPECT_EQ(a.at("summary"), c.at("summary")) << i;
        EXPECT_EQ(a.at("monthly"), c.at("monthly")) << i;
        EXPECT_EQ(a.at("formulaEvaluations"), b.at("formulaEvaluations")) << i;
        EXPECT_GT(a.at("formulaEvaluations").get<std::uint64_t>(), 0u) << i;
        EXPECT_EQ(c.at("formulaEvaluations"), 0) << i;
    }
    // The active member: one evaluation per payment of every exit cohort.
    EXPECT_EQ(shared.at("participants")[0].at("formulaEvaluations"), 21540);
}

TEST(ParticipantValuation, GridKeptFromTheMemberBeforeOnlyWhenItsInputsAgree) {
    // In id order each member differs from the one before in one input of
    // its grid or in its status, or in nothing; each must get the figures it
    // gets alone.
    const std::vector<std::pair<const char*, json>> changes = {{"birthDate", "1956-01-01"},
                                                               {"birthDate", "1956-01-01"},
                                                               {"status", "Survivor"},
                                                               {"status", "Retiree"},
                                                               {"mortalityTable", "q2"},
                                                               {"mortalityImprovement", 0.02},
                                                               {"mortalityBaseYear", 2020},
                                                               {"birthDate", "1956-03-20"},
                                                               {"hireDate", "1990-01-01"}};
    std::vector<json> people;
    json member = project_test::retiree("");
    // Named, so that changing the member's table leaves the others alone.
    member["spouseMortalityTable"] = "q";
    member["dependentMortalityTable"] = "q";
    // Paid to a survivor as well, whose curve starts at 0 on the same grid.
    member["benefits"][0]["triggers"] = {"InPayment", "Survivor"};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        member["id"] = "R" + std::to_string(i);
        member[changes[i].first] = changes[i].second;
        people.push_back(member);
    }
    json request = project_test::request(people, 60);
    // Mortality by service, so that the hire date matters too.
    request["tables"].push_back(mortality_by_service("q2"));
    expect_each_as_alone(request);
}

TEST(ParticipantValuation, RelatedLivesKeptFromTheMemberBeforeOnlyWhenTheirInputsAgree) {
    // Every member has a birth date of its own, so its grid is filled; in id
    // order each also differs from the one before in one input of the
    // service or a related life, or in none. Each must get the figures it
    // gets alone.
    const std::vector<std::pair<const char*, json>> changes = {
        {"spouseBirthDate", "1958-03-01"},    {"spouseBirthDate", "1958-03-01"},
        {"spouseBirthDate", "1947-07-31"},    {"dependentBirthDate", "2005-03-01"},
        {"dependentBirthDate", "2005-03-01"}, {"dependentBirthDate", "2008-10-31"},
        {"spouseMortalityTable", "q2"},       {"dependentMortalityTable", "q2"},
        {"hireDate", "1990-01-01"},           {"hireDate", "1990-01-01"},
        {"mortalityImprovement", 0.02},       {"mortalityImprovement", -0.0},
        {"mortalityImprovement", 0.0},        {"spouseMortalityTable", "qa"},
        {"dependentMortalityTable", "qa"},    {"hireDate", "1996-01-01"}};
    json member = project_test::retiree("");
    // By age to begin with; later by service, so that the hire date
    // reaches the related lives' mortality.
    member["spouseMortalityTable"] = "qa";
    member["dependentMortalityTable"] = "qa";
    member["spouseBirthDate"] = "1957-05-05";
    member["dependentBirthDate"] = "2007-01-01";
    json to_spouse = project_test::annuity("InPayment");
    to_spouse["recipient"] = "LastSurvivor";
    json to_dependent = project_test::annuity("InPayment");
    to_dependent["id"] = "Orphan";
    to_dependent["recipient"] = "Dependent";
    member["benefits"] = json::array({to_spouse, to_dependent});
    std::vector<json> people;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        member["id"] = "R" + std::to_string(10 + i);
        member["birthDate"] = "1956-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 7);
        member[changes[i].first] = changes[i].second;
        people.push_back(member);
    }
    json request = project_test::request(people, 60);
    request["tables"].push_back(mortality_by_service("q2"));
    json by_age = project_test::flat_table("qa", 0.001);
    by_age["keys"] = {0, 19, 20, 69, 70, 78};
    by_age["values"] = {0.001, 0.002, 0.004, 0.02, 0.06, 0.1};
    request["tables"].push_back(by_age);
    expect_each_as_alone(request);
}

TEST(ParticipantValuation, AmountsOfAFormulaReadingAgeSharedOnlyBetweenEqualAges) {
    // The members' amounts are kept for the request by month and age: the
    // first two are born on the same day, the others a few days and years
    // later, so their ages differ in some months or in all.
    const char* births[] = {"1956-01-01", "1956-01-01", "1956-01-20", "1960-07-15"};
    std::vector<json> people;
    for (int i = 0; i < 4; ++i) {
        json p = project_test::retiree("R" + std::to_string(i));
        p["birthDate"] = births[i];
        json& b = p["benefits"][0];
        b.erase("amount");
        b["formula"] = "return 100.0 + Current.Age * Current.TrendFactor;";
        b["annualTrend"] = 0.02;
        people.push_back(p);
    }
    const json together = zv::run_project(project_test::request(people, 120));
    for (int i = 0; i < 4; ++i) {
        const json alone = zv::run_project(project_test::request({people[i]}, 120)).at("participants")[0];
        const json& shared = together.at("participants")[i];
        EXPECT_EQ(shared.at("summary"), alone.at("summary")) << i;
        EXPECT_EQ(shared.at("monthly"), alone.at("monthly")) << i;
        EXPECT_EQ(shared.at("formulaEvaluations"), alone.at("formulaEvaluations")) << i;
    }
}

} // namespace
