/*
 * Ties the stream threads, split layout, local recorder and PTZ keys to one recorder connection.
 * openChannels publishes the connection's state and host, opens the channels and then the UDP
 * sockets; the stream threads call back for icons and titles through that state pointer until
 * joinChannels has joined them and clears it. Button handlers build a small context from the
 * state, let the layout, recorder or key object decide, pass any channel or control work on and
 * return the outcome to the window. m_textMutex is held just long enough to copy or set a string.
 */
#include "viewer/live/LiveView.h"

#include "viewer/connection/RecorderConnection.h"

#include <cstdio>

namespace dvr {

// The recorder's log callback reaches m_textMutex and m_host, which are constructed after
// m_recorder, so it must not run during construction.
LiveView::LiveView(ConnectionView& view, LiveTiming timing)
    : m_view(view), m_recorder([this](const std::string& text) { writeEventLog(text); }),
      m_channels(timing)
{
    m_channels.setViewSource(this);
    m_channels.setListener(this);
    m_channels.setRecorder(&m_recorder);
}

LiveView::~LiveView()
{
    // Must happen in the destructor body: m_state, m_textMutex and m_host are declared after
    // m_channels and destroyed before it, while a running stream thread can still call back into
    // them.
    m_channels.Stop();
    m_channels.Join();
}

void LiveView::setSink(int channel, LiveVideoSink* sink)
{
    m_channels.setSink(channel, sink);
}

void LiveView::setControlSender(LiveChannels::ControlSender sender)
{
    // Copied before the move below; in the other order m_sendControl would receive a moved-from
    // function and the PTZ keys could not rely on it.
    m_sendControl = sender;
    m_channels.setControlSender(std::move(sender));
}

void LiveView::setMicrophoneStart(std::function<void()> start)
{
    m_startMicrophone = std::move(start);
}

void LiveView::setStreamLog(std::function<void(const std::string&)> log)
{
    m_streamLog = std::move(log);
}

void LiveView::setLocalSettings(const IniSettings& settings)
{
    m_channels.setLocalSettings(settings);
    // Locked after the channels have taken the settings, so m_textMutex is not held during that
    // call; it is not recursive, and a log callback takes it again in host().
    std::lock_guard lock(m_textMutex);
    m_recordDir = settings.recordDir;
}

std::string LiveView::host() const
{
    std::lock_guard lock(m_textMutex);
    return m_host;
}

// --- the opening ---

ChannelOpenResult LiveView::openChannels(RecorderConnection& connection, int channelCount)
{
    const ConnectionState& state = connection.state();
    // Published before any channel opens, because the callbacks of the stream threads read it. The
    // pointer is not owned: the connection must outlive the join.
    m_state.store(&state);
    {
        // The scope releases the lock before OpenChannels, since writeEventLog locks the same
        // mutex through host().
        std::lock_guard lock(m_textMutex);
        m_host = connection.host();
    }
    LiveSession session;
    session.channelCount = channelCount;
    session.isAdmin = state.isAdmin();
    session.channelHidden = state.userRights().channelHidden;
    session.dvrVersion = state.dvrVersion();
    const LiveOpenResult opened = m_channels.OpenChannels(
        session,
        [&connection](int offset) -> net::TcpSocket* {
            // The connection's slot takes ownership and the channels get just the raw pointer,
            // read before the move empties the unique_ptr. A failed connect fills no slot and
            // returns null.
            std::unique_ptr<net::TcpSocket> socket = connection.ConnectSocket(offset);
            net::TcpSocket* raw = socket.get();
            if (raw)
                connection.setStreamSocket(offset, std::move(socket));
            return raw;
        },
        [&connection] { return connection.stopRequested(); });
    // A stop requested during the opening skips both UDP sockets and so the microphone start as
    // well. A failed channel does not skip them; its number is still returned below.
    if (!connection.stopRequested())
        openUdpSockets(connection);
    return {opened.failedChannel};
}

// Failures here are logged but do not fail the opening. An audio failure still lets the talk
// socket open; a talk failure returns before the microphone starts.
void LiveView::openUdpSockets(RecorderConnection& connection)
{
    const auto audioPeer = net::Endpoint::parse(
        connection.resolvedHost(), static_cast<uint16_t>(connection.basePort() + kAudioPortOffset));
    auto audio = net::UdpSocket::open();
    // An unusable peer address is logged with the same text as a socket that did not open.
    if (!audio || !audioPeer) {
        writeEventLog(kUdpSocket18Error);
    } else {
        // One byte opens the recorder's way back to this socket.
        const uint8_t hello[1] = {0};
        // Sent before the move below, after which audio.socket is empty.
        audio.socket->sendTo(*audioPeer, hello);
        connection.setAudioSocket(std::move(audio.socket));
    }
    auto talk = net::UdpSocket::open();
    if (!talk) {
        writeEventLog(kUdpSocket19Error);
        return;
    }
    // Handed to the connection first, so the talk socket is in place when the microphone callback
    // runs.
    connection.setTalkSocket(std::move(talk.socket));
    if (m_startMicrophone)
        m_startMicrophone();
}

void LiveView::stopChannels(int)
{
    m_channels.Stop();
}

void LiveView::joinChannels()
{
    m_channels.Join();
    // Cleared after the join: a stream thread may already have loaded the pointer and be reading
    // through it. From here on the callbacks answer with no icon and an empty title.
    m_state.store(nullptr);
}

// --- what the stream threads read and report ---

uint8_t LiveView::eventIcon(int channel) const
{
    const ConnectionState* state = m_state.load();
    return state ? state->eventIcon(channel) : 0;
}

std::array<char, 16> LiveView::cameraTitle(int channel) const
{
    const ConnectionState* state = m_state.load();
    // Channels count from 1 and the array from 0, so channel 16 reads element 15. Without a state
    // or outside 1..16 the title is sixteen NULs.
    if (!state || channel < 1 || channel > 16)
        return {};
    return state->settings().camera.cameraId[static_cast<size_t>(channel - 1)];
}

void LiveView::writeEventLog(const std::string& text)
{
    m_view.writeEventLog(host(), text);
}

// Runs on a stream thread. The reason code is ignored; the log line is built from the detail text,
// and the view is told afterwards whether or not a log is set.
void LiveView::streamEnded(int channel, StreamEnd, const std::string& detail)
{
    const std::string line = "live stream ended: " + detail;
    if (m_streamLog)
        m_streamLog(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
    m_view.streamLost(channel);
}

void LiveView::recordWriteFailed(int channel, RecordWrite result)
{
    // Indexed by the numeric value of RecordWrite, so the order must match the enum: value 3 gives
    // "cannot open the file". A new enumerator needs its text at the same position.
    static constexpr const char* kTexts[] = {"written", "not recording", "not started",
                                             "cannot open the file", "write failed",
                                             "file full"};
    const std::string line = "recording of channel " + std::to_string(channel) + ": " +
                             kTexts[static_cast<int>(result)];
    if (m_streamLog)
        m_streamLog(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

// --- layouts ---

LayoutContext LiveView::layoutContext(const ConnectionState& state) const
{
    LayoutContext context;
    context.connected = state.connected();
    context.searching = state.searching();
    // Comes from the local recorder; the connection's state supplies the other fields.
    context.recording = m_recorder.recording();
    context.channelCount = state.channelCount();
    context.logoutTime = state.logoutTime();
    return context;
}

// Common end of the handlers that return a LayoutOutcome: it applies the outcome to the state and
// the channels, then returns it unchanged for the window.
LayoutOutcome LiveView::carryOut(LayoutOutcome outcome, ConnectionState& state)
{
    if (outcome.clearEventIcons)
        state.clearEventIcons();
    m_channels.ApplyLayout(outcome);
    return outcome;
}

LayoutOutcome LiveView::OnSplit(int layout, ConnectionState& state)
{
    return carryOut(m_layout.OnSplit(layout, layoutContext(state)), state);
}

LayoutOutcome LiveView::OnSelectChannel(int index, ConnectionState& state)
{
    return carryOut(m_layout.OnSelectChannel(index, layoutContext(state)), state);
}

LayoutOutcome LiveView::OnChannelCheck(int channel, ConnectionState& state)
{
    return carryOut(m_layout.OnChannelCheck(channel, layoutContext(state)), state);
}

LayoutOutcome LiveView::ViewEventChannel(int channel, ConnectionState& state)
{
    // Set first, because the layout's ViewEventChannel takes no channel argument and has to find
    // it in the layout state.
    m_layout.setCurrentChannel(channel);
    return carryOut(m_layout.ViewEventChannel(layoutContext(state)), state);
}

bool LiveView::OnSelectAudioChannel(int index, const ConnectionState& state)
{
    return m_layout.OnSelectAudioChannel(index, layoutContext(state));
}

LayoutOutcome LiveView::ReapplyLayout(ConnectionState& state)
{
    return carryOut(m_layout.ReapplyForDisconnect(layoutContext(state)), state);
}

// --- recording ---

RecordOutcome LiveView::OnRecord(bool ticked, const ConnectionState& state)
{
    // The folder is copied so that the lock is free while the recorder works; its log callback
    // takes m_textMutex in host() and would deadlock if it were still held here.
    std::string recordDir;
    {
        std::lock_guard lock(m_textMutex);
        recordDir = m_recordDir;
    }
    return m_recorder.OnRecord(ticked, state.connected(), recordDir);
}

RecordOutcome LiveView::StopRecording()
{
    return m_recorder.StopRecording();
}

// --- PTZ and presets ---

PtzContext LiveView::ptzContext(const ConnectionState& state) const
{
    PtzContext context;
    context.connected = state.connected();
    context.isAdmin = state.isAdmin();
    context.ptzRight = state.hasRight(UserRight::Ptz);
    // The selected channel lives in the layout, not in the connection; it counts from 1 and is
    // turned into an index when the command is built.
    context.currentChannel = m_layout.currentChannel();
    context.logoutTime = state.logoutTime();
    return context;
}

PtzOutcome LiveView::OnPtzButton(int controlId, const ConnectionState& state)
{
    const auto code = ptzCommandForControl(controlId);
    if (!code)
        return {};
    // The dvr:: is required: inside the class the member of the same name hides the free function.
    PtzOutcome outcome = dvr::OnPtzButton(*code, ptzContext(state));
    // The command stays in the returned outcome even when no sender is set, so its presence does
    // not prove that it was sent.
    if (outcome.command && m_sendControl)
        m_sendControl(*outcome.command);
    return outcome;
}

void LiveView::OnPresetDigit(int controlId)
{
    if (const auto digit = presetDigitForControl(controlId))
        m_preset.OnPresetDigit(*digit);
}

PtzOutcome LiveView::OnPresetButton(int controlId, const ConnectionState& state)
{
    const auto code = presetCommandForControl(controlId);
    if (!code)
        return {};
    // The number is already reset when the command is sent, and the sender's result is not looked
    // at, so a failed send does not bring it back.
    PtzOutcome outcome = m_preset.OnPresetButton(*code, ptzContext(state));
    if (outcome.command && m_sendControl)
        m_sendControl(*outcome.command);
    return outcome;
}

} // namespace dvr
