#pragma once
// What the remote search session reports to its window. Calls come from the
// session's threads (the control receiver, the stream threads, the command
// thread), in the order the session acts; an implementation posts the work to
// the UI thread (PostToUi) and returns at once. It never waits for the UI
// thread and never calls back into the session from inside a call.
//
// Bodies are copies; the UI thread owns what it keeps of them (the day map).

#include "viewer/search/core/SearchTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dvr {

// Why a connect failed: the message box to show.
enum class SearchConnectFailure {
    SocketCreateFail, // "Socket Create Fail."
    ConnectFail,      // "Connect Fail."
};

class RemoteSearchListener {
public:
    virtual ~RemoteSearchListener() = default;

    // The login chain ended with the channels open (connected flag set). The
    // day search of the date given to Login follows at once (daySearchSent).
    virtual void channelsOpened(const SearchSessionInfo& info) = 0;
    // A stream socket could not be connected during the opening (channel 1..N):
    // show the box, then run CLOSE (RemoteSearchSession::Close) as the button does.
    virtual void channelOpenFailed(int channel, SearchConnectFailure failure) = 0;
    // CMD_SEARCH_DAY goes out for `date`, from SearchDay or from the opening:
    // both grids black, the title text empty. Called just before the request
    // is sent, so every reply to it is reported after this call.
    virtual void daySearchSent(SearchDate date) = 0;
    // RSP_DAY_MAP, RSP_SEARCH_HOURS, RSP_SEARCH_MINUTES: the bodies as received
    // (at most SearchTiming::maxControlBody bytes; the window cuts or pads).
    virtual void dayMapArrived(std::vector<uint8_t> body) = 0;
    virtual void searchHoursArrived(std::vector<uint8_t> body) = 0;
    virtual void searchMinutesArrived(std::vector<uint8_t> body) = 0;
    // RSP_PLAYBACK_START_FAILED: the box "PB START FAIL".
    virtual void playbackStartFailed() = 0;
    // RSP_PLAYBACK_END during a download: the session has ended the download
    // (blocks whose length comes from now on are played); the window unticks
    // DOWNLOAD, hides the progress bar and CUR_TIME and stops timer 912.
    virtual void downloadEnded() = 0;
    // PLAY or a download start sent its block requests: show the selected
    // channel's pane alone (small or large), the others hidden.
    virtual void showSingleChannel() = 0;
    // A download block of `channel` could not be written to `path` (reported
    // once per channel and download): a message box.
    virtual void downloadWriteFailed(int channel, const std::string& path) = 0;
    // An event line could not be written: the box "Error Can't Open Log File".
    virtual void eventLogFailed() = 0;
    // A download ended without these channels (1..N, in order) reaching the
    // end of its range: their stream ended during it, or the download ended
    // before the recorder's end reply. Once per download; the event log has
    // the line already. The window shows search::downloadIncompleteText.
    virtual void downloadIncomplete(std::vector<int> channels) = 0;
    // The control connection ended without Disconnect (the recorder closed
    // it or went away); once per login, with an event log line already
    // written. The window says so and hands the recorder back as CLOSE does.
    virtual void controlConnectionLost() = 0;
};

} // namespace dvr
