#pragma once
// Results of the socket layer. Nothing in platform/net throws or shows a
// message: callers turn a result into their own words ("Connect Fail."...).

#include <chrono>

namespace dvr::net {

enum class NetResult {
    ok,
    refused,      // nobody listens at the address (connection refused)
    timedOut,     // the time limit passed (connect, or a receive with a time-out)
    unreachable,  // no route to the network or host
    closed,       // the connection ended: the peer closed it, or shutdown() was called
    reset,        // the peer reset or aborted the connection
    badAddress,   // the address text or the address itself cannot be used here
    addressInUse, // the local port is taken
    notFound,     // name look-up: no such host
    notOpen,      // the socket was never opened or is already closed
    failed,       // any other system error
};

// A short English text for logs and tests ("connection refused"...).
const char* toString(NetResult result);

// "Wait as long as it takes" for the calls that take a time limit.
inline constexpr std::chrono::milliseconds kNoTimeout{-1};

} // namespace dvr::net
