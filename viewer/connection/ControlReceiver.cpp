#include "viewer/connection/ControlReceiver.h"

#include "viewer/connection/ClockTexts.h"
#include "viewer/protocol/CommandTable.h"
#include "viewer/protocol/MessageDecoder.h"
#include "viewer/protocol/PasswordBlock.h"
#include "viewer/connection/RecorderConnection.h"

#include <chrono>
#include <pthread.h>
#include <thread>

namespace dvr {

ControlReceiver::ControlReceiver(RecorderConnection& connection, bool adminUser)
    : m_connection(connection), m_adminUser(adminUser)
{
}

bool ControlReceiver::run()
{
    pthread_setname_np(pthread_self(), "dvr-control");
    ConnectionState& state = m_connection.m_state;
    {
        std::lock_guard lock(state.m_recordMutex);
        state.m_userRights.channelHidden.fill(0);
    }
    state.m_logoutTime.store(0);

    const Ending ending = readLoop();
    net::TcpSocket* socket = m_connection.controlSocket();
    if (ending == Ending::Stopped || m_connection.stopRequested()) {
        // Disconnect owns the rest: it still sends on the socket before closing it.
        return true;
    }
    if (m_phase == Phase::LoggingIn && ending != Ending::Refused)
        m_connection.failAttempt();
    // Nobody reads the socket any more; senders get notOpen from here on.
    if (socket)
        socket->close();
    // The live view lost its recorder: the window tears it down and says so
    // (the join of this thread happens there, on the UI thread).
    if (m_phase == Phase::Open)
        m_connection.m_view.connectionLost();
    return false;
}

ControlReceiver::Ending ControlReceiver::readLoop()
{
    using namespace std::chrono;
    net::TcpSocket* socket = m_connection.controlSocket();
    if (!socket)
        return Ending::Gone;
    const ViewerTiming& timing = m_connection.timing();
    const auto loginDeadline = steady_clock::now() + timing.loginAnswerLimit;
    bool loginLimitSet = false;
    MessageDecoder decoder;

    while (!m_connection.stopRequested()) {
        if (m_phase == Phase::LoggingIn) {
            const auto left = ceil<milliseconds>(loginDeadline - steady_clock::now());
            if (left <= milliseconds::zero())
                return Ending::LoginTimeout;
            socket->setReceiveTimeout(left);
            loginLimitSet = true;
        } else if (loginLimitSet) {
            socket->setReceiveTimeout(milliseconds::zero());
            loginLimitSet = false;
        }

        size_t received = 0;
        const net::NetResult result = socket->receiveSome(decoder.readBuffer(), received);
        if (result == net::NetResult::timedOut && m_phase == Phase::LoggingIn)
            continue; // the deadline is checked above
        if (result != net::NetResult::ok)
            return Ending::Gone;

        const DecodeStatus status = decoder.commit(received);
        if (status == DecodeStatus::BodyTooLarge)
            return Ending::ProtocolError;
        if (status != DecodeStatus::MessageReady)
            continue;

        const Message message = decoder.takeMessage();
        const bool goOn = dispatch(message);
        showFailedCode();
        if (!goOn)
            return Ending::Refused;
        std::this_thread::sleep_for(timing.messagePause);
    }
    return Ending::Stopped;
}

bool ControlReceiver::dispatch(const Message& message)
{
    ConnectionState& state = m_connection.m_state;
    const std::span<const uint8_t> body(message.body);
    switch (message.code) {
    case RSP_LOGIN_OK:
    case RSP_LOGIN_FAILED:
    case RSP_CONNECTION_FULL:
    case RSP_USER_RIGHTS:
    case RSP_DVR_INFO:
        return dispatchLogin(message);
    case RSP_SETTINGS_END:
        // Opens the remote setup only when the user asked for the settings.
        if (state.m_setupRequested.exchange(false))
            state.m_setupComplete.store(true);
        return true;
    case RSP_GROUP_APPLIED:
        state.m_answerPending.store(false);
        m_failedCode = 0;
        return true;
    case RSP_GROUP_FAILED:
        state.m_answerPending.store(false);
        m_failedCode = leadingUint32(body);
        return true;
    case RSP_ALARM_EVENT:
        onEvent(EventKind::Alarm, body);
        return true;
    case RSP_MOTION_EVENT:
        onEvent(EventKind::Motion, body);
        return true;
    case RSP_HEALTH:
        onHealth(body);
        return true;
    case RSP_LOG_TEXT:
        onLogText(body);
        return true;
    default:
        break;
    }
    if (isReportedSetting(message.code)) {
        std::lock_guard lock(state.m_settingsMutex);
        state.m_settings.applyReply(message.code, body);
        // The whole enciphered block, not only its start.
        if (message.code == CFG_ADMIN_PASSWORD && body.size() >= sizeof(DesBlock))
            state.m_adminPasswordReported.store(true);
    }
    return true; // any other code is read whole and dropped
}

bool ControlReceiver::dispatchLogin(const Message& message)
{
    // Once the live view has been handed over, a repeated or unasked login reply
    // must not log in again or open the channels a second time.
    if (m_phase != Phase::LoggingIn)
        return true;
    switch (message.code) {
    case RSP_LOGIN_OK:
    case RSP_LOGIN_FAILED:
    case RSP_CONNECTION_FULL:
        return m_connection.OnLoginReply(message.code, m_adminUser);
    case RSP_USER_RIGHTS:
        m_connection.OnUserRights(message.body);
        return true;
    case RSP_DVR_INFO:
        m_phase = Phase::Open;
        if (!m_connection.OnDvrInfo(message.body)) {
            m_phase = Phase::LoggingIn; // refused: the attempt is over, not the live view
            return false;
        }
        return true;
    default:
        return true;
    }
}

void ControlReceiver::onEvent(EventKind kind, std::span<const uint8_t> body)
{
    ConnectionState& state = m_connection.m_state;
    if (!state.liveOpen())
        return; // events before the live view has opened are dropped
    const uint32_t mask = leadingUint32(body);
    const std::tm now = localTimeOf(std::chrono::system_clock::now());
    EventMaskResult matched;
    int firstChannel = -1;
    {
        std::lock_guard lock(state.m_eventMutex);
        matched = applyEventMask(kind, mask, state.sharedChannelCount(), state.m_eventIcons,
                                 firstChannel);
    }
    if (matched.lastChannel == 0)
        return;
    ConnectionView& view = m_connection.m_view;
    view.setStatusText(eventStatusText(kind, matched.lastChannel, clockText(now)));
    m_connection.writeLog(eventLogText(kind, matched.channelList));

    const RecorderConnection::LocalTexts texts = m_connection.localTexts();
    const std::string& setting = kind == EventKind::Alarm ? texts.viewAlarm : texts.viewMotion;
    // The window owns the pop-ups: it gets the values and decides there.
    view.eventArrived({.kind = kind,
                       .firstChannel = firstChannel,
                       .popupText = eventPopupText(kind, matched.lastChannel, dateTimeText(now)),
                       .popupWanted = setting == "1"});
    if (setting == "1")
        view.playEventSound(kind == EventKind::Alarm ? kAlarmSound : kMotionSound);
}

void ControlReceiver::onHealth(std::span<const uint8_t> body)
{
    ConnectionState& state = m_connection.m_state;
    {
        std::lock_guard lock(state.m_healthMutex);
        state.m_health.update(body);
    }
    state.m_healthReceived.store(true);
    // After CLOSE the window stays hidden until HEALTH asks again.
    if (!state.m_healthClosed.load() && !state.m_healthShown.exchange(true))
        m_connection.m_view.showHealthWindow();
}

void ControlReceiver::onLogText(std::span<const uint8_t> body)
{
    // The window owns the text and the view's shown flag.
    m_connection.m_view.logTextArrived(logTextFromBody(body));
}

void ControlReceiver::showFailedCode()
{
    if (m_failedCode == 0)
        return;
    if (const char* text = settingFailureText(m_failedCode))
        m_connection.m_view.showMessageBox(text);
    m_failedCode = 0;
}

} // namespace dvr
