// The pop-ups' state as the UI thread keeps it: text and channel per kind,
// due and open flags, and what opening and closing do to them.

#include "viewer/core/EventPopups.h"

#include <gtest/gtest.h>

namespace {

using dvr::EventKind;
using dvr::EventNotice;
using dvr::EventPopups;

EventNotice event(EventKind kind, int first, const std::string& text, bool wanted = true)
{
    return {.kind = kind, .firstChannel = first, .popupText = text, .popupWanted = wanted};
}

TEST(EventPopups, APopUpTakesItsTextOnceAndViewKeepsTheFirstChannelUntilItCloses)
{
    EventPopups popups;
    // -1 means that no event has arrived since the last close.
    EXPECT_EQ(popups.Channel(EventKind::Alarm), -1);
    EXPECT_FALSE(popups.TakeDue(EventKind::Alarm));

    // The text says CH5 while the first channel is 2, so the checks can tell that the channel
    // comes from its own field and not from the text.
    popups.OnEvent(event(EventKind::Alarm, 2, "Alarm Event CH5 a"));
    // Taking the due flag clears it, so one event leads to one opening even if the flag is polled
    // again, as the next line does.
    EXPECT_TRUE(popups.TakeDue(EventKind::Alarm));
    EXPECT_FALSE(popups.TakeDue(EventKind::Alarm));
    EXPECT_EQ(popups.Open(EventKind::Alarm), "Alarm Event CH5 a");
    EXPECT_TRUE(popups.IsOpen(EventKind::Alarm));

    // Open: a later event refreshes the kept text, not the channel; a second
    // opening shows nothing.
    popups.OnEvent(event(EventKind::Alarm, 7, "Alarm Event CH7 b"));
    EXPECT_EQ(popups.Channel(EventKind::Alarm), 2);
    EXPECT_EQ(popups.Text(EventKind::Alarm), "Alarm Event CH7 b");
    // An event of the kind that is already open still sets the flag; it is Open that refuses, by
    // returning no text.
    EXPECT_TRUE(popups.TakeDue(EventKind::Alarm));
    EXPECT_EQ(popups.Open(EventKind::Alarm), std::nullopt);

    // Closing forgets the channel, so the next event counts as the first again and sets it to 3.
    popups.Closed(EventKind::Alarm);
    EXPECT_FALSE(popups.IsOpen(EventKind::Alarm));
    EXPECT_EQ(popups.Channel(EventKind::Alarm), -1);
    popups.OnEvent(event(EventKind::Alarm, 3, "Alarm Event CH3 c"));
    EXPECT_EQ(popups.Channel(EventKind::Alarm), 3);
    EXPECT_EQ(popups.Open(EventKind::Alarm), "Alarm Event CH3 c");
}

TEST(EventPopups, WhileOneKindIsOpenTheOtherIsNotDue)
{
    EventPopups popups;
    popups.OnEvent(event(EventKind::Motion, 1, "Motion Event CH1 a"));
    ASSERT_TRUE(popups.TakeDue(EventKind::Motion));
    ASSERT_TRUE(popups.Open(EventKind::Motion));

    popups.OnEvent(event(EventKind::Alarm, 4, "Alarm Event CH4 b"));
    // The open motion pop-up keeps the alarm from becoming due, yet its channel and text are
    // recorded all the same.
    EXPECT_FALSE(popups.Due(EventKind::Alarm));
    EXPECT_EQ(popups.Channel(EventKind::Alarm), 4) << "kept for a later pop-up";
    EXPECT_EQ(popups.Text(EventKind::Alarm), "Alarm Event CH4 b");

    // Closing motion resets motion only, and does not make the earlier alarm due; that takes the
    // new event below. The alarm keeps channel 4.
    popups.Closed(EventKind::Motion);
    popups.OnEvent(event(EventKind::Alarm, 2, "Alarm Event CH2 c"));
    EXPECT_TRUE(popups.Due(EventKind::Alarm));
    EXPECT_EQ(popups.Channel(EventKind::Alarm), 4) << "the first event since the last close";
    // Both due in one tick: both open (the window takes motion first).
    popups.OnEvent(event(EventKind::Motion, 3, "Motion Event CH3 d"));
    EXPECT_TRUE(popups.TakeDue(EventKind::Motion));
    EXPECT_TRUE(popups.Open(EventKind::Motion));
    // The alarm became due before motion opened, and that flag survives the opening: an open
    // pop-up blocks the other kind when its event arrives, not when the flag is taken.
    EXPECT_TRUE(popups.TakeDue(EventKind::Alarm));
    EXPECT_TRUE(popups.Open(EventKind::Alarm));
}

TEST(EventPopups, AnEventWithoutTheViewSettingKeepsItsValuesButIsNotDue)
{
    EventPopups popups;
    popups.OnEvent(event(EventKind::Alarm, 6, "Alarm Event CH6 a", false));
    // The wish for a pop-up decides the due flag alone; channel and text are kept either way.
    EXPECT_FALSE(popups.Due(EventKind::Alarm));
    EXPECT_EQ(popups.Channel(EventKind::Alarm), 6);
    EXPECT_EQ(popups.Text(EventKind::Alarm), "Alarm Event CH6 a");
}

} // namespace
