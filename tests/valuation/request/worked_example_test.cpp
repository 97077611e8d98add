// The worked pension plan of examples/plan.json and the request format that
// docs/valuation-json.md writes down: the example values as the README says,
// qn-valuation-demo runs it from the file, and every member the document
// lists is one the engine's readers accept. The C demo beside it explains
// itself too.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/run_command.h"
#include "valuation/request/operations.h"

namespace zv = zrval::projection;
using zv::json;

namespace {

std::string FromEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Both roots are read once, at static initialisation. An unset variable gives "", so each test
// that uses a root asserts first that it is non-empty.
const std::string kSource = FromEnv("QN_SOURCE_DIR");
const std::string kBuild = FromEnv("QN_BUILD_DIR");
// Each call reparses the file, so every test and every loop iteration edits its own fresh copy of
// the plan.
json Plan() { return json::parse(Slurp(kSource + "/examples/plan.json")); }

// The error of a response; "" on success.
std::string ErrorOf(const std::string& response) {
    // The error text is read only when "success" is false, so a valid response always maps to "".
    const json parsed = json::parse(response);
    return parsed.at("success").get<bool>() ? std::string() : parsed.at("error").get<std::string>();
}

// The member names of the table after "<!-- members: KIND -->": every
// backticked name of each row's first cell.
std::set<std::string> DocumentedMembers(const std::string& kind) {
    // The scan begins after the marker line and also passes through the table's header and
    // separator rows. Those add nothing, because the regex keeps only backticked runs of letters.
    // If the marker is never found, the result is the empty set.
    std::istringstream doc(Slurp(kSource + "/docs/valuation-json.md"));
    std::set<std::string> names;
    bool inTable = false;
    for (std::string line; std::getline(doc, line);) {
        if (line == "<!-- members: " + kind + " -->") {
            inTable = true;
            continue;
        }
        if (!inTable) continue;
        // The first blank line after the marker ends the table.
        if (line.empty()) break;
        // The first cell runs up to the second '|', since the search starts past the leading one.
        // For example, "| `premium`, `claims` | ..." yields premium and claims. A line with no
        // second '|' is taken whole.
        const std::string first = line.substr(0, line.find('|', 1));
        const std::regex backticked("`([A-Za-z]+)`");
        for (std::sregex_iterator m(first.begin(), first.end(), backticked), end; m != end; ++m)
            names.insert((*m)[1]);
    }
    return names;
}

TEST(WorkedExample, ThePlanValuesAsTheReadmeSays) {
    ASSERT_FALSE(kSource.empty());
    // The engine is handed the raw file text, just as the demo reads it, rather than a reparsed
    // copy.
    const json response = json::parse(zv::evaluate_json(Slurp(kSource + "/examples/plan.json")));
    ASSERT_TRUE(response.at("success").get<bool>()) << response.dump();
    const json& result = response.at("result");
    EXPECT_EQ(result.at("participantCount"), 5);
    EXPECT_EQ(result.at("warningCount"), 0);  // the horizon outlives every life
    const json& summary = result.at("summary");
    EXPECT_NEAR(summary.at("pvfb").get<double>(), 1215838.53, 0.01);
    EXPECT_NEAR(summary.at("eanAccruedLiability").get<double>(), 1091990.52, 0.01);
    EXPECT_NEAR(summary.at("eanNormalCost").get<double>(), 18532.40, 0.01);
    EXPECT_NEAR(summary.at("pucAccruedLiability").get<double>(), 1066585.05, 0.01);
    EXPECT_NEAR(summary.at("pucNormalCost").get<double>(), 22581.09, 0.01);
    for (const json& p : result.at("participants")) {
        const json& s = p.at("summary");
        EXPECT_GT(s.at("pvfb").get<double>(), 0.0) << p.at("id");
        // A retiree's EAN accrued liability is required to equal the participant's PVFB exactly,
        // not within a tolerance.
        if (p.at("status") == "Retiree") {
            EXPECT_EQ(s.at("eanAccruedLiability"), s.at("pvfb")) << p.at("id");
        }
    }
}

// The binary path is single-quoted for the shell, and stderr is merged into the captured output.
// Error text therefore shows in failure messages and is searched by the find checks.
qn::testing::Finished RunDemo(const std::string& args) {
    return qn::testing::RunCommand("'" + kBuild + "/qn-valuation-demo' " + args + " 2>&1");
}

TEST(WorkedExample, TheDemoRunsTheFileAndPrintsTheWarnings) {
    ASSERT_FALSE(kBuild.empty());
    const std::string xll = "'" + kBuild + "/Quennex.xll'";
    const qn::testing::Finished plan = RunDemo(xll + " '" + kSource + "/examples/plan.json'");
    EXPECT_EQ(plan.status, 0) << plan.out;
    // The headline fields come from the plan file. The PVFB total matches the one the engine test
    // above expects.
    for (const char* shown : {"Valuation 2026-01-01, 1032 months, discount rate 0.05, 5 participants",
                              "1215838.53", "R-002", "warnings: 0"})
        EXPECT_NE(plan.out.find(shown), std::string::npos) << shown << "\n" << plan.out;

    // With no request file, the demo values something of its own. The test expects that output to
    // list two warnings, the first for SYN-001.
    const qn::testing::Finished sample = RunDemo(xll);
    EXPECT_EQ(sample.status, 0) << sample.out;
    EXPECT_NE(sample.out.find("warnings: 2\n    SYN-001: Projection stops with unextinguished exposure"),
              std::string::npos)
        << sample.out;

    const qn::testing::Finished help = RunDemo("--help");
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 succeeds only when the output begins with the usage line.
    EXPECT_EQ(help.out.rfind("usage: qn-valuation-demo <Quennex.xll> [request.json]", 0), 0u) << help.out;
    // A request file that cannot be read must give exit status 1.
    EXPECT_EQ(RunDemo(xll + " /nonexistent/request.json").status, 1);
}

// A traced participant's months print as a table under the headline, and
// --json prints the whole result with its trace rows.
TEST(WorkedExample, TheDemoPrintsTheTracedParticipantsMonths) {
    ASSERT_FALSE(kBuild.empty());
    json request = Plan();
    request["traceParticipant"] = "A-001";
    // The horizon is shortened to 24 months with StopAndDisclose, which keeps the traced table
    // short.
    request["basis"]["horizonMonths"] = 24;
    request["basis"]["terminalPolicy"] = "StopAndDisclose";
    const std::string file = ::testing::TempDir() + "qn_traced_plan.json";
    // The temporary stream is flushed and closed at the end of this statement, before the demo
    // reads the file.
    std::ofstream(file) << request.dump();
    const std::string xll = "'" + kBuild + "/Quennex.xll'";
    const qn::testing::Finished table = RunDemo(xll + " '" + file + "'");
    EXPECT_EQ(table.status, 0) << table.out;
    // The horizon runs over months 0 to 23. The last row is month 23, which from the valuation
    // date 2026-01-01 falls on 2027-12-01.
    for (const char* shown : {"Monthly decrements of A-001:", "month  date", "activeBeginning", "deathMass",
                              "\n     23  2027-12-01 "})
        EXPECT_NE(table.out.find(shown), std::string::npos) << shown << "\n" << table.out;
    const qn::testing::Finished whole = RunDemo(xll + " '" + file + "' --json");
    EXPECT_EQ(whole.status, 0) << whole.out;
    const json result = json::parse(whole.out);
    // There is one decrement row per month of the 24-month horizon.
    EXPECT_EQ(result.at("participants").at(0).at("decrements").size(), 24u);
    EXPECT_TRUE(result.at("participants").at(0).contains("payments"));
    std::remove(file.c_str());
}

// --help is a request for the usage, not a library to load.
TEST(WorkedExample, TheCalcDemoPrintsItsUsage) {
    ASSERT_FALSE(kBuild.empty());
    for (const char* args : {"--help", "-h"}) {
        // Both spellings of help must print the usage and exit 0.
        const qn::testing::Finished help = qn::testing::RunCommand("'" + kBuild + "/qn-calc-demo' " + args + " 2>&1");
        EXPECT_EQ(help.status, 0) << args;
        EXPECT_EQ(help.out.rfind("usage: qn-calc-demo <Quennex.xll> [table name] [interest]", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("QUENNEX_DATA_SERVICE"), std::string::npos) << help.out;
    }
    const qn::testing::Finished none = qn::testing::RunCommand("'" + kBuild + "/qn-calc-demo' 2>&1");
    // With no arguments, the calc demo exits with 2, which is a different status from the
    // valuation demo's 1 for an unreadable file.
    EXPECT_EQ(none.status, 2);
}

// Each documented member, added to the plan where it is absent, is known to
// the reader (whatever it then says of the value); a made-up one is not.
TEST(WorkedExample, EveryDocumentedMemberIsAccepted) {
    // Each kind is paired with a function that returns a pointer into a given copy of the plan.
    // The pointer is used only while that copy lives, and before anything else is added to it.
    const struct {
        const char* kind;
        json* (*holder)(json& plan);
    } objects[] = {
        {"request", [](json& plan) { return &plan; }},
        {"basis", [](json& plan) { return &plan["basis"]; }},
        {"table", [](json& plan) { return &plan["tables"][0]; }},
        {"participant", [](json& plan) { return &plan["participants"][0]; }},
        {"benefit", [](json& plan) { return &plan["participants"][0]["benefits"][0]; }},
    };
    for (const auto& object : objects) {
        const std::set<std::string> names = DocumentedMembers(object.kind);
        // At least eight names are required. This stops a missing or renamed marker, which yields
        // an empty set, from letting the loop below pass with nothing checked.
        EXPECT_GE(names.size(), 8u) << object.kind;  // the table was found
        for (const std::string& name : names) {
            json plan = Plan();
            json& holder = *object.holder(plan);
            // A member already in the plan keeps its value. An absent one is set to null, so the
            // reader may reject the value but must not report the name as unknown.
            if (!holder.contains(name)) holder[name] = nullptr;
            // Only the unknown-property message counts here. Success, or any other error, passes.
            EXPECT_EQ(ErrorOf(zv::evaluate_json(plan.dump())).find("Unknown input property: " + name),
                      std::string::npos)
                << object.kind << " member " << name;
        }
        // A fresh plan ensures the made-up member is the only change under test.
        json plan = Plan();
        (*object.holder(plan))["madeUpMember"] = 1;
        EXPECT_NE(ErrorOf(zv::evaluate_json(plan.dump())).find("Unknown input property: madeUpMember"),
                  std::string::npos)
            << object.kind;
    }
}

// The members the document lists for "lifeAnnuity" and "lifeInsurance" are
// the ones the operations read: a request of exactly them values, and
// without any one of them it fails naming it; the insurance reads all but
// the annuity's own two.
TEST(WorkedExample, TheLifeOperationsReadTheDocumentedMembers) {
    // The annuity request holds exactly the members the document lists for it, plus "operation",
    // which is left out of the comparison.
    const json annuity = {{"operation", "lifeAnnuity"},  {"amounts", {100, 100}}, {"memberSurvival", {1, 0.9, 0.8}},
                          {"spouseSurvival", {1, 1, 1}}, {"paymentsPerYear", 1},  {"guaranteePeriods", 0},
                          {"recipient", "Member"},       {"coverage", 1},         {"eventMass", 1},
                          {"due", true},                 {"discountRate", 0.05}};
    std::set<std::string> sent;
    for (const auto& member : annuity.items())
        if (member.key() != "operation") sent.insert(member.key());
    // The equality check is on sets, so an extra or a missing documented member fails the test
    // before any valuing.
    ASSERT_EQ(DocumentedMembers("lifeAnnuity"), sent);
    const std::set<std::string> annuityOnly = {"guaranteePeriods", "due"};
    // The same complete request is sent once as an annuity and once as an insurance.
    for (const char* operation : {"lifeAnnuity", "lifeInsurance"}) {
        json whole = annuity;
        whole["operation"] = operation;
        ASSERT_EQ(ErrorOf(zv::evaluate_json(whole.dump())), "") << operation;
        const bool insurance = std::string(operation) == "lifeInsurance";
        for (const std::string& name : sent) {
            json without = whole;
            without.erase(name);
            const std::string error = ErrorOf(zv::evaluate_json(without.dump()));
            // The insurance ignores guaranteePeriods and due, so removing either one must still
            // succeed.
            if (insurance && annuityOnly.count(name) > 0) {
                EXPECT_EQ(error, "") << operation << " without " << name;
            } else {
                // For every other member, the error must mention the member that was removed.
                EXPECT_NE(error.find(name), std::string::npos) << operation << " without " << name << ": " << error;
            }
        }
    }
}

// A retiree medical benefit built of exactly the members the document lists
// for the block values without error.
TEST(WorkedExample, TheDocumentedMedicalBlockValues) {
    // These ten members make up the block before the Medicare age. postMedicare repeats them with
    // a lower premium.
    const json before = {{"premium", 6000},   {"claims", 7200},        {"contribution", 1200},
                         {"ageFactor", 1.0},  {"calibration", 1.0},    {"administrationLoad", 0.05},
                         {"employerShare", 0.8}, {"employerCap", 5000}, {"capEnabled", true},
                         {"ageRatingTable", "medical-rating"}};
    json block = before;
    block["medicareAge"] = 65;
    block["postMedicare"] = before;
    block["postMedicare"]["premium"] = 2400;
    block["component"] = "Both";
    std::set<std::string> listed;
    for (const auto& member : block.items()) listed.insert(member.key());
    // The document's medicalCost table must list these ten members together with medicareAge,
    // postMedicare and component, thirteen names in all.
    ASSERT_EQ(DocumentedMembers("medicalCost"), listed);

    json plan = Plan();
    // This adds the age-rating table that ageRatingTable names. It holds a factor of 1.0 from age
    // 0 and 1.2 from age 65, stepped and held at both ends.
    plan["tables"].push_back({{"id", "medical-rating"}, {"axis", "Age"}, {"keys", {0, 65}}, {"values", {1.0, 1.2}},
                              {"interpolation", "Step"}, {"boundary", "Hold"}});
    json& benefit = plan["participants"][4]["benefits"][0];  // the younger retiree
    // The flat amount is removed so that the medicalCost block alone sets the benefit.
    benefit.erase("amount");
    benefit["id"] = "Medical";
    benefit["unit"] = "Annual";
    benefit["annualTrend"] = 0.05;
    benefit["medicalCost"] = block;
    const std::string response = zv::evaluate_json(plan.dump());
    ASSERT_EQ(ErrorOf(response), "");
    const json parsed = json::parse(response);
    const json& retiree = parsed.at("result").at("participants").at(4);
    // The id check confirms that index 4 is the retiree the benefit was attached to, so the PVFB
    // check looks at the changed participant.
    ASSERT_EQ(retiree["id"], "R-002");
    EXPECT_GT(retiree["benefits"][0]["pvfb"].get<double>(), 0.0);
}

}  // namespace
