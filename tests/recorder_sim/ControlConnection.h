#pragma once
// One control connection of the simulated recorder (base port + 17): reads the
// client's messages, records them, answers them as the configuration and the
// connection's script say, and sends events on request from the test.
//
// Threads: the connection owns one receiver thread. Its owner (RecorderSim)
// stops it with stop(): flag, shutdown() of the socket, join. Sends from the
// test thread (events, raw bytes) and from the receiver go through one send
// mutex, so a header and its body are never split by another message.

#include "tests/recorder_sim/RecorderConfig.h"
#include "tests/recorder_sim/SimSocket.h"
#include "tests/recorder_sim/SimState.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <span>
#include <set>
#include <thread>
#include <vector>

namespace dvr::sim {

class ControlConnection {
public:
    // `onFinished` runs on the receiver thread as its last act, after the
    // connection is closed; the owner uses it to reap the connection.
    ControlConnection(int number, Fd socket, SimState& state, ConnectionScript script,
                      std::function<void()> onFinished);
    ~ControlConnection();
    ControlConnection(const ControlConnection&) = delete;
    ControlConnection& operator=(const ControlConnection&) = delete;

    void start();
    void stop(); // flag, shutdown, join; safe to call twice

    int number() const { return m_number; }
    bool finished() const { return m_finished.load(); }
    bool loggedIn() const { return m_loggedIn.load(); }

    // One message, spoiled by the script's faults for its code like any reply.
    // False when the connection is gone (or a fault dropped it).
    bool send(uint32_t code, std::span<const uint8_t> body = {});
    // Bytes exactly as given.
    bool sendRaw(std::span<const uint8_t> bytes);
    // Closes the connection from the recorder's side.
    void drop();

private:
    enum class ReadResult { Message, Closed, TooLong };

    void run();
    ReadResult readMessage(ReceivedMessage& message, const RecorderConfig& config);
    bool handle(const ReceivedMessage& message, const RecorderConfig& config);
    bool onLogin(const Bytes& body, const RecorderConfig& config);
    bool onGroupEnd(const RecorderConfig& config);
    // Day search, playback start and stop, download end.
    bool onSearch(const ReceivedMessage& message, const RecorderConfig& config);
    bool sendLocked(uint32_t code, std::span<const uint8_t> body);
    const ReplyFault* takeFault(uint32_t code);

    const int m_number;
    Fd m_socket;
    SimState& m_state;
    const ConnectionScript m_script;
    std::function<void()> m_onFinished;

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_loggedIn{false};

    std::mutex m_sendMutex;
    std::vector<int> m_faultUses; // guarded by m_sendMutex

    // Receiver thread only.
    std::vector<SimMessage> m_group;
    bool m_cameraIdsRequested = false;
    int m_received = 0;
    // Channels the logged-in user may not see (from the account's rights;
    // "admin" sees every channel): their blocks are never asked for.
    std::set<int> m_hiddenChannels;
    int m_settingsRequests = 0;
};

} // namespace dvr::sim
