/*
 * Sends and receives IPv4 datagrams on a non-blocking descriptor, so that a call waits only inside
 * detail::waitFor(), which is given the wake event along with the descriptor. shutdown() signals
 * that event and leaves the descriptor open; close() signals it first and then closes. Both
 * transfer calls loop between the wait and the system call, and return any wait result other than
 * ok to the caller unchanged.
 */
#include "platform/net/UdpSocket.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace dvr::net {

SocketResult<UdpSocket> UdpSocket::open(std::optional<Endpoint> local)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return {detail::resultFromErrno(errno), nullptr};
    // The object owns the descriptor from here on, so each error return below closes it through
    // the destructor.
    auto socket = std::make_unique<UdpSocket>(fd);
    if (!socket->m_wake.valid())
        return {NetResult::failed, nullptr};
    if (local) {
        const sockaddr_in address = detail::toSockaddr(*local);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return {detail::resultFromErrno(errno), nullptr};
    }
    return {NetResult::ok, std::move(socket)};
}

UdpSocket::UdpSocket(int fd) : m_fd(fd) {}

UdpSocket::~UdpSocket()
{
    close();
}

NetResult UdpSocket::sendTo(const Endpoint& peer, ByteView datagram)
{
    const int fd = m_fd.get();
    if (fd < 0)
        return NetResult::notOpen;
    // A send that finds room never reaches waitFor(), so the event is checked here to refuse sends
    // after shutdown().
    if (m_wake.signalled())
        return NetResult::closed;
    const sockaddr_in address = detail::toSockaddr(peer);
    for (;;) {
        const ssize_t sent = ::sendto(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (sent >= 0)
            return NetResult::ok;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // The send buffer is full: wait until there is room (or shutdown()).
            const NetResult waited = detail::waitFor(fd, POLLOUT, &m_wake, kNoTimeout);
            if (waited != NetResult::ok)
                return waited;
            continue;
        }
        return detail::resultFromErrno(errno);
    }
}

NetResult UdpSocket::receiveFrom(std::span<uint8_t> buffer, size_t& received, Endpoint& source,
                                 std::chrono::milliseconds timeout)
{
    received = 0;
    const int fd = m_fd.get();
    if (fd < 0)
        return NetResult::notOpen;
    // One deadline covers the whole loop: with 100 ms, a datagram lost to another reader after 60
    // ms leaves about 40 ms for the next wait.
    const detail::Deadline deadline(timeout);
    for (;;) {
        const NetResult waited = detail::waitFor(fd, POLLIN, &m_wake, deadline.left());
        if (waited != NetResult::ok)
            return waited;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t got = ::recvfrom(fd, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &length);
        // Zero is a success too: it is an empty datagram, not an end of stream as with TCP.
        if (got >= 0) {
            received = static_cast<size_t>(got);
            source = detail::fromSockaddr(from);
            return NetResult::ok;
        }
        // EAGAIN: another reader took it; ECONNREFUSED: an ICMP answer to an
        // earlier send, which says nothing about what arrives next.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNREFUSED)
            return detail::resultFromErrno(errno);
    }
}

void UdpSocket::shutdown()
{
    m_wake.signal();
}

void UdpSocket::close()
{
    shutdown();
    m_fd.close();
}

Endpoint UdpSocket::localEndpoint() const
{
    return detail::localEndpointOf(m_fd.get());
}

} // namespace dvr::net
