#pragma once
// Host name look-up, IPv4 only. Blocks until the system's resolver answers;
// any thread may call it.

#include "platform/net/NetResult.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dvr::net {

struct LookupResult {
    NetResult result = NetResult::failed; // ok, notFound, or failed
    std::vector<uint32_t> addresses;      // host byte order, in the resolver's order
};

// Looks `host` up (a name or dotted text); each address is listed once.
LookupResult lookupIpv4(std::string_view host);

// The text the programs connect to: the LAST address of the look-up as dotted
// text, or `host` unchanged when the look-up gives nothing.
std::string resolveHostText(std::string_view host);

} // namespace dvr::net
