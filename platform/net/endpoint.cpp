/*
 * Works out the data service's host and port. The build may set both through the two macros below,
 * and a port outside 1..65535 stops the build. DataServiceEndpoint prefers the environment
 * variable's setting, read through ParseEndpoint, whenever that setting parses.
 */
#include "platform/net/endpoint.h"

#include <charconv>

#include "platform/win/environment.h"

#ifndef QN_DATA_SERVICE_HOST
#define QN_DATA_SERVICE_HOST "data.quennex.example"
#endif
#ifndef QN_DATA_SERVICE_PORT
#define QN_DATA_SERVICE_PORT 443
#endif

namespace qn::net {

namespace {
bool IsHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

bool IsIpv6Character(char c) {
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}
}  // namespace

Endpoint BuiltInDataServiceEndpoint() {
    static_assert(QN_DATA_SERVICE_PORT > 0 && QN_DATA_SERVICE_PORT <= 65535, "data service port out of range");
    return Endpoint{QN_DATA_SERVICE_HOST, static_cast<std::uint16_t>(QN_DATA_SERVICE_PORT)};
}

std::optional<Endpoint> ParseEndpoint(std::string_view text) {
    Endpoint endpoint;
    std::string_view host;
    std::string_view port;
    // A leading '[' takes the host up to the first ']'. That host must contain a colon and only
    // hex digits, colons and dots, so "[::1]:8443" gives host "::1" and port 8443, while "[::1]x"
    // and "[::1]:" are refused.
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = text.substr(1, close - 1);
        const auto rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
            if (port.empty()) return std::nullopt;
        }
        if (host.empty() || host.find(':') == std::string_view::npos) return std::nullopt;
        for (char c : host)
            if (!IsIpv6Character(c)) return std::nullopt;
    } else {
        // Without brackets the last colon splits off the port, so "a:b:80" fails on the colon left
        // in its host. Text with no colon is taken whole as the host, and the port keeps its
        // default of 443.
        const auto colon = text.rfind(':');
        host = text.substr(0, colon);
        if (colon != std::string_view::npos) {
            port = text.substr(colon + 1);
            if (port.empty()) return std::nullopt;
        }
        if (host.empty()) return std::nullopt;
        for (char c : host)
            if (!IsHostCharacter(c)) return std::nullopt;
    }
    if (!port.empty()) {
        unsigned value = 0;
        // from_chars must use up every character, so "80x" and "+80" fail; 0 and anything above
        // 65535, such as "70000", are refused.
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
            return std::nullopt;
        endpoint.port = static_cast<std::uint16_t>(value);
    }
    endpoint.host = std::string(host);
    return endpoint;
}

Endpoint DataServiceEndpoint() {
    // An unset or empty variable falls back to the built-in endpoint, just as a setting
    // ParseEndpoint refuses does.
    if (auto value = win::GetEnvironment(kDataServiceVariable); value && !value->empty()) {
        // A malformed setting is ignored rather than half used.
        if (auto endpoint = ParseEndpoint(*value)) return *endpoint;
    }
    return BuiltInDataServiceEndpoint();
}

}  // namespace qn::net
