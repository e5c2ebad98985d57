#pragma once
// Pieces shared by the socket classes of platform/net; not for use elsewhere.

#include "platform/net/Endpoint.h"
#include "platform/net/NetResult.h"
#include "platform/sync/WakeEvent.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>

namespace dvr::net::detail {

NetResult resultFromErrno(int error);

sockaddr_in toSockaddr(const Endpoint& endpoint);
Endpoint fromSockaddr(const sockaddr_in& address);

// Local or peer endpoint of a socket (getsockname/getpeername); {} on failure.
Endpoint localEndpointOf(int fd);
Endpoint peerEndpointOf(int fd);

// A socket descriptor whose shutdown() may come from any thread while others
// use it. The descriptor value stays valid until close(); shutdown() and close()
// are serialised, so shutdown() never touches a descriptor number that close()
// has already given back to the system. Blocking calls on get() must have
// returned before close() is called (their owner joins its threads first).
class SocketFd {
public:
    explicit SocketFd(int fd) : m_fd(fd) {}
    ~SocketFd() { close(); }
    SocketFd(const SocketFd&) = delete;
    SocketFd& operator=(const SocketFd&) = delete;

    int get() const { return m_fd.load(); }
    void shutdown(int how);
    void close();

private:
    std::atomic<int> m_fd;
    std::mutex m_lifeMutex; // serialises shutdown() and close()
};

// A time limit that started when it was made; kNoTimeout (any negative value)
// never ends.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds timeout);
    // What is left, rounded up; kNoTimeout for none; zero once passed.
    std::chrono::milliseconds left() const;
    bool passed() const;

private:
    bool m_forever;
    std::chrono::steady_clock::time_point m_end;
};

// Waits until `fd` has `events` ready (POLLIN, POLLOUT), the wake event is
// signalled (closed), or the time limit passes (timedOut; kNoTimeout waits for
// ever). Signals that interrupt the wait do not shorten or lengthen it.
NetResult waitFor(int fd, short events, const WakeEvent* wake, std::chrono::milliseconds timeout);

} // namespace dvr::net::detail
