#pragma once
// Where the data service is reached: the host and port built into the
// program, unless QUENNEX_DATA_SERVICE ("host:port") names another one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qn::net {

inline constexpr const char* kDataServiceVariable = "QUENNEX_DATA_SERVICE";
// A PEM bundle of certificate authorities trusted in addition to the system's.
inline constexpr const char* kDataServiceCaVariable = "QUENNEX_DATA_SERVICE_CA";

struct Endpoint {
    std::string host;  // a name or an address; IPv6 without brackets
    std::uint16_t port = 443;
    bool operator==(const Endpoint&) const = default;
};

Endpoint BuiltInDataServiceEndpoint();

// "host:port", "[v6 address]:port" or "host" (port 443). Empty optional for
// anything else: an empty host, a port outside 1..65535, characters that do
// not belong in a host name.
std::optional<Endpoint> ParseEndpoint(std::string_view text);

// The endpoint in force: QUENNEX_DATA_SERVICE when it is set and valid,
// otherwise the built-in one.
Endpoint DataServiceEndpoint();

}  // namespace qn::net
