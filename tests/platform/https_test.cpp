/*
 * Exercises the HTTPS client functions end to end against a data service run as a separate process
 * for each test, which UseDataService points the client at. Post drives one request through every
 * step in order and stops at the first that fails, recording the step's name and the last error.
 * Envelope builds the JSON body the service expects. Text commands sent through the service's
 * Control channel force the next answer's status, a delay, a dropped connection or a redirect, and
 * report the received requests and a connection count. That count shows whether each thread reused
 * its one kept connection.
 */
#include <arpa/inet.h>
#include <spawn.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <barrier>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <vector>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/crypto/crypto.h"
#include "platform/net/endpoint.h"
#include "platform/net/https.h"
#include "platform/win/environment.h"
#include "platform/win/last_error.h"
#include "platform/win/utf.h"
#include "tools/dataservice/test_fixture.h"

// Passed to posix_spawn so the re-run program gets this process's current environment, including
// the variables a ScopedEnvironment has set at that moment.
extern char** environ;

namespace qn::net {
namespace {

using standin::testing::DataServiceProcess;
using standin::testing::TestCertificates;
using standin::testing::UseDataService;

// Outcome of one Post: ok only when every step through the last read succeeded; otherwise
// failedStep and error say where and why. Status stays 0 until the status step succeeds.
struct Exchange {
    bool ok = false;
    std::uint32_t error = 0;  // last error of the failed step
    std::string failedStep;
    std::uint32_t status = 0;
    std::string body;
};

// Tests override single fields with designated initializers, such as receiveMs = 100 to force a
// time-out against a delayed answer.
struct PostOptions {
    // True sets the policy to never, so a 307 comes back as the answer; false leaves the library's
    // policy, which the redirect test shows follows it.
    bool neverRedirect = true;
    int receiveMs = 15000;
    // Buffer size for each ReadData; a value smaller than the body makes the read loop run many
    // times.
    std::size_t readChunk = 65536;
    int phaseMs = 5000;  // resolve, connect and send
};

// One POST in the steps the data request takes: session, connect, request,
// redirect policy, timeouts, send, receive, status, read loop.
Exchange Post(const std::string& path, const std::string& body, const PostOptions& options = {}) {
    Exchange result;
    // The last error is read inside the return expression, before the handles below are closed by
    // their destructors. The copy returned keeps whatever was filled in so far.
    auto fail = [&](const char* step) {
        result.error = win::GetLastError();
        result.failedStep = step;
        return result;
    };
    // Read anew on every Post, so a variable changed by a ScopedEnvironment applies to the next
    // request.
    const Endpoint endpoint = DataServiceEndpoint();
    // The three handles close in reverse order of creation when Post returns: request first,
    // session last, on success and failure alike.
    UniqueHandle session(OpenSession(u"QuennexDemo/0.4.6"));
    if (!session) return fail("session");
    UniqueHandle connection(Connect(session.get(), win::Utf8ToUtf16(endpoint.host), endpoint.port));
    if (!connection) return fail("connect");
    UniqueHandle request(OpenRequest(connection.get(), u"POST", win::Utf8ToUtf16(path), RequestFlags::Secure));
    if (!request) return fail("request");
    if (options.neverRedirect && !SetRedirectPolicy(request.get(), RedirectPolicy::Never)) return fail("redirect");
    // One phaseMs covers resolve, connect and send; receiveMs alone bounds the wait for the
    // answer.
    if (!SetTimeouts(request.get(), options.phaseMs, options.phaseMs, options.phaseMs, options.receiveMs))
        return fail("timeouts");
    // Connecting and the TLS handshake happen in this step. That is why an untrusted certificate
    // and a closed port both fail here as "send".
    if (!SendRequest(request.get(), u"Content-Type: application/json\r\n", body.data(), body.size()))
        return fail("send");
    if (!ReceiveResponse(request.get())) return fail("receive");
    if (!QueryStatusCode(request.get(), &result.status)) return fail("status");
    // One buffer serves every read; each read fills up to readChunk bytes, and only the count
    // actually read is appended.
    std::string chunk(options.readChunk, '\0');
    for (;;) {
        std::size_t available = 0;
        // The loop ends only when no more data is reported. A failure in either call returns at
        // once, keeping the body read so far.
        if (!QueryDataAvailable(request.get(), &available)) return fail("available");
        if (available == 0) break;
        std::size_t read = 0;
        if (!ReadData(request.get(), chunk.data(), chunk.size(), &read)) return fail("read");
        result.body.append(chunk.data(), read);
    }
    result.ok = true;
    return result;
}

// Wraps the bytes as base64 in a JSON object with the fields operation and data; empty bytes give
// an empty data string.
std::string Envelope(const std::string& operation, const std::string& bytes) {
    return nlohmann::json{{"operation", operation}, {"data", crypto::Base64Encode(bytes)}}.dump();
}

TEST(HttpsTest, RoundTripCarriesAMegabyteBothWays) {
    DataServiceProcess service;
    UseDataService use(service);
    // A fixed seed makes every run send the same mebibyte; each byte keeps the low eight bits of a
    // generated number.
    std::string bytes(1048576, '\0');
    std::mt19937 random(7);
    for (char& c : bytes) c = static_cast<char>(random());

    // With 10000-byte reads, the 1398104-character base64 reply plus its JSON takes at least 140
    // passes through the read loop.
    const Exchange exchange = Post("/api/data/v1/ping", Envelope("ping", bytes), {.readChunk = 10000});
    ASSERT_TRUE(exchange.ok) << exchange.failedStep << " " << exchange.error;
    EXPECT_EQ(exchange.status, 200u);
    const auto reply = nlohmann::json::parse(exchange.body);
    EXPECT_EQ(reply.at("type").get<int>(), 0);
    EXPECT_GT(reply.at("timestamp").get<std::uint64_t>(), 1700000000000u);
    const auto decoded = crypto::Base64Decode(reply.at("data").get<std::string>());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(std::string(decoded->begin(), decoded->end()) == bytes);

    // The service saw the envelope as sent.
    const std::string requests = service.Control("requests");
    // The control reply is "ok " followed by a JSON array of the envelopes received, which must
    // hold this one request alone.
    ASSERT_EQ(requests.substr(0, 3), "ok ");
    const auto received = nlohmann::json::parse(requests.substr(3));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["operation"], "ping");
    EXPECT_EQ(received[0]["data"], crypto::Base64Encode(bytes));
}

TEST(HttpsTest, RequestsOnSeveralThreadsAtOnceKeepTheirOwnAnswers) {
    DataServiceProcess service;
    UseDataService use(service);
    constexpr int kThreads = 6;
    constexpr int kRounds = 4;
    std::vector<int> good(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread sends 1000 + 7t + round copies of its own letter; thread 2 in round 3 sends
        // 1017 'c's. Lengths and letters differ between threads, so an answer delivered to the
        // wrong thread fails the comparison. Each thread writes only its own slot of good.
        threads.emplace_back([t, &good] {
            for (int round = 0; round < kRounds; ++round) {
                const std::string bytes(1000 + 7 * t + round, static_cast<char>('a' + t));
                const Exchange exchange = Post("/api/data/v1/ping", Envelope("ping", bytes));
                if (exchange.ok && exchange.status == 200 &&
                    nlohmann::json::parse(exchange.body).at("data") == crypto::Base64Encode(bytes))
                    ++good[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(good, std::vector<int>(kThreads, kRounds));
    // Each thread kept its own connection for all its rounds.
    EXPECT_EQ(service.Control("connections"), "ok " + std::to_string(kThreads));
}

// Connection count the service reports, or -1 when the reply lacks "ok ". A bad reply then fails
// the comparison instead of throwing from stoi.
int Connections(DataServiceProcess& service) {
    const std::string reply = service.Control("connections");
    return reply.substr(0, 3) == "ok " ? std::stoi(reply.substr(3)) : -1;
}

TEST(HttpsTest, RequestsOnOneThreadShareOneConnection) {
    DataServiceProcess service;
    UseDataService use(service);
    for (int round = 0; round < 5; ++round) {
        // Bodies of 0 to 4 'x's, all counted toward the single connection checked below.
        const Exchange exchange = Post("/api/data/v1/ping", Envelope("ping", std::string(round, 'x')));
        ASSERT_TRUE(exchange.ok) << exchange.failedStep << " " << exchange.error;
        EXPECT_EQ(exchange.status, 200u);
    }
    // An answer that is not 200 leaves the connection usable too.
    ASSERT_EQ(service.Control("next op=ping status=503"), "ok");
    // The forced status applies to the next ping only; the request after it gets 200 again.
    EXPECT_EQ(Post("/api/data/v1/ping", Envelope("ping", "")).status, 503u);
    EXPECT_EQ(Post("/api/data/v1/ping", Envelope("ping", "")).status, 200u);
    EXPECT_EQ(Connections(service), 1);

    // A request abandoned before its answer takes its connection with it;
    // the next one starts afresh and succeeds.
    ASSERT_EQ(service.Control("next delay=3000"), "ok");
    // A 3000 ms delay against a 100 ms receive time-out gives ERROR_HTTP_TIMEOUT. The two
    // connections counted below are the one dropped with that request and the fresh one after it.
    EXPECT_EQ(Post("/api/data/v1/ping", Envelope("ping", ""), {.receiveMs = 100}).error, ERROR_HTTP_TIMEOUT);
    const Exchange after = Post("/api/data/v1/ping", Envelope("ping", "after"));
    ASSERT_TRUE(after.ok) << after.failedStep << " " << after.error;
    EXPECT_EQ(nlohmann::json::parse(after.body).at("data"), crypto::Base64Encode(std::string("after")));
    EXPECT_EQ(Connections(service), 2);
}

TEST(HttpsTest, ConnectionTheServiceClosedIsReplaced) {
    // Held through unique_ptr so the service and its UseDataService can be destroyed and replaced
    // mid-test. The option makes the service close a connection idle for one second.
    auto service = std::make_unique<DataServiceProcess>(
        DataServiceProcess::Options{.cert = {}, .key = {}, .items = {}, .arguments = {"--idle-seconds", "1"}});
    auto use = std::make_unique<UseDataService>(*service);
    ASSERT_TRUE(Post("/api/data/v1/ping", Envelope("ping", "")).ok);
    // The service closes the kept connection once it has been idle.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    const Exchange exchange = Post("/api/data/v1/ping", Envelope("ping", "again"));
    ASSERT_TRUE(exchange.ok) << exchange.failedStep << " " << exchange.error;
    EXPECT_EQ(exchange.status, 200u);
    // Two connections: the first, closed by the service while idle, and its replacement.
    EXPECT_EQ(Connections(*service), 2);

    // The same when the whole service went away and another one answers on
    // its port: the kept connection is dead, not reused.
    const std::string port = std::to_string(service->Port());
    // The port is kept so the new service listens on the same one; use goes first, in reverse
    // order of creation.
    use.reset();
    service.reset();
    service = std::make_unique<DataServiceProcess>(
        DataServiceProcess::Options{.cert = {}, .key = {}, .items = {}, .arguments = {"--port", port}});
    use = std::make_unique<UseDataService>(*service);
    const Exchange restarted = Post("/api/data/v1/ping", Envelope("ping", ""));
    ASSERT_TRUE(restarted.ok) << restarted.failedStep << " " << restarted.error;
    EXPECT_EQ(restarted.status, 200u);
}

TEST(HttpsTest, KeptConnectionIsNotReusedOnceItsAuthorityIsNoLongerTrusted) {
    DataServiceProcess service;
    UseDataService use(service);
    ASSERT_TRUE(Post("/api/data/v1/ping", Envelope("ping", "")).ok);
    {
        // While the CA variable names another authority, the kept connection is not reused, and
        // the new handshake fails verification. Once the scope restores the variable, requests
        // succeed again.
        win::ScopedEnvironment other(kDataServiceCaVariable, TestCertificates().otherCa.string());
        EXPECT_EQ(Post("/api/data/v1/ping", Envelope("ping", "")).error, ERROR_HTTP_SECURE_FAILURE);
    }
    EXPECT_TRUE(Post("/api/data/v1/ping", Envelope("ping", "")).ok);
}

// A process forked after a request inherits the thread's kept connection,
// the parent's socket and TLS session. The child neither sends on it nor
// closes it (closing would end the parent's session): its requests go on
// connections of its own, and the parent goes on with the one it kept.
TEST(HttpsTest, ForkedChildLeavesTheParentsKeptConnectionAlone) {
    DataServiceProcess service;
    UseDataService use(service);
    struct Case {
        const char* what;
        bool otherAuthority;  // the child's request drops what it kept
        int childConnections;
    } cases[] = {
        {"the child asks the service", false, 1},
        {"the child asks under other authorities", true, 0},
    };
    for (const auto& c : cases) {
        // The parent makes a request first, so its thread holds a kept connection for the child to
        // inherit.
        ASSERT_TRUE(Post("/api/data/v1/ping", Envelope("ping", "parent")).ok) << c.what;
        const int before = Connections(service);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            bool answered;
            if (c.otherAuthority) {
                win::ScopedEnvironment other(kDataServiceCaVariable, TestCertificates().otherCa.string());
                answered = Post("/api/data/v1/ping", Envelope("ping", "child")).error == ERROR_HTTP_SECURE_FAILURE;
            } else {
                const Exchange exchange = Post("/api/data/v1/ping", Envelope("ping", "child"));
                answered = exchange.ok && exchange.status == 200 &&
                           nlohmann::json::parse(exchange.body).at("data") == crypto::Base64Encode("child");
            }
            // _exit ends the child without running atexit handlers or static destructors, so
            // nothing of the test run is torn down from the child. Exit code 0 means the request
            // answered as the case expects.
            _exit(answered ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": the child's request";
        // Checked after the child exits and again after the parent's next request. An unchanged
        // count the second time shows the parent reused its kept connection.
        EXPECT_EQ(Connections(service), before + c.childConnections) << c.what << ": the child's connections";
        const Exchange after = Post("/api/data/v1/ping", Envelope("ping", "parent again"));
        ASSERT_TRUE(after.ok) << c.what << ": " << after.failedStep << " " << after.error;
        EXPECT_EQ(after.status, 200u) << c.what;
        EXPECT_EQ(nlohmann::json::parse(after.body).at("data"), crypto::Base64Encode("parent again")) << c.what;
        EXPECT_EQ(Connections(service), before + c.childConnections) << c.what << ": the parent's kept connection";
    }
}

TEST(HttpsTest, ManyClientsKeepingConnectionsAreAllServed) {
    DataServiceProcess service;
    UseDataService use(service);
    // More client threads than a small server pool has workers, each holding
    // its connection idle while the others ask.
    constexpr int kThreads = 20;
    // No thread sends its second request until all 20 have their first answer, so the service must
    // hold 20 kept connections open at once.
    std::barrier allAsked(kThreads);
    std::vector<int> good(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &good, &allAsked] {
            // Three-second limits make a client the service cannot serve fail soon instead of
            // waiting 15 s. Each 200 adds one to good[t].
            const PostOptions quick{.receiveMs = 3000, .phaseMs = 3000};
            good[t] += Post("/api/data/v1/ping", Envelope("ping", "first"), quick).status == 200;
            allAsked.arrive_and_wait();
            good[t] += Post("/api/data/v1/ping", Envelope("ping", "second"), quick).status == 200;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(good, std::vector<int>(kThreads, 2));
    // Twenty connections for 40 requests: every thread reused its own.
    EXPECT_EQ(Connections(service), kThreads);
}

TEST(HttpsTest, UntrustedCertificatesAreRefusedAsSecureFailure) {
    DataServiceProcess service;
    {
        // Server certificate from an authority not trusted here.
        UseDataService use(service, TestCertificates().otherCa);
        // Trusting only the other authority, the handshake fails inside the send step.
        const Exchange exchange = Post("/api/data/v1/ping", Envelope("ping", ""));
        EXPECT_FALSE(exchange.ok);
        EXPECT_EQ(exchange.failedStep, "send");
        EXPECT_EQ(exchange.error, ERROR_HTTP_SECURE_FAILURE);
    }
    {
        // The system's authorities alone do not know the test authority.
        UseDataService use(service);
        // With the variable unset, only the system's authorities are trusted.
        win::ScopedEnvironment noExtra(kDataServiceCaVariable, std::nullopt);
        EXPECT_EQ(Post("/api/data/v1/ping", Envelope("ping", "")).error, ERROR_HTTP_SECURE_FAILURE);
    }
    {
        // A trusted authority, but the certificate names another host.
        DataServiceProcess wrongHost(DataServiceProcess::Options{
            .cert = TestCertificates().wrongHostCert, .key = TestCertificates().wrongHostKey,
            .items = {}, .arguments = {}});
        UseDataService use(wrongHost);
        const Exchange exchange = Post("/api/data/v1/ping", Envelope("ping", ""));
        EXPECT_FALSE(exchange.ok);
        EXPECT_EQ(exchange.error, ERROR_HTTP_SECURE_FAILURE);
    }
    {
        // The system's authorities stay trusted beside the added one: the
        // combined bundle still verifies the service.
        UseDataService use(service);
        EXPECT_TRUE(Post("/api/data/v1/ping", Envelope("ping", "")).ok);
    }
}

// The system's TLS configuration applies to every connection: the library
// reads it once per process, so each case runs a ping in a fresh process
// (this program again, its HttpsFreshProcess case alone) under a
// configuration file of its own.
constexpr const char* kExpectVariable = "QN_HTTPS_TEST_EXPECT";

// Skipped unless PingInFreshProcess set the expectation. The ping's outcome is classed as
// answered, secure failure or other failure and must equal that expectation; the process exit code
// carries the verdict.
TEST(HttpsFreshProcess, PingAnswersAsExpected) {
    const char* expected = std::getenv(kExpectVariable);
    if (expected == nullptr) GTEST_SKIP() << "run by SystemTlsConfigurationApplies";
    const Exchange exchange = Post("/api/data/v1/ping", Envelope("ping", ""));
    EXPECT_EQ(exchange.ok ? "answered" : exchange.error == ERROR_HTTP_SECURE_FAILURE ? "secure failure" : "other failure",
              std::string(expected));
}

// Writes the configuration to a file in the certificate folder and points OPENSSL_CONF at it. It
// then re-runs this program with a filter that selects HttpsFreshProcess only. Returns the child's
// exit status, which gtest makes 0 when every selected test passed, or -1 if the spawn fails or
// the child ends by signal. Both variables are restored on return.
int PingInFreshProcess(const std::string& configuration, const std::string& expected) {
    const std::filesystem::path file = std::filesystem::path(TestCertificates().folder) / "client-openssl.cnf";
    // The temporary stream is flushed and closed at the end of this statement, before the child
    // can read the file.
    std::ofstream(file) << configuration;
    win::ScopedEnvironment config("OPENSSL_CONF", file.string());
    win::ScopedEnvironment expect(kExpectVariable, expected);
    // Path of the running executable, read through the Linux /proc link.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=HttpsFreshProcess.*";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = -1;
    if (::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HttpsTest, SystemTlsConfigurationApplies) {
    DataServiceProcess service;
    UseDataService use(service);
    // OpenSSL configuration preamble: init names the ssl_conf section, whose system_default points
    // to [tls]. Each case appends its directives under [tls].
    const std::string only = "openssl_conf = init\n[init]\nssl_conf = ssl\n[ssl]\nsystem_default = tls\n[tls]\n";
    struct Case {
        const char* what;
        std::string configuration;
        const char* expected;
    };
    const Case cases[] = {
        {"no TLS settings", "# nothing\n", "answered"},
        {"TLS 1.3 at least", only + "MinProtocol = TLSv1.3\n", "answered"},
        // The service offers none of these suites.
        {"suites the service lacks", only + "MinProtocol = TLSv1.3\nCiphersuites = TLS_AES_128_CCM_8_SHA256\n",
         "secure failure"},
    };
    // 0 means the fresh process's ping ended the way the case expects.
    for (const Case& c : cases) EXPECT_EQ(PingInFreshProcess(c.configuration, c.expected), 0) << c.what;
}

// Binding to port 0 lets the kernel pick a free loopback port, which getsockname reads back.
// Closing the socket leaves that port with no listener, so the connection fails in the send step.
TEST(HttpsTest, ClosedPortIsCannotConnect) {
    // A port that was just free and has no listener.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    ::close(probe);

    win::ScopedEnvironment endpoint(kDataServiceVariable, "127.0.0.1:" + std::to_string(port));
    const Exchange exchange = Post("/api/data/v1/ping", Envelope("ping", ""));
    EXPECT_FALSE(exchange.ok);
    EXPECT_EQ(exchange.failedStep, "send");
    EXPECT_EQ(exchange.error, ERROR_HTTP_CANNOT_CONNECT);
}

TEST(HttpsTest, ForcedStatusDelayBreakAndRedirectReachTheClient) {
    DataServiceProcess service;
    UseDataService use(service);

    ASSERT_EQ(service.Control("next op=ping status=503"), "ok");
    Exchange exchange = Post("/api/data/v1/ping", Envelope("ping", ""));
    ASSERT_TRUE(exchange.ok);
    EXPECT_EQ(exchange.status, 503u);
    EXPECT_EQ(nlohmann::json::parse(exchange.body)["error"], "Forced status 503");
    EXPECT_EQ(Post("/api/data/v1/ping", Envelope("ping", "")).status, 200u);  // used once

    // An answer slower than the receive time-out.
    ASSERT_EQ(service.Control("next delay=5000"), "ok");
    exchange = Post("/api/data/v1/ping", Envelope("ping", ""), {.receiveMs = 100});
    EXPECT_FALSE(exchange.ok);
    EXPECT_EQ(exchange.failedStep, "receive");
    EXPECT_EQ(exchange.error, ERROR_HTTP_TIMEOUT);

    // A connection that breaks in the middle of the answer.
    ASSERT_EQ(service.Control("next drop=1"), "ok");
    // The break may surface at receive or while reading, so only the error code is checked; the
    // step is printed on failure.
    exchange = Post("/api/data/v1/ping", Envelope("ping", ""));
    EXPECT_FALSE(exchange.ok);
    EXPECT_EQ(exchange.error, ERROR_HTTP_CONNECTION_ERROR) << exchange.failedStep;

    // With the policy "never" the redirect itself is the answer; without it
    // the client would have followed.
    ASSERT_EQ(service.Control("next status=307 location=/api/data/v1/ping"), "ok");
    exchange = Post("/api/data/v1/ping", Envelope("ping", ""));
    ASSERT_TRUE(exchange.ok);
    EXPECT_EQ(exchange.status, 307u);
    ASSERT_EQ(service.Control("next status=307 location=/api/data/v1/ping"), "ok");
    // Without the never policy the client follows the redirect back to ping. The followed
    // request's answer, 200 with empty data, is what returns.
    exchange = Post("/api/data/v1/ping", Envelope("ping", ""), {.neverRedirect = false});
    ASSERT_TRUE(exchange.ok);
    EXPECT_EQ(exchange.status, 200u);
    EXPECT_EQ(nlohmann::json::parse(exchange.body).at("data"), "");
}

// No service is started: each refusal here comes from checking arguments, handle kinds or handle
// states.
TEST(HttpsTest, MisuseIsReportedNotSent) {
    UniqueHandle session(OpenSession(u"QuennexDemo/0.4.6"));
    ASSERT_TRUE(session);
    // A host with a space is an invalid URL, and port 0 is refused. Port 9 yields a connection
    // handle that the checks below use without a request ever being sent.
    EXPECT_EQ(Connect(session.get(), u"bad host", 443), nullptr);
    EXPECT_EQ(win::GetLastError(), ERROR_HTTP_INVALID_URL);
    EXPECT_EQ(Connect(session.get(), u"127.0.0.1", 0), nullptr);
    UniqueHandle connection(Connect(session.get(), u"127.0.0.1", 9));
    ASSERT_TRUE(connection);
    // Handles of the wrong kind, and a closed one.
    EXPECT_EQ(OpenRequest(session.get(), u"POST", u"/", RequestFlags::Secure), nullptr);
    EXPECT_EQ(win::GetLastError(), ERROR_HTTP_INCORRECT_HANDLE_TYPE);
    // After its first close, the handle is no longer valid for a second close.
    HINTERNET closed = OpenSession(u"x");
    ASSERT_TRUE(CloseHandle(closed));
    EXPECT_FALSE(CloseHandle(closed));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);

    UniqueHandle request(OpenRequest(connection.get(), u"POST", u"/api", RequestFlags::Secure));
    ASSERT_TRUE(request);
    std::uint32_t status = 0;
    // A request not yet sent has no status, data or response; each of these calls fails.
    EXPECT_FALSE(QueryStatusCode(request.get(), &status));
    EXPECT_EQ(win::GetLastError(), ERROR_HTTP_INCORRECT_HANDLE_STATE);
    std::size_t read = 0;
    char buffer[8];
    EXPECT_FALSE(ReadData(request.get(), buffer, sizeof buffer, &read));
    EXPECT_FALSE(ReceiveResponse(request.get()));
    // A header that would add lines of its own is refused before anything goes out.
    EXPECT_FALSE(SendRequest(request.get(), u"X-A: 1\r\nbroken", "", 0));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
    // A method containing a space is refused when the request is opened.
    EXPECT_EQ(OpenRequest(connection.get(), u"PO ST", u"/", RequestFlags::Secure), nullptr);
}

TEST(HttpsTest, PathsAreSentLiterally) {
    DataServiceProcess service;
    UseDataService use(service);
    // Line breaks and a query mark stay inside the path: no operation of
    // that name, and no request reaches an operation.
    const Exchange exchange = Post("/api/data/v1/ping\r\nX-Injected: 1?x=1", Envelope("ping", ""));
    ASSERT_TRUE(exchange.ok) << exchange.failedStep;
    EXPECT_EQ(exchange.status, 404u);
    EXPECT_EQ(service.Control("requests"), "ok []");
    // An encoded %3F is not decoded into a query mark, so this path finds no operation either.
    EXPECT_EQ(Post("/api/data/v1/ping%3F", Envelope("ping", "")).status, 404u);
}

// The port defaults to 443, and IPv6 addresses need brackets, so "::1:80" is refused. Also
// refused: empty text or host, empty, zero, too large or non-numeric ports, spaces, slashes, an
// unclosed bracket and a bracketed address that is not IPv6.
TEST(EndpointTest, ParsesHostAndPortAndFallsBackToTheBuiltInOne) {
    struct Case {
        const char* text;
        std::optional<Endpoint> expected;
    };
    const Case cases[] = {
        {"127.0.0.1:8443", Endpoint{"127.0.0.1", 8443}},
        {"data.example.com", Endpoint{"data.example.com", 443}},
        {"[::1]:9000", Endpoint{"::1", 9000}},
        {"[::1]", Endpoint{"::1", 443}},
        {"", std::nullopt},
        {":80", std::nullopt},
        {"host:", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:12x", std::nullopt},
        {"bad host:1", std::nullopt},
        {"host/path:1", std::nullopt},
        {"[::1", std::nullopt},
        {"[zz::1]:1", std::nullopt},
        {"::1:80", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseEndpoint(c.text), c.expected) << c.text;

    {
        // The variable counts only when it parses; unset or malformed, the built-in endpoint
        // applies.
        win::ScopedEnvironment unset(kDataServiceVariable, std::nullopt);
        EXPECT_EQ(DataServiceEndpoint(), BuiltInDataServiceEndpoint());
    }
    {
        win::ScopedEnvironment set(kDataServiceVariable, "127.0.0.1:4443");
        EXPECT_EQ(DataServiceEndpoint(), (Endpoint{"127.0.0.1", 4443}));
    }
    {
        win::ScopedEnvironment malformed(kDataServiceVariable, "127.0.0.1:none");
        EXPECT_EQ(DataServiceEndpoint(), BuiltInDataServiceEndpoint());
    }
}

}  // namespace
}  // namespace qn::net
