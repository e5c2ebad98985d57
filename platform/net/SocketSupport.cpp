/*
 * Holds what the socket classes share: translation of errno values and addresses, a descriptor
 * that is closed only once, and a timed wait. waitFor measures its limit with a Deadline and polls
 * the socket together with an optional wake event, so that another thread can end the wait.
 * Failures of poll leave it as a NetResult through resultFromErrno.
 */
#include "platform/net/SocketSupport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dvr::net::detail {

NetResult resultFromErrno(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return NetResult::refused;
    case ETIMEDOUT:
    // A receive that runs into its SO_RCVTIMEO limit fails with EAGAIN, hence timedOut.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        return NetResult::timedOut;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
        return NetResult::unreachable;
    case ECONNRESET:
    case ECONNABORTED:
        return NetResult::reset;
    case EPIPE:
    case ENOTCONN:
    case ESHUTDOWN:
        return NetResult::closed;
    case EADDRNOTAVAIL:
    case EAFNOSUPPORT:
        return NetResult::badAddress;
    case EADDRINUSE:
        return NetResult::addressInUse;
    case EBADF:
        return NetResult::notOpen;
    default:
        return NetResult::failed;
    }
}

sockaddr_in toSockaddr(const Endpoint& endpoint)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    address.sin_addr.s_addr = htonl(endpoint.address);
    return address;
}

Endpoint fromSockaddr(const sockaddr_in& address)
{
    return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

namespace {

template <class Query> Endpoint endpointOf(int fd, Query query)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // A negative descriptor is turned away before the query runs; each failure gives address 0 and
    // port 0.
    if (fd < 0 || query(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET)
        return {};
    return fromSockaddr(address);
}

} // namespace

Endpoint localEndpointOf(int fd)
{
    return endpointOf(fd, ::getsockname);
}

Endpoint peerEndpointOf(int fd)
{
    return endpointOf(fd, ::getpeername);
}

void SocketFd::shutdown(int how)
{
    std::lock_guard lock(m_lifeMutex);
    const int fd = m_fd.load();
    if (fd >= 0)
        ::shutdown(fd, how);
}

void SocketFd::close()
{
    std::lock_guard lock(m_lifeMutex);
    // Swapping in -1 under the lock makes a second close() do nothing and a later shutdown() skip
    // the number, which the system may have reused.
    const int fd = m_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

// m_end is computed from m_forever, so m_forever must stay declared first in the class.
Deadline::Deadline(std::chrono::milliseconds timeout)
    : m_forever(timeout < std::chrono::milliseconds::zero()),
      m_end(std::chrono::steady_clock::now() + (m_forever ? std::chrono::milliseconds{} : timeout))
{
}

std::chrono::milliseconds Deadline::left() const
{
    if (m_forever)
        return kNoTimeout;
    // Rounding up turns 0.4 ms into 1; rounding down would give 0 and make waitFor spin through
    // poll until the end.
    const auto rest =
        std::chrono::ceil<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now());
    return std::max(rest, std::chrono::milliseconds::zero());
}

bool Deadline::passed() const
{
    return !m_forever && std::chrono::steady_clock::now() >= m_end;
}

NetResult waitFor(int fd, short events, const WakeEvent* wake, std::chrono::milliseconds timeout)
{
    const Deadline deadline(timeout);
    for (;;) {
        // Asked before poll, so a signalled wake event wins over a socket that is ready.
        if (wake && wake->signalled())
            return NetResult::closed;
        // poll skips an entry with a negative descriptor and leaves its revents 0, so a null wake
        // needs no separate path.
        pollfd fds[2] = {{fd, events, 0}, {wake ? wake->fd() : -1, POLLIN, 0}};
        const std::chrono::milliseconds left = deadline.left();
        const int waitMs = left < std::chrono::milliseconds::zero()
                               ? -1
                               : static_cast<int>(std::min<int64_t>(left.count(), INT_MAX));
        const int ready = ::poll(fds, 2, waitMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return resultFromErrno(errno);
        }
        if (fds[1].revents != 0)
            return NetResult::closed;
        if (fds[0].revents != 0)
            return NetResult::ok; // readiness or an error the next call will report
        // A limit above INT_MAX milliseconds was cut for poll, so the loop goes round for the
        // rest. A zero limit still polls once before it ends here.
        if (deadline.passed())
            return NetResult::timedOut;
    }
}

} // namespace dvr::net::detail
