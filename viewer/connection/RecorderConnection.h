#pragma once
// The main window's connection to one recorder: the control socket (base port
// P + 17), the control receiver thread with its reply dispatcher, the login
// chain, the hand-over to the live channels, and Disconnect. It owns the socket
// slots of the connection (stream sockets 1..16, UDP audio P + 18, UDP talk
// P + 19) that the live channels and the audio fill through ChannelOpener.
//
//     RecorderConnection connection(view);          // view: the main window
//     connection.setChannelOpener(&liveChannels);   // optional hooks
//     connection.setDisconnectSteps(&window);
//     if (connection.canConnect()) {                // CONNECT
//         ...run the address book...
//         connection.Connect(chosenEntry);
//     }
//     connection.Disconnect();                      // DISCON; timer 962 later
//     connection.FinishDisconnect();                //   calls this
//
// Threads:
// - UI thread: every public operation except where noted. Connect and
//   Reconnect block for the name look-up and the control connect (at most
//   ViewerTiming::connectLimit); Disconnect blocks for its pauses (about
//   0.6 s + 50 ms per socket, and 0.5 s more with the health window shown).
// - Control receiver thread (one per connection, started by Connect/Reconnect):
//   reads the control socket, runs the login chain and the hand-over
//   (ChannelOpener::openChannels) and dispatches replies and events; it talks
//   to the window only through ConnectionView, whose calls never wait.
// - sendCommand and ConnectSocket may be called from the UI thread and the
//   receiver thread (ConnectSocket also from the channel opener there).
//   Messages never interleave: each goes out whole under its socket's lock.
// Stopping: the UI thread sets the stop flag, shuts the sockets down (which
// wakes every blocked receive), joins the receiver, lets the hooks join their
// threads, and only then closes and frees the sockets. A teardown that the
// receiver itself starts (refused login, full connection, refused model, no
// answer) shuts the control socket down and ends the thread; the next
// Connect, Reconnect, Disconnect or the destructor joins it. A control
// connection that ends on its own while the live view is open (the recorder
// closed it or went away) is reported through ConnectionView::connectionLost;
// the window then runs ConnectionLost, Disconnect's steps, on the UI thread.
// No thread joins itself.
//
// Nothing here logs a password, a password block or a login body.

#include "media/IniSettings.h"
#include "platform/net/NetResult.h"
#include "platform/net/TcpSocket.h"
#include "platform/net/UdpSocket.h"
#include "viewer/connection/ChannelOpener.h"
#include "viewer/protocol/ConnectInfo.h"
#include "viewer/connection/ConnectionState.h"
#include "viewer/connection/ConnectionView.h"
#include "viewer/connection/DisconnectSteps.h"
#include "viewer/protocol/Message.h"
#include "viewer/connection/ViewerTiming.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

namespace dvr {

// Port offsets from the recorder's base port P.
inline constexpr int kControlPortOffset = 17;
inline constexpr int kAudioPortOffset = 18;
inline constexpr int kTalkPortOffset = 19;

enum class ConnectResult {
    Ignored, // the guard refused: searching, connected or already connecting
    Failed,  // the control connection could not be made; the window is idle again
    Started, // connected; the login runs on the receiver thread
};

enum class SetupRequestResult {
    NotConnected,
    NotAuthorized, // the window shows "User is not authorized."
    Sent,
};

class ControlReceiver;

class RecorderConnection {
public:
    explicit RecorderConnection(ConnectionView& view, ViewerTiming timing = {});
    // Stops the receiver (shutdown, join), lets the channel opener and the
    // audio join their threads, and closes every socket. The view and the
    // hooks must still exist; Disconnect first for the orderly steps.
    ~RecorderConnection();
    RecorderConnection(const RecorderConnection&) = delete;
    RecorderConnection& operator=(const RecorderConnection&) = delete;

    // --- set-up: UI thread, while no connection runs; hooks may be null ---
    void setChannelOpener(ChannelOpener* opener);
    void setDisconnectSteps(DisconnectSteps* steps);
    // Keeps VIEWALARM, VIEWMOTION and VIEWFRAME; UI thread, at any time
    // (start-up and after the local settings dialog).
    void setLocalSettings(const IniSettings& settings);

    const ViewerTiming& timing() const { return m_timing; }
    ConnectionState& state() { return m_state; }
    const ConnectionState& state() const { return m_state; }

    // --- operations: UI thread ---
    // The CONNECT guard: not while the remote search owns the recorder, while
    // connected (including the 2 s of closing) or while connecting.
    bool canConnect() const;
    // Connect with the entry the address book returned: resolve the host (IPv4,
    // the last address of the look-up; `host` becomes that dotted text), connect
    // the control socket, start the receiver, send CMD_LOGIN.
    ConnectResult Connect(const ConnectInfo& info);
    // The same with the stored entry and without the address book (the remote
    // search closing): hides the remote search, keeps liveOpen, starts timer 964
    // after the login request. Ignored while connected or connecting.
    ConnectResult Reconnect();
    // DISCON, POWER, the inactivity timer, Remote Search: the steps of
    // Disconnect (see the .cpp) ending with timer 962. While an attempt is
    // still connecting it cancels that attempt instead. Does nothing while
    // idle or while closing.
    void Disconnect();
    // Timer 962: connected and connecting cleared; the window then shows the
    // no-signal pictures and refreshes its controls.
    void FinishDisconnect();
    // The control connection of the open live view ended on its own
    // (ConnectionView::connectionLost): Disconnect's steps, with "Connection
    // Lost." as status text and event log line, then timer 962 as after
    // DISCON. Nothing when Disconnect has run since (DISCON, POWER, the
    // log-out or the next connection came first). No reconnect follows.
    void ConnectionLost();
    // The stream of `channel` ended on its own while the live view is open
    // (ConnectionView::streamLost): the channel is named in the event log
    // ("Stream Lost CH2") when timer 963 calls ReportLostStreams, unless the
    // whole connection has gone by then.
    void StreamLost(int channel);
    void ReportLostStreams();

    // A blocking TCP connection to P + `portOffset` of the resolved host
    // within ViewerTiming::connectLimit, or null after reporting the failure
    // ("Connect Fail." as status text, event log line and message box; "Socket
    // Create Fail." when no socket can be made). UI or receiver thread.
    std::unique_ptr<net::TcpSocket> ConnectSocket(int portOffset);

    // Sends one message on the control socket (header and body together).
    // notOpen when there is no control socket. UI or receiver thread.
    net::NetResult sendCommand(const Message& message);

    // REMOTE_SETUP: asks for every setting; takeSetupComplete() turns true
    // when the last one has arrived. Also stops timer 966 when armed.
    SetupRequestResult RequestAllSettings();

    // CMD_VIEW_FULL_FRAME from VIEWFRAME, while connected.
    void SendViewFrameFlag();

    // --- the current connection (any thread) ---
    ConnectInfo connectInfo() const; // host is the dotted address once resolved
    std::string host() const;
    std::string resolvedHost() const;
    int32_t basePort() const;
    // Disconnect (or the destructor) has asked the threads to stop.
    bool stopRequested() const { return m_controlStop.load() != 0; }

    // --- socket slots (m_sockets of the main window) ---
    // Filled by the channel opener on the receiver thread; read by the stream,
    // audio and talk code on any thread. A pointer stays valid until the
    // connection frees the slot, which happens only after joinChannels and
    // joinAudio have returned.
    void setStreamSocket(int channel, std::unique_ptr<net::TcpSocket> socket); // 1..16
    net::TcpSocket* streamSocket(int channel) const;
    void setAudioSocket(std::unique_ptr<net::UdpSocket> socket);
    net::UdpSocket* audioSocket() const;
    void setTalkSocket(std::unique_ptr<net::UdpSocket> socket);
    net::UdpSocket* talkSocket() const;

private:
    friend class ControlReceiver;

    struct LocalTexts {
        std::string viewAlarm;
        std::string viewMotion;
        std::string viewFrame;
    };

    ConnectResult startConnection(ConnectInfo info, bool reconnect);
    // Disconnect's steps on an open live view, telling the user `text`.
    void closeLiveView(const char* text);
    // Open and not closing: what a lost stream or control connection needs.
    bool liveViewOpen() const;
    void cancelAttempt();
    void joinReceiver();
    // Joins a receiver that ended on its own and frees what the last attempt left.
    void releaseConnection();
    // Shuts every socket down (pausing after each when asked), joins the
    // receiver and the hooks' threads, then frees the sockets.
    void shutDownAndFree(bool pauses);
    void pause(std::chrono::milliseconds duration) const;
    void writeLog(const std::string& text);
    void reportConnectFail();
    LocalTexts localTexts() const;
    net::TcpSocket* controlSocket() const;

    // Login chain, on the receiver thread. False when the attempt has ended.
    bool OnLoginReply(CommandCode code, bool adminUser);
    void OnUserRights(std::span<const uint8_t> body);
    bool OnDvrInfo(std::span<const uint8_t> body);
    void RequestUserRights();
    void RequestDvrInfo();
    // The hand-over after the recorder's information: camera titles, the
    // channel opener, then the live view is open (or torn down).
    void OpenChannels();
    // A refusal: the control socket is shut down, the status text set, and
    // the attempt is over.
    void endAttempt(const char* statusText);
    // No answer, a dropped connection or a protocol error before the hand-over.
    void failAttempt();

    ConnectionView& m_view;
    const ViewerTiming m_timing;
    ConnectionState m_state;

    // Hooks: set on the UI thread while no receiver runs.
    ChannelOpener* m_opener = nullptr;
    DisconnectSteps* m_steps = nullptr;

    mutable std::mutex m_infoMutex; // guards m_info, m_resolvedHost, m_localTexts
    ConnectInfo m_info;
    std::string m_resolvedHost;
    LocalTexts m_localTexts;

    // Slots by port offset: [1..16] streams, [17] control. The control slot is
    // replaced only on the UI thread while no receiver runs.
    mutable std::mutex m_socketMutex; // guards the slots, not the sockets
    std::array<std::unique_ptr<net::TcpSocket>, 18> m_tcpSockets;
    std::unique_ptr<net::UdpSocket> m_audioSocket; // P + 18
    std::unique_ptr<net::UdpSocket> m_talkSocket;  // P + 19

    std::atomic<int> m_controlStop{0}; // 2: Disconnect asked the threads to stop
    std::atomic<bool> m_handOverBegun{false};
    bool m_closing = false; // UI thread: Disconnect ran, timer 962 not yet
    uint32_t m_lostStreams = 0; // UI thread: bit c - 1, streams ended, not yet named
    std::unique_ptr<ControlReceiver> m_receiver;
    std::thread m_receiverThread; // UI thread starts and joins it
};

} // namespace dvr
