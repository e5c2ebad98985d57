#pragma once
// Plain POSIX socket helpers of the simulator: an owning descriptor, whole
// sends and receives, a loopback listener and the search for a free base port.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace dvr::sim {

// Owns one file descriptor and closes it when it goes away.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// Sends every byte (MSG_NOSIGNAL); false when the connection failed.
bool sendAll(int fd, std::span<const uint8_t> bytes);

// Receives exactly `size` bytes; false when the peer closed or the receive failed.
bool recvExact(int fd, uint8_t* buffer, size_t size);

// Sets up an accepted connection: no send delay, and a send time-out of
// `sendTimeoutSeconds`, so that a client that stops reading never holds a
// sending thread forever.
void prepareAcceptedSocket(int fd, int sendTimeoutSeconds = 5);

// A TCP socket listening on address:port (SO_REUSEADDR); invalid on failure.
Fd listenTcp(const std::string& address, uint16_t port);

// A UDP socket bound to address:port (SO_REUSEADDR); invalid on failure.
Fd bindUdp(const std::string& address, uint16_t port);

// The port a bound socket has.
uint16_t localPort(int fd);

// Whether TCP ports base+1 .. base+17 and UDP ports base+18, base+19 can be
// bound on `address` right now.
bool basePortFree(const std::string& address, uint16_t base);

// A base port P below the kernel's ephemeral range whose P+1 .. P+19 are free;
// 0 when none was found. Another process may still take one of them before the
// caller binds, so callers bind at once and retry on failure.
uint16_t findFreeBasePort(const std::string& address = "127.0.0.1");

} // namespace dvr::sim
