// The "project" driver end to end: order independence, ID order, the size
// limits at their edges, failure texts, and the "sensitivity" reruns.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/valuation/project_request_fixture.h"
#include "valuation/projection/project.h"
#include "valuation/request/operation_project.h"

namespace zv = zrval::projection;
using project_test::json;

namespace {

json sample_project_request() {
    const json response = json::parse(zv::evaluate_json(R"({"operation":"sample"})"));
    return response.at("result");
}

TEST(ProjectOperation, SampleRoundTripIsIndependentOfParticipantOrder) {
    json request = sample_project_request();
    // A few more lives so that the order has something to change.
    for (const char* id : {"R-3", "A-4", "R-1"}) request["participants"].push_back(project_test::retiree(id));
    request["participants"].push_back(project_test::active("A-2"));
    request["tables"].push_back(project_test::flat_table("q", 0.01));

    const std::string first = zv::evaluate_json(request.dump());
    const json response = json::parse(first);
    ASSERT_TRUE(response.at("success").get<bool>()) << response.dump();
    const json& result = response.at("result");
    EXPECT_EQ(result.at("participantCount"), 6);
    EXPECT_EQ(result.at("monthly").size(), 240u);
    EXPECT_EQ(result.at("annual").size(), 20u);
    EXPECT_EQ(result.at("conventions").size(), 7u);
    EXPECT_EQ(result.at("basis"), request.at("basis"));
    std::vector<std::string> order;
    for (const json& p : result.at("participants")) order.push_back(p.at("id"));
    EXPECT_EQ(order, (std::vector<std::string>{"A-2", "A-4", "R-1", "R-3", "SYN-001", "SYN-002"}));
    // Only the traced participant carries trace rows, after its counts.
    for (const json& p : result.at("participants")) {
        const bool traced = p.at("id") == "SYN-001";
        EXPECT_EQ(p.contains("decrements"), traced);
        EXPECT_EQ(p.contains("payments"), traced);
        if (traced) {
            EXPECT_EQ(std::prev(p.end()).key(), "payments");
        }
    }
    // The project's summary is the sum of the participants'; the year rows
    // add the months.
    double pvfb = 0.0;
    for (const json& p : result.at("participants")) pvfb += p.at("summary").at("pvfb").get<double>();
    EXPECT_NEAR(result.at("summary").at("pvfb").get<double>(), pvfb, 1e-8 * pvfb);
    double year_one = 0.0;
    for (int j = 0; j < 12; ++j) year_one += result.at("monthly")[j].at("expectedPayment").get<double>();
    EXPECT_NEAR(result.at("annual")[0].at("expectedPayment").get<double>(), year_one, 1e-9 * year_one);

    std::mt19937 shuffle_rng(7);
    for (int round = 0; round < 3; ++round) {
        json shuffled = request;
        std::shuffle(shuffled["participants"].begin(), shuffled["participants"].end(), shuffle_rng);
        EXPECT_EQ(zv::evaluate_json(shuffled.dump()), first);
    }
}

TEST(ProjectOperation, IdsSortAsUnsignedBytesShorterFirst) {
    std::vector<json> people;
    for (const char* id : {"b", "ab", "a", "B", "A", "\xC3\xA9"}) people.push_back(project_test::retiree(id));
    const json result = zv::run_project(project_test::request(people, 13));
    std::vector<std::string> order;
    for (const json& p : result.at("participants")) order.push_back(p.at("id"));
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "a", "ab", "b", "\xC3\xA9"}));
    // Thirteen months make two projection years, the second of one month.
    ASSERT_EQ(result.at("annual").size(), 2u);
    EXPECT_EQ(result.at("annual")[1].at("projectionYear"), 2);
    EXPECT_EQ(result.at("annual")[1].at("expectedPayment"), result.at("monthly")[12].at("expectedPayment"));
}

TEST(ProjectOperation, FailureTexts) {
    struct Case {
        const char* name;
        json request;
        const char* message;
    };
    json numeric_ids = project_test::request({project_test::retiree("A"), project_test::retiree("B")});
    numeric_ids["participants"][0]["id"] = 7;
    numeric_ids["participants"][1]["id"] = 8;
    json late_spouse = project_test::request({project_test::retiree("P-7")});
    late_spouse["participants"][0]["spouseBirthDate"] = "2026-01-02";
    json unknown_trace = project_test::request({project_test::retiree("A")});
    unknown_trace["traceParticipant"] = "Z";
    json bad_member = project_test::request({project_test::retiree("A")});
    bad_member["comment"] = "x";
    // A lone member's id is read after the trace id; among several, the ids
    // are read first, by the sort.
    json lone_without_id = project_test::request({project_test::retiree("A")});
    lone_without_id["participants"][0].erase("id");
    lone_without_id["traceParticipant"] = 5;
    json one_without_id = project_test::request(
        {project_test::retiree("C"), project_test::retiree("A"), project_test::retiree("B")});
    one_without_id["participants"][1].erase("id");
    one_without_id["traceParticipant"] = 5;

    // Each member's one payment is finite; their sum for the month is not.
    json huge = project_test::request({project_test::retiree("A"), project_test::retiree("B")}, 1);
    for (json& p : huge["participants"]) {
        p["benefits"][0]["unit"] = "PerPayment";
        p["benefits"][0]["amount"] = 1.5e308;
    }

    // The second member's trend is out of range, the first's not: the
    // request keeps factors for the first rate only, so the second is still
    // checked, before the benefit's stop age is read.
    const auto trends = [](double first, double second) {
        json request = project_test::request({project_test::retiree("A"), project_test::retiree("B")});
        request["participants"][0]["benefits"][0]["annualTrend"] = first;
        request["participants"][1]["benefits"][0]["annualTrend"] = second;
        request["participants"][1]["benefits"][0]["stopAge"] = "x";
        return request;
    };

    const std::vector<Case> cases = {
        {"later trend below range", trends(0.03, -1.0), "Participant B: Annual rate must be in (-1,100]."},
        {"later trend above range", trends(-0.5, 100.5), "Participant B: Annual rate must be in (-1,100]."},
        {"numeric ids", numeric_ids, "id must be text."},
        {"repeated id", project_test::request({project_test::retiree("A"), project_test::retiree("A")}),
         "Participant IDs must be nonempty and unique."},
        {"empty id", project_test::request({project_test::retiree("")}),
         "Participant IDs must be nonempty and unique."},
        {"id repeated apart",
         project_test::request({project_test::retiree("B"), project_test::retiree("A"), project_test::retiree("C"),
                                project_test::retiree("A")}),
         "Participant IDs must be nonempty and unique."},
        {"lone member without id", lone_without_id, "[json.exception.type_error.302] type must be string, but is number"},
        {"one of several without id", one_without_id, "[json.exception.out_of_range.403] key 'id' not found"},
        {"participant failure", late_spouse, "Participant P-7: Spouse born after valuation date."},
        {"month sum beyond range", huge, "Participant B: Sum must be finite."},
        {"trace not found", unknown_trace, "Trace participant not found."},
        {"no participants", project_test::request({}), "Project requires 1..1000 participants."},
        {"unknown member", bad_member, "Unknown input property: comment"},
    };
    for (const Case& c : cases) EXPECT_EQ(project_test::failure_of(c.request), c.message) << c.name;
}

// The request's monthly sums fail as adding each member's figures month by
// month with compensated_add does: at the first month that fails, its
// summand checked before its sum, at even and odd months and in a last
// month without a pair, whatever form a faster adding takes. Every member's
// own totals stay finite, and so do the request's, so that only the monthly
// sums can fail.
TEST(ProjectOperation, MonthlySumsFailAsCompensatedAddMonthByMonth) {
    // Two of these make a sum beyond the finite range; discounted at 5% for
    // a month or more, their sum is in range.
    constexpr double big = 0.9e308;
    // A payment of `amount` in month m alone: deferred to it, and stopped
    // before the retiree (70 at the valuation date) is a month older.
    const auto paid_in = [](const char* id, double amount, int m) {
        json b = project_test::annuity("InPayment");
        b["id"] = id;
        b["unit"] = "PerPayment";
        b["amount"] = amount;
        b["deferralMonths"] = m;
        b["stopAge"] = 70 + (m + 0.5) / 12;
        return b;
    };
    const auto member = [](const char* id, std::vector<json> benefits) {
        json p = project_test::retiree(id);
        p["benefits"] = std::move(benefits);
        return p;
    };
    // The member's expected payment of month m is not finite (the plain sum
    // of two big payments) while its totals are: a negative payment, in
    // months a and b, follows each positive one, and a last big payment may
    // fall in month x.
    const auto summand_beyond_range = [&](const char* id, int m, int a, int b, int x = -1) {
        std::vector<json> benefits = {paid_in("P", big, m), paid_in("R", -big, a), paid_in("Q", big, m),
                                      paid_in("S", -big, b)};
        if (x >= 0) benefits.push_back(paid_in("X", big, x));
        return member(id, std::move(benefits));
    };
    const auto once = [&](const char* id, int m) { return member(id, {paid_in("P", big, m)}); };
    // Pays in month m and takes it back the month after.
    const auto cancelled = [&](const char* id, int m) {
        return member(id, {paid_in("P", big, m), paid_in("R", -big, m + 1)});
    };
    const auto run = [](std::vector<json> people, int horizon) {
        return project_test::failure_of(project_test::request(people, horizon, 0.0));
    };
    const struct {
        const char* name;
        std::string failure;
        const char* message;
    } cases[] = {
        {"summand, even month", run({summand_beyond_range("A", 2, 3, 4)}, 6),
         "Participant A: Summand must be finite."},
        {"summand, odd month", run({summand_beyond_range("A", 1, 3, 4)}, 6),
         "Participant A: Summand must be finite."},
        {"summand, last month unpaired", run({summand_beyond_range("A", 4, 1, 2)}, 5),
         "Participant A: Summand must be finite."},
        {"sum, even month", run({cancelled("A", 2), once("B", 2)}, 6), "Participant B: Sum must be finite."},
        {"sum, odd month", run({cancelled("A", 3), once("B", 3)}, 6), "Participant B: Sum must be finite."},
        {"sum at month 0 before a summand at month 1",
         run({cancelled("A", 0), summand_beyond_range("B", 1, 2, 3, 0)}, 6), "Participant B: Sum must be finite."},
        {"summand at month 1 before a sum at month 2",
         run({cancelled("A", 2), summand_beyond_range("B", 1, 4, 5, 2)}, 6), "Participant B: Summand must be finite."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.failure, c.message) << c.name;
}

#if defined(__SANITIZE_ADDRESS__)
#define QN_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QN_TEST_ADDRESS_SANITIZER 1
#endif
#endif

// The bytes of address space the process holds now.
std::size_t address_space_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// What `work` gives in a child process whose address space may grow by at
// most `headroom` bytes; a child that runs out of memory or dies gives
// "child died". Free memory that the heap holds already counts as headroom,
// so that the tests run before change nothing.
std::string output_within(std::size_t headroom, const std::function<std::string()>& work) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return "no pipe";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        const std::size_t cap = address_space_bytes() - mallinfo2().fordblks + headroom;
        const rlimit limit{cap, cap};
        setrlimit(RLIMIT_AS, &limit);
        const std::string output = work() + '\n';
        if (write(pipe_ends[1], output.data(), output.size()) != static_cast<ssize_t>(output.size())) _exit(2);
        _exit(0);
    }
    close(pipe_ends[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.empty()) return "child died";
    output.pop_back();
    return output;
}

// The failure text of a request answered within `headroom` ("" on success).
std::string failure_within(const json& request, std::size_t headroom) {
    const std::string text = request.dump();
    return output_within(headroom, [&] { return project_test::failure_of(json::parse(text)); });
}

// The traced participant's payment rows each carry the benefit's id: with a
// long id the answer passes 64 MiB long before the rows pass their count,
// and the run must fail without ever holding them all. When both limits are
// passed, the row count, met while projecting, wins over the answer's size,
// met when it is written.
TEST(ProjectOperation, TraceLimitsFailWithinBoundedMemory) {
#ifdef QN_TEST_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
#endif
    const std::string too_large = "Result exceeds 64 MiB; reduce trace selection.";
    const std::string too_many =
        "Participant SYN-001: Payment trace exceeds 100000 rows; shorten horizon or select fewer benefits.";
    struct Case {
        std::size_t id_bytes;
        int horizon;
        int benefits;
        std::string message;
    };
    // The sample's traced member retires over ten years, each cohort paid
    // until the table's last age: 86,461 rows of one benefit over 1,200
    // months. With 520-byte ids the rows' least text is below the limit and
    // only the written text passes it.
    const std::vector<Case> cases = {
        {10000, 1200, 1, too_large},
        {100000, 1200, 1, too_large},
        {520, 1200, 1, too_large},
        {60000, 1200, 30, too_many},
        {8, 1200, 2, too_many},
        {100, 1200, 1, ""},
    };
    for (const Case& c : cases) {
        json request = sample_project_request();
        request["basis"]["horizonMonths"] = c.horizon;
        json& benefits = request["participants"][0]["benefits"];
        const json benefit = benefits[0];
        benefits = json::array();
        for (int k = 0; k < c.benefits; ++k) {
            const std::string tag = std::to_string(k);
            benefits.push_back(benefit);
            benefits.back()["id"] = std::string(c.id_bytes - tag.size(), 'z') + tag;
        }
        // Four times the largest answer is room enough.
        EXPECT_EQ(failure_within(request, std::size_t{256} << 20), c.message)
            << c.id_bytes << " bytes, " << c.horizon << " months, " << c.benefits << " benefits";
    }
}

// The head of the answer to a request answered within `headroom`.
std::string answer_head_within(const std::string& text, std::size_t headroom) {
    return output_within(headroom, [&] {
        const zv::response_text answer = zv::evaluate_response(text);
        return std::string(answer.view().substr(0, 200));
    });
}

// Memory that runs out while projecting or writing gives the failure
// envelope with the library's text alone, also inside a participant, which
// is not at fault: taking the run's JSON trees apart on the way out must
// not need memory of its own, or the process ends instead. Two MiB is room
// enough to read either request.
TEST(ProjectOperation, MemoryRunningOutAnswersTheFailureEnvelope) {
#ifdef QN_TEST_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
#endif
    // Both need far more than the largest headroom tried: the traced
    // member's 86,461 payment rows, and 1,000 members' rows and records.
    json traced = sample_project_request();
    traced["basis"]["horizonMonths"] = 1200;
    std::vector<json> people;
    for (int i = 0; i < 900; ++i) people.push_back(project_test::retiree("R" + std::to_string(1000 + i)));
    for (int i = 0; i < 100; ++i) people.push_back(project_test::active("A" + std::to_string(1000 + i)));
    json population = project_test::request(people, 240);
    population["traceParticipant"] = "A1005";
    for (const json& request : {traced, population}) {
        const std::string text = request.dump();
        bool ran_out = false;
        constexpr std::size_t mib = std::size_t{1} << 20;
        for (std::size_t headroom = 2 * mib; headroom <= 24 * mib; headroom += 2 * mib) {
            const std::string head = answer_head_within(text, headroom);
            const bool answered = head.starts_with(R"({"success":true,)");
            const bool failed = head == R"({"success":false,"status":"InvalidInput","error":"std::bad_alloc","result":null})";
            EXPECT_TRUE(answered || failed) << headroom / mib << " MiB: " << head;
            ran_out = ran_out || failed;
        }
        EXPECT_TRUE(ran_out) << request.at("participants").size() << " members";
    }
}

TEST(ProjectOperation, SizeLimitsAtTheirEdges) {
    // 1000 lives over 250 months is the largest batch; one more month is not.
    std::vector<json> people;
    for (int i = 0; i < 1000; ++i) people.push_back(project_test::retiree("R" + std::to_string(1000 + i)));
    json request = project_test::request(people, 250);
    const json result = zv::run_project(request);
    EXPECT_EQ(result.at("participantCount"), 1000);
    request["basis"]["horizonMonths"] = 251;
    EXPECT_EQ(project_test::failure_of(request), "Debug batch exceeds 250000 participant-months; split the run.");
    people.push_back(project_test::retiree("R9999"));
    EXPECT_EQ(project_test::failure_of(project_test::request(people, 1)), "Project requires 1..1000 participants.");

    // The work estimate: 800 benefits of active members over 250 months is
    // exactly 50,000,000 and passes (the run then stops at the empty id);
    // one more benefit-month of a retiree goes over.
    std::vector<json> actives;
    for (int i = 0; i < 27; ++i) {
        json member = project_test::active("");
        member["benefits"] = json::array();
        for (int b = 0; b < (i < 26 ? 30 : 20); ++b) member["benefits"].push_back(json::object());
        actives.push_back(member);
    }
    json estimate = project_test::request(actives, 250);
    EXPECT_EQ(project_test::failure_of(estimate), "Participant IDs must be nonempty and unique.");
    json extra = project_test::retiree("");
    extra["benefits"] = json::array({json::object()});
    estimate["participants"].push_back(extra);
    EXPECT_EQ(project_test::failure_of(estimate), "Debug projection work budget exceeded; split the run.");
}

TEST(SensitivityOperation, ShiftsAndDeltas) {
    json base = project_test::request({project_test::retiree("R1"), project_test::active("A1")}, 36);
    base["traceParticipant"] = "nobody"; // cleared: no trace check applies
    const json request = {{"operation", "sensitivity"},
                          {"base", base},
                          {"scenarios",
                           {{{"id", "flat"}, {"discountShift", 0}, {"salaryGrowthShift", 0}, {"trendShift", 0}},
                            {{"id", "i+1%"}, {"discountShift", 0.01}, {"salaryGrowthShift", 0}, {"trendShift", 0}},
                            {{"id", "trend"}, {"discountShift", 0}, {"salaryGrowthShift", 0}, {"trendShift", 0.02}}}}};
    const json result = zv::run_sensitivity(request);
    const json& baseline = result.at("baseline");
    const json& flat = result.at("scenarios")[0];
    EXPECT_EQ(flat.at("summary"), baseline);
    for (const auto& d : flat.at("delta").items()) EXPECT_EQ(d.value().get<double>(), 0.0) << d.key();
    EXPECT_LT(result.at("scenarios")[1].at("delta").at("pvfb").get<double>(), 0.0);
    // A benefit without a trend takes the shift as its trend.
    EXPECT_GT(result.at("scenarios")[2].at("delta").at("pvfb").get<double>(), 0.0);
    EXPECT_EQ(result.at("interpretation"),
              "Independent one-factor/scenario differences are not additive; use gainLoss for sequential attribution.");

    const auto failure = [&](const json& changed) { return project_test::failure_of(changed); };
    json twice = request;
    twice["scenarios"][1]["id"] = "flat";
    EXPECT_EQ(failure(twice), "Duplicate sensitivity ID.");
    json labelled = request;
    labelled["scenarios"][0]["label"] = "x";
    EXPECT_EQ(failure(labelled), "Unknown input property: label");
    json none = request;
    none["scenarios"] = json::array();
    EXPECT_EQ(failure(none), "Provide 1..10 sensitivity scenarios.");
    json curve = request;
    curve["base"]["basis"]["yieldCurve"] = "q";
    EXPECT_EQ(failure(curve), "Flat-rate sensitivity cannot silently override a yield curve.");
    curve["base"]["basis"]["yieldCurve"] = "";
    EXPECT_EQ(failure(curve), "");
    json not_project = request;
    not_project["base"]["operation"] = "sensitivity";
    EXPECT_EQ(failure(not_project), "Sensitivity base must be a project request.");
}

TEST(SensitivityOperation, FiguresAreThoseOfTheProjectRuns) {
    // The runs keep their monthly rows as numbers; the summaries and
    // warning counts must be those of the same project requests run alone.
    json base = project_test::request({project_test::retiree("R1"), project_test::active("A1")}, 36);
    base["participants"][0]["benefits"][0]["annualTrend"] = 0.01;
    const json request = {
        {"operation", "sensitivity"},
        {"base", base},
        {"scenarios", {{{"id", "all"}, {"discountShift", 0.01}, {"salaryGrowthShift", 0.02}, {"trendShift", 0.03}}}}};
    const json result = zv::run_sensitivity(request);

    json shifted = base;
    shifted["basis"]["discountRate"] = 0.05 + 0.01;
    for (json& p : shifted["participants"]) {
        p["salaryGrowth"] = p["salaryGrowth"].get<double>() + 0.02;
        for (json& b : p["benefits"]) b["annualTrend"] = b.value("annualTrend", 0.0) + 0.03;
    }
    const json alone = zv::run_project(base);
    const json shifted_alone = zv::run_project(shifted);
    EXPECT_EQ(result.at("baseline"), alone.at("summary"));
    const json& scenario = result.at("scenarios")[0];
    EXPECT_EQ(scenario.at("summary"), shifted_alone.at("summary"));
    EXPECT_EQ(scenario.at("warningCount"), shifted_alone.at("warningCount"));
    EXPECT_EQ(scenario.at("delta").at("pvfb").get<double>(),
              shifted_alone.at("summary").at("pvfb").get<double>() - alone.at("summary").at("pvfb").get<double>());
}

// The runs keep no participant's result, yet count every participant's
// warnings of both kinds.
TEST(SensitivityOperation, WarningsCountedWithoutParticipantResults) {
    json warned = project_test::retiree("R1");
    warned["formulaSchema"] = "T\tfactors\tFactor\tdouble\tFallback\t0.25\t1\nA\tKey\tinteger\t1,2\nC\t0.5,0.6\n";
    warned["benefits"][0].erase("amount");
    warned["benefits"][0]["formula"] = "return 500.0 * Factor[month(Current.Date)];";
    const json base = project_test::request({warned, project_test::retiree("R2")}, 12);
    const json request = {
        {"operation", "sensitivity"},
        {"base", base},
        {"scenarios", {{{"id", "none"}, {"discountShift", 0}, {"salaryGrowthShift", 0}, {"trendShift", 0}}}}};
    const json result = zv::run_sensitivity(request);
    // Both members stop with exposure left; only R1 falls back to a table.
    EXPECT_EQ(zv::run_project(base).at("warningCount"), 3);
    EXPECT_EQ(result.at("scenarios")[0].at("warningCount"), 3);
}

// Participants compiled in one request share a program only when schema,
// formula text and return type all agree.
TEST(OperationProject, FormulasCompileAgainstEachParticipantsOwnSchema) {
    const auto with_factor = [](const std::string& id, const char* factor, const char* member, const char* text) {
        json p = project_test::retiree(id);
        p["formulaSchema"] = std::string("T\tfactors\tFactor\tdouble\tError\t0\t1\nA\tKey\tinteger\t1\nC\t") +
                             factor + "\n";
        json& b = p["benefits"][0];
        b.erase("amount");
        b["formula"] = "return 2400.0 * Factor[1];";
        if (member != nullptr) b[member] = text;
        return p;
    };
    json fixed_half = project_test::retiree("R-3");
    fixed_half["benefits"][0]["amount"] = 600.0;
    const json result = zv::run_project(project_test::request({with_factor("R-1", "0.5", nullptr, nullptr),
                                                               with_factor("R-2", "0.25", nullptr, nullptr),
                                                               project_test::retiree("R-4"), fixed_half}));
    const json& people = result.at("participants");
    const auto pvfb = [&](std::size_t i) { return people.at(i).at("summary").at("pvfb").get<double>(); };
    EXPECT_DOUBLE_EQ(pvfb(0), pvfb(3)); // 1200 a year, as R-4's amount
    EXPECT_DOUBLE_EQ(pvfb(1), pvfb(2)); // 600 a year, as R-3's

    // The same text as a Bool eligibility first, then as a Double amount.
    const char* test = "return Factor[1] > 0.0;";
    json typed = with_factor("R-2", "0.5", "formula", test);
    EXPECT_EQ(project_test::failure_of(
                  project_test::request({with_factor("R-1", "0.5", "eligibilityFormula", test), typed})),
              project_test::failure_of(project_test::request({typed})));
    EXPECT_NE(project_test::failure_of(project_test::request({typed})), "");
}

// A formula that reads only the month, its date and the trend factor is
// answered once per request and month; each participant must still get what
// it gets alone: its own trend, its own fallback count and evaluations.
TEST(OperationProject, MonthOnlyFormulasSharedAcrossParticipantsMatchEachAlone) {
    const auto member = [](const std::string& id, double trend, const char* formula) {
        json p = project_test::retiree(id);
        p["formulaSchema"] = "T\tfactors\tFactor\tdouble\tFallback\t0.25\t1\nA\tKey\tinteger\t1,2\nC\t0.5,0.6\n";
        json& b = p["benefits"][0];
        b.erase("amount");
        b["formula"] = formula;
        b["annualTrend"] = trend;
        return p;
    };
    const char* trend_only = "return 500.0 * Current.TrendFactor;";
    const char* by_date = "return 500.0 * Factor[month(Current.Date)] + todouble(Current.Month);";
    const std::vector<json> people = {member("R-1", 0.02, trend_only), member("R-2", 0.05, trend_only),
                                      member("R-3", 0.02, by_date),    member("R-4", -0.0, trend_only),
                                      member("R-5", 0.0, trend_only),  member("R-6", 0.02, by_date)};
    const json together = zv::run_project(project_test::request(people, 36));
    for (std::size_t i = 0; i < people.size(); ++i) {
        const json alone = zv::run_project(project_test::request({people[i]}, 36));
        EXPECT_EQ(together.at("participants").at(i), alone.at("participants").at(0)) << people[i].at("id");
    }
    const json& shared = together.at("participants").at(5);
    EXPECT_EQ(shared.at("formulaEvaluations"), 36);
    EXPECT_EQ(shared.at("tableFallbackCount"), 30); // months 3..12 of each year
}

} // namespace

// Every month's date, in the request's rows and the participant's, written
// as JSON and as text: each is the valuation date moved by the month, its
// day clamped to the month's length.
TEST(ProjectOperation, MonthlyDatesFollowTheValuationDate) {
    const struct {
        const char* valuation;
        int horizon;
    } cases[] = {
        {"2023-11-30", 30}, // clamped in February of 2024 (29 days) and of 2025 (28)
        {"2024-01-31", 14}, // every short month
        {"1999-12-31", 3},  // the year rolls over at the first step
    };
    for (const auto& c : cases) {
        json request = project_test::request({project_test::retiree("A")}, c.horizon);
        request["basis"]["valuationDate"] = c.valuation;
        request["basis"]["comparisonMonths"] = 2;
        request["basis"]["normalCostMonths"] = 2;
        const json direct = zv::run_project(request);
        const json text = json::parse(zv::evaluate_json(request.dump())).at("result");
        const zv::civil_date start = zv::parse_iso_date(c.valuation);
        for (int j = 0; j < c.horizon; ++j) {
            const std::string date = zv::format_iso_date(zv::add_months(start, j));
            const std::string where = std::string(c.valuation) + " month " + std::to_string(j);
            EXPECT_EQ(direct.at("monthly")[j].at("date"), date) << where;
            EXPECT_EQ(text.at("monthly")[j].at("date"), date) << where;
            EXPECT_EQ(direct.at("participants")[0].at("monthly")[j].at("date"), date) << where;
            EXPECT_EQ(text.at("participants")[0].at("monthly")[j].at("date"), date) << where;
        }
    }
}
