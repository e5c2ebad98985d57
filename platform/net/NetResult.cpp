/*
 * Maps each result of the socket layer to a fixed English text with static lifetime, which callers
 * need not copy or free.
 */
#include "platform/net/NetResult.h"

namespace dvr::net {

const char* toString(NetResult result)
{
    // With no default label, compilers can warn when an enumerator is added without a text here.
    switch (result) {
    case NetResult::ok:
        return "ok";
    case NetResult::refused:
        return "connection refused";
    case NetResult::timedOut:
        return "timed out";
    case NetResult::unreachable:
        return "network unreachable";
    case NetResult::closed:
        return "connection closed";
    case NetResult::reset:
        return "connection reset";
    case NetResult::badAddress:
        return "bad address";
    case NetResult::addressInUse:
        return "address in use";
    case NetResult::notFound:
        return "host not found";
    case NetResult::notOpen:
        return "socket not open";
    case NetResult::failed:
        return "failed";
    }
    return "unknown";
}

} // namespace dvr::net
