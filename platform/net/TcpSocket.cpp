/*
 * Carries a TCP connection from connect to close over a blocking socket. Connecting is done in
 * non-blocking mode to honour a time limit, after which the descriptor is switched back and handed
 * to a TcpSocket. Both sendAll forms end in sendParts, which holds m_sendMutex for the whole
 * message, while receives take no lock. shutdown() ends blocked calls from another thread; close()
 * uses it first and then waits for the sender before giving the descriptor back.
 */
#include "platform/net/TcpSocket.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dvr::net {

namespace {

// Owns a descriptor until it is handed to a TcpSocket.
struct PendingFd {
    int fd;
    ~PendingFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Leaves -1 behind, so the destructor does not close a descriptor that now has another owner.
    int release() { return std::exchange(fd, -1); }
};

bool setBlocking(int fd, bool blocking)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return false;
    // F_SETFL replaces the whole set of status flags, so the current ones are read first and only
    // O_NONBLOCK changes.
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, wanted) == 0;
}

} // namespace

TcpSocket::TcpSocket(int fd) : m_fd(fd) {}

TcpSocket::~TcpSocket()
{
    close();
}

SocketResult<TcpSocket> TcpSocket::connect(const Endpoint& peer, std::chrono::milliseconds timeout)
{
    // Non-blocking, so that connect() returns at once and waitFor applies the caller's limit.
    // Early returns below close the descriptor through PendingFd, after errno has gone into the
    // result.
    PendingFd pending{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (pending.fd < 0)
        return {detail::resultFromErrno(errno), nullptr};

    const sockaddr_in address = detail::toSockaddr(peer);
    if (::connect(pending.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // An interrupted connect goes on in the background just like one in progress, so both wait
        // for its end; calling connect() again would not restart it.
        if (errno != EINPROGRESS && errno != EINTR)
            return {detail::resultFromErrno(errno), nullptr};
        const NetResult waited = detail::waitFor(pending.fd, POLLOUT, nullptr, timeout);
        if (waited != NetResult::ok)
            return {waited, nullptr};
        // Writable means the attempt has ended; SO_ERROR tells how.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(pending.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return {detail::resultFromErrno(errno), nullptr};
        if (error != 0)
            return {detail::resultFromErrno(error), nullptr};
    }
    // sendParts and receiveSome treat EAGAIN as a result to return, not as a reason to wait, so
    // they need a blocking socket.
    if (!setBlocking(pending.fd, true))
        return {detail::resultFromErrno(errno), nullptr};
    return {NetResult::ok, std::make_unique<TcpSocket>(pending.release())};
}

NetResult TcpSocket::sendAll(ByteView data)
{
    const ByteView parts[] = {data};
    return sendParts(parts);
}

NetResult TcpSocket::sendAll(std::initializer_list<ByteView> parts)
{
    return sendParts(std::span<const ByteView>(parts.begin(), parts.size()));
}

NetResult TcpSocket::sendParts(std::span<const ByteView> parts)
{
    std::vector<iovec> pieces;
    pieces.reserve(parts.size());
    for (const ByteView& part : parts) {
        // An empty piece must not get in: sendmsg would return 0 for it when nothing else is left,
        // and the loop below would never move on.
        if (!part.empty())
            pieces.push_back({const_cast<uint8_t*>(part.data()), part.size()});
    }

    // Held until the last byte, so messages from several threads do not mix. The descriptor is
    // read under it because close() clears it under the same lock.
    std::lock_guard lock(m_sendMutex);
    const int fd = m_fd.get();
    if (fd < 0)
        return NetResult::notOpen;
    size_t first = 0;
    while (first < pieces.size()) {
        msghdr message{};
        message.msg_iov = pieces.data() + first;
        // sendmsg refuses more than IOV_MAX pieces at once; the rest go out in later rounds.
        message.msg_iovlen = std::min<size_t>(pieces.size() - first, IOV_MAX);
        // MSG_NOSIGNAL turns a lost connection into EPIPE, reported as closed, where SIGPIPE would
        // by default end the process. On an error, part of the message may already have gone out.
        ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return detail::resultFromErrno(errno);
        }
        // Step over what went out; a piece sent in part keeps its rest.
        while (sent > 0 && first < pieces.size()) {
            iovec& piece = pieces[first];
            // With pieces of 8 and 100 bytes and 50 sent, the first round takes 8 and moves on,
            // the second takes 42 and leaves 58 for the next sendmsg.
            const size_t taken = std::min<size_t>(piece.iov_len, static_cast<size_t>(sent));
            piece.iov_base = static_cast<uint8_t*>(piece.iov_base) + taken;
            piece.iov_len -= taken;
            sent -= static_cast<ssize_t>(taken);
            if (piece.iov_len == 0)
                ++first;
        }
    }
    return NetResult::ok;
}

NetResult TcpSocket::receiveExact(std::span<uint8_t> buffer)
{
    size_t done = 0;
    while (done < buffer.size()) {
        size_t received = 0;
        // A receive time limit applies to each of these calls, not to the whole buffer. On failure
        // the bytes read so far stay in the buffer, but their count is not reported.
        const NetResult result = receiveSome(buffer.subspan(done), received);
        if (result != NetResult::ok)
            return result;
        done += received;
    }
    return NetResult::ok;
}

NetResult TcpSocket::receiveSome(std::span<uint8_t> buffer, size_t& received)
{
    received = 0;
    const int fd = m_fd.get();
    if (fd < 0)
        return NetResult::notOpen;
    // recv with no room would return 0, which below means that the peer closed.
    if (buffer.empty())
        return NetResult::ok;
    for (;;) {
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got > 0) {
            received = static_cast<size_t>(got);
            return NetResult::ok;
        }
        if (got == 0)
            return NetResult::closed;
        if (errno != EINTR)
            return detail::resultFromErrno(errno);
    }
}

bool TcpSocket::peerClosed() const
{
    const int fd = m_fd.get();
    if (fd < 0)
        return true;
    uint8_t byte = 0;
    for (;;) {
        // MSG_PEEK leaves the byte for the next receive. Unread data counts as not closed, even if
        // the peer has already ended its side.
        const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got >= 0)
            return got == 0;
        if (errno != EINTR)
            return errno != EAGAIN && errno != EWOULDBLOCK;
    }
}

NetResult TcpSocket::setReceiveTimeout(std::chrono::milliseconds timeout)
{
    const int fd = m_fd.get();
    if (fd < 0)
        return NetResult::notOpen;
    timeval limit{};
    // Zero or a negative value, kNoTimeout included, leaves the limit at 0, which means wait for
    // ever. 1500 ms becomes 1 s and 500000 us.
    if (timeout > std::chrono::milliseconds::zero()) {
        limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
        limit.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    }
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0)
        return detail::resultFromErrno(errno);
    return NetResult::ok;
}

NetResult TcpSocket::setReceiveBufferSize(int bytes)
{
    const int fd = m_fd.get();
    if (fd < 0)
        return NetResult::notOpen;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) != 0)
        return detail::resultFromErrno(errno);
    return NetResult::ok;
}

int TcpSocket::receiveBufferSize() const
{
    int bytes = 0;
    socklen_t length = sizeof bytes;
    const int fd = m_fd.get();
    // Linux doubles the requested size for its own bookkeeping and reports the doubled value, so
    // this need not equal what setReceiveBufferSize was given.
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, &length) != 0)
        return 0;
    return bytes;
}

void TcpSocket::shutdown()
{
    m_fd.shutdown(SHUT_RDWR);
}

void TcpSocket::close()
{
    shutdown(); // wakes a send blocked on a full buffer, so the lock comes free
    // Waiting here keeps the descriptor from being closed, and its number perhaps reused, while
    // sendParts still hands it to sendmsg.
    std::lock_guard lock(m_sendMutex);
    m_fd.close();
}

Endpoint TcpSocket::localEndpoint() const
{
    return detail::localEndpointOf(m_fd.get());
}

Endpoint TcpSocket::peerEndpoint() const
{
    return detail::peerEndpointOf(m_fd.get());
}

} // namespace dvr::net
