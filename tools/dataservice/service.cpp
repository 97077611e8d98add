/*
 * Turns one POST into an HTTP answer. The path names the operation, the JSON envelope must repeat
 * that name and carry base64 data, and the decoded request is logged before anything else is done
 * with it. A queued forced answer for that operation may then delay, cut or replace the reply.
 * Otherwise the registered handler runs against the item store, and its reply is wrapped as JSON
 * with base64 data, a type and a timestamp. lock_ guards the forced queue, the request log and the
 * shutdown flag that ends pending delays.
 */
#include "tools/dataservice/service.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "platform/crypto/crypto.h"

namespace qn::standin {

namespace {

// Bound on the request log; Answer drops the oldest entry once the log holds more than this.
constexpr std::size_t kMaxReceived = 1000;

HttpAnswer JsonError(int status, std::string_view text) {
    HttpAnswer answer;
    answer.status = status;
    answer.body = nlohmann::json{{"error", text}}.dump();
    return answer;
}

// Names are 1 to 64 characters of a-z, 0-9 and '-', so a path with a further '/' segment, or
// nothing after the prefix, is refused.
bool IsOperationName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

// Accepts only a whole decimal int: "12x", an empty text, a leading '+' and values outside int all
// fail.
bool ParseInt(std::string_view text, int& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

std::uint64_t SystemNow() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

// A second Add under the same name replaces the first handler.
void OperationRegistry::Add(std::string name, OperationHandler handler) {
    handlers_[std::move(name)] = std::move(handler);
}

// The returned pointer stays valid until the map changes; std::less<> lets a string_view key be
// looked up without building a string.
const OperationHandler* OperationRegistry::Find(std::string_view name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
}

std::vector<std::string> OperationRegistry::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, handler] : handlers_) names.push_back(name);
    return names;
}

// For example "op=session delay=50 body=x y" gives operation session, a 50 ms delay and body "x y"
// with status 200. A repeated key keeps its last value, and an unknown key or a word without '='
// refuses the whole text.
std::optional<ForcedAnswer> ForcedAnswer::Parse(std::string_view words) {
    ForcedAnswer answer;
    while (!words.empty()) {
        const auto start = words.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        words.remove_prefix(start);
        // body= is tested before the text is split at spaces, so the body may hold spaces; it must
        // begin a word.
        if (words.substr(0, 5) == "body=") {
            answer.body = std::string(words.substr(5));
            break;
        }
        const auto end = words.find(' ');
        const std::string_view word = words.substr(0, end);
        words = end == std::string_view::npos ? std::string_view() : words.substr(end);
        const auto equals = word.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        const auto key = word.substr(0, equals);
        const auto value = word.substr(equals + 1);
        if (key == "op") {
            if (!IsOperationName(value)) return std::nullopt;
            answer.operation = std::string(value);
        } else if (key == "delay") {
            if (!ParseInt(value, answer.delayMs) || answer.delayMs < 0) return std::nullopt;
        } else if (key == "status") {
            if (!ParseInt(value, answer.status) || answer.status < 100 || answer.status > 599) return std::nullopt;
        } else if (key == "location") {
            answer.location = std::string(value);
        } else if (key == "drop") {
            if (value != "1") return std::nullopt;
            answer.drop = true;
        } else {
            return std::nullopt;
        }
    }
    // Answer sends a forced body only with a non-zero status or drop, so a body given without a
    // status would otherwise be ignored.
    if (answer.body && answer.status == 0) answer.status = 200;
    return answer;
}

// now is a public field, so a caller can swap in its own clock after construction.
Service::Service(ItemStore& items, OperationRegistry registry)
    : now(&SystemNow), items_(items), registry_(std::move(registry)) {}

void Service::Force(ForcedAnswer answer) {
    std::lock_guard<std::mutex> guard(lock_);
    forced_.push_back(std::move(answer));
}

void Service::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    forced_.clear();
    received_.clear();
}

// The flag is set under the lock so a waiter's predicate cannot miss it. Nothing resets it, so
// every delay after Shutdown ends at once.
void Service::Shutdown() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        shuttingDown_ = true;
    }
    wake_.notify_all();
}

std::vector<DataRequest> Service::Received() const {
    std::lock_guard<std::mutex> guard(lock_);
    return {received_.begin(), received_.end()};
}

// Scans in the order Force was called and removes the first match, so a delay-only answer is used
// up even though the request then goes on normally.
std::optional<ForcedAnswer> Service::TakeForced(std::string_view operation) {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = forced_.begin(); it != forced_.end(); ++it) {
        if (it->operation.empty() || it->operation == operation) {
            ForcedAnswer answer = std::move(*it);
            forced_.erase(it);
            return answer;
        }
    }
    return std::nullopt;
}

HttpAnswer Service::Answer(std::string_view path, std::string_view body) {
    if (path.substr(0, kOperationPrefix.size()) != kOperationPrefix) return JsonError(404, "Not found");
    const std::string_view operation = path.substr(kOperationPrefix.size());
    if (!IsOperationName(operation)) return JsonError(404, "DEMO_UNKNOWN_OPERATION");

    // The envelope: {"data": base64, "operation": the name of the path}.
    DataRequest request;
    try {
        const auto envelope = nlohmann::json::parse(body);
        if (!envelope.is_object() || !envelope.contains("operation") || !envelope["operation"].is_string() ||
            !envelope.contains("data") || !envelope["data"].is_string())
            return JsonError(400, "Malformed request");
        if (envelope["operation"].get<std::string>() != operation)
            return JsonError(400, "Operation does not match the path");
        const auto& data = envelope["data"].get_ref<const std::string&>();
        // Checks the encoded length before decoding: 1048576 bytes encode to (1048576 + 2) / 3 * 4
        // = 1398104 characters at most.
        if (data.size() > (kMaxRequestBytes + 2) / 3 * 4) return JsonError(413, "Request exceeds limit");
        auto bytes = crypto::Base64Decode(data);
        if (!bytes) return JsonError(400, "Invalid request encoding");
        request.data = std::move(*bytes);
    } catch (const nlohmann::json::exception&) {
        return JsonError(400, "Malformed request");
    }
    // That encoded bound still admits up to 349526 * 3 = 1048578 decoded bytes, so the decoded
    // size is checked again.
    if (request.data.size() > kMaxRequestBytes) return JsonError(413, "Request exceeds limit");
    request.operation = std::string(operation);
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Requests are logged before any forced answer, so delayed or dropped ones still show in
        // Received; requests refused above are never logged.
        received_.push_back(request);
        if (received_.size() > kMaxReceived) received_.pop_front();
    }

    if (auto forced = TakeForced(operation)) {
        // wait_for releases lock_ while waiting and returns early once Shutdown sets the flag.
        if (forced->delayMs > 0) {
            std::unique_lock<std::mutex> guard(lock_);
            wake_.wait_for(guard, std::chrono::milliseconds(forced->delayMs), [&] { return shuttingDown_; });
        }
        // A drop defaults to status 200 and a body shaped like an empty reply, which the transport
        // then cuts short.
        if (forced->drop) {
            HttpAnswer answer;
            answer.status = forced->status != 0 ? forced->status : 200;
            answer.body = forced->body ? *forced->body : R"({"data":"","timestamp":0,"type":0})";
            answer.drop = true;
            return answer;
        }
        if (forced->status != 0) {
            HttpAnswer answer;
            answer.status = forced->status;
            answer.body = forced->body ? *forced->body
                                       : nlohmann::json{{"error", "Forced status " + std::to_string(forced->status)}}.dump();
            answer.location = forced->location;
            return answer;
        }
    }

    // A forced answer with neither drop nor a status falls through to here once its delay is over.
    const OperationHandler* handler = registry_.Find(operation);
    if (handler == nullptr) return JsonError(404, "DEMO_UNKNOWN_OPERATION");
    DataReply reply;
    // Only exceptions derived from std::exception become a 500.
    try {
        reply = (*handler)(request, items_);
    } catch (const std::exception&) {
        return JsonError(500, "Internal service error");
    }
    if (reply.status != 200) return JsonError(reply.status, reply.error.empty() ? "Request failed" : reply.error);
    // A reply without its own timestamp gets now() at the moment of answering.
    nlohmann::json result = {
        {"data", crypto::Base64Encode(reply.data.data(), reply.data.size())},
        {"type", reply.type},
        {"timestamp", reply.timestamp ? *reply.timestamp : now()},
    };
    HttpAnswer answer;
    answer.body = result.dump();
    return answer;
}

}  // namespace qn::standin
