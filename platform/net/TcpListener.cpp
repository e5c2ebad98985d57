/*
 * Accepts TCP connections with a time limit and a way to stop from another thread. listen() builds
 * the object around a new descriptor and then binds it; accept() waits on that descriptor and on
 * m_wake together, and stop() signals m_wake without touching the socket. Accepted connections
 * leave as TcpSocket objects owned by the caller.
 */
#include "platform/net/TcpListener.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace dvr::net {

SocketResult<TcpListener> TcpListener::listen(const Endpoint& local, int backlog)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return {detail::resultFromErrno(errno), nullptr};
    // The listener owns fd from here, so the error returns below close it; a bind or listen error
    // is read from errno before that.
    auto listener = std::make_unique<TcpListener>(fd);
    if (!listener->m_wake.valid())
        return {NetResult::failed, nullptr};

    // Lets the port be bound again while old connections on it linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = detail::toSockaddr(local);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog) != 0)
        return {detail::resultFromErrno(errno), nullptr};
    return {NetResult::ok, std::move(listener)};
}

TcpListener::TcpListener(int fd) : m_fd(fd) {}

TcpListener::~TcpListener()
{
    stop();
    m_fd.close();
}

Endpoint TcpListener::localEndpoint() const
{
    return detail::localEndpointOf(m_fd.get());
}

SocketResult<TcpSocket> TcpListener::accept(std::chrono::milliseconds timeout)
{
    const int fd = m_fd.get();
    if (fd < 0)
        return {NetResult::notOpen, nullptr};
    // Made once outside the loop, so retries use up the same limit instead of starting it afresh.
    const detail::Deadline deadline(timeout);
    for (;;) {
        const NetResult waited = detail::waitFor(fd, POLLIN, &m_wake, deadline.left());
        if (waited != NetResult::ok)
            return {waited, nullptr};
        // The listening socket is non-blocking: a connection that went away
        // between the wake-up and accept() only means waiting again.
        const int connection = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        // accept4 was not given SOCK_NONBLOCK, so the new socket blocks, as the send and receive
        // loops of TcpSocket expect.
        if (connection >= 0)
            return {NetResult::ok, std::make_unique<TcpSocket>(connection)};
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
            return {detail::resultFromErrno(errno), nullptr};
    }
}

void TcpListener::stop()
{
    m_wake.signal();
}

} // namespace dvr::net
