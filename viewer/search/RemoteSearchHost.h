#pragma once
// What the remote search window asks of the main window: the current
// connection and local settings at every login, the event log that both
// windows write, and taking the recorder back when the search closes.
//
// Threads: UI thread only.

#include "viewer/search/core/SearchTypes.h"

namespace dvr {

class EventLog;

class RemoteSearchHost {
public:
    virtual ~RemoteSearchHost() = default;
    // The connection's host, port, user, password block and entry name, the
    // record folder (RECDIR) and the caption colour (FONTCOLOR).
    virtual SearchLogin searchLogin() const = 0;
    // The main window's event log; it outlives the search window's session.
    virtual EventLog& searchEventLog() = 0;
    // The search is over: the searching flag cleared and the live connection
    // made again (which hides the search window).
    virtual void handBackRecorder() = 0;
};

} // namespace dvr
