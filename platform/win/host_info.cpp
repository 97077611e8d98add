#include "platform/win/host_info.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/win/last_error.h"

namespace qn::win {

std::optional<std::string> HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        SetLastError(ErrorFromErrno(errno));
        return std::nullopt;
    }
    return std::string(name);
}

HostAddresses ResolveHostAddresses(const std::string& host) {
    HostAddresses result;
    if (host.empty()) return result;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return result;
    for (addrinfo* it = list; it != nullptr; it = it->ai_next) {
        char text[INET6_ADDRSTRLEN + 16] = {};
        if (it->ai_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(it->ai_addr);
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) continue;
            if (std::find(result.ipv4.begin(), result.ipv4.end(), text) == result.ipv4.end())
                result.ipv4.emplace_back(text);
        } else if (it->ai_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(it->ai_addr);
            if (::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text) == nullptr) continue;
            std::string address(text);
            if (in6->sin6_scope_id != 0) address += "%" + std::to_string(in6->sin6_scope_id);
            if (std::find(result.ipv6.begin(), result.ipv6.end(), address) == result.ipv6.end())
                result.ipv6.push_back(std::move(address));
        }
    }
    ::freeaddrinfo(list);
    return result;
}

}  // namespace qn::win
