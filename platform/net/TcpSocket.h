#pragma once
// A connected TCP socket (IPv4) that owns its descriptor.
//
// Threads: one reader thread may receive while any number of threads send;
// sends are serialised by the socket's send mutex, so one sendAll() call, which
// may gather a header and its body, reaches the peer whole and never interleaved
// with another thread's message. shutdown() may be called from any thread at any
// time: it wakes a receive or send blocked on another thread, which then returns
// closed (or reset). close() may be called only after the receiving thread has
// been joined; it shuts the socket down first and waits for a send in progress.
// The destructor does shutdown() and close(). After close() every call returns
// notOpen; the descriptor is never used again.

#include "platform/net/Endpoint.h"
#include "platform/net/NetResult.h"
#include "platform/net/SocketResult.h"
#include "platform/net/SocketSupport.h"

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <span>

namespace dvr::net {

using ByteView = std::span<const uint8_t>;

class TcpSocket {
public:
    // Takes over a connected descriptor (from connect() or a listener's accept()).
    explicit TcpSocket(int fd);
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Connects to `peer` within `timeout`: a non-blocking connect, a wait for it
    // to complete, then its outcome (a refused connect is refused, not success).
    // The returned socket is in blocking mode.
    static SocketResult<TcpSocket> connect(const Endpoint& peer, std::chrono::milliseconds timeout);

    // Sends every byte (or fails). With several parts they go out as one message
    // under one lock, in order.
    NetResult sendAll(ByteView data);
    NetResult sendAll(std::initializer_list<ByteView> parts);

    // Receives exactly `buffer.size()` bytes. closed when the peer closed the
    // connection first (or shutdown() was called); after a failure or a time-out
    // in the middle, the position in the stream is lost: end the connection.
    NetResult receiveExact(std::span<uint8_t> buffer);
    // Receives what is there, at least one byte (blocking until then).
    NetResult receiveSome(std::span<uint8_t> buffer, size_t& received);
    // Whether the peer's end of the connection (or a reset) is the next thing
    // to read, without waiting and without taking a byte: safe beside a thread
    // that is blocked receiving on the same socket.
    bool peerClosed() const;

    // Time limit of every later receive call; zero or kNoTimeout = none.
    NetResult setReceiveTimeout(std::chrono::milliseconds timeout);
    // Asks the system for a receive buffer of `bytes` (e.g. 512 KB per stream).
    NetResult setReceiveBufferSize(int bytes);
    // The receive buffer size the system granted (Linux doubles the request).
    int receiveBufferSize() const;

    void shutdown();
    void close();
    bool isOpen() const { return m_fd.get() >= 0; }

    Endpoint localEndpoint() const;
    Endpoint peerEndpoint() const;

private:
    NetResult sendParts(std::span<const ByteView> parts);

    detail::SocketFd m_fd;
    std::mutex m_sendMutex; // held for the whole of one sendAll()
};

} // namespace dvr::net
