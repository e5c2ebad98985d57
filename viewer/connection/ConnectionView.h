#pragma once
// What the recorder connection asks of the main window. The connection calls
// these from the UI thread (Connect, Disconnect) and from its control receiver
// thread (login chain, replies, events). The window's implementation posts each
// call to the UI thread (queued) and returns at once: a worker never waits on
// the window, so a message box shown for the receiver does not hold it up, and
// the calls of one thread reach the window in the order they were made.
//
// Texts are plain text: some carry numbers from the recorder, none is markup.

#include "viewer/connection/DispatchRules.h"

#include <chrono>
#include <string>

namespace dvr {

// Timer ids of the main window that the connection starts or stops.
inline constexpr int kCleanupTimerId = 962;    // Disconnect's clean-up, calls FinishDisconnect
inline constexpr int kStreamLostTimerId = 963; // names the channels whose streams ended, calls ReportLostStreams
inline constexpr int kRepaintTimerId = 964;    // one repaint of the panes' frames
inline constexpr int kInactivityTimerId = 966; // automatic log-out: the window calls Disconnect
inline constexpr int kHealthPollTimerId = 967; // CMD_GET_HEALTH every 10 s

// WAVE resources of the event sounds.
inline constexpr int kAlarmSound = 223;
inline constexpr int kMotionSound = 224;

class ConnectionView {
public:
    virtual ~ConnectionView() = default;

    // The status line of the main window.
    virtual void setStatusText(const std::string& text) = 0;
    // A message box with an OK button. Shown after the call returns.
    virtual void showMessageBox(const std::string& text) = 0;
    // One event log line for `address` (the recorder's dotted address). The
    // window writes it with EventLog, which any thread may call, and shows
    // "Can't Write Log File." when that fails.
    virtual void writeEventLog(const std::string& address, const std::string& text) = 0;
    // An alarm or motion event on the live view (after its status text and
    // log line, before its sound): the window keeps the pop-up's text and
    // channel and decides whether a pop-up is due.
    virtual void eventArrived(const EventNotice& notice) = 0;
    // Plays WAVE resource kAlarmSound or kMotionSound.
    virtual void playEventSound(int waveResource) = 0;
    // Shows the health window topmost and starts its 1-second refresh.
    virtual void showHealthWindow() = 0;
    // The recorder's log text (RSP_LOG_TEXT up to its first zero byte, as
    // bytes): the window keeps it and shows the log view when it is hidden.
    virtual void logTextArrived(const std::string& text) = 0;
    // Copies the data into the controls (WM_APP_UPDATE_DATA).
    virtual void refreshControls() = 0;
    // Sets the channel boxes from the visible panes, at the opening of the live view.
    virtual void refreshChannelChecks() = 0;
    // Starts (or restarts) timer `timerId` with `period`; stops it.
    virtual void startTimer(int timerId, std::chrono::milliseconds period) = 0;
    virtual void stopTimer(int timerId) = 0;
    // The receiver found that the connection must be torn down (the live
    // channels failed to open): the window calls Disconnect() on the UI thread.
    virtual void requestDisconnect() = 0;
    // The control connection of the open live view ended on its own (the
    // recorder closed it or went away): the window calls ConnectionLost() on
    // the UI thread. From the receiver thread, as it ends.
    virtual void connectionLost() = 0;
    // The stream thread of `channel` ended on its own (its connection closed
    // or its data was refused); its pane already shows the no-signal picture.
    // The window calls StreamLost(channel) on the UI thread. From that
    // stream thread, as it ends.
    virtual void streamLost(int channel) = 0;
    // Reconnect hides the remote search dialog (when it exists).
    virtual void hideRemoteSearch() = 0;
};

} // namespace dvr
