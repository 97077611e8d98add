#pragma once
// The stand-in data service without its transport: the envelope of a data
// operation, the registry of operation handlers, the answers a test can
// force, and the log of requests received. The HTTPS server (main.cpp)
// hands every POST to Service::Answer.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/dataservice/item_store.h"

namespace qn::standin {

inline constexpr std::string_view kOperationPrefix = "/api/data/v1/";
// Largest request body the client sends, in bytes (before base64).
inline constexpr std::size_t kMaxRequestBytes = 1048576;

struct DataRequest {
    std::string operation;
    std::vector<std::uint8_t> data;
};

struct DataReply {
    int status = 200;
    std::vector<std::uint8_t> data;
    std::int32_t type = 0;
    std::optional<std::uint64_t> timestamp;  // now, when not given
    std::string error;                        // the error text of a failure

    static DataReply Failure(int status, std::string text) {
        DataReply reply;
        reply.status = status;
        reply.error = std::move(text);
        return reply;
    }
};

using OperationHandler = std::function<DataReply(const DataRequest&, ItemStore&)>;

class OperationRegistry {
public:
    void Add(std::string name, OperationHandler handler);
    const OperationHandler* Find(std::string_view name) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, OperationHandler, std::less<>> handlers_;
};

// Who the service's one account is: an administrator may write, an
// ordinary user may only read. A setting of the service, never of a request.
enum class Role { Administrator, User };
std::optional<Role> ParseRole(std::string_view text);  // "admin" or "user"

struct ServiceSettings {
    Role role = Role::User;
};

// The data operations: log-in ("session"), the item directory, versions,
// item and series reads, and the writes (administrator only).
void RegisterStandardOperations(OperationRegistry& registry, const ServiceSettings& settings = {});

// One forced answer, used by the first request that matches it.
struct ForcedAnswer {
    std::string operation;  // empty: any operation
    int delayMs = 0;        // wait before answering
    int status = 0;         // 0: answer normally (after the delay)
    std::optional<std::string> body;  // raw body to send instead of {"error": ...}
    std::string location;             // Location header, for redirects
    bool drop = false;                // close the connection in the middle of the answer

    // "key=value" words: op=, delay=, status=, location=, drop=1, and body=
    // which takes the rest of the text. Empty optional on a malformed text.
    static std::optional<ForcedAnswer> Parse(std::string_view words);
};

struct HttpAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::string location;
    // Close the connection after part of the body, as a connection that
    // breaks would.
    bool drop = false;
};

class Service {
public:
    Service(ItemStore& items, OperationRegistry registry);

    // Answers one POST to the given path with the given body. Waits for a
    // forced delay on the calling thread.
    HttpAnswer Answer(std::string_view path, std::string_view body);

    void Force(ForcedAnswer answer);
    // Drops the forced answers and the request log.
    void Clear();
    // Ends the waits of delayed answers at once (the service is stopping).
    void Shutdown();
    // The requests received, oldest first (at most the latest 1000).
    std::vector<DataRequest> Received() const;

    // Milliseconds since 1970 for the "timestamp" of replies.
    std::function<std::uint64_t()> now;

private:
    std::optional<ForcedAnswer> TakeForced(std::string_view operation);

    ItemStore& items_;
    OperationRegistry registry_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool shuttingDown_ = false;
    std::deque<ForcedAnswer> forced_;
    std::deque<DataRequest> received_;
};

}  // namespace qn::standin
