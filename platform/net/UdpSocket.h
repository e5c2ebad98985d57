#pragma once
// A UDP socket (IPv4) that owns its descriptor.
//
// Threads: one thread receives while others may send (each datagram leaves
// whole; no lock is needed). shutdown() may be called from any thread: it wakes
// a receiveFrom() blocked on another thread, which returns closed, as does every
// later receiveFrom(). close() may be called only after the receiving thread has
// been joined; the destructor does both.

#include "platform/net/Endpoint.h"
#include "platform/net/SocketResult.h"
#include "platform/net/SocketSupport.h"
#include "platform/net/TcpSocket.h"

#include <chrono>
#include <optional>

namespace dvr::net {

class UdpSocket {
public:
    // A new socket, bound to `local` when given (port 0 = a free port); without
    // it the first sendTo() binds a free port, on which the replies then arrive.
    static SocketResult<UdpSocket> open(std::optional<Endpoint> local = std::nullopt);

    explicit UdpSocket(int fd);
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    NetResult sendTo(const Endpoint& peer, ByteView datagram);

    // Receives one datagram into `buffer` (a longer one is cut to its size) with
    // its source address and port; timedOut after `timeout`, closed after shutdown().
    NetResult receiveFrom(std::span<uint8_t> buffer, size_t& received, Endpoint& source,
                          std::chrono::milliseconds timeout = kNoTimeout);

    void shutdown();
    void close();
    bool isOpen() const { return m_fd.get() >= 0; }

    Endpoint localEndpoint() const;

private:
    detail::SocketFd m_fd;
    WakeEvent m_wake;
};

} // namespace dvr::net
