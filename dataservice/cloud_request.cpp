#include "dataservice/cloud_request.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include "dataservice/cloud_answer.h"
#include "dataservice/request_envelope.h"
#include "platform/crypto/crypto.h"
#include "platform/entry/thread_storage.h"
#include "platform/net/endpoint.h"
#include "platform/net/https.h"
#include "platform/win/clock.h"
#include "platform/win/known_folder.h"
#include "platform/win/last_error.h"
#include "platform/win/utf.h"

namespace {

// The budget of a read operation ran out.
class DeadlineFailure : public std::runtime_error {
public:
    DeadlineFailure() : std::runtime_error("QN request time budget exceeded") {}
};

// The tick by which the calling thread's read must be done (0: none).
qn::entry::PerThread<std::uint64_t> g_deadline;

// The calling thread's deadline; std::bad_alloc when there is no storage for
// it (a thread that entered the add-in always has it).
std::uint64_t& ThreadDeadline() { return g_deadline.Get(); }
std::atomic<std::uint64_t> qnCloudCooldownUntil{0};
std::mutex qnCloudLogLock;

constexpr std::uint64_t kRetryDelays[3] = {2000, 4000, 8000};
constexpr int kMaxAttempts = 4;

std::uint64_t Now() { return qn::win::GetTickCount64(); }

bool IsRetryableTransportCode(std::uint32_t code) {
    return code == 12002 || code == 12007 || code == 12029 || code == 12030 || code == 12032;
}

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

void SetPhaseTimeouts(qn::net::HINTERNET handle, std::uint32_t divisor) {
    const std::int32_t ms = qnCloudPhaseTimeout(divisor);
    if (!qn::net::SetTimeouts(handle, ms, ms, ms, ms)) throw std::runtime_error("Cannot set QN HTTPS timeout");
}

std::string FormatLogLine(std::string_view text) {
    const auto t = qn::win::SystemTimeFromMilliseconds(qn::win::CurrentClock().UtcMilliseconds());
    std::string line = std::to_string(t.wYear) + "-" + std::to_string(t.wMonth) + "-" + std::to_string(t.wDay) + " " +
                       std::to_string(t.wHour) + ":" + std::to_string(t.wMinute) + ":" + std::to_string(t.wSecond) +
                       " UTC | 0.4.6 | ";
    // A line per entry: nothing the service sends may start a line of its own.
    for (char c : text) line.push_back(c == '\r' || c == '\n' ? ' ' : c);
    line.push_back('\n');
    return line;
}

}  // namespace

QNCloudTransportFailure::QNCloudTransportFailure(const char* step, std::string certificateProblem)
    : std::runtime_error("QN HTTPS request failed"),
      code_(qn::win::GetLastError()),
      step_(step),
      certificateProblem_(std::move(certificateProblem)) {}

std::uint64_t qnCloudThreadDeadline() { return ThreadDeadline(); }
void qnCloudSetThreadDeadline(std::uint64_t tick) { ThreadDeadline() = tick; }
std::uint64_t qnCloudCooldownUntilTick() { return qnCloudCooldownUntil.load(); }
void qnCloudSetCooldownUntil(std::uint64_t tick) { qnCloudCooldownUntil.exchange(tick); }

bool qnCloudIsReadOperation(std::string_view name) {
    return name == "session" || name == "directory" || name == "version" || name == "ping" || name == "names" ||
           name == "item-read" || name == "series-read";
}

bool qnCloudIsRetryableStatus(std::int32_t status) {
    return status == 408 || status == 429 || status == 502 || status == 503 || status == 504;
}

void qnCloudCheckDeadline() {
    const std::uint64_t deadline = ThreadDeadline();
    if (deadline != 0 && Now() >= deadline) throw DeadlineFailure();
}

std::int32_t qnCloudPhaseTimeout(std::uint32_t divisor) {
    qnCloudCheckDeadline();
    const std::uint64_t deadline = ThreadDeadline();
    std::uint64_t left = 60000;
    if (deadline != 0) {
        const std::uint64_t now = Now();
        if (now >= deadline) throw DeadlineFailure();
        left = deadline - now;
    }
    std::uint64_t each = left / (divisor == 0 ? 1 : divisor);
    if (each < 1) each = 1;
    if (each > 15000) each = 15000;
    return static_cast<std::int32_t>(each);
}

std::string qnCloudEncodeBase64(const void* bytes, std::size_t length) {
    if (length == 0) return {};
    std::string text = qn::crypto::Base64Encode(bytes, length);
    if (text.empty()) throw std::runtime_error("Encoding failed");
    return text;
}

std::vector<std::uint8_t> qnCloudDecodeBase64(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > qnCloudMaxResponseBytes) throw std::runtime_error("Demo response is too large");
    // Strict: the standard alphabet with padding, nothing else in between.
    if (text.size() % 4 != 0 || text.find_first_of(" \t\r\n") != std::string_view::npos)
        throw std::runtime_error("Invalid response encoding");
    auto bytes = qn::crypto::Base64Decode(text);
    if (!bytes) throw std::runtime_error("Invalid response encoding");
    return std::move(*bytes);
}

std::u16string qnUtf8ToWide(std::string_view text) {
    // Checked first: the shared conversion substitutes U+FFFD, but a bad
    // name or host here must fail the request rather than reach the wire.
    if (!IsValidUtf8(text)) throw std::runtime_error("Invalid UTF-8 data");
    return qn::win::Utf8ToUtf16(text);
}

std::string qnCloudLogPath() {
    auto base = qn::win::LocalAppDataFolder(qn::win::KnownFolderFlags::Create);
    if (!base) return {};
    return (*base / "Quennel" / "logs" / "data-requests.log").string();
}

void qnCloudLogDataRequest(std::string_view text) {
    try {
        std::lock_guard<std::mutex> guard(qnCloudLogLock);
        const std::string path = qnCloudLogPath();
        if (path.empty()) return;
        const std::filesystem::path file(path);
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        auto mode = std::ios::binary | std::ios::app;
        if (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) > qnCloudLogLimitBytes &&
            !ec)
            mode = std::ios::binary | std::ios::trunc;
        std::ofstream out(file, mode);
        const std::string line = FormatLogLine(text);
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    } catch (...) {
        // Logging never fails a request.
    }
}

std::string qnCloudHttpsPost(std::u16string_view path, std::string_view body) {
    using namespace qn::net;
    qnCloudCheckDeadline();
    const Endpoint endpoint = DataServiceEndpoint();

    UniqueHandle session(OpenSession(qnCloudUserAgent));
    if (!session) throw std::runtime_error("Demo HTTPS connection failed");
    SetPhaseTimeouts(session.get(), 4);
    UniqueHandle connection(Connect(session.get(), qnUtf8ToWide(endpoint.host), endpoint.port));
    if (!connection) throw std::runtime_error("Demo HTTPS connection failed");
    UniqueHandle request(OpenRequest(connection.get(), u"POST", path, RequestFlags::Secure));
    if (!request) throw std::runtime_error("Demo HTTPS connection failed");
    if (!SetRedirectPolicy(request.get(), RedirectPolicy::Never))
        throw std::runtime_error("Cannot enforce demo redirect policy");

    SetPhaseTimeouts(request.get(), 4);
    if (!SendRequest(request.get(), u"Content-Type: application/json\r\n", body.data(), body.size()))
        throw QNCloudTransportFailure("HTTPS send", CertificateProblem(request.get()));
    SetPhaseTimeouts(request.get(), 1);
    if (!ReceiveResponse(request.get()))
        throw QNCloudTransportFailure("HTTPS receive", CertificateProblem(request.get()));
    std::uint32_t status = 0;
    if (!QueryStatusCode(request.get(), &status)) throw std::runtime_error("Invalid HTTPS response");

    std::string answer;
    for (;;) {
        SetPhaseTimeouts(request.get(), 1);
        std::size_t available = 0;
        if (!QueryDataAvailable(request.get(), &available)) throw QNCloudTransportFailure("HTTPS response read");
        if (available == 0) break;
        if (answer.size() + available > qnCloudMaxResponseBytes) throw std::runtime_error("Demo response exceeds limit");
        SetPhaseTimeouts(request.get(), 1);
        const std::size_t at = answer.size();
        answer.resize(at + available);
        std::size_t read = 0;
        if (!ReadData(request.get(), answer.data() + at, available, &read))
            throw QNCloudTransportFailure("HTTPS response read");
        answer.resize(at + read);
        if (read == 0) break;
    }

    if (status != 200) throw QNCloudHttpFailure(static_cast<std::int32_t>(status), qnCloudDeniedMessage(answer));
    return answer;
}

namespace {

// Why a step of the exchange failed, for a person.
std::string TransportReason(const QNCloudTransportFailure& e) {
    if (!e.certificateProblem().empty())
        return "the data service's certificate could not be verified: " + e.certificateProblem();
    switch (e.code()) {
    case qn::net::ERROR_HTTP_TIMEOUT: return "the data service did not answer in time";
    case qn::net::ERROR_HTTP_SECURE_FAILURE: return "no secure connection to the data service could be made";
    case qn::net::ERROR_HTTP_NAME_NOT_RESOLVED: return "the data service's host name could not be resolved";
    case qn::net::ERROR_HTTP_CANNOT_CONNECT: return "the data service could not be reached";
    default: return "the connection to the data service failed (error " + std::to_string(e.code()) + ")";
    }
}
std::string StatusReason(std::int32_t status) {
    return "the data service answered HTTP status " + std::to_string(status);
}

// The data operation; memory running out, wherever it does (in the
// handlers too), leaves it as std::bad_alloc.
bool Exchange(std::string_view operation, const void* data, std::size_t length, std::vector<std::uint8_t>& reply,
              std::int32_t& type, std::uint64_t& stamp, std::string& error, std::string& reason) {
    std::uint64_t& deadline = ThreadDeadline();
    const std::uint64_t savedDeadline = deadline;
    bool isRead = false;
    auto fail = [&](std::string message, std::string why) {
        reply.clear();
        type = 0;
        stamp = 0;
        error = std::move(message);
        reason = std::move(why);
        deadline = savedDeadline;
        return false;
    };
    try {
        const std::string name(operation);
        if (length > qnCloudMaxRequestBytes) return fail("Demo request exceeds limit", "the request is too large");
        isRead = qnCloudIsReadOperation(name);
        if (isRead && Now() < qnCloudCooldownUntil.load())
            return fail("QN data service is temporarily unavailable; retry calculation shortly",
                        "the data service was unavailable a moment ago; retry shortly");
        if (isRead) {
            const std::uint64_t mine = Now() + qnCloudBudgetMs;
            if (deadline == 0 || deadline > mine) deadline = mine;
        }

        for (int attempt = 1;; ++attempt) {
            std::string failure, why;
            try {
                qnCloudCheckDeadline();
                const std::string bytes = qnCloudEncodeBase64(data, length);
                // The name is checked as UTF-8 here, before it is written.
                const std::u16string path = u"/api/data/v1/" + qnUtf8ToWide(name);
                const std::string answer = qnCloudHttpsPost(path, qnCloudRequestEnvelope(name, bytes));

                qnCloudDataAnswer read = qnCloudParseDataAnswer(answer);
                reply = std::move(read.reply);
                type = read.type;
                stamp = read.stamp;
                error.clear();
                if (isRead) qnCloudCooldownUntil.exchange(0);
                if (attempt > 1) qnCloudLogDataRequest(name + ": recovered on attempt " + std::to_string(attempt));
                deadline = savedDeadline;
                return true;
            } catch (const QNCloudHttpFailure& e) {
                why = StatusReason(e.status());
                if (!isRead || !qnCloudIsRetryableStatus(e.status())) return fail(e.what(), why);
                failure = "HTTP " + std::to_string(e.status());
            } catch (const QNCloudTransportFailure& e) {
                why = TransportReason(e);
                if (!isRead || !IsRetryableTransportCode(e.code())) return fail(e.what(), why);
                failure = "Windows error " + std::to_string(e.code());
            }

            const std::uint64_t now = Now();
            const std::uint64_t delay = attempt <= 3 ? kRetryDelays[attempt - 1] : 0;
            const bool giveUp = attempt >= kMaxAttempts || now >= deadline || delay >= deadline - now;
            if (giveUp) {
                qnCloudCooldownUntil.exchange(now + qnCloudCooldownMs);
                qnCloudLogDataRequest(name + ": failed after " + std::to_string(attempt) + " attempts; " + failure +
                                      "; cooldown 10 seconds");
                return fail("QN data request failed after " + std::to_string(attempt) + " attempts (" + failure + ")",
                            why + (attempt == 1 ? std::string(" (1 attempt)")
                                                : " (" + std::to_string(attempt) + " attempts)"));
            }
            qnCloudLogDataRequest(name + ": attempt " + std::to_string(attempt) + " failed; " + failure +
                                  "; retry delay " + std::to_string(delay) + " ms");
            qn::win::Sleep(static_cast<std::uint32_t>(delay));
        }
    } catch (const DeadlineFailure& e) {
        if (isRead) {
            qnCloudCooldownUntil.exchange(Now() + qnCloudCooldownMs);
            qnCloudLogDataRequest(std::string(operation) + ": request time budget exhausted; cooldown 10 seconds");
        }
        return fail(e.what(), "the data service did not answer in time");
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        return fail(e.what(), std::string("the data service's answer could not be read (") + e.what() + ")");
    } catch (...) {
        return fail("Demo data access failed", "the data request failed");
    }
}

}  // namespace

qnCloudOutcome qnCloudDataRequest(std::string_view operation, const void* data, std::size_t length,
                                  std::vector<std::uint8_t>& reply, std::int32_t& type, std::uint64_t& stamp,
                                  std::string& error) {
    return qnCloudDataRequest(operation, data, length, reply, type, stamp, error, nullptr);
}

qnCloudOutcome qnCloudDataRequest(std::string_view operation, const void* data, std::size_t length,
                                  std::vector<std::uint8_t>& reply, std::int32_t& type, std::uint64_t& stamp,
                                  std::string& error, std::string* reason) {
    std::string ignored;
    std::string& why = reason != nullptr ? *reason : ignored;
    try {
        std::uint64_t& deadline = ThreadDeadline();
        const std::uint64_t savedDeadline = deadline;
        try {
            return Exchange(operation, data, length, reply, type, stamp, error, why) ? qnCloudOutcome::answered
                                                                                : qnCloudOutcome::failed;
        } catch (...) {
            deadline = savedDeadline;
            throw;
        }
    } catch (...) {
        // Only memory running out gets here. The text fits the string's own
        // room, so storing it takes none.
        reply.clear();
        type = 0;
        stamp = 0;
        error.assign(qnCloudNoMemoryText);
        why.clear();
        return qnCloudOutcome::noMemory;
    }
}
