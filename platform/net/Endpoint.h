#pragma once
// An IPv4 address and port. The programs keep the recorder's address as dotted
// text ("192.168.0.20"); this type is what the sockets take and give back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dvr::net {

// Dotted text of an IPv4 address given in host byte order (0x7F000001 -> "127.0.0.1").
std::string ipv4Text(uint32_t address);

// The address of strict dotted text ("a.b.c.d", each 0..255), host byte order.
std::optional<uint32_t> parseIpv4(std::string_view text);

struct Endpoint {
    uint32_t address = 0; // host byte order; 0 = any local address
    uint16_t port = 0;    // 0 when binding = a free port

    static std::optional<Endpoint> parse(std::string_view dottedAddress, uint16_t port);
    static Endpoint loopback(uint16_t port) { return {0x7F000001u, port}; }
    static Endpoint any(uint16_t port) { return {0, port}; }

    std::string addressText() const { return ipv4Text(address); }

    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

} // namespace dvr::net
