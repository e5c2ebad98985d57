#pragma once
// The live view of the main window without its windows: the live channels
// (stream threads), the split layout, the local recording and the PTZ and
// preset keys, joined to the recorder connection.
//
//  - As the connection's ChannelOpener it opens the channels at the hand-over
//    (stream sockets P + 1 .. P + N into the connection's slots, one stream
//    thread each, the first block requests, then the UDP audio socket P + 18
//    with its opening datagram and the talk socket P + 19), stops them in
//    Disconnect and joins them once the connection has shut the sockets down.
//  - The layout, record and PTZ operations of the window's buttons take the
//    connection's state for their checks, carry out what they send (through
//    the control sender) and return what the window must do with its panes,
//    message boxes, timers and check boxes.
//  - The window's DisconnectSteps call StopRecording and ReapplyLayout.
//
//     LiveView live(window);                        // window: the ConnectionView
//     RecorderConnection connection(window);        // after it: destroyed first
//     live.setControlSender([&](const Message& m) { return connection.sendCommand(m); });
//     live.setSink(c, &pane[c]);  live.setLocalSettings(ini);
//     connection.setChannelOpener(&live);
//
// Threads: openChannels runs on the control receiver thread; every other call
// on the UI thread (stopChannels and joinChannels from Disconnect). The stream
// threads read the event icons and camera titles from the connection's state
// (its own locks) and report through the view, whose calls never wait.

#include "media/IniSettings.h"
#include "viewer/connection/ChannelOpener.h"
#include "viewer/connection/ConnectionState.h"
#include "viewer/connection/ConnectionView.h"
#include "viewer/live/LayoutState.h"
#include "viewer/live/LiveChannels.h"
#include "viewer/live/LiveChannelsListener.h"
#include "viewer/live/LiveRecorder.h"
#include "viewer/live/LiveViewSource.h"
#include "viewer/live/PtzKeys.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace dvr {

// Event log lines of the UDP sockets of the opening.
inline constexpr const char* kUdpSocket18Error = "Udp Socket18 Error";
inline constexpr const char* kUdpSocket19Error = "Udp Socket19 Error";

class LiveView : public ChannelOpener, private LiveViewSource, private LiveChannelsListener {
public:
    explicit LiveView(ConnectionView& view, LiveTiming timing = {});
    // Stops and joins the stream threads (the connection, destroyed first,
    // has normally done so already).
    ~LiveView() override;
    LiveView(const LiveView&) = delete;
    LiveView& operator=(const LiveView&) = delete;

    // --- set-up: UI thread, while no connection runs ---
    void setSink(int channel, LiveVideoSink* sink); // 1..16
    void setControlSender(LiveChannels::ControlSender sender);
    // Called on the receiver thread once the talk socket is open: the
    // microphone capture of the talk path starts there.
    void setMicrophoneStart(std::function<void()> start);
    // Where a stream thread's end is logged (a line of text, any thread);
    // standard error when not set.
    void setStreamLog(std::function<void(const std::string&)> log);

    // OSD, VIEWFRAME, FONTCOLOR and RECDIR; UI thread, at any time.
    void setLocalSettings(const IniSettings& settings);

    // --- ChannelOpener ---
    ChannelOpenResult openChannels(RecorderConnection& connection, int channelCount) override;
    void stopChannels(int channelCount) override;
    void joinChannels() override;

    // --- layouts (UI thread) ---
    LayoutContext layoutContext(const ConnectionState& state) const;
    // The layout buttons, the double-click on a pane (channel index), a channel
    // box (1..16), the pop-ups' View (after they chose the channel), the click
    // on a pane, and Disconnect's re-layout. The stream side (shown flags,
    // block requests, CMD_CHANNEL_MASK and CMD_AUDIO_OFF) is done; the event
    // icons are cleared in `state` for the one-channel layout.
    LayoutOutcome OnSplit(int layout, ConnectionState& state);
    LayoutOutcome OnSelectChannel(int index, ConnectionState& state);
    LayoutOutcome OnChannelCheck(int channel, ConnectionState& state);
    LayoutOutcome ViewEventChannel(int channel, ConnectionState& state);
    bool OnSelectAudioChannel(int index, const ConnectionState& state);
    LayoutOutcome ReapplyLayout(ConnectionState& state);
    const LayoutState& layout() const { return m_layout; }

    // --- recording (UI thread) ---
    // The record box clicked (its new value); the folder comes from RECDIR.
    RecordOutcome OnRecord(bool ticked, const ConnectionState& state);
    // Disconnect's first step (and unticking from elsewhere).
    RecordOutcome StopRecording();
    bool recording() const { return m_recorder.recording(); }
    const LiveRecorder& recorder() const { return m_recorder; }

    // --- PTZ and presets (UI thread); controls by id ---
    PtzOutcome OnPtzButton(int controlId, const ConnectionState& state);
    void OnPresetDigit(int controlId);
    PtzOutcome OnPresetButton(int controlId, const ConnectionState& state);
    const PresetEntry& preset() const { return m_preset; }

    // CMD_VIEW_FULL_FRAME after the local settings dialog (the connection
    // sends it at the opening).
    void SendViewFrameFlag(bool connected) { m_channels.SendViewFrameFlag(connected); }

    const LiveChannels& channels() const { return m_channels; }

private:
    // LiveViewSource: the connection's state (set before the threads start).
    uint8_t eventIcon(int channel) const override;
    std::array<char, 16> cameraTitle(int channel) const override;
    // LiveChannelsListener
    void writeEventLog(const std::string& text) override;
    void streamEnded(int channel, StreamEnd reason, const std::string& detail) override;
    void recordWriteFailed(int channel, RecordWrite result) override;

    LayoutOutcome carryOut(LayoutOutcome outcome, ConnectionState& state);
    PtzContext ptzContext(const ConnectionState& state) const;
    void openUdpSockets(RecorderConnection& connection);
    std::string host() const;

    ConnectionView& m_view;
    LiveRecorder m_recorder;
    LiveChannels m_channels;
    LayoutState m_layout;   // UI thread
    PresetEntry m_preset;   // UI thread
    LiveChannels::ControlSender m_sendControl;
    std::function<void()> m_startMicrophone;
    std::function<void(const std::string&)> m_streamLog;

    std::atomic<const ConnectionState*> m_state{nullptr}; // of the connection being served
    mutable std::mutex m_textMutex; // guards m_host and m_recordDir
    std::string m_host;
    std::string m_recordDir = kDefaultRecordDir;
};

} // namespace dvr
