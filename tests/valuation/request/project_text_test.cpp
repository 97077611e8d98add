// The "project" response written from the request text carries the monthly
// rows as numbers straight into the text; it must be byte for byte the
// library's dump of the whole result.
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/valuation/project_request_fixture.h"
#include "valuation/request/operations.h"
#include "valuation/projection/project.h"
#include "valuation/request/operation_project.h"

namespace zv = zrval::projection;
using zv::json;

namespace {

// The response as the library writes the whole result document.
std::string whole_dump(const json& request) {
    return std::string(zv::write_success_envelope("project", zv::run_project(request)).view());
}

TEST(ProjectText, MatchesTheWholeDump) {
    json sample = zv::sample_request();
    json odd = project_test::request({project_test::retiree("R\"1\\\u00e9\u2603"), project_test::active("A\n2"),
                                      project_test::retiree("R3")},
                                     30, 0.02);
    odd["traceParticipant"] = "A\n2";
    odd["participants"][2]["benefits"][0]["amount"] = 1e-7; // numbers in exponent form
    odd["participants"][2]["benefits"][0]["annualLapse"] = 0.1;
    odd["title"] = "Caf\u00e9 \"test\"";
    json one_month = project_test::request({project_test::retiree("R1")}, 1);
    // Several benefits with ids to escape, and warnings of both kinds.
    json warned = project_test::retiree("W\u0001\u00e9-long-enough-to-leave-the-string");
    warned["formulaSchema"] = "T\tfactors\tFactor\tdouble\tFallback\t0.25\t1\nA\tKey\tinteger\t1,2\nC\t0.5,0.6\n";
    json& by_date = warned["benefits"][0];
    by_date.erase("amount");
    by_date["formula"] = "return 500.0 * Factor[month(Current.Date)];";
    json lump = project_test::annuity("InPayment", -0.0);
    lump["id"] = "Lump \"sum\"\\\u2603";
    warned["benefits"].push_back(lump);
    json insured = project_test::annuity("Death", 1e-7);
    insured["id"] = "Insurance-benefit-with-a-long-id";
    insured["kind"] = "Insurance";
    warned["benefits"].push_back(insured);
    json benefits = project_test::request({warned, project_test::retiree("R\t9")}, 14, 0.02);
    for (const json& request : {sample, odd, one_month, benefits}) {
        const std::string text = zv::evaluate_json(request.dump());
        EXPECT_EQ(text, whole_dump(request));
        EXPECT_TRUE(json::parse(text).at("success").get<bool>());
    }
}

TEST(ProjectText, StandInsHoldTheirRows) {
    zv::monthly_rows rows;
    const json result = zv::run_project(project_test::request({project_test::retiree("R2"), project_test::retiree("R1")}, 3),
                                        &rows);
    ASSERT_EQ(rows.participants.size(), 2u);
    ASSERT_EQ(rows.dates.size(), 3u);
    EXPECT_EQ(rows.dates[2], "2026-03-01");
    // In participant-ID order, each with four numbers a month.
    // Each participant's place holds a stand-in for its record, which
    // names its rows.
    const json& first = result.at("participants").at(0);
    ASSERT_TRUE(first.is_binary());
    ASSERT_EQ(zv::kind_of_stand_in(first), zv::stand_in_kind::record);
    EXPECT_EQ(zv::kind_of_stand_in(result.at("monthly")), zv::stand_in_kind::request_rows);
    const zv::participant_record& record = rows.records.at(zv::index_of_stand_in(first));
    EXPECT_EQ(record.id, "R1");
    EXPECT_EQ(record.rows, 0u);
    EXPECT_EQ(rows.participants[0].size(), 12u);
}

// Sets of any length, an empty one among them, read back whole after the
// block has grown past its reserve and moved.
TEST(ProjectText, RowSetsKeepEachSetWhole) {
    const std::vector<std::vector<double>> sets = {{1.0, 2.0, 3.0, 4.0}, {}, {-0.0}, {5.0, 6.0, 7.0}, {}};
    zv::row_sets rows;
    rows.reserve(1, 4);
    for (const std::vector<double>& set : sets) rows.add(set);
    ASSERT_EQ(rows.size(), sets.size());
    std::size_t i = 0;
    for (const std::span<const double> set : rows) {
        EXPECT_EQ(std::vector<double>(set.begin(), set.end()), sets[i]) << "set " << i;
        ++i;
    }
    EXPECT_TRUE(std::signbit(rows[2][0]));
    rows[3][1] = 8.0;
    EXPECT_EQ(rows.at(3)[1], 8.0);
    EXPECT_EQ(rows.at(4).size(), 0u);
    EXPECT_THROW(rows.at(5), std::out_of_range);
}

// The traced participant keeps its whole object, its rows named in it.
TEST(ProjectText, TracedParticipantKeepsItsObject) {
    zv::monthly_rows rows;
    json request = project_test::request({project_test::retiree("R2"), project_test::retiree("R1")}, 3);
    request["traceParticipant"] = "R2";
    const json result = zv::run_project(request, &rows);
    const json& traced = result.at("participants").at(1);
    ASSERT_TRUE(traced.is_object());
    EXPECT_EQ(traced.at("id"), "R2");
    ASSERT_TRUE(traced.at("monthly").is_binary());
    EXPECT_EQ(zv::kind_of_stand_in(traced.at("monthly")), zv::stand_in_kind::participant_rows);
    EXPECT_TRUE(traced.contains("payments"));
    ASSERT_EQ(rows.records.size(), 1u);
    EXPECT_EQ(rows.records[0].id, "R1");
    EXPECT_EQ(zv::write_project_envelope(result, rows).view(), zv::evaluate_json(request.dump()));
}

TEST(ProjectText, NonFiniteRowFailsAsTheWholeDumpDoes) {
    zv::monthly_rows rows;
    const json result = zv::run_project(project_test::request({project_test::retiree("R1")}, 3), &rows);
    rows.participants[0][5] = std::numeric_limits<double>::infinity();
    try {
        zv::write_project_envelope(result, rows);
        FAIL() << "no failure";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Calculation exceeded finite numeric range.");
    }
}

// Rows without active lives are written with one fixed text for the two
// zeros; a negative zero must still keep its sign.
TEST(ProjectText, ZerosInTheActiveColumnsKeepTheirSign) {
    zv::monthly_rows rows;
    const json result = zv::run_project(project_test::request({project_test::retiree("R1")}, 3), &rows);
    const std::span<double> values = rows.participants[0];
    values[1] = -0.0;     // month 0
    values[4 + 2] = -0.0; // month 1
    const std::string text(zv::write_project_envelope(result, rows).view());
    EXPECT_NE(text.find("\"month\":0,\"date\":\"2026-01-01\",\"expectedPayment\":100.0,"
                        "\"activeBeginning\":-0.0,\"activeEnding\":0.0,"),
              std::string::npos);
    EXPECT_NE(text.find("\"activeBeginning\":0.0,\"activeEnding\":-0.0,"), std::string::npos);
    EXPECT_NE(text.find("\"month\":2,\"date\":\"2026-03-01\",\"expectedPayment\":"), std::string::npos);
}

// The room reserved for the text follows the text: a zero's room is its
// own, not the longest number's. Past glibc's largest mmap threshold every
// response is fresh memory, so room far beyond the text would make smaller
// requests pay for it. Retirees' rows hold two zeros a month, actives' rows
// zeros once every life has left.
TEST(ProjectText, RoomFollowsTheText) {
    for (const auto& life : {project_test::retiree, project_test::active}) {
        std::vector<json> people;
        for (int i = 0; i < 40; ++i) people.push_back(life("P" + std::to_string(100 + i)));
        zv::monthly_rows rows;
        const json result = zv::run_project(project_test::request(people, 240), &rows);
        const zv::response_text text = zv::write_project_envelope(result, rows);
        EXPECT_LE(text.capacity(), text.size() + text.size() / 5 + 65536) << people[0].at("status");
    }
}

// The trace rows' text is counted as the rows are made: at least their text
// with every floating number at its shortest ("0.0"), and at most with every
// one that is not a positive zero at its longest (21 bytes more).
TEST(ProjectText, TraceRowsTextIsCountedAsTheRowsAreMade) {
    for (const int months : {24, 60, 240}) {
        json request = zv::sample_request();
        request["basis"]["horizonMonths"] = months;
        zv::monthly_rows rows;
        const json result = zv::run_project(request, &rows);
        std::size_t text = 0; // each row with the comma or bracket before it
        for (const json& participant : result.at("participants")) {
            if (!participant.is_object()) continue; // a participant kept as a record
            for (const char* trace : {"decrements", "payments"}) {
                for (const json& row : participant.at(trace)) text += row.dump().size() + 1;
            }
        }
        ASSERT_GT(text, 0u) << months;
        EXPECT_LE(rows.trace_rows.least_bytes, text) << months;
        EXPECT_GE(rows.trace_rows.least_bytes + 21 * rows.trace_rows.numbers, text) << months;
    }
}

// A traced participant's trace rows, which its object holds in the result's
// tree, have their room from the start too: the sample request, its active
// member traced, answers 7 MB over 240 months and 28.6 MB over 1,200, the
// trace nearly all of it. A room too short would grow, copying the text
// each time, and past the allocator's 32 MiB mapping threshold that the
// text itself stays under.
TEST(ProjectText, RoomCoversATracedParticipantsRows) {
    constexpr std::size_t mapped_bytes = std::size_t{32} << 20;
    for (const int months : {240, 1200}) {
        json request = zv::sample_request();
        ASSERT_FALSE(request.at("traceParticipant").get<std::string>().empty());
        request["basis"]["horizonMonths"] = months;
        const zv::response_text text = zv::evaluate_response(request.dump());
        ASSERT_EQ(text.view().rfind(R"({"success":true,)", 0), 0u) << text.view().substr(0, 300);
        EXPECT_LE(text.capacity(), text.size() + text.size() / 5 + 65536) << months << " months";
        EXPECT_LT(text.capacity(), mapped_bytes - 4096) << months << " months, " << text.size() << " bytes";
    }
}

// A text that stays below glibc's largest mmap threshold (32 MiB) gets a
// block below it too, which the allocator keeps for the next response,
// though the bound of its rows (each number at its longest) lies past it: a
// larger block would be fresh memory, faulted in page by page, on every
// response.
TEST(ProjectText, RoomStaysBelowTheMappingThresholdWithItsText) {
    constexpr std::size_t mapped_bytes = std::size_t{32} << 20;
    json request = zv::sample_request();
    request.erase("traceParticipant");
    json retiree = request["participants"][1];
    ASSERT_EQ(retiree["status"], "Retiree");
    for (const int members : {880, 900, 920, 960}) {
        json people = json::array();
        for (int i = 0; i < members; ++i) {
            retiree["id"] = "R" + std::to_string(100000 + i);
            people.push_back(retiree);
        }
        request["participants"] = std::move(people);
        const zv::response_text text = zv::evaluate_response(request.dump());
        ASSERT_EQ(text.view().rfind(R"({"success":true,)", 0), 0u) << text.view().substr(0, 300);
        if (text.size() < mapped_bytes - 65536) {
            EXPECT_LT(text.capacity(), mapped_bytes - 4096) << members << " members, " << text.size() << " bytes";
        } else {
            EXPECT_GE(text.capacity(), text.size()) << members;
        }
    }
}

// Scalars of every kind, wherever a result holds them, are written as the
// library writes them.
TEST(ProjectText, ScalarsOfEveryKindAreWrittenAsTheLibraryWritesThem) {
    zv::monthly_rows rows;
    // Traced, so that the participant's result is an object to add to.
    json request = project_test::request({project_test::retiree("R1")}, 2);
    request["traceParticipant"] = "R1";
    json result = zv::run_project(request, &rows);
    const json extra = {{"yes", true},
                        {"no", false},
                        {"none", nullptr},
                        {"lowest", std::numeric_limits<std::int64_t>::min()},
                        {"highest", std::numeric_limits<std::uint64_t>::max()},
                        {"zero", 0},
                        {"list", {-1, 2u, -0.0, true, nullptr}}};
    result["participants"][0]["extra"] = extra;
    result["extra"] = extra;
    const std::string text(zv::write_project_envelope(result, rows).view());
    const std::string member = "\"extra\":" + extra.dump();
    const std::size_t first = text.find(member);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(member, first + 1), std::string::npos);
}

// Numbers are checked as they are written, yet a non-finite number anywhere
// must still win over any other failure met on the way, as when every
// number was checked before writing began.
TEST(ProjectText, NonFiniteNumberWinsWhereverItIs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct fault {
        const char* name;
        void (*apply)(json& result, zv::monthly_rows& rows, double nan);
        const char* expected; // the start of the failure text
    };
    const fault faults[] = {
        {"deep in the result",
         [](json& result, zv::monthly_rows&, double x) { result["annual"][0]["expectedPayment"] = x; },
         "Calculation exceeded finite numeric range."},
        {"in a benefit's record",
         [](json&, zv::monthly_rows& rows, double x) { rows.benefits[rows.records[1].first_benefit].figures[7] = x; },
         "Calculation exceeded finite numeric range."},
        {"in a benefit's record, before text that is not UTF-8",
         [](json&, zv::monthly_rows& rows, double x) {
             rows.benefits[rows.records[0].first_benefit].figures[0] = x;
             rows.records[1].id = std::string("R\xC3", 2);
         },
         "Calculation exceeded finite numeric range."},
        {"in a later record's benefit, after text that is not UTF-8",
         [](json&, zv::monthly_rows& rows, double x) {
             rows.records[0].id = std::string("R\xC3", 2);
             rows.benefits[rows.records[1].first_benefit].figures[3] = x;
         },
         "Calculation exceeded finite numeric range."},
        {"in a later record's own figures, after text that is not UTF-8",
         [](json&, zv::monthly_rows& rows, double x) {
             rows.records[0].status = std::string("R\xC3", 2);
             rows.records[1].terminal_exposure = x;
         },
         "Calculation exceeded finite numeric range."},
        {"in a later row, after text that is not UTF-8",
         [](json&, zv::monthly_rows& rows, double x) {
             rows.records[0].id = std::string("R\xC3", 2);
             rows.participants[1][7] = x;
         },
         "Calculation exceeded finite numeric range."},
        {"in the request's monthly rows",
         [](json&, zv::monthly_rows& rows, double x) { rows.totals[3] = x; },
         "Calculation exceeded finite numeric range."},
        {"in the request's monthly rows, after text that is not UTF-8",
         [](json& result, zv::monthly_rows& rows, double x) {
             result["basis"]["note"] = std::string("T\xC3", 2);
             rows.totals[0] = x;
         },
         "Calculation exceeded finite numeric range."},
        {"in the request's monthly rows, which the result does not name",
         [](json& result, zv::monthly_rows& rows, double x) {
             result.erase("monthly");
             rows.totals[5] = x;
         },
         "Calculation exceeded finite numeric range."},
        {"in rows that no participant names",
         [](json&, zv::monthly_rows& rows, double x) {
             const double set[] = {1.0, 2.0, 3.0, x};
             rows.participants.add(set);
         },
         "Calculation exceeded finite numeric range."},
        {"in a record that no participant names",
         [](json&, zv::monthly_rows& rows, double x) {
             rows.records.push_back(rows.records[0]);
             rows.records.back().summary[2] = x;
         },
         "Calculation exceeded finite numeric range."},
        {"nowhere, with text that is not UTF-8",
         [](json&, zv::monthly_rows& rows, double) { rows.records[1].id = std::string("R\xC3", 2); },
         "[json.exception.type_error.316]"},
        {"nowhere, with a benefit id that is not UTF-8",
         [](json&, zv::monthly_rows& rows, double) { rows.benefits[0].id = std::string("B\xE2\x98", 3); },
         "[json.exception.type_error.316]"},
    };
    for (const fault& f : faults) {
        SCOPED_TRACE(f.name);
        zv::monthly_rows rows;
        const json request =
            project_test::request({project_test::retiree("R1"), project_test::retiree("R2")}, 3);
        json result = zv::run_project(request, &rows);
        f.apply(result, rows, nan);
        try {
            zv::write_project_envelope(result, rows);
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind(f.expected, 0), 0u) << e.what();
        }
    }
}

} // namespace
