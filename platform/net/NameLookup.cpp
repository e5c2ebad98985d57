/*
 * Turns a host name into IPv4 addresses through the system resolver. lookupIpv4 gathers the list
 * with a result, and resolveHostText reduces that to one text, falling back to its input on
 * anything but ok. Neither keeps state between calls.
 */
#include "platform/net/NameLookup.h"

#include "platform/net/Endpoint.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace dvr::net {

LookupResult lookupIpv4(std::string_view host)
{
    LookupResult found;
    const std::string name(host);
    // A NUL inside the name would cut it short for getaddrinfo, and a different host would be
    // looked up.
    if (name.empty() || name.size() != std::char_traits<char>::length(name.c_str())) {
        found.result = NetResult::notFound;
        return found;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM; // one entry per address, not one per socket type
    addrinfo* list = nullptr;
    const int error = ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
    if (error != 0) {
        // These codes speak about the name itself; others, such as a temporary resolver failure,
        // give failed.
        found.result = (error == EAI_NONAME || error == EAI_NODATA || error == EAI_ADDRFAMILY)
                           ? NetResult::notFound
                           : NetResult::failed;
        return found;
    }
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in))
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        const uint32_t value = ntohl(address->sin_addr.s_addr);
        if (std::find(found.addresses.begin(), found.addresses.end(), value) ==
            found.addresses.end())
            found.addresses.push_back(value);
    }
    ::freeaddrinfo(list);
    // ok thus promises at least one address, which back() in resolveHostText relies on.
    found.result = found.addresses.empty() ? NetResult::notFound : NetResult::ok;
    return found;
}

std::string resolveHostText(std::string_view host)
{
    const LookupResult found = lookupIpv4(host);
    if (found.result != NetResult::ok)
        return std::string(host);
    return ipv4Text(found.addresses.back());
}

} // namespace dvr::net
