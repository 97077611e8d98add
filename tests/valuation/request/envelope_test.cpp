// The request entry end to end: limits, envelopes, dispatch and the sample.
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "valuation/request/operations.h"

namespace zv = zrval::projection;
using zv::json;

namespace {

const std::string kSuccessHead =
    R"({"success":true,"status":"Success","numericalPolicy":"ZRval-Monthly-Debug-1","operation":)";

std::string failure(const std::string& message) {
    return R"({"success":false,"status":"InvalidInput","error":)" + json(message).dump() + R"(,"result":null})";
}

// The error text of a failure envelope ("" for a success).
std::string error_of(const std::string& response) {
    const json parsed = json::parse(response);
    return parsed["success"].get<bool>() ? std::string() : parsed["error"].get<std::string>();
}

std::string nested_arrays(int levels) {
    return std::string(static_cast<std::size_t>(levels), '[') + "1" + std::string(static_cast<std::size_t>(levels), ']');
}

const char* const kCalendar = R"("operation":"calendar","start":"2024-01-31","end":"2024-02-29","convention":"CompletedMonths")";
const std::string kCalendarResult =
    R"("calendar","result":{"years":0.08333333333333333,"completedMonths":1,"days":29,"nextMonth":"2024-03-01","nearestMonth":"2024-03-01"}})";

TEST(EvaluateJson, RequestShapeAndParseLimits) {
    struct Case {
        std::string request;
        std::string error; // "" for a success
    };
    const Case cases[] = {
        {"null", "Request must be an object."},
        {"[]", "Request must be an object."},
        {R"("text")", "Request must be an object."},
        {"5", "Request must be an object."},
        {R"({"operation":"lookup","operation":"calendar"})", "Duplicate JSON property."},
        {R"({"operation":"x","a":{"b":1,"b":2}})", "Duplicate JSON property."},
        // Names compare after unescaping.
        {R"({"operation":"x","a":1,"\u0061":2})", "Duplicate JSON property."},
        // The same name in different objects, and in an array of objects.
        {std::string("{") + kCalendar + R"(,"a":{"start":1},"b":[{"a":1},{"a":2}]})", ""},
        // 32 containers around a number pass the nesting check; 33 do not.
        {nested_arrays(32), "Request must be an object."},
        {nested_arrays(33), "Input nesting exceeds 32 levels."},
        {std::string("{") + kCalendar + ",\"deep\":" + nested_arrays(31) + "}", ""},
        {std::string("{") + kCalendar + ",\"deep\":" + nested_arrays(32) + "}", "Input nesting exceeds 32 levels."},
        // The repeated name is found before the later syntax error.
        {R"({"a":1,"a":2,)", "Duplicate JSON property."},
        {"{}", "[json.exception.out_of_range.403] key 'operation' not found"},
        {R"({"operation":5})", "operation must be text."},
        {R"({"operation":"Lookup"})", "Unknown projection operation: Lookup"},
        {R"({"operation":""})", "Unknown projection operation: "},
        {R"({"operation":"lookup","key":1e999})", "[json.exception.out_of_range.406] number overflow parsing '1e999'"},
        {std::string("\xEF\xBB\xBF{") + kCalendar + "}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 120));
        EXPECT_EQ(error_of(zv::evaluate_json(c.request)), c.error);
    }
}

TEST(EvaluateJson, SyntaxErrorsUseTheLibraryText) {
    for (const char* request : {"", R"({"operation":"sample"} /* note */)", R"({"operation":"sample"} x)",
                                R"({"operation":"sample",})", "{'operation':1}"}) {
        SCOPED_TRACE(request);
        EXPECT_EQ(error_of(zv::evaluate_json(request)).rfind("[json.exception.parse_error.101]", 0), 0u);
    }
}

TEST(EvaluateJson, EnvelopesAreExact) {
    EXPECT_EQ(zv::evaluate_json(std::string("{") + kCalendar + "}"), kSuccessHead + kCalendarResult);
    EXPECT_EQ(zv::evaluate_json("[]"), failure("Request must be an object."));
    // Text outside ASCII is written as UTF-8, not escaped.
    EXPECT_EQ(zv::evaluate_json("{\"operation\":\"pr\xC3\xBC" "fen\"}"),
              failure("Unknown projection operation: pr\xC3\xBC" "fen"));
}

TEST(EvaluateJson, SizeLimitIsInclusive) {
    std::string request = std::string("{") + kCalendar + ",\"pad\":\"";
    const std::size_t fill = zv::max_request_bytes - request.size() - 2;
    request.append(fill, 'x');
    request += "\"}";
    ASSERT_EQ(request.size(), zv::max_request_bytes);
    EXPECT_EQ(zv::evaluate_json(request), kSuccessHead + kCalendarResult);
    request.insert(request.size() - 2, "x");
    EXPECT_EQ(zv::evaluate_json(request), failure("Input exceeds 16 MiB."));
}

TEST(EvaluateJson, ResponseLimitIsInclusive) {
    // {"success":true,...,"operation":"x","result":{"t":"<fill>"}}
    const std::size_t frame = (kSuccessHead + R"("x","result":{"t":""}})").size();
    json result = {{"t", std::string(zv::max_response_bytes - frame, 'r')}};
    EXPECT_EQ(zv::write_success_envelope("x", result).size(), zv::max_response_bytes);
    result["t"] = std::string(zv::max_response_bytes - frame + 1, 'r');
    try {
        zv::write_success_envelope("x", result);
        FAIL() << "no failure";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Result exceeds 64 MiB; reduce trace selection.");
    }
}

// One object of a million members answers like a small one; building it must
// stay linear in the number of members (a quadratic build would not finish
// within the test's time-out).
TEST(EvaluateJson, ManyMembersParseInLinearTime) {
    std::string request = std::string("{") + kCalendar;
    for (int i = 0; i < 1000000; ++i) request += ",\"k" + std::to_string(i) + "\":0";
    request += "}";
    EXPECT_EQ(zv::evaluate_json(request), kSuccessHead + kCalendarResult);
    request.insert(request.size() - 1, ",\"k999999\":1");
    EXPECT_EQ(zv::evaluate_json(request), failure("Duplicate JSON property."));
}

TEST(EvaluateJson, FailuresBoundTheRequestTextTheyRepeat) {
    const std::string long_name(100000, 'x');
    EXPECT_EQ(error_of(zv::evaluate_json(R"({"operation":")" + long_name + "\"}")),
              "Unknown projection operation: " + std::string(zv::echo_limit, 'x') + "...");
    // A multi-byte character is never cut.
    std::string wide;
    for (int i = 0; i < 200; ++i) wide += "\xE2\x82\xAC"; // 600 bytes of euro signs
    const std::string error = error_of(zv::evaluate_json(R"({"operation":")" + wide + "\"}"));
    EXPECT_EQ(error, "Unknown projection operation: " + wide.substr(0, 255) + "...");

    // The library's parse error quotes the whole token read so far; the
    // envelope keeps its beginning and end.
    const std::string response = zv::evaluate_json(R"({"operation":")" + long_name + "\x01\"}");
    const std::string parse_error = error_of(response);
    EXPECT_LE(parse_error.size(), zv::max_error_bytes);
    EXPECT_EQ(parse_error.rfind("[json.exception.parse_error.101]", 0), 0u);
    EXPECT_NE(parse_error.find("xxx...xxx"), std::string::npos);
    EXPECT_EQ(parse_error.substr(parse_error.size() - 10), "x<U+0001>'");
}

// A parse error quotes the bytes last read, often half a character or an
// ill-formed sequence; the failure envelope still comes back, as valid UTF-8,
// with each such byte replaced by U+FFFD.
TEST(EvaluateJson, ParseErrorsNextToNonAsciiBytesAreAnswered) {
    const std::string long_prefix = "{\"operation\":\"" + std::string(6000, 'x');
    for (const std::string& request : {std::string("{\"a\":1,\xC3\xA9}"), std::string("{\"operation\":\"\xFF\"}"),
                                      std::string("{\"operation\":\"\xC3\x28\"}"), std::string("\xFF"),
                                      std::string("{\"a\":\"\xE2\x82"), long_prefix + "\xF0\x9F\"}",
                                      std::string("{\"\xC3\xA9\":1,\xE2\x82\xAC}")}) {
        SCOPED_TRACE(request.substr(0, 40));
        std::string error;
        ASSERT_NO_THROW(error = error_of(zv::evaluate_json(request)));  // parsing checks the UTF-8
        EXPECT_EQ(error.rfind("[json.exception.parse_error.101]", 0), 0u);
    }
    EXPECT_NE(error_of(zv::evaluate_json("{\"a\":1,\xC3\xA9}")).find("'1,\xEF\xBF\xBD'"), std::string::npos);
}

TEST(FiniteGuard, RefusesNonFiniteFloatsAnywhere) {
    json result = {{"a", 1}, {"b", {{"c", json::array({1.5, "x", nullptr, true})}}}};
    EXPECT_NO_THROW(zv::finite_guard(result));
    result["b"]["c"].push_back(std::numeric_limits<double>::infinity());
    try {
        zv::finite_guard(result);
        FAIL() << "no failure";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Calculation exceeded finite numeric range.");
    }
}

TEST(Dispatch, EveryOperationIsKnown) {
    const char* const names[] = {"lookup",      "lookup2D",    "calendar", "monthlyGrid", "mortality", "decrements",
                                 "lifeAnnuity", "lifeInsurance", "puc",    "ean",         "medicalCost",
                                 "workingLife", "earsl",       "gainLoss", "sensitivity", "sample",    "project"};
    const auto table = zv::operation_table();
    ASSERT_EQ(table.size(), std::size(names));
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].name, names[i]);
        if (table[i].handler == nullptr) {
            EXPECT_EQ(error_of(zv::evaluate_json(std::string(R"({"operation":")") + names[i] + "\"}")),
                      std::string("Operation not yet available: ") + names[i]);
        }
    }
}

TEST(Sample, ReturnsTheBuiltInRequestByteForByte) {
    const std::string_view text = zv::sample_request_text();
    EXPECT_EQ(text.size(), 1792u);
    EXPECT_EQ(zv::evaluate_json(R"({"operation":"sample","ignored":[1,2]})"),
              kSuccessHead + "\"sample\",\"result\":" + std::string(text) + "}");
    const json sample = zv::sample_request();
    EXPECT_EQ(sample["operation"], "project");
    EXPECT_EQ(sample["participants"].size(), 2u);
    EXPECT_EQ(sample["traceParticipant"], "SYN-001");
}

} // namespace
