#pragma once
// One data operation with the data service over HTTPS: a JSON envelope
// {"data": base64 request bytes, "operation": name} posted to
// /api/data/v1/<name>, answered with reply bytes, a reply type and a time
// stamp. Read operations run within a per-thread time budget, are retried on
// passing failures and, once they give up, hold every read off for a while
// so that a recalculation does not wait on an unavailable service per cell.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The service answered with a status other than 200.
class QNCloudHttpFailure : public std::runtime_error {
public:
    QNCloudHttpFailure(std::int32_t status, const std::string& message)
        : std::runtime_error(message), status_(status) {}
    std::int32_t status() const { return status_; }

private:
    std::int32_t status_;
};

// A step of the HTTPS exchange failed; the code is the thread's last error
// when the exception is built.
class QNCloudTransportFailure : public std::runtime_error {
public:
    // certificateProblem: why the service's certificate was refused, when
    // the step failed on it (qn::net::CertificateProblem).
    explicit QNCloudTransportFailure(const char* step, std::string certificateProblem = {});
    std::uint32_t code() const { return code_; }
    const std::string& step() const { return step_; }
    const std::string& certificateProblem() const { return certificateProblem_; }

private:
    std::uint32_t code_;
    std::string step_;
    std::string certificateProblem_;
};

inline constexpr std::size_t qnCloudMaxRequestBytes = 0x100000;
inline constexpr std::size_t qnCloudMaxResponseBytes = 0xC00000;
inline constexpr std::uint64_t qnCloudBudgetMs = 30000;
inline constexpr std::uint64_t qnCloudCooldownMs = 10000;
inline constexpr std::uint64_t qnCloudLogLimitBytes = 0x40000;
inline constexpr const char16_t* qnCloudUserAgent = u"QuennexDemo/0.4.6";

// The error text of a data operation that ran out of memory: the message
// of the exception it ran into, short enough to be stored without memory.
// Only a text for the message: what the operation came to says whether
// memory ran out (a service may refuse with any text, this one included).
inline constexpr std::string_view qnCloudNoMemoryText = "std::bad_alloc";

// What a data operation came to.
enum class qnCloudOutcome {
    answered,  // the reply, its type and stamp are set
    failed,    // refused, or not carried out; `error` says why
    noMemory,  // memory ran out on the way, wherever it did
};

// Performs one data operation; never throws. Unless answered, the reply is
// empty, type and stamp are 0 and `error` holds the reason
// (qnCloudNoMemoryText when memory ran out).
qnCloudOutcome qnCloudDataRequest(std::string_view operation, const void* data, std::size_t length,
                                  std::vector<std::uint8_t>& reply, std::int32_t& type, std::uint64_t& stamp,
                                  std::string& error);
// The same; unless answered, `reason` (when not null) says why in words for
// a person: "the data service's certificate could not be verified: it has
// expired", "the data service answered HTTP status 500", "the data service
// did not answer in time", ... (empty when memory ran out).
qnCloudOutcome qnCloudDataRequest(std::string_view operation, const void* data, std::size_t length,
                                  std::vector<std::uint8_t>& reply, std::int32_t& type, std::uint64_t& stamp,
                                  std::string& error, std::string* reason);

// Posts the envelope's text and hands back the text of a 200 answer; throws
// on every failure. The texts are written and read without a JSON document
// (request_envelope.h, cloud_answer.h).
std::string qnCloudHttpsPost(std::u16string_view path, std::string_view body);

bool qnCloudIsReadOperation(std::string_view name);
bool qnCloudIsRetryableStatus(std::int32_t status);
// Throws the budget failure when the thread's deadline has passed.
void qnCloudCheckDeadline();
// Time left per phase: the thread's budget (or 60000 ms) / divisor, 1..15000.
std::int32_t qnCloudPhaseTimeout(std::uint32_t divisor);

std::string qnCloudEncodeBase64(const void* bytes, std::size_t length);
std::vector<std::uint8_t> qnCloudDecodeBase64(std::string_view text);
// Throws std::runtime_error "Invalid UTF-8 data" on malformed text.
std::u16string qnUtf8ToWide(std::string_view text);

// Appends one line to data-requests.log in the per-user logs folder; never
// fails a request.
void qnCloudLogDataRequest(std::string_view text);
// Where that log lives (for tests and support).
std::string qnCloudLogPath();

// The calling thread's deadline (tick count, 0 = none) and the process-wide
// cooldown. Exposed so that nested work and tests can see and set them.
std::uint64_t qnCloudThreadDeadline();
void qnCloudSetThreadDeadline(std::uint64_t tick);
std::uint64_t qnCloudCooldownUntilTick();
void qnCloudSetCooldownUntil(std::uint64_t tick);
