/*
 * Takes one recorder connection from the host look-up to the closing of its last socket. Connect
 * and Reconnect free what the last attempt left, open the control socket, start the receiver
 * thread and send the login. The reply handlers then run on that thread, each asking for the next
 * piece until OpenChannels hands over to the live view. Disconnect and ConnectionLost tear it down
 * on the UI thread: stop flag, socket shutdown, joins, then freeing. Connection data lies under
 * m_infoMutex and the socket slots under m_socketMutex.
 */
#include "viewer/connection/RecorderConnection.h"

#include "platform/net/Endpoint.h"
#include "platform/net/NameLookup.h"
#include "viewer/protocol/ClientCommands.h"
#include "viewer/connection/ConnectionTexts.h"
#include "viewer/connection/ControlReceiver.h"
#include "viewer/protocol/LoginRequest.h"
#include "viewer/connection/LoginRules.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

namespace dvr {

namespace {

// TcpSocket::connect reports a socket that could not be made as `failed` and
// returns straight after socket(), so errno still tells why.
bool noSocketCouldBeMade(net::NetResult result, int error)
{
    // Exhausted descriptors or memory are a local problem with a message of their own; other
    // failures are reported as a failed connect.
    return result == net::NetResult::failed &&
           (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM);
}

} // namespace

RecorderConnection::RecorderConnection(ConnectionView& view, ViewerTiming timing)
    : m_view(view), m_timing(timing)
{
}

RecorderConnection::~RecorderConnection()
{
    // Set before the sockets go down, so the receiver takes the end of its socket as a requested
    // stop and not as a lost connection.
    m_controlStop.store(2);
    shutDownAndFree(false);
}

void RecorderConnection::setChannelOpener(ChannelOpener* opener)
{
    m_opener = opener;
}

void RecorderConnection::setDisconnectSteps(DisconnectSteps* steps)
{
    m_steps = steps;
}

void RecorderConnection::setLocalSettings(const IniSettings& settings)
{
    // The three texts change together under the lock, because the receiver thread reads them
    // through localTexts().
    std::lock_guard lock(m_infoMutex);
    m_localTexts = {settings.viewAlarm, settings.viewMotion, settings.viewFrame};
}

RecorderConnection::LocalTexts RecorderConnection::localTexts() const
{
    std::lock_guard lock(m_infoMutex);
    return m_localTexts;
}

bool RecorderConnection::canConnect() const
{
    return !m_state.searching() && !m_state.connected() && !m_state.connecting();
}

ConnectResult RecorderConnection::Connect(const ConnectInfo& info)
{
    if (!canConnect())
        return ConnectResult::Ignored;
    return startConnection(info, false);
}

ConnectResult RecorderConnection::Reconnect()
{
    // Without this guard a second connection would take over the slots of a
    // live one and leave its threads running.
    if (m_state.connected() || m_state.connecting())
        return ConnectResult::Ignored;
    // Passes a copy of the stored data, whose host is already the result of the last look-up.
    return startConnection(connectInfo(), true);
}

ConnectResult RecorderConnection::startConnection(ConnectInfo info, bool reconnect)
{
    // Must come before the resets below: it joins the old receiver, which may still write state,
    // and reads m_handOverBegun to decide whether channel and audio threads need joining. Clearing
    // that flag first would skip those joins.
    releaseConnection();
    m_state.m_connecting.store(true);
    m_closing = false;
    m_handOverBegun.store(false);
    m_state.m_setupRequested.store(false);
    m_state.m_adminPasswordReported.store(false);

    // The look-up's last address, as dotted text; the text as typed when the
    // look-up gives nothing.
    const std::string resolved = net::resolveHostText(info.host);
    info.host = resolved;
    {
        std::lock_guard lock(m_infoMutex);
        m_info = info;
        m_resolvedHost = resolved;
    }
    if (reconnect)
        m_view.hideRemoteSearch();
    m_view.setStatusText(text::kConnecting);
    // A reconnect leaves m_liveOpen as it was; liveViewOpen() still answers false until
    // OpenChannels sets m_connected.
    if (!reconnect)
        m_state.m_liveOpen.store(false);

    std::unique_ptr<net::TcpSocket> control = ConnectSocket(kControlPortOffset);
    // ConnectSocket has already shown its message box. No receiver has been started yet, so
    // resetting the flags is enough to allow another attempt.
    if (!control) {
        m_view.setStatusText(text::kConnectFail);
        m_view.refreshControls();
        m_state.m_connected.store(false);
        m_state.m_connecting.store(false);
        return ConnectResult::Failed;
    }
    {
        // The slot is filled before the thread starts and the login is sent; with an empty slot
        // sendCommand would return notOpen.
        std::lock_guard lock(m_socketMutex);
        m_tcpSockets[kControlPortOffset] = std::move(control);
    }

    // Cleared before the receiver starts, so a quick RSP_LOGIN_OK is not undone.
    m_state.m_isAdmin.store(false);
    // releaseConnection left this at 2; a receiver started with it still set would take it as a
    // request to stop.
    m_controlStop.store(0);
    m_receiver = std::make_unique<ControlReceiver>(*this, isAdminUser(info.userId));
    // The thread borrows the object through a bare pointer, so m_receiver must live until the
    // join; joinReceiver keeps that order.
    m_receiverThread = std::thread([receiver = m_receiver.get()] { receiver->run(); });

    sendCommand(loginCommand(LoginRequest::fromConnectInfo(info)));
    if (reconnect)
        m_view.startTimer(kRepaintTimerId, m_timing.repaintDelay);
    return ConnectResult::Started;
}

std::unique_ptr<net::TcpSocket> RecorderConnection::ConnectSocket(int portOffset)
{
    const int32_t base = basePort();
    // Added in 64 bits, so a huge base port cannot overflow before the range check. A base of
    // 65530 with offset 10 gives 65540, which leaves `peer` empty and ends in reportConnectFail.
    const int64_t port = static_cast<int64_t>(base) + portOffset;
    std::optional<net::Endpoint> peer;
    if (base > 0 && port > 0 && port <= 65535)
        peer = net::Endpoint::parse(resolvedHost(), static_cast<uint16_t>(port));
    if (peer) {
        // errno is cleared before the connect and copied right after it, so neither an older error
        // nor a later call can mislead noSocketCouldBeMade.
        errno = 0;
        net::SocketResult<net::TcpSocket> connected =
            net::TcpSocket::connect(*peer, m_timing.connectLimit);
        const int error = errno;
        if (connected)
            return std::move(connected.socket);
        if (noSocketCouldBeMade(connected.result, error)) {
            m_view.showMessageBox(text::kSocketCreateFail);
            return nullptr;
        }
    }
    reportConnectFail();
    return nullptr;
}

void RecorderConnection::reportConnectFail()
{
    m_view.setStatusText(text::kConnectFail);
    writeLog(text::kConnectFail);
    m_view.showMessageBox(text::kConnectFail);
}

void RecorderConnection::writeLog(const std::string& text)
{
    m_view.writeEventLog(host(), text);
}

net::NetResult RecorderConnection::sendCommand(const Message& message)
{
    net::TcpSocket* socket = controlSocket();
    if (!socket)
        return net::NetResult::notOpen;
    const auto header = message.header().encode();
    return socket->sendAll({net::ByteView(header), net::ByteView(message.body)});
}

// The lock covers just the look at the slot. The receiver can go on using the returned pointer
// because shutDownAndFree joins it before emptying the slots.
net::TcpSocket* RecorderConnection::controlSocket() const
{
    std::lock_guard lock(m_socketMutex);
    return m_tcpSockets[kControlPortOffset].get();
}

SetupRequestResult RecorderConnection::RequestAllSettings()
{
    if (!m_state.connected())
        return SetupRequestResult::NotConnected;
    if (!m_state.hasRight(UserRight::Setup))
        return SetupRequestResult::NotAuthorized;
    // Armed before the request leaves, so a quick answer is not lost.
    m_state.m_setupComplete.store(false);
    m_state.m_setupRequested.store(true);
    sendCommand(allSettingsRequest());
    if (m_state.logoutTime() > 0)
        m_view.stopTimer(kInactivityTimerId);
    return SetupRequestResult::Sent;
}

void RecorderConnection::SendViewFrameFlag()
{
    // Does nothing while not connected; OpenChannels calls this once the live view is up, so the
    // current text is sent then.
    if (m_state.connected())
        sendCommand(viewFullFrameCommand(localTexts().viewFrame));
}

// --- login chain (receiver thread) ---

bool RecorderConnection::OnLoginReply(CommandCode code, bool adminUser)
{
    // An administrator skips the rights request and goes straight to the recorder information.
    // Another user passes through OnUserRights, which then sends that same request, so both paths
    // meet in OnDvrInfo. A false return means the attempt is over; other codes leave the chain
    // where it is.
    switch (code) {
    case RSP_LOGIN_OK:
        m_state.m_isAdmin.store(adminUser);
        if (adminUser) {
            m_view.setStatusText(text::kLoginPass);
            RequestDvrInfo();
        } else {
            RequestUserRights();
        }
        return true;
    case RSP_LOGIN_FAILED:
        endAttempt(text::kFailLogin);
        return false;
    case RSP_CONNECTION_FULL:
        endAttempt(text::kConnectionFull);
        return false;
    default:
        return true;
    }
}

void RecorderConnection::OnUserRights(std::span<const uint8_t> body)
{
    uint8_t logoutCode = 0;
    {
        // The code is copied out, so the record lock is not held during the window call and the
        // send below.
        std::lock_guard lock(m_state.m_recordMutex);
        m_state.m_userRights.update(body);
        logoutCode = m_state.m_userRights.logoutCode;
    }
    m_view.setStatusText(text::kLoginPass);
    // Stored before the next request, as OpenChannels later reads it to start the inactivity
    // timer. Code 2, for example, gives 600000 ms.
    m_state.m_logoutTime.store(logoutTimeMs(logoutCode));
    RequestDvrInfo();
}

bool RecorderConnection::OnDvrInfo(std::span<const uint8_t> body)
{
    DvrInfoOutcome outcome;
    {
        std::lock_guard lock(m_state.m_recordMutex);
        outcome = applyDvrInfoReply(m_state.m_dvrInfo, body);
    }
    // An invalid model returns before the counts are stored, so the shared count keeps the 0 that
    // RequestDvrInfo gave it. An old recorder keeps the previous version number.
    switch (outcome.kind) {
    case DvrInfoOutcome::Kind::InvalidModel:
        endAttempt(text::kInvalidModel);
        return false;
    case DvrInfoOutcome::Kind::Accepted:
        m_state.m_dvrVersion.store(outcome.version);
        break;
    case DvrInfoOutcome::Kind::OldRecorder:
        break;
    }
    m_state.m_channelCount.store(outcome.channelCount);
    m_state.m_sharedChannelCount.store(outcome.channelCount);
    m_state.m_dvrModel.store(outcome.model);
    // This is a notice and not a refusal: opening goes on with 16 channels.
    if (outcome.kind == DvrInfoOutcome::Kind::OldRecorder) {
        m_view.showMessageBox(text::kOldDvrVersion);
        m_view.setStatusText(text::kOldDvrVersion);
    }
    OpenChannels();
    return true;
}

void RecorderConnection::RequestUserRights()
{
    sendCommand(userRightsRequest(connectInfo().userId));
}

void RecorderConnection::RequestDvrInfo()
{
    m_state.m_sharedChannelCount.store(0);
    sendCommand(dvrInfoRequest());
}

void RecorderConnection::OpenChannels()
{
    // Set before the first channel opens, so a cancel or teardown from here on knows that stream
    // and audio threads may exist and must be joined.
    m_handOverBegun.store(true);
    const int channels = m_state.sharedChannelCount();
    sendCommand(cameraIdsRequest());
    sendCommand(groupEnd());
    const ChannelOpenResult opened =
        m_opener ? m_opener->openChannels(*this, channels) : ChannelOpenResult{};
    if (stopRequested())
        return; // DISCON while opening: the UI thread tears the attempt down
    // Set even when opening failed, because Disconnect runs the full close just for a connected
    // state; otherwise it would treat this as an attempt still in progress.
    m_state.m_connected.store(true);
    if (!opened.ok()) {
        // Disconnect joins this thread, so it runs on the UI thread.
        m_view.requestDisconnect();
        return;
    }
    m_view.setStatusText(text::kConnectSuccess);
    writeLog(text::kConnectSuccess);
    m_view.refreshChannelChecks();
    // From here ConnectionLost and StreamLost act; before it they return at once.
    m_state.m_liveOpen.store(true);
    m_view.startTimer(kRepaintTimerId, m_timing.repaintDelay);
    const int32_t logout = m_state.logoutTime();
    if (logout > 0)
        m_view.startTimer(kInactivityTimerId, std::chrono::milliseconds(logout));
    SendViewFrameFlag();
}

void RecorderConnection::endAttempt(const char* statusText)
{
    // Shuts the socket down without freeing it, since this runs on the receiver thread that still
    // uses it. The next startConnection joins the thread and frees the socket.
    if (net::TcpSocket* socket = controlSocket())
        socket->shutdown();
    m_view.setStatusText(statusText);
    // Cleared last: once it is false the UI thread may start a new attempt, which waits for this
    // thread to end.
    m_state.m_connecting.store(false);
}

// Unlike endAttempt, this also writes the log, shows a message box and clears m_connected.
// m_connecting goes last, so Connect stays ignored until the failure has been reported.
void RecorderConnection::failAttempt()
{
    if (net::TcpSocket* socket = controlSocket())
        socket->shutdown();
    reportConnectFail();
    m_view.setStatusText(text::kConnectFail);
    m_view.refreshControls();
    m_state.m_connected.store(false);
    m_state.m_connecting.store(false);
}

// --- Disconnect (UI thread) ---

void RecorderConnection::Disconnect()
{
    // Three cases: an attempt in progress is cancelled, an idle connection is left alone, and a
    // live one is closed once.
    if (!m_state.connected()) {
        if (m_state.connecting())
            cancelAttempt();
        return;
    }
    if (m_closing)
        return; // already closed; timer 962 finishes it
    closeLiveView(text::kDisconnect);
}

void RecorderConnection::ConnectionLost()
{
    // DISCON, POWER and the log-out set the stop flag before the receiver
    // can see its socket go; a refused or failed login never reports.
    if (!liveViewOpen() || stopRequested())
        return;
    closeLiveView(text::kConnectionLost);
}

void RecorderConnection::StreamLost(int channel)
{
    if (channel < 1 || channel > 16 || !liveViewOpen())
        return;
    // The first loss starts the settle timer and later ones just add their bit. If channels 1 and
    // 3 fail together, the mask becomes 5 and a single ReportLostStreams logs both; a channel that
    // reports twice is logged once.
    if (m_lostStreams == 0)
        m_view.startTimer(kStreamLostTimerId, m_timing.streamLostSettle);
    m_lostStreams |= 1u << (channel - 1);
}

void RecorderConnection::ReportLostStreams()
{
    m_view.stopTimer(kStreamLostTimerId);
    // Taken and zeroed before the check, so no old bits remain and the next loss starts the timer
    // again.
    const uint32_t lost = std::exchange(m_lostStreams, 0);
    // The whole connection went meanwhile: its own line says it.
    if (!liveViewOpen() || stopRequested())
        return;
    for (int channel = 1; channel <= 16; ++channel) {
        if (lost & (1u << (channel - 1)))
            writeLog(text::kStreamLost + std::to_string(channel));
    }
}

bool RecorderConnection::liveViewOpen() const
{
    // m_connected stays true between closeLiveView and FinishDisconnect, so m_closing is needed to
    // tell a closing view from an open one.
    return m_state.connected() && m_state.liveOpen() && !m_closing;
}

void RecorderConnection::closeLiveView(const char* text)
{
    // Set before any step: a second Disconnect, ConnectionLost or StreamLost then returns without
    // starting another close.
    m_closing = true;
    // Losses still waiting for the settle timer are dropped, as the line written in step 7 covers
    // them.
    m_lostStreams = 0;
    const int channels = m_state.channelCount();

    // 1. Recording first, so the frame index is written while the streams stand.
    if (m_steps)
        m_steps->stopRecording();
    // 2. The health window. The poll stops also when no report has come yet
    //    (it would send on a closed socket).
    m_view.stopTimer(kHealthPollTimerId);
    if (m_state.healthShown()) {
        if (m_steps)
            m_steps->stopHealthRefresh();
        pause(m_timing.healthHidePause);
        if (m_steps)
            m_steps->hideHealthWindow();
        m_state.healthWindowClosed();
    }
    // 3. The split of the channel count.
    if (m_steps)
        m_steps->reapplyLayout(channels);
    // 4. Stop flags: event icons, the stream threads, sound, the receiver.
    m_state.clearEventIcons();
    if (m_opener)
        m_opener->stopChannels(channels);
    if (m_steps)
        m_steps->stopAudio();
    // Set while the control socket is still up, so the receiver does not report the coming
    // shutdown as a lost connection.
    m_controlStop.store(2);
    // 5. Audio off, and talk off while talking.
    sendCommand(audioOffCommand());
    // The pauses lie between the commands and the socket shutdown in step 6, after which nothing
    // more can be sent.
    pause(m_timing.audioOffPause);
    if (m_steps && m_steps->talking()) {
        sendCommand(talkOffCommand());
        pause(m_timing.talkOffPause);
    }
    // 6. Streams 1..N, control, audio, talk: shut down 50 ms apart, threads
    //    joined, sockets freed.
    shutDownAndFree(true);
    // 7. Tell the user.
    m_view.setStatusText(text);
    writeLog(text);
    if (m_steps)
        m_steps->clearTalk();
    m_view.refreshControls();
    // 8. Timers: no more log-out; the clean-up in 2 s.
    if (m_state.logoutTime() > 0)
        m_view.stopTimer(kInactivityTimerId);
    m_view.startTimer(kCleanupTimerId, m_timing.cleanupDelay);
}

void RecorderConnection::cancelAttempt()
{
    // The order matters: the flag marks the end as wanted, the shutdown wakes a receiver blocked
    // in a read, and the join can then finish.
    m_controlStop.store(2);
    if (net::TcpSocket* socket = controlSocket())
        socket->shutdown();
    joinReceiver();
    // Read after the join, because the receiver thread is the one that sets it in OpenChannels.
    if (m_handOverBegun.load()) {
        // Channels may have opened: the whole Disconnect stops them.
        m_state.m_connected.store(true);
        Disconnect();
        return;
    }
    shutDownAndFree(false);
    m_state.m_connecting.store(false);
    m_view.setStatusText(text::kDisconnect);
    writeLog(text::kDisconnect);
    m_view.refreshControls();
}

void RecorderConnection::FinishDisconnect()
{
    // Until this runs, Connect and Reconnect are ignored after a close. m_closing is cleared last,
    // as a Disconnect that found it false with m_connected still true would close a second time.
    m_state.m_connected.store(false);
    m_state.m_connecting.store(false);
    m_closing = false;
}

void RecorderConnection::joinReceiver()
{
    // Not joinable when no thread was started or it has been joined already, so repeated calls do
    // no harm. Must not run on the receiver thread, which cannot join itself.
    if (m_receiverThread.joinable())
        m_receiverThread.join();
    m_receiver.reset();
}

void RecorderConnection::releaseConnection()
{
    // The receiver of the last attempt has ended or is ending on its own
    // (refused, no answer, dropped); make sure, then free what it used.
    m_controlStop.store(2);
    shutDownAndFree(false);
}

// Works in three stages whose order must hold: shut the sockets down so blocked reads return, join
// the threads, then free the sockets. Freeing earlier would pull a socket from under a thread
// still using it.
void RecorderConnection::shutDownAndFree(bool pauses)
{
    const int channels = std::clamp(m_state.channelCount(), 0, 16);
    auto shutdownTcp = [this](int slot) {
        std::lock_guard lock(m_socketMutex);
        if (m_tcpSockets[static_cast<size_t>(slot)])
            m_tcpSockets[static_cast<size_t>(slot)]->shutdown();
    };
    for (int channel = 1; channel <= 16; ++channel) {
        shutdownTcp(channel);
        // Goes through all 16 slots but pauses for the recorder's own channels. With 4 channels
        // there are 4 pauses here, 1 for control and 2 for audio and talk: 7 in all, or 350 ms at
        // 50 ms each.
        if (pauses && channel <= channels)
            pause(m_timing.socketClosePause);
    }
    shutdownTcp(kControlPortOffset);
    if (pauses)
        pause(m_timing.socketClosePause);
    for (net::UdpSocket* udp : {audioSocket(), talkSocket()}) {
        if (udp)
            udp->shutdown();
        // Taken even when the slot is empty, so the total time does not depend on which sockets
        // were open.
        if (pauses)
            pause(m_timing.socketClosePause);
    }

    // Joined first because OpenChannels runs on this thread: after the join it can neither set
    // m_handOverBegun nor start more channels.
    joinReceiver();
    // Only a hand-over starts stream and audio threads.
    if (m_handOverBegun.exchange(false)) {
        if (m_opener)
            m_opener->joinChannels();
        if (m_steps)
            m_steps->joinAudio();
    }

    std::array<std::unique_ptr<net::TcpSocket>, 18> tcp;
    std::unique_ptr<net::UdpSocket> audio;
    std::unique_ptr<net::UdpSocket> talk;
    {
        std::lock_guard lock(m_socketMutex);
        // The slots are emptied under the lock, but the sockets close when the locals go out of
        // scope, after it is released. A later sendCommand finds an empty slot and returns
        // notOpen.
        tcp.swap(m_tcpSockets);
        audio.swap(m_audioSocket);
        talk.swap(m_talkSocket);
    }
    // The destructors close the sockets, now that no thread uses them.
}

void RecorderConnection::pause(std::chrono::milliseconds duration) const
{
    // Blocks the calling thread, the UI thread during a Disconnect; a zero duration skips the
    // wait.
    if (duration > std::chrono::milliseconds::zero())
        std::this_thread::sleep_for(duration);
}

// --- the current connection ---

ConnectInfo RecorderConnection::connectInfo() const
{
    std::lock_guard lock(m_infoMutex);
    return m_info;
}

std::string RecorderConnection::host() const
{
    std::lock_guard lock(m_infoMutex);
    // startConnection stores the look-up result here too, so log lines carry the resolved text and
    // not what was typed.
    return m_info.host;
}

std::string RecorderConnection::resolvedHost() const
{
    std::lock_guard lock(m_infoMutex);
    return m_resolvedHost;
}

int32_t RecorderConnection::basePort() const
{
    std::lock_guard lock(m_infoMutex);
    return m_info.basePort;
}

// --- socket slots ---

void RecorderConnection::setStreamSocket(int channel, std::unique_ptr<net::TcpSocket> socket)
{
    // An ignored socket is closed on return, since the parameter owns it.
    if (channel < 1 || channel > 16)
        return;
    std::lock_guard lock(m_socketMutex);
    // The swap moves the old socket into the parameter, which is destroyed after the lock guard,
    // so closing it does not hold the mutex.
    m_tcpSockets[static_cast<size_t>(channel)].swap(socket);
}

net::TcpSocket* RecorderConnection::streamSocket(int channel) const
{
    if (channel < 1 || channel > 16)
        return nullptr;
    std::lock_guard lock(m_socketMutex);
    return m_tcpSockets[static_cast<size_t>(channel)].get();
}

void RecorderConnection::setAudioSocket(std::unique_ptr<net::UdpSocket> socket)
{
    std::lock_guard lock(m_socketMutex);
    m_audioSocket.swap(socket);
}

net::UdpSocket* RecorderConnection::audioSocket() const
{
    std::lock_guard lock(m_socketMutex);
    // The slot keeps ownership; null means no audio socket is set. The pointer goes stale once the
    // slot is replaced or freed.
    return m_audioSocket.get();
}

void RecorderConnection::setTalkSocket(std::unique_ptr<net::UdpSocket> socket)
{
    std::lock_guard lock(m_socketMutex);
    // A null argument empties the slot; the previous socket closes with the parameter.
    m_talkSocket.swap(socket);
}

net::UdpSocket* RecorderConnection::talkSocket() const
{
    std::lock_guard lock(m_socketMutex);
    return m_talkSocket.get();
}

} // namespace dvr
