#pragma once
// The remote search's own connection to the recorder and everything it drives,
// without a window: the control connection (its own login, rights, recorder
// information, the replies and events of the search), the stream socket and
// stream thread of each channel, 16 decode threads that play the received
// blocks into the panes' sinks, PLAY / STOP / PAUSE, and DOWNLOAD into
// recording files. RemoteSearchDlg owns one for its whole life and forwards
// its buttons here.
//
//     RemoteSearchSetup setup;
//     setup.sinks = {...16 pane sinks...};     // outlive the session
//     setup.listener = &windowListener;        // posts to the UI thread
//     setup.eventLog = &mainWindowEventLog;
//     RemoteSearchSession session(setup);      // 16 decode threads start
//     session.Login(login, calendarDate);      // channels open on the receiver thread
//     session.SearchDay(date);                 // calendar selection
//     session.Play(date, startTime);           // after a minute press
//     session.StartDownload(range);            // DOWNLOAD ticked
//     if (session.Close() == SearchClose::HandBackLater) ...timer 962, then hand back
//
// Threads:
// - UI thread: every operation below (Login blocks for the name look-up and
//   the control connect, at most SearchTiming::connectLimit; Disconnect and
//   Close join the receiver and stream threads). PLAY, STOP and DOWNLOAD run
//   their steps and gaps on the session's command thread "search-cmd", so the
//   window stays responsive; the steps of one command never interleave with
//   another's.
// - "search-control" (one per login): reads the control socket, runs the login
//   chain and the opening of the channels, hands replies to the listener.
// - "search-chNN" (one per channel and login): reads blocks, writes downloads,
//   hands blocks to the decode thread and asks for the next.
// - "search-decNN" (16, for the session's life): decodes and paces one block
//   at a time into the channel's sink.
// - The queries (connected, downloading, ...) may be called from any thread.
//
// A download asks each channel for one block at a time. Once the recorder's
// end reply has come, nothing more is asked for and only the block answering
// a request sent before it is written. When the download ends (the end reply,
// DOWNLOAD unticked, CLOSE, a lost control connection) the channels that did
// not get to the end are named once; a control connection that ends on its
// own is reported once (listener: controlConnectionLost).
// The listener hears about everything the window must do; its calls are posted.

#include "viewer/live/LiveVideoSink.h"
#include "viewer/search/core/RemoteSearchListener.h"
#include "viewer/search/core/SearchTiming.h"
#include "viewer/search/core/SearchTypes.h"

#include <array>
#include <filesystem>
#include <memory>

namespace dvr {

class EventLog;

struct RemoteSearchSetup {
    // The pane of channel c at [c - 1]. Each sink is used by that channel's
    // decode thread, stream thread and the command thread (no-signal pictures);
    // all of them outlive the session.
    std::array<LiveVideoSink*, 16> sinks{};
    RemoteSearchListener* listener = nullptr; // outlives the session
    EventLog* eventLog = nullptr;             // the main window's; alarm and motion lines
    SearchTiming timing;
};

enum class SearchLoginResult {
    Started,          // the control connection is up; the login runs on the receiver
    SocketCreateFail, // "Socket Create Fail.": hand the recorder back at once
    ConnectFail,      // "Connect Fail.": hand the recorder back at once
};

enum class SearchCommandResult {
    Ignored, // not connected, a download runs, or (PLAY) nothing to play
    Queued,  // the steps run on the command thread
};

enum class DownloadStartResult {
    Ignored,      // not connected, or a download already runs: turn DOWNLOAD off again
    FolderFailed, // the folder cannot be made: nothing was sent; DOWNLOAD off with a box
    Queued,       // the folder exists, the steps run on the command thread
};

enum class SearchClose {
    HandBackNow,   // not connected: clear m_searching and Reconnect at once
    HandBackLater, // disconnected: timer 962 (cleanupDelay), handBackPause, then hand back
};

class RemoteSearchSession {
public:
    explicit RemoteSearchSession(RemoteSearchSetup setup);
    // Disconnects (without the stop command), ends the command thread and joins
    // the decode threads.
    ~RemoteSearchSession();
    RemoteSearchSession(const RemoteSearchSession&) = delete;
    RemoteSearchSession& operator=(const RemoteSearchSession&) = delete;

    // --- UI thread ---
    // Joins what the last login left, resolves the host (the last address of
    // the look-up), connects the control socket (base port + 17), starts the
    // receiver and sends CMD_LOGIN. Once the channels are open the receiver
    // searches `date` (the calendar's selection).
    SearchLoginResult Login(const SearchLogin& login, SearchDate date);
    // While connected: the requested flags of channels 1..N cleared, then
    // CMD_SEARCH_DAY for `date` (listener: daySearchSent). Before the
    // opening's own day search has gone out, `date` replaces its date.
    void SearchDay(SearchDate date);
    // PLAY: while connected and no download runs. STOP, gap, START (mask 0xFFFF,
    // the date and start, second 0), gap, a block request on every channel,
    // the single view (listener: showSingleChannel; tokens for channels not yet
    // requested, then CMD_CHANNEL_MASK), no-signal pictures on panes 1..N.
    // A day search answered during the first gap cancels the rest.
    SearchCommandResult Play(SearchDate date, SearchClock start);
    // STOP: while no download runs. CMD_PLAYBACK_STOP, pause cleared, gap.
    SearchCommandResult Stop();
    // PAUSE: while no download runs, toggles the pause: every decode thread
    // holds at its next frame (the picture stays, so no block is asked for);
    // again resumes. STOP and PLAY clear it. Returns the new state.
    bool Pause();
    // The single view's part of the session, for a pane double click when
    // the window was not in the single view yet: while connected and started,
    // block requests for channels not yet requested, then CMD_CHANNEL_MASK.
    void ShowSingleChannel();
    // DOWNLOAD ticked: makes the folder RECDIR + "%4d%02d%02d%02d%02d%02d" of
    // the range start, then on the command thread: STOP, gap, START and
    // CMD_DOWNLOAD_END (second 59 of the end), no-signal pictures, gap, a block
    // request per channel, the single view. Files "%02dCAMERA_REMOTE_BACKUP".
    DownloadStartResult StartDownload(const SearchRange& range);
    // DOWNLOAD unticked by the user: nothing is sent; blocks that still come
    // are played. The download ends short: its channels are named
    // (listener: downloadIncomplete, and an event log line).
    void DownloadOff();
    // CLOSE and POWER. Connected: CMD_PLAYBACK_STOP, a running download ended
    // short (as DownloadOff), Disconnect. Not connected: what is left of the
    // login is stopped.
    SearchClose Close();
    // Clears every requested flag, idles the decode threads, stops, shuts down
    // and joins the receiver and stream threads, and closes each socket once.
    // The connected flag stays set; the started flag is cleared.
    void Disconnect();

    // --- any thread ---
    bool connected() const;
    bool started() const;
    bool downloading() const;
    bool paused() const;
    int channelCount() const; // 0 until a login opened channels
    // The time of day (seconds) of the first frame of the last block any
    // channel received; -1 before one came. Timer 912 reads it.
    int streamSecondsOfDay() const;
    // The folder of the running or last download (empty before one).
    std::filesystem::path downloadFolder() const;
    // The folder a download of `range` writes into, with the record folder
    // of the current login.
    std::filesystem::path downloadFolderFor(const SearchRange& range) const;
    const SearchTiming& timing() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace dvr
