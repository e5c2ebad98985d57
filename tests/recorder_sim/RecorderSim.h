#pragma once
// A simulated recorder on loopback for the viewer's tests.
//
// It listens on base port P + 17 (the control connection), answers login, user
// rights, recorder information, camera titles, all settings, set groups, health
// and log requests from its RecorderConfig, sends alarm and motion events when
// the test asks, misbehaves as each connection's ConnectionScript says, and
// records every message it received.
//
// Live streams: it listens on P + 1 .. P + N as well (N = config.channels,
// except the channels in stream.closedChannels). Each stream connection sends
// one block per NEXT_LIVE_BLOCK token it receives (StreamConnection): a
// VolPrefix and frames of the channel's own picture (makeChannelPicture of
// channel c - 1: a key frame, then P_Skip frames), time stamps advancing from
// stream.startSeconds, paced in real time at the rate the frame headers state.
// CMD_CHANNEL_MASK on the control side stops the channels whose bit is clear
// (their requests wait); CMD_VIEW_FULL_FRAME 0 makes every block one key frame
// (the key frames only, at their own pace), 1 full blocks again; a login
// resets both. Faults are scripted per channel (stream.faults). streamLog()
// tells what each stream connection received and sent.
//
// Remote search: CMD_SEARCH_DAY is answered with the day map of the scripted
// calendar (config.search); CMD_PLAYBACK_START starts a playback from the
// requested time (or is refused on script), answered per NEXT_PLAYBACK_BLOCK
// on each stream connection; CMD_DOWNLOAD_END sets its end, and once every
// channel taking part has passed it, RSP_PLAYBACK_END goes to the connection
// that started it; CMD_PLAYBACK_STOP ends it.
//
//     dvr::sim::RecorderConfig config;            // admin/1234 and user/1111, 4 channels
//     config.channels = 8;
//     dvr::sim::RecorderSim sim(config);
//     ASSERT_TRUE(sim.start());                   // picks a free base port
//     connectViewer("127.0.0.1", sim.basePort(), "admin", "1234");
//     auto info = sim.waitForCommand(dvr::sim::CMD_GET_DVR_INFO, 5s);
//     ASSERT_TRUE(info);
//     sim.sendAlarm(0x5);                         // to every logged-in connection
//     sim.stop();                                 // or let the destructor do it
//
// Sound: the UDP audio port P + 18 and talk port P + 19 (SimAudio). After
// CMD_AUDIO_ON the recorder sends the channel's sound as 1536-byte G.723
// datagrams, paced at config.audio.datagramInterval, to wherever the viewer's
// datagram on P + 18 came from; CMD_AUDIO_OFF ends it. What arrives on P + 19
// is logged (audio().talkReceived()).
//
// Connections are numbered 1, 2, ... in the order they are accepted; several
// may be open at once (the live view and the search window each have one).
// Every received message is recorded with its connection number, code, declared
// length, body, header checks and arrival time.
//
// Threads: one accept thread, one receiver thread per connection and the audio
// thread, all owned
// by this object. A connection that the peer closes is joined and freed by the
// accept thread at once; stop() sets the stop flag, shuts the sockets down and
// joins every thread. The public functions may be called from any thread.

#include "tests/recorder_sim/ControlConnection.h"
#include "tests/recorder_sim/MessageLog.h"
#include "tests/recorder_sim/RecorderConfig.h"
#include "tests/recorder_sim/SimCodes.h"
#include "tests/recorder_sim/SimSocket.h"
#include "tests/recorder_sim/SimState.h"
#include "tests/recorder_sim/StreamConnection.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace dvr::sim {

class RecorderSim {
public:
    explicit RecorderSim(RecorderConfig config = {});
    ~RecorderSim();
    RecorderSim(const RecorderSim&) = delete;
    RecorderSim& operator=(const RecorderSim&) = delete;

    // Binds the control port and starts accepting. With basePort 0 in the
    // configuration a free base port is chosen. False when the port cannot be
    // bound (or start was called before).
    bool start();
    // Stops accepting, closes every connection and joins every thread.
    void stop();
    bool running() const { return m_running.load(); }

    uint16_t basePort() const { return m_basePort; }
    uint16_t controlPort() const { return static_cast<uint16_t>(m_basePort + 17); }

    // --- configuration (takes effect for the next message handled) ---
    RecorderConfig config() const;
    void configure(const std::function<void(RecorderConfig&)>& change);
    // The script of connection `connection` (1 = first accepted); set it before
    // that connection is made. Connections without one use the default script.
    void setConnectionScript(int connection, ConnectionScript script);
    void setDefaultScript(ConnectionScript script);
    // A set group holding `code` is answered RSP_GROUP_FAILED naming it.
    void setSettingFailure(uint32_t code, bool fail = true);

    // --- what the recorder received ---
    std::vector<ReceivedMessage> received() const;
    size_t receivedCount() const; // a mark for the `from` argument below
    std::vector<uint32_t> receivedCodes(int connection = 0) const; // 0 = all connections
    size_t countOf(uint32_t code) const;
    // The set groups received, in order, with the answer each got.
    std::vector<AnsweredGroup> answeredGroups() const;
    // The first message with `code` at index `from` or later, waiting up to `limit`.
    std::optional<ReceivedMessage> waitForCommand(uint32_t code, std::chrono::milliseconds limit,
                                                  size_t from = 0) const;
    bool waitForCommandCount(uint32_t code, size_t count, std::chrono::milliseconds limit,
                             size_t from = 0) const;
    // The text log: a line for each CMD_VIEW_FULL_FRAME ("CMD_VIEW_FULL_FRAME 0")
    // and CMD_CHANNEL_MASK ("CMD_CHANNEL_MASK 0x00000002") the recorder took.
    std::vector<std::string> textLog() const;
    size_t textLogSize() const; // a mark for the `from` argument below
    bool waitForTextLine(const std::string& line, std::chrono::milliseconds limit,
                         size_t from = 0) const;

    // --- connections ---
    int connectionsAccepted() const;
    int openConnections() const;
    int loggedInConnections() const;
    bool connectionClosed(int connection) const;
    bool waitForConnections(int count, std::chrono::milliseconds limit) const;
    bool waitForLogins(int count, std::chrono::milliseconds limit) const; // logins ever accepted
    bool waitForClosed(int connection, std::chrono::milliseconds limit) const;

    // --- live streams ---
    const StreamLog& streamLog() const { return m_state.streamLog(); }
    uint32_t channelMask() const { return m_state.channelMask(); }
    bool fullFrame() const { return m_state.fullFrame(); }
    // The remote search: the playback or download the recorder runs (its
    // requests and blocks are in streamLog()).
    const PlaybackState& playback() const { return m_state.playback(); }
    // Closes every open stream connection of channel c from the recorder's side.
    bool dropStream(int channel);

    // --- UDP audio (base port + 18) and talk (base port + 19) ---
    // After CMD_AUDIO_ON the recorder sends that channel's sound (SimG723's
    // channelCodes) to the source of the viewer's datagram on the audio port.
    SimAudio& audio() { return m_audio; }
    const SimAudio& audio() const { return m_audio; }

    // --- what the recorder sends on its own ---
    // RSP_ALARM_EVENT / RSP_MOTION_EVENT with the channel mask (bit 0 = channel 1)
    // to every logged-in connection; the number of connections it reached.
    int sendAlarm(uint32_t mask);
    int sendMotion(uint32_t mask);
    int sendToLoggedIn(uint32_t code, std::span<const uint8_t> body = {});
    // One message or raw bytes on one connection; false when it is not open.
    bool sendMessage(int connection, uint32_t code, std::span<const uint8_t> body = {});
    bool sendRaw(int connection, std::span<const uint8_t> bytes);
    // Closes one connection from the recorder's side.
    bool dropConnection(int connection);

private:
    bool bindListeners(const RecorderConfig& config, uint16_t base);
    void acceptLoop();
    void accept();
    void acceptStream(int channel);
    void reapFinished();
    void wake();
    std::shared_ptr<ControlConnection> find(int connection) const;
    std::vector<std::shared_ptr<ControlConnection>> snapshot() const;

    SimState m_state;
    SimAudio m_audio;
    uint16_t m_basePort = 0;
    Fd m_listener;
    std::vector<std::pair<int, Fd>> m_streamListeners; // (channel, listener)
    Fd m_wake; // eventfd: a connection finished, or stop
    std::thread m_acceptThread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    bool m_started = false;

    mutable std::mutex m_connectionsMutex;
    std::vector<std::shared_ptr<ControlConnection>> m_connections;
    std::vector<std::shared_ptr<StreamConnection>> m_streams;
    int m_nextNumber = 1; // accept thread only
};

} // namespace dvr::sim
