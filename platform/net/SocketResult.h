#pragma once
// What the socket factories return: a result and, when it is ok, the socket.

#include "platform/net/NetResult.h"

#include <memory>

namespace dvr::net {

template <class Socket> struct SocketResult {
    NetResult result = NetResult::failed;
    std::unique_ptr<Socket> socket; // set only when result is ok

    explicit operator bool() const { return result == NetResult::ok && socket != nullptr; }
};

} // namespace dvr::net
