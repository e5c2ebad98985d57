/*
 * Wraps the POSIX calls for opening, binding and using the simulator's sockets, and searches for a
 * block of free ports. Descriptors are held in Fd from the moment they are created, so an early
 * return closes them. Failures come back as false, an invalid Fd or port 0, not as exceptions.
 */
#include "tests/recorder_sim/SimSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <random>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace dvr::sim {

namespace {

// Text that is not a dotted IPv4 address, such as "localhost", falls back to 127.0.0.1.
sockaddr_in makeAddress(const std::string& address, uint16_t port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    return addr;
}

// Only a probe: the socket closes on return, so the port is not kept for the caller.
bool canBind(const std::string& address, uint16_t port, int type)
{
    Fd fd(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        return false;
    }
    const int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in addr = makeAddress(address, port);
    return ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
}

} // namespace

void Fd::reset(int fd)
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
}

namespace {

// Repeats `step` (which moves bytes from offset `done` on and returns the
// count, as send and recv do) until `size` bytes have moved.
template <typename Step> bool moveAll(size_t size, Step step)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = step(done);
        // A signal interrupted the call before any byte moved, so the same offset is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero from recv means the peer closed. An expired send time-out also ends here, possibly
        // after part of the bytes has gone out.
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool sendAll(int fd, std::span<const uint8_t> bytes)
{
    return moveAll(bytes.size(), [&](size_t done) {
        return ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    });
}

bool recvExact(int fd, uint8_t* buffer, size_t size)
{
    return moveAll(size, [&](size_t done) { return ::recv(fd, buffer + done, size - done, 0); });
}

// The time-out limits each send call, not a whole sendAll, which may take several calls. Zero
// seconds would mean no limit.
void prepareAcceptedSocket(int fd, int sendTimeoutSeconds)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const timeval timeout{sendTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// Port 0 lets the kernel choose; localPort then tells which one it took.
Fd listenTcp(const std::string& address, uint16_t port)
{
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        return {};
    }
    const int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in addr = makeAddress(address, port);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd.get(), 16) != 0) {
        return {};
    }
    return fd;
}

Fd bindUdp(const std::string& address, uint16_t port)
{
    Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        return {};
    }
    const int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in addr = makeAddress(address, port);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        return {};
    }
    return fd;
}

uint16_t localPort(int fd)
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        return 0;
    }
    return ntohs(addr.sin_port);
}

bool basePortFree(const std::string& address, uint16_t base)
{
    // The highest base allowed is 65516, whose last port is 65535; above that the sums would wrap
    // in 16 bits.
    if (base == 0 || base > 65535 - 19) {
        return false;
    }
    for (int offset = 1; offset <= 17; ++offset) {
        if (!canBind(address, static_cast<uint16_t>(base + offset), SOCK_STREAM)) {
            return false;
        }
    }
    return canBind(address, static_cast<uint16_t>(base + 18), SOCK_DGRAM) &&
           canBind(address, static_cast<uint16_t>(base + 19), SOCK_DGRAM);
}

uint16_t findFreeBasePort(const std::string& address)
{
    // Below the ephemeral range (32768 and up on Linux), so that the client
    // sockets of the program under test never land on one of our ports.
    constexpr int kLow = 20000;
    constexpr int kHigh = 32000;
    std::random_device seed;
    std::mt19937 random(seed());
    // Picks 1000 to 1599, so bases run from 20000 to 31980 in steps of 20. Two different bases
    // never share a port: 20000 uses 20001 to 20019, the next one starts at 20021.
    std::uniform_int_distribution<int> pick(kLow / 20, kHigh / 20 - 1);
    for (int attempt = 0; attempt < 500; ++attempt) {
        const auto base = static_cast<uint16_t>(pick(random) * 20);
        if (basePortFree(address, base)) {
            return base;
        }
    }
    return 0;
}

} // namespace dvr::sim
