#pragma once
// A bare TCP client for the simulator's tests. It frames requests with its own
// few lines (checked against hand-written bytes in the tests) and reads the
// recorder's bytes exactly as they arrive, so the tests see the wire, not an
// interpretation of it. Every read is bounded by a receive time-out.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace dvr::simtest {

using Bytes = std::vector<uint8_t>;

// The codes the tests use, written out from the protocol table on their own.
namespace code {
inline constexpr uint32_t login = 0x00000000;
inline constexpr uint32_t getDvrInfo = 0x00000001;
inline constexpr uint32_t presetGoto = 0x00000010;
inline constexpr uint32_t getAllSettings = 0x02000000;
inline constexpr uint32_t getCameraIds = 0x02000019;
inline constexpr uint32_t groupEnd = 0x04000001;
inline constexpr uint32_t channelMask = 0x1000000B;
inline constexpr uint32_t viewFullFrame = 0x1000000C;
inline constexpr uint32_t searchDay = 0x1000000D;
inline constexpr uint32_t getUserRights = 0x1000000E;
inline constexpr uint32_t getHealth = 0x1000000F;
inline constexpr uint32_t getLog = 0x10000010;
inline constexpr uint32_t loginOk = 0x01000000;
inline constexpr uint32_t loginFailed = 0x01000001;
inline constexpr uint32_t dvrInfo = 0x01000002;
inline constexpr uint32_t connectionFull = 0x01000003;
inline constexpr uint32_t settingsEnd = 0x04000000;
inline constexpr uint32_t groupApplied = 0x04000002;
inline constexpr uint32_t groupFailed = 0x04000003;
inline constexpr uint32_t alarmEvent = 0x11000008;
inline constexpr uint32_t motionEvent = 0x11000009;
inline constexpr uint32_t dayMap = 0x1100000A;
inline constexpr uint32_t userRights = 0x1100000B;
inline constexpr uint32_t health = 0x1100000C;
inline constexpr uint32_t logText = 0x1100000D;
inline constexpr uint32_t cfgLanguage = 0x03000000;
inline constexpr uint32_t cfgAdminPassword = 0x03000001;
inline constexpr uint32_t cfgCameraId = 0x03000019;
inline constexpr uint32_t cfgVideoFormat = 0x13000000;
inline constexpr uint32_t cfgVersionText = 0x13000002;
inline constexpr uint32_t cfgEventType = 0x13000010;
inline constexpr uint32_t cfgMotionArea = 0x13000019;
inline constexpr uint32_t cfgMonthlySchedule = 0x1300001C;
inline constexpr uint32_t cfgDdns = 0x13000021;
inline constexpr uint32_t cfgUserPassword = 0x13000022;
} // namespace code

inline void putWord(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 24));
}

inline uint32_t wordAt(const Bytes& b, size_t at)
{
    return static_cast<uint32_t>(b.at(at)) | (static_cast<uint32_t>(b.at(at + 1)) << 8) |
           (static_cast<uint32_t>(b.at(at + 2)) << 16) |
           (static_cast<uint32_t>(b.at(at + 3)) << 24);
}

// Header + body as the client frames it.
inline Bytes frame(uint32_t code, const Bytes& body = {}, std::optional<int32_t> length = {})
{
    Bytes out(6, 0xFF);
    out.push_back(0x55);
    out.push_back(0x55);
    putWord(out, code);
    putWord(out, ~code);
    putWord(out, static_cast<uint32_t>(length.value_or(static_cast<int32_t>(body.size()))));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes word(uint32_t v)
{
    Bytes out;
    putWord(out, v);
    return out;
}

// The 48-byte login body: user id in 16 bytes, then the 8-byte cipher block and
// 24 zero bytes.
inline Bytes loginBody(const std::string& user, const Bytes& block)
{
    Bytes body(48, 0);
    std::copy_n(user.begin(), std::min<size_t>(user.size(), 16), body.begin());
    std::copy_n(block.begin(), std::min<size_t>(block.size(), 32), body.begin() + 16);
    return body;
}

// "1234" under the key KORMEDAX, from `openssl enc -des-ecb -nopad`.
inline const Bytes kPassword1234 = {0x30, 0x7b, 0xb9, 0x48, 0x32, 0x8f, 0xbc, 0xf4};
// "1234" under the key ABCDEFGH, likewise.
inline const Bytes kPassword1234KeyAbcdefgh = {0x6f, 0xab, 0x1d, 0x8c, 0xc3, 0x1c, 0xf2, 0xbf};
// "secret" under KORMEDAX, likewise.
inline const Bytes kPasswordSecret = {0xac, 0x93, 0x23, 0x77, 0xb5, 0x99, 0x5a, 0x13};

struct Message {
    uint32_t code = 0;
    int32_t length = 0;
    Bytes header;
    Bytes body;
};

class RawClient {
public:
    explicit RawClient(uint16_t port, int receiveTimeoutSeconds = 10)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const timeval timeout{receiveTimeoutSeconds, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawClient() { close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return m_connected; }

    void close()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    bool send(const Bytes& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // Exactly n bytes, or fewer when the peer closed or the time-out passed.
    Bytes read(size_t n)
    {
        Bytes out(n);
        size_t done = 0;
        while (done < n) {
            const ssize_t got = ::recv(m_fd, out.data() + done, n - done, 0);
            if (got <= 0) {
                break;
            }
            done += static_cast<size_t>(got);
        }
        out.resize(done);
        return out;
    }

    // One message framed by its header's length (0 or less: no body).
    std::optional<Message> readMessage()
    {
        Message m;
        m.header = read(20);
        if (m.header.size() != 20) {
            return std::nullopt;
        }
        m.code = wordAt(m.header, 8);
        m.length = static_cast<int32_t>(wordAt(m.header, 16));
        if (m.length > 0) {
            m.body = read(static_cast<size_t>(m.length));
            if (m.body.size() != static_cast<size_t>(m.length)) {
                return std::nullopt;
            }
        }
        return m;
    }

    // True when the peer has closed: the next read gives end of stream, with
    // no byte before it. (Bounded by the receive time-out.)
    bool closedByPeer()
    {
        uint8_t byte = 0;
        return ::recv(m_fd, &byte, 1, 0) == 0;
    }

    bool login(const std::string& user = "admin", const Bytes& block = kPassword1234)
    {
        if (!send(frame(code::login, loginBody(user, block)))) {
            return false;
        }
        const auto reply = readMessage();
        return reply && reply->code == code::loginOk;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

} // namespace dvr::simtest
