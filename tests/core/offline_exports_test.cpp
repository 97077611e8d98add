// The C pair of the valuation engine, called from C.
#include <cstddef>
#include <string>

#include <gtest/gtest.h>

extern "C" {
int qn_c_evaluate(const char* request, char* buffer, std::size_t size);
void qn_c_free_null(void);
char* qn_offline_evaluate_json(const char* request);
void qn_offline_free(char* response);
}

namespace {

std::string evaluate_from_c(const char* request, int* status) {
    static char buffer[8192];
    buffer[0] = '\0';
    *status = qn_c_evaluate(request, buffer, sizeof buffer);
    return buffer;
}

TEST(OfflineExports, AnswersFromC) {
    int status = -2;
    EXPECT_EQ(evaluate_from_c(R"({"operation":"monthlyGrid","start":"2024-01-31","months":1})", &status),
              R"({"success":true,"status":"Success","numericalPolicy":"ZRval-Monthly-Debug-1","operation":"monthlyGrid",)"
              R"("result":{"rows":[{"month":0,"date":"2024-01-31","years":0.0},)"
              R"({"month":1,"date":"2024-02-29","years":0.08333333333333333}]}})");
    EXPECT_EQ(status, 1);
    // Errors of the request come back as a response, not as null.
    EXPECT_EQ(evaluate_from_c("{", &status).rfind(R"({"success":false,"status":"InvalidInput","error":"[json.exception.parse_error.101])", 0), 0u);
    EXPECT_EQ(status, 1);
}

TEST(OfflineExports, NullRequestReadsAsNull) {
    int status = -2;
    EXPECT_EQ(evaluate_from_c(nullptr, &status),
              R"({"success":false,"status":"InvalidInput","error":"Request must be an object.","result":null})");
    EXPECT_EQ(status, 1);
    qn_c_free_null();
}

// A parse error next to a non-ASCII character, or over ill-formed UTF-8,
// still comes back as a failure answer.
TEST(OfflineExports, ParseErrorsNearNonAsciiBytesAreAnswered) {
    for (const char* request : {"{\"a\":1,\xC3\xA9}", "{\"operation\":\"\xC3\x28\"}", "\xFF"}) {
        SCOPED_TRACE(request);
        int status = -2;
        EXPECT_EQ(evaluate_from_c(request, &status).rfind(R"({"success":false,"status":"InvalidInput","error":"[json.exception.parse_error.101])", 0), 0u);
        EXPECT_EQ(status, 1);
    }
}

TEST(OfflineExports, ResponseIsNulTerminatedCopy) {
    char* first = qn_offline_evaluate_json(R"({"operation":"sample"})");
    char* second = qn_offline_evaluate_json(R"({"operation":"sample"})");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_STREQ(first, second);
    qn_offline_free(first);
    qn_offline_free(second);
}

// A "project" response, written where the caller receives it, is whole
// and NUL-terminated: the sample's result is a project request.
TEST(OfflineExports, ProjectResponseIsTheCallersToRelease) {
    char* sample = qn_offline_evaluate_json(R"({"operation":"sample"})");
    ASSERT_NE(sample, nullptr);
    const std::string text = sample;
    qn_offline_free(sample);
    const std::size_t at = text.find("\"result\":");
    ASSERT_NE(at, std::string::npos);
    const std::string request = text.substr(at + 9, text.size() - at - 10);
    char* response = qn_offline_evaluate_json(request.c_str());
    ASSERT_NE(response, nullptr);
    const std::string answer = response;
    EXPECT_EQ(answer.rfind(R"({"success":true,"status":"Success","numericalPolicy":"ZRval-Monthly-Debug-1","operation":"project","result":{"basis":)", 0), 0u);
    EXPECT_EQ(answer.back(), '}');
    EXPECT_NE(answer.find(R"("participantCount":2)"), std::string::npos);
    qn_offline_free(response);
}

} // namespace
