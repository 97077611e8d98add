#pragma once
// The host's name and network addresses, for the user's system information.
#include <optional>
#include <string>
#include <vector>

namespace qn::win {

std::optional<std::string> HostName();

struct HostAddresses {
    std::vector<std::string> ipv4;  // dotted texts, in resolver order, no repeats
    std::vector<std::string> ipv6;  // texts as inet_ntop writes them, "%<scope>" for scoped ones
};

// The addresses the resolver gives for a host name (numeric texts are taken
// as they are). Both lists are empty when the name does not resolve.
HostAddresses ResolveHostAddresses(const std::string& host);

}  // namespace qn::win
