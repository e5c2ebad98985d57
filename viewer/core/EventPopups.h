#pragma once
// The alarm and motion pop-ups' state, owned by the UI thread: per kind the
// text the next pop-up shows, the channel its VIEW shows, and whether one is
// due or open. The control receiver never touches it: it posts an
// EventNotice (values only) for each event, which the window hands to
// OnEvent on the UI thread.
//
// Rules of one kind (the other kind alike):
//  - every event: the channel, when none is kept (-1), becomes the event's
//    first channel; the text becomes the event's (highest channel, time);
//  - an event whose VIEW setting is "1" makes the pop-up due, unless the
//    pop-up of the other kind is open (the sound plays either way);
//  - the polling tail takes the due flags (motion first, then alarm) and
//    opens a pop-up that is not open yet; the pop-up takes its text then,
//    once; later events change neither its text nor its channel;
//  - VIEW, CLOSE or its timer end it: not open, channel -1.

#include "viewer/connection/DispatchRules.h"

#include <optional>
#include <string>

namespace dvr {

class EventPopups {
public:
    void OnEvent(const EventNotice& notice);

    // The polling tail: a pop-up of that kind is due; clears the flag.
    bool TakeDue(EventKind kind);
    bool Due(EventKind kind) const { return slot(kind).due; }

    // Opens the pop-up of that kind: the text it shows, or nothing when one
    // is open already.
    std::optional<std::string> Open(EventKind kind);
    bool IsOpen(EventKind kind) const { return slot(kind).open; }
    // The channel VIEW shows: the first channel of the first event since the
    // last close; -1 when none.
    int Channel(EventKind kind) const { return slot(kind).channel; }
    // The text the next pop-up of that kind would show.
    const std::string& Text(EventKind kind) const { return slot(kind).text; }
    // The pop-up ended (VIEW, CLOSE, its timer).
    void Closed(EventKind kind);

private:
    struct Slot {
        bool open = false;
        bool due = false;
        int channel = -1;
        std::string text;
    };

    Slot& slot(EventKind kind) { return kind == EventKind::Alarm ? m_alarm : m_motion; }
    const Slot& slot(EventKind kind) const
    {
        return kind == EventKind::Alarm ? m_alarm : m_motion;
    }

    Slot m_alarm;
    Slot m_motion;
};

} // namespace dvr
