/*
 * Drives the Event page's model against a settings mirror, without a window. Open loads one
 * channel into the choices, OnSelectChannel stores the choices of the channel being left and loads
 * the next, and OnUpdate returns the messages to send, each body holding one byte per channel. The
 * mirror is passed to every call, so changes made to it elsewhere, such as by the Record page, can
 * reach this page.
 */
#include "viewer/setup/core/EventPageModel.h"
#include "viewer/setup/core/RecordPageModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using dvr::setup::EventPageModel;

TEST(EventPageModel, FrameRateIsTakenOnlyWhenSlowerThanTheRecordRate)
{
    DvrSettings s;
    s.record.frameRate[0] = 2;
    s.event.frameRate[0] = 3;
    EventPageModel page;
    page.Open(s, 0);
    ASSERT_EQ(page.choices().frameRate, 3);

    struct Case {
        int chosen;
        int shown; // the list's selection afterwards
        uint8_t stored;
    };
    // A higher index is a slower rate, and the record rate is 2, so 0, 1 and 2 are refused. A
    // refused choice falls back to the last accepted rate: the second attempt at 2 shows 4, not
    // the 3 from the start.
    const Case cases[] = {{1, 3, 3}, {2, 3, 3}, {0, 3, 3}, {4, 4, 4}, {2, 4, 4}, {6, 6, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(page.OnFrameRateChange(s, c.chosen), c.shown) << c.chosen;
        EXPECT_EQ(page.choices().frameRate, c.shown);
        EXPECT_EQ(s.event.frameRate[0], c.stored);
    }
    // Going from 6 back to 4 is accepted, since the limit is the record rate and not the event
    // rate chosen before.
    page.OnFrameRateChange(s, 4);
    EXPECT_EQ(page.OnUpdate(s)[1].body[0], 4);
}

TEST(EventPageModel, ListCodings)
{
    DvrSettings s;
    s.event.duration = {3, 1, 6, 0, 7};
    s.event.input = {0, 16, 17};
    s.event.triggerOut = {4, 5};
    EventPageModel page;
    page.Open(s, 0);
    EXPECT_EQ(page.choices().duration, 2); // reported 3 selects "2 MINUTE"
    EXPECT_EQ(page.choices().input, 0);
    EXPECT_EQ(page.choices().triggerOut, 4);

    page.choices().duration = 0; // "30 SEC"
    page.choices().input = 0;    // "Disable"
    // Leaving channel 0 stores its choices. Durations are stored as selection + 1, so selection 0
    // becomes 1, while input is stored unchanged.
    page.OnSelectChannel(s, 1);
    EXPECT_EQ(s.event.duration[0], 1);
    EXPECT_EQ(s.event.input[0], 0);
    EXPECT_EQ(page.choices().duration, 0);
    EXPECT_EQ(page.choices().input, 16);
    EXPECT_EQ(page.choices().triggerOut, dvr::setup::kNoSelection);

    page.choices().duration = 5; // "5 MINUTE"
    page.OnSelectChannel(s, 2);
    EXPECT_EQ(s.event.duration[1], 6);
    EXPECT_EQ(s.event.triggerOut[1], 5); // no selection: the mirror's value stays

    // Reported values outside the lists (0 and 7 durations, input 17) stay.
    EXPECT_EQ(page.choices().input, dvr::setup::kNoSelection);
    // Each switch stores the channel being left, so these steps would overwrite input 17 and
    // duration 0 if a missing selection were written; duration 7 on channel 4 gets the same test
    // from OnUpdate.
    page.OnSelectChannel(s, 3);
    page.OnSelectChannel(s, 4);
    const std::vector<dvr::Message> group = page.OnUpdate(s);
    EXPECT_EQ(group.back().body, (Bytes{1, 6, 6, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(group[6].body[2], 17);
}

TEST(EventPageModel, UpdateSendsTheTenSettingsInOrderAndNeverTheRecorderOnlyOnes)
{
    DvrSettings s;
    s.event.recordEnable.fill(7);
    s.event.deleteLock.fill(8);
    s.event.duration.fill(1);
    EventPageModel page;
    page.Open(s, 2);
    // Filled by position: the fifth value, 3, is the duration. Its message goes out last, which is
    // why the expected 4 stands at the end of the list below.
    page.choices() = {4, 5, 1, 1, 3, 2, 1, 9, 2, 1};
    const std::vector<dvr::Message> group = page.OnUpdate(s);
    const std::vector<CommandCode> codes{0x1300000D, 0x1300000E, 0x13000010, 0x13000011,
                                         0x13000013, 0x13000014, 0x13000015, 0x13000016,
                                         0x13000017, 0x13000018};
    const std::vector<int> third{4, 5, 1, 1, 2, 1, 9, 2, 1, 4}; // duration = selection + 1
    ASSERT_EQ(group.size(), codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(group[i].code, codes[i]) << i;
        ASSERT_EQ(group[i].body.size(), 16u);
        EXPECT_EQ(group[i].body[2], third[i]) << std::hex << codes[i];
        // Channel 0 is not the one shown, so it sends what the mirror holds: 1 for the duration
        // filled above and 0 for the others.
        EXPECT_EQ(group[i].body[0], i == 9 ? 1 : 0);
    }
    for (uint8_t b : s.event.recordEnable)
        EXPECT_EQ(b, 7);
    for (uint8_t b : s.event.deleteLock)
        EXPECT_EQ(b, 8);
}

} // namespace

// The Record page's Update copies the record rates over the event rates while
// the Event page is open on the same mirror: coming up again, its rate list
// shows the copied rate, and its own Update sends it, not the rate it showed.
TEST(EventPageModel, ShowsTheRatesTheRecordPageCopied)
{
    DvrSettings s;
    s.system.videoFormat = 1;
    s.record.use.fill(1);
    s.record.frameRate[1] = 2;
    s.event.frameRate[1] = 5;
    EventPageModel event;
    event.Open(s, 1);
    ASSERT_EQ(event.choices().frameRate, 5);
    event.choices().quality = 3;

    dvr::setup::RecordPageModel record(dvr::setup::FrameRateBudget(4, 4, true));
    record.Open(s, 1);
    // Called for its effect on the mirror; the messages it returns do not matter here.
    record.OnUpdate(s);
    ASSERT_EQ(s.event.frameRate[1], 2);

    // Refreshes the rate alone. Opening the page again would load all choices from the mirror and
    // lose the quality picked above.
    event.ShowFrameRate(s);
    EXPECT_EQ(event.choices().frameRate, 2);
    EXPECT_EQ(event.choices().quality, 3); // what the user chose stays
    const std::vector<dvr::Message> group = event.OnUpdate(s);
    EXPECT_EQ(group[1].body[1], 2);
    EXPECT_EQ(group[0].body[1], 3);
}
