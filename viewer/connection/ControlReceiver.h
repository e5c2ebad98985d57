#pragma once
// The control receiver of one recorder connection: the thread body that reads
// every message of the control socket and acts on it (login chain, settings
// mirror, set-group answers, alarm and motion events, health report, log text).
//
// Threads: run() is the body of the connection's receiver thread; nothing else
// touches this object while it runs. It reads RecorderConnection's control
// socket (the only reader), writes ConnectionState through its locks and
// atomics, and reaches the window through ConnectionView only.

#include "viewer/protocol/CommandCode.h"
#include "viewer/connection/DispatchRules.h"
#include "viewer/protocol/Message.h"

#include <cstdint>
#include <span>

namespace dvr {

class RecorderConnection;

class ControlReceiver {
public:
    // `adminUser`: the logged-in user id, lower-cased, is "admin".
    ControlReceiver(RecorderConnection& connection, bool adminUser);

    // ControlReceiverThread. True when it ended by the stop flag, false when
    // the connection is gone (closed, refused, timed out, protocol error).
    // Gone after the hand-over to the live view, it tells the window
    // (ConnectionView::connectionLost) as it ends.
    bool run();

private:
    enum class Phase { LoggingIn, Open };
    enum class Ending { Stopped, Refused, Gone, LoginTimeout, ProtocolError };

    Ending readLoop();
    // False when the attempt ended (a refusal).
    bool dispatch(const Message& message);
    bool dispatchLogin(const Message& message);
    void onEvent(EventKind kind, std::span<const uint8_t> body);
    void onHealth(std::span<const uint8_t> body);
    void onLogText(std::span<const uint8_t> body);
    void showFailedCode();

    RecorderConnection& m_connection;
    const bool m_adminUser;
    Phase m_phase = Phase::LoggingIn;
    CommandCode m_failedCode = 0;
};

} // namespace dvr
