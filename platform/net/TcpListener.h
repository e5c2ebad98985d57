#pragma once
// A listening TCP socket (IPv4) for the recorder simulator and the tests.
//
// Threads: one thread accepts; stop() may be called from any thread and wakes
// an accept() blocked on another one, which then returns closed, as does every
// later accept(). The destructor closes the socket; the accepting thread must
// have been joined before.

#include "platform/net/Endpoint.h"
#include "platform/net/SocketResult.h"
#include "platform/net/SocketSupport.h"
#include "platform/net/TcpSocket.h"

#include <chrono>
#include <sys/socket.h>

namespace dvr::net {

class TcpListener {
public:
    // Binds `local` (Endpoint::loopback(0) for a free port on 127.0.0.1,
    // Endpoint::any(port) for every address) and listens.
    static SocketResult<TcpListener> listen(const Endpoint& local, int backlog = SOMAXCONN);

    explicit TcpListener(int fd);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // The bound address and port (the free port chosen for port 0).
    Endpoint localEndpoint() const;
    uint16_t port() const { return localEndpoint().port; }

    // Waits for the next connection; timedOut after `timeout`, closed after stop().
    SocketResult<TcpSocket> accept(std::chrono::milliseconds timeout = kNoTimeout);

    void stop();

private:
    detail::SocketFd m_fd;
    WakeEvent m_wake;
};

} // namespace dvr::net
