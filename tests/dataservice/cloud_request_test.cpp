// The data request against the stand-in service over HTTPS on loopback:
// retries and their delays, the time budget, the cooldown, limits, the
// envelope and the request log. Waits run on the manual clock.
#include <fstream>

#include "tests/dataservice/client_fixture.h"

namespace qn::testing_support {
namespace {

struct Outcome {
    bool ok = false;
    std::vector<std::uint8_t> reply;
    std::int32_t type = -1;
    std::uint64_t stamp = 1;
    std::string error;
};

Outcome Request(std::string_view operation, const std::vector<std::uint8_t>& body = {}) {
    Outcome o;
    o.ok = qnCloudDataRequest(operation, body.data(), body.size(), o.reply, o.type, o.stamp, o.error) ==
           qnCloudOutcome::answered;
    return o;
}

std::size_t CountLines(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

using CloudRequestTest = ClientTest;

TEST_F(CloudRequestTest, ReadRecoversAfterThreeBusyAnswersWithGrowingDelays) {
    for (int i = 0; i < 3; ++i) Force("op=ping status=503");
    const Outcome o = Request("ping", {1, 2, 3, 4});
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.reply, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_TRUE(o.error.empty());
    EXPECT_EQ(clock_.SleptMilliseconds(), 2000u + 4000u + 8000u);
    EXPECT_EQ(qnCloudCooldownUntilTick(), 0u);
    EXPECT_EQ(qnCloudThreadDeadline(), 0u) << "the request's own budget is not left behind";

    const std::string log = LogText();
    EXPECT_EQ(CountLines(log, "ping: attempt "), 3u);
    EXPECT_NE(log.find("ping: attempt 1 failed; HTTP 503; retry delay 2000 ms\n"), std::string::npos);
    EXPECT_NE(log.find("ping: attempt 3 failed; HTTP 503; retry delay 8000 ms\n"), std::string::npos);
    EXPECT_NE(log.find("ping: recovered on attempt 4\n"), std::string::npos);
    // Manual clock: 2026-01-01 00:00:00 UTC plus the waits before the line.
    EXPECT_EQ(log.rfind("2026-1-1 0:0:", 0), 0u) << log;
    EXPECT_NE(log.find(" UTC | 0.4.6 | ping: attempt 1"), std::string::npos);
}

TEST_F(CloudRequestTest, ReadGivesUpAfterFourAttemptsAndHoldsReadsOffForTenSeconds) {
    for (int i = 0; i < 4; ++i) Force("op=directory status=503");
    Outcome o = Request("directory");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, "QN data request failed after 4 attempts (HTTP 503)");
    EXPECT_TRUE(o.reply.empty());
    EXPECT_EQ(o.type, 0);
    EXPECT_EQ(o.stamp, 0u);
    EXPECT_NE(LogText().find("directory: failed after 4 attempts; HTTP 503; cooldown 10 seconds"), std::string::npos);
    EXPECT_EQ(Requests().size(), 4u);

    // Reads fail at once without reaching the service; writes still go out.
    o = Request("version");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, "QN data service is temporarily unavailable; retry calculation shortly");
    EXPECT_EQ(Requests().size(), 4u);
    o = Request("item-delete", {0, 0, 0, 0});
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(Requests().size(), 5u);

    clock_.Advance(9999);
    EXPECT_FALSE(Request("version").ok);
    clock_.Advance(1);
    o = Request("version");
    EXPECT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.reply.size(), 8u);
}

TEST_F(CloudRequestTest, FailuresThatAreNotRetried) {
    struct Case {
        const char* name;
        const char* force;
        const char* operation;
        const char* error;
    };
    const Case cases[] = {
        {"write refused while busy", "op=mortality-write status=503", "mortality-write", "Forced status 503"},
        {"missing item", "op=item-read status=404 body={\"error\":\"DEMO_ITEM_NOT_FOUND\"}", "item-read",
         "DEMO_ITEM_NOT_FOUND"},
        {"status without a text", "op=ping status=500 body=<html>", "ping", "QN API request denied"},
        {"error that is not text", "op=ping status=400 body={\"error\":5}", "ping", "QN API request denied"},
        {"reply without a type", "op=ping status=200 body={\"data\":\"\",\"timestamp\":1}", "ping", ""},
        {"reply data not base64", "op=ping status=200 body={\"data\":\"A!==\",\"type\":0,\"timestamp\":1}", "ping",
         "Invalid response encoding"},
        {"reply not JSON", "op=ping status=200 body=not json", "ping", ""},
        {"redirect not followed", "op=ping status=302 location=https://127.0.0.1:1/", "ping", "Forced status 302"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Service().Control("clear");
        Force(c.force);
        const Outcome o = Request(c.operation);
        EXPECT_FALSE(o.ok);
        if (*c.error) EXPECT_EQ(o.error, c.error);
        else EXPECT_FALSE(o.error.empty());
        EXPECT_EQ(Requests().size(), 1u);
        EXPECT_EQ(clock_.SleptMilliseconds(), 0u);
        EXPECT_EQ(qnCloudCooldownUntilTick(), 0u);
    }
}

TEST_F(CloudRequestTest, TransportFailuresAreRetriedOnlyWhenPassing) {
    Force("op=ping drop=1");
    Outcome o = Request("ping", {7, 7});
    EXPECT_TRUE(o.ok) << o.error;
    EXPECT_NE(LogText().find("ping: attempt 1 failed; Windows error 12030; retry delay 2000 ms"), std::string::npos);

    // A certificate nobody here trusts is refused, and not retried.
    UseDataService untrusted(Service(), standin::testing::TestCertificates().otherCa);
    o = Request("ping");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, "QN HTTPS request failed");
    EXPECT_EQ(clock_.SleptMilliseconds(), 2000u);
}

TEST_F(CloudRequestTest, RetriesStopWhenTheDelayNoLongerFitsTheBudget) {
    struct Case {
        std::uint64_t budgetAfterThirdAttempt;
        std::size_t attempts;
    };
    for (const Case c : {Case{9000, 4}, Case{8000, 3}}) {
        SCOPED_TRACE(c.budgetAfterThirdAttempt);
        Service().Control("clear");
        qnCloudSetCooldownUntil(0);
        for (int i = 0; i < 4; ++i) Force("op=names status=503");
        // An enclosing budget that is earlier than the request's own is kept.
        const std::uint64_t start = clock_.TickCount64();
        qnCloudSetThreadDeadline(start + 2000 + 4000 + c.budgetAfterThirdAttempt);
        const Outcome o = Request("names");
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.error, "QN data request failed after " + std::to_string(c.attempts) + " attempts (HTTP 503)");
        EXPECT_EQ(Requests().size(), c.attempts);
        EXPECT_EQ(qnCloudThreadDeadline(), start + 2000 + 4000 + c.budgetAfterThirdAttempt);
        qnCloudSetThreadDeadline(0);
    }
}

TEST_F(CloudRequestTest, SpentBudgetFailsAReadAndStartsTheCooldown) {
    qnCloudSetThreadDeadline(clock_.TickCount64());
    const Outcome o = Request("item-read");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, "QN request time budget exceeded");
    EXPECT_EQ(qnCloudCooldownUntilTick(), clock_.TickCount64() + 10000);
    EXPECT_NE(LogText().find("item-read: request time budget exhausted; cooldown 10 seconds"), std::string::npos);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(CloudRequestTest, EnvelopeLimitsAndReplyFields) {
    // An empty body travels as an empty "data"; the path names the operation.
    ASSERT_TRUE(Request("ping").ok);
    auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["operation"], "ping");
    EXPECT_EQ(requests[0]["data"], "");

    const std::vector<std::uint8_t> limit(qnCloudMaxRequestBytes, 0x5A);
    Outcome o = Request("ping", limit);
    EXPECT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.reply.size(), limit.size());
    std::vector<std::uint8_t> over(qnCloudMaxRequestBytes + 1, 0x5A);
    o = Request("ping", over);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, "Demo request exceeds limit");
    EXPECT_EQ(Requests().size(), 2u);

    // Numbers are cut toward zero; true counts as 1.
    Force(R"(op=ping status=200 body={"data":"","type":true,"timestamp":1700000000000.9})");
    o = Request("ping");
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_TRUE(o.reply.empty());
    EXPECT_EQ(o.type, 1);
    EXPECT_EQ(o.stamp, 1700000000000u);
    Force(R"(op=ping status=200 body={"data":"AAE=","type":-7.8,"timestamp":5})");
    o = Request("ping");
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.reply, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(o.type, -7);
    // A number its integer cannot hold makes the answer malformed.
    Force(R"(op=ping status=200 body={"data":"","type":1e20,"timestamp":5})");
    o = Request("ping");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, "Malformed data-service answer: type out of range");
    EXPECT_EQ(o.type, 0);

    EXPECT_FALSE(Request("bad\xff-name").ok);
}

TEST_F(CloudRequestTest, RequestLogIsEmptiedOnlyOnceAboveItsLimit) {
    const fs::path logs = folder_ / "Quennel" / "logs";
    fs::create_directories(logs);
    const fs::path file = logs / "data-requests.log";
    for (const std::uint64_t size : {qnCloudLogLimitBytes, qnCloudLogLimitBytes + 1}) {
        SCOPED_TRACE(size);
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << std::string(size, 'x');
        }
        qnCloudLogDataRequest("line\r\nforged");
        const std::string text = LogText();
        const std::string line = "2026-1-1 0:0:0 UTC | 0.4.6 | line  forged\n";
        if (size == qnCloudLogLimitBytes) EXPECT_EQ(text, std::string(size, 'x') + line);
        else EXPECT_EQ(text, line);
    }
}

}  // namespace
}  // namespace qn::testing_support
