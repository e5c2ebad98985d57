/*
 * Events fill the slot of their kind, TakeDue hands a due flag over once, and Open and Closed
 * bracket the time a pop-up is shown.
 */
#include "viewer/core/EventPopups.h"

namespace dvr {

void EventPopups::OnEvent(const EventNotice& notice)
{
    Slot& own = slot(notice.kind);
    // Events on channel 3 and then 5 keep 3 here, while the text follows the later event.
    if (own.channel == -1)
        own.channel = notice.firstChannel;
    own.text = notice.popupText;
    const EventKind other = notice.kind == EventKind::Alarm ? EventKind::Motion : EventKind::Alarm;
    if (notice.popupWanted && !slot(other).open)
        own.due = true;
}

bool EventPopups::TakeDue(EventKind kind)
{
    Slot& own = slot(kind);
    const bool due = own.due;
    own.due = false;
    return due;
}

std::optional<std::string> EventPopups::Open(EventKind kind)
{
    Slot& own = slot(kind);
    if (own.open)
        return std::nullopt;
    own.open = true;
    return own.text;
}

void EventPopups::Closed(EventKind kind)
{
    Slot& own = slot(kind);
    own.open = false;
    // With -1 back, the next event's first channel is kept again.
    own.channel = -1;
}

} // namespace dvr
