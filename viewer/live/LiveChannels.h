#pragma once
// The live channels of one recorder connection: the stream connections to
// base port P + 1 .. P + N, one stream thread each (LiveStream), the channels'
// shown flags, the layout number the captions carry and the local settings the
// threads read. The live view (LiveView, the connection's ChannelOpener) calls
// it at the hand-over after the recorder's information and the camera-title
// request (OpenChannels), at each layout change (ApplyLayout), after the local
// settings dialog (SendViewFrameFlag) and in Disconnect (Stop, then Join once
// the connection has shut the sockets down).
//
//     LiveChannels live(timing);
//     live.setSink(c, &window[c]);              // 1..16, the panes
//     live.setViewSource(&source);              // event icons, camera titles
//     live.setRecorder(&recorder);
//     live.setListener(&listener);
//     live.setControlSender([&](const Message& m) { return connection.sendCommand(m); });
//     live.setLocalSettings(ini);
//     // receiver thread, once N is known:
//     auto result = live.OpenChannels(session,
//         [&](int offset) { ...ConnectSocket(offset) into the connection's slot... },
//         [&] { return connection.stopRequested(); });
//     if (!result.ok()) ...the connection is torn down (posted to the UI thread)...
//     live.SendViewFrameFlag(true);
//     // UI thread:
//     live.ApplyLayout(layoutState.OnSplit(4, context));
//     live.Stop(); ... live.Join();           // Disconnect
//
// Threads:
//  - set-up calls: the UI thread, while no channel is open.
//  - OpenChannels: one thread (the control receiver), never at the same time
//    as Join; it may run while the UI thread calls Stop, which makes it give
//    up at the next channel.
//  - ApplyLayout, setLocalSettings, Stop, Join: the UI thread.
//  - SendViewFrameFlag: the UI thread or the receiver.
//  - The stream threads talk to their owner only through the listener, the
//    sinks, the view source and the recorder, whose calls never wait on the UI
//    thread; no stream thread stops or joins anything.
// Join: stop flags, shutdown() of every stream socket (which wakes a blocked
// receive), join every thread. The sockets belong to the caller of
// OpenChannels (the connection's slots), who closes and frees them after Join
// has returned. Nothing of a connection outlives Join; the next OpenChannels
// starts afresh.

#include "media/IniSettings.h"
#include "platform/net/NetResult.h"
#include "platform/net/TcpSocket.h"
#include "viewer/live/LayoutState.h"
#include "viewer/live/LiveSession.h"
#include "viewer/live/LiveStream.h"
#include "viewer/live/LiveStreamContext.h"
#include "viewer/live/LiveTiming.h"
#include "viewer/protocol/Message.h"

#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace dvr {

class LiveChannelsListener;
class LiveRecorder;
class LiveViewSource;
class LiveVideoSink;

// Event log lines of the opening.
inline constexpr const char* kStreamSocketError = "Stream Socket Error";
inline constexpr const char* kStreamSocketSendError = "Stream Socket Send Error";

struct LiveOpenResult {
    int failedChannel = 0; // 0: every channel opened; else the channel that failed
    bool ok() const { return failedChannel == 0; }
};

class LiveChannels {
public:
    // Makes a blocking TCP connection to P + portOffset of the recorder and
    // keeps it until Join has returned, or gives null after reporting the
    // failure ("Connect Fail.").
    using Connector = std::function<net::TcpSocket*(int portOffset)>;
    // Sends one message on the control socket.
    using ControlSender = std::function<net::NetResult(const Message& message)>;

    explicit LiveChannels(LiveTiming timing = {});
    // Stop and Join.
    ~LiveChannels();
    LiveChannels(const LiveChannels&) = delete;
    LiveChannels& operator=(const LiveChannels&) = delete;

    // --- set-up: UI thread, while no channel is open; all may be null ---
    void setSink(int channel, LiveVideoSink* sink); // 1..16
    void setViewSource(LiveViewSource* source);
    void setRecorder(LiveRecorder* recorder);
    void setListener(LiveChannelsListener* listener);
    void setControlSender(ControlSender sender);

    // OSD, VIEWFRAME and FONTCOLOR; UI thread, at any time (start-up and after
    // the local settings dialog). The threads take them per block.
    void setLocalSettings(const IniSettings& settings);

    // The hand-over once the channel count N is known: marks channels 1..N
    // shown (the panes keep their layout), then for c = 1..N connects P + c,
    // starts the channel's thread, waits channelOpenGap and asks for the
    // first block (not for a channel hidden from the user). A channel that
    // cannot be connected ("Stream Socket Error") or asked ("Stream Socket
    // Send Error") ends the opening; its number is the result, and the owner
    // then tears the whole connection down (for channel 1 as for any other).
    // `cancelled` turning true (Disconnect during the opening) ends it too,
    // with the channel that was next. Runs on the control receiver thread.
    LiveOpenResult OpenChannels(const LiveSession& session, const Connector& connect,
                                   const std::function<bool()>& cancelled = {});

    // CMD_VIEW_FULL_FRAME with 0 when VIEWFRAME is "0", else 1, when connected.
    void SendViewFrameFlag(bool connected);

    // Carries out the stream side of a layout change: the layout number, the
    // shown flags, a block request for each listed channel that has a stream
    // and is not hidden from the user, then the control messages in order.
    // Nothing for an outcome that laid no layout.
    void ApplyLayout(const LayoutOutcome& outcome);

    // Disconnect: clears the shown flags and sets every thread's stop flag;
    // an opening in progress gives up. The sockets stay open.
    void Stop();
    // After the other threads of the connection have been woken: stop flags,
    // shutdown of every stream socket, join, close. Also ends an opening
    // that is still waiting between two channels.
    void Join();

    // --- state (any thread) ---
    bool channelShown(int channel) const { return m_context.isShown(channel); }
    int layout() const { return m_context.layout.load(); }
    // Channels whose thread is still running.
    int runningStreams() const;
    bool streamRunning(int channel) const;
    // Why a channel's thread ended (Stopped while it runs or never ran).
    StreamEnd streamEnd(int channel) const;

private:
    void sendControl(const Message& message);
    // Waits the gap between two channels; false when the opening must end.
    bool waitGap(const std::function<bool()>& cancelled);
    LiveStream* stream(int channel) const; // with m_streamsMutex held

    LiveStreamContext m_context;
    ControlSender m_sendControl;

    mutable std::mutex m_streamsMutex; // guards m_streams and m_stopping
    std::array<std::unique_ptr<LiveStream>, 17> m_streams; // [1..16]
    bool m_stopping = false;
    std::condition_variable m_stopWake; // wakes the opening's gap
};

} // namespace dvr
