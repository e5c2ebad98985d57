#pragma once
// A small scripted recorder on loopback for the connection's unit tests: it
// listens on base port + 17, answers login, rights and recorder information as
// its script says, records what it received, and sends whatever bytes the test
// hands it (well-formed messages or broken ones). Its frames are laid out by
// hand here, not with the viewer's protocol code.
//
// Threads: one accept thread and one reader thread per accepted connection,
// all joined by the destructor. Every public function may be called from the
// test thread while they run.

#include "platform/net/TcpListener.h"
#include "platform/net/TcpSocket.h"
#include "tests/fixtures/LittleEndian.h"
#include "viewer/protocol/CommandCode.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace dvr::test {

using Bytes = std::vector<uint8_t>;

// A control message as the recorder frames it; `declared` overrides the length field.
inline Bytes wireMessage(uint32_t code, const Bytes& body = {},
                         std::optional<int32_t> declared = std::nullopt)
{
    // Sized at once: GCC 12 at -O3 takes an insert behind 20 bytes for an overflow.
    Bytes out(20 + body.size(), 0xFF);
    out[6] = 0x55;
    out[7] = 0x55;
    storeLE32(out, 8, code);
    storeLE32(out, 12, ~code);
    storeLE32(out, 16, static_cast<uint32_t>(declared.value_or(static_cast<int32_t>(body.size()))));
    std::copy(body.begin(), body.end(), out.begin() + 20);
    return out;
}

inline Bytes le32(uint32_t value)
{
    Bytes out(4);
    storeLE32(out, 0, value);
    return out;
}

// The 36-byte recorder information: model word and version text.
inline Bytes dvrInfoBody(uint32_t model, const std::string& version)
{
    Bytes out(36, 0);
    storeLE32(out, 0, model);
    std::memcpy(out.data() + 4, version.data(), std::min<size_t>(version.size(), 32));
    return out;
}

// The 20-byte rights record: flags, logout code, hidden channels (bit 0 = channel 1).
inline Bytes rightsBody(uint8_t setup, uint8_t search, uint8_t ptz, uint8_t logoutCode,
                        uint16_t hidden = 0)
{
    Bytes out(20, 0);
    out[0] = setup;
    out[1] = search;
    out[2] = ptz;
    out[3] = logoutCode;
    for (int c = 0; c < 16; ++c)
        out[static_cast<size_t>(4 + c)] = (hidden >> c) & 1;
    return out;
}

struct PeerMessage {
    int connection = 0;
    uint32_t code = 0;
    int32_t declaredLength = 0;
    Bytes body;
    std::chrono::steady_clock::time_point time;
};

// How the scripted recorder answers the login chain.
struct PeerScript {
    uint32_t loginAnswer = RSP_LOGIN_OK; // 0: no answer at all
    bool dropOnLogin = false;            // close the connection when the login arrives
    Bytes beforeLoginAnswer;             // raw bytes sent just before the answer
    Bytes rights = rightsBody(0, 0, 0, 0);
    bool answerDvrInfo = true;
    Bytes dvrInfo = dvrInfoBody(4, "1.5.7");
};

class ScriptedRecorder {
public:
    using Script = PeerScript;

    explicit ScriptedRecorder(Script script = {}) : m_script(std::move(script))
    {
        auto listened = net::TcpListener::listen(net::Endpoint::loopback(0));
        if (!listened)
            return;
        m_listener = std::move(listened.socket);
        m_acceptThread = std::thread([this] { acceptLoop(); });
    }

    ~ScriptedRecorder()
    {
        if (m_listener)
            m_listener->stop();
        if (m_acceptThread.joinable())
            m_acceptThread.join();
        std::vector<std::shared_ptr<Connection>> connections;
        {
            std::lock_guard lock(m_mutex);
            connections = m_connections;
        }
        for (auto& connection : connections)
            connection->socket->shutdown();
        for (auto& connection : connections) {
            if (connection->reader.joinable())
                connection->reader.join();
        }
    }

    bool listening() const { return m_listener != nullptr; }
    int32_t basePort() const { return m_listener ? m_listener->port() - 17 : 0; }

    void setScript(Script script)
    {
        std::lock_guard lock(m_mutex);
        m_script = std::move(script);
    }

    std::vector<PeerMessage> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

    std::vector<uint32_t> codes() const
    {
        std::vector<uint32_t> out;
        for (const PeerMessage& message : received())
            out.push_back(message.code);
        return out;
    }

    size_t countOf(uint32_t code) const
    {
        size_t n = 0;
        for (const PeerMessage& message : received())
            n += message.code == code;
        return n;
    }

    bool waitForCode(uint32_t code, size_t times = 1,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] {
            size_t n = 0;
            for (const PeerMessage& message : m_received)
                n += message.code == code;
            return n >= times;
        });
    }

    int accepted() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_connections.size());
    }

    // The latest connection has been closed by the viewer (its reader saw the end).
    bool waitForClosed(std::chrono::milliseconds limit = std::chrono::seconds(10)) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] {
            return !m_connections.empty() && m_connections.back()->closed.load();
        });
    }

    bool latestClosed() const
    {
        std::lock_guard lock(m_mutex);
        return !m_connections.empty() && m_connections.back()->closed.load();
    }

    // Raw bytes on the latest connection.
    bool sendRaw(const Bytes& bytes)
    {
        auto connection = latest();
        return connection && connection->socket->sendAll(net::ByteView(bytes)) == net::NetResult::ok;
    }

    bool send(uint32_t code, const Bytes& body = {}) { return sendRaw(wireMessage(code, body)); }

    // Bytes in pieces with a pause between them (a header split over several reads).
    bool sendInPieces(const Bytes& bytes, const std::vector<size_t>& pieces,
                      std::chrono::milliseconds gap)
    {
        size_t at = 0;
        for (size_t piece : pieces) {
            const size_t n = std::min(piece, bytes.size() - at);
            if (!sendRaw(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at + n))))
                return false;
            at += n;
            std::this_thread::sleep_for(gap);
        }
        return at == bytes.size() ||
               sendRaw(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end()));
    }

    void dropLatest()
    {
        if (auto connection = latest())
            connection->socket->shutdown();
    }

    // Joins the readers of the connections that have ended and forgets them
    // and everything received, so a recorder that serves many connections one
    // after another (a fuzz run's) stays small. Connections still open stay.
    void forgetEnded()
    {
        std::vector<std::shared_ptr<Connection>> ended;
        {
            std::lock_guard lock(m_mutex);
            auto open = std::stable_partition(m_connections.begin(), m_connections.end(),
                                              [](const auto& c) { return !c->closed.load(); });
            ended.assign(open, m_connections.end());
            m_connections.erase(open, m_connections.end());
            m_received.clear();
        }
        for (auto& connection : ended) {
            if (connection->reader.joinable())
                connection->reader.join();
        }
    }

private:
    struct Connection {
        int number = 0;
        std::unique_ptr<net::TcpSocket> socket;
        std::thread reader;
        std::atomic<bool> closed{false};
    };

    std::shared_ptr<Connection> latest() const
    {
        std::lock_guard lock(m_mutex);
        return m_connections.empty() ? nullptr : m_connections.back();
    }

    void acceptLoop()
    {
        for (;;) {
            auto accepted = m_listener->accept();
            if (!accepted)
                return;
            auto connection = std::make_shared<Connection>();
            connection->socket = std::move(accepted.socket);
            {
                std::lock_guard lock(m_mutex);
                connection->number = static_cast<int>(m_connections.size()) + 1;
                m_connections.push_back(connection);
            }
            connection->reader = std::thread([this, connection] { readLoop(*connection); });
            m_changed.notify_all();
        }
    }

    void readLoop(Connection& connection)
    {
        for (;;) {
            uint8_t header[20];
            if (connection.socket->receiveExact(header) != net::NetResult::ok)
                break;
            PeerMessage message;
            message.connection = connection.number;
            message.code = header[8] | header[9] << 8 | header[10] << 16 |
                           static_cast<uint32_t>(header[11]) << 24;
            message.declaredLength = static_cast<int32_t>(
                header[16] | header[17] << 8 | header[18] << 16 |
                static_cast<uint32_t>(header[19]) << 24);
            if (message.declaredLength > (1 << 20))
                break;
            if (message.declaredLength > 0) {
                message.body.resize(static_cast<size_t>(message.declaredLength));
                if (connection.socket->receiveExact(message.body) != net::NetResult::ok)
                    break;
            }
            message.time = std::chrono::steady_clock::now();
            Script script;
            {
                std::lock_guard lock(m_mutex);
                m_received.push_back(message);
                script = m_script;
            }
            m_changed.notify_all();
            answer(connection, message.code, script);
        }
        // Done reading: later sends from the test get notOpen, and the
        // descriptor goes back at once (the tests count descriptors).
        connection.socket->close();
        connection.closed.store(true);
        m_changed.notify_all();
    }

    void answer(Connection& connection, uint32_t code, const Script& script)
    {
        net::TcpSocket& socket = *connection.socket;
        switch (code) {
        case CMD_LOGIN:
            if (script.dropOnLogin) {
                socket.shutdown();
                return;
            }
            if (!script.beforeLoginAnswer.empty())
                socket.sendAll(net::ByteView(script.beforeLoginAnswer));
            if (script.loginAnswer != 0)
                socket.sendAll(net::ByteView(wireMessage(script.loginAnswer)));
            break;
        case CMD_GET_USER_RIGHTS:
            socket.sendAll(net::ByteView(wireMessage(RSP_USER_RIGHTS, script.rights)));
            break;
        case CMD_GET_DVR_INFO:
            if (script.answerDvrInfo)
                socket.sendAll(net::ByteView(wireMessage(RSP_DVR_INFO, script.dvrInfo)));
            break;
        default:
            break;
        }
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    Script m_script;
    std::vector<PeerMessage> m_received;
    std::vector<std::shared_ptr<Connection>> m_connections;
    std::unique_ptr<net::TcpListener> m_listener;
    std::thread m_acceptThread;
};

} // namespace dvr::test
