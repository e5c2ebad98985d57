/*
 * Converts IPv4 addresses between dotted text and numbers in host byte order, swapping to or from
 * network order at the system calls.
 */
#include "platform/net/Endpoint.h"

#include <arpa/inet.h>

namespace dvr::net {

std::string ipv4Text(uint32_t address)
{
    in_addr raw{};
    raw.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &raw, text, sizeof text);
    return text;
}

std::optional<uint32_t> parseIpv4(std::string_view text)
{
    const std::string copy(text); // inet_pton needs a terminated string
    in_addr raw{};
    if (text.find('\0') != std::string_view::npos || inet_pton(AF_INET, copy.c_str(), &raw) != 1)
        return std::nullopt;
    return ntohl(raw.s_addr);
}

std::optional<Endpoint> Endpoint::parse(std::string_view dottedAddress, uint16_t port)
{
    const std::optional<uint32_t> address = parseIpv4(dottedAddress);
    if (!address)
        return std::nullopt;
    return Endpoint{*address, port};
}

} // namespace dvr::net
