/*
 * Tests the rules that turn an event mask into icons, a channel list and texts, without a
 * connection. applyEventMask() changes the icons and the pop-up channel that the caller passes in,
 * so successive calls build on each other; one test uses that, while the mask cases start fresh.
 * The last test covers how small message bodies are read.
 */
#include "viewer/connection/DispatchRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dvr::EventKind;

// For 0 to 3 the merge is an OR of 1 for alarm and 2 for motion, but a value outside that range
// starts afresh: 7 becomes 1 or 2, where an OR would keep it 7.
TEST(DispatchRules, IconMergeTable)
{
    // current icon -> after alarm, after motion
    const uint8_t table[][3] = {{0, 1, 2}, {1, 1, 3}, {2, 3, 2}, {3, 3, 3}, {7, 1, 2}};
    for (const auto& row : table) {
        EXPECT_EQ(dvr::mergeEventIcon(EventKind::Alarm, row[0]), row[1]) << int(row[0]);
        EXPECT_EQ(dvr::mergeEventIcon(EventKind::Motion, row[0]), row[2]) << int(row[0]);
    }
}

TEST(DispatchRules, EventMasks)
{
    struct Case {
        EventKind kind;
        uint32_t mask;
        int channels;
        int lastChannel;
        const char* list;
        std::vector<int> touched;
    };
    // Only bits below the channel count matter, and at most 16: 0xFFFF0000 touches nothing on 16
    // channels, and a negative count reads no bit. Without a hit the last channel is 0 and the
    // list is empty.
    const Case cases[] = {
        {EventKind::Alarm, 0x00000005, 4, 3, "1,3", {1, 3}},
        {EventKind::Motion, 0, 4, 0, "", {}},
        {EventKind::Alarm, 0x00000100, 4, 0, "", {}},
        {EventKind::Motion, 0x000000FF, 8, 8, "1,2,3,4,5,6,7,8", {1, 2, 3, 4, 5, 6, 7, 8}},
        {EventKind::Alarm, 0xFFFFFFFF, 16, 16, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {EventKind::Alarm, 0xFFFF0000, 16, 0, "", {}},
        {EventKind::Alarm, 0x00000001, 40, 1, "1", {1}}, // a count above 16 reads 16 bits
        {EventKind::Alarm, 0x00000001, -3, 0, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask << " on " << std::dec << c.channels);
        dvr::EventIcons icons{};
        // -1 stands for no pop-up channel yet; a mask that hits something replaces it with the
        // lowest channel.
        int first = -1;
        const auto result = dvr::applyEventMask(c.kind, c.mask, c.channels, icons, first);
        EXPECT_EQ(result.lastChannel, c.lastChannel);
        EXPECT_EQ(result.channelList, c.list);
        EXPECT_EQ(first, c.touched.empty() ? -1 : c.touched.front());
        dvr::EventIcons expected{};
        for (int ch : c.touched)
            expected[ch] = c.kind == EventKind::Alarm ? dvr::kIconAlarm : dvr::kIconMotion;
        EXPECT_EQ(icons, expected);
    }
}

TEST(DispatchRules, AlarmOnAChannelWithMotionAndThePopupChannel)
{
    dvr::EventIcons icons{};
    icons[3] = dvr::kIconMotion;
    int alarmChannel = -1;
    auto r = dvr::applyEventMask(EventKind::Alarm, 0x5, 4, icons, alarmChannel);
    EXPECT_EQ(icons[1], dvr::kIconAlarm);
    EXPECT_EQ(icons[3], dvr::kIconBoth);
    EXPECT_EQ(alarmChannel, 1);
    EXPECT_EQ(dvr::eventStatusText(EventKind::Alarm, r.lastChannel, "09 : 05 : 59"),
              "Alarm Event CH3 -- 09 : 05 : 59");
    EXPECT_EQ(dvr::eventLogText(EventKind::Alarm, r.channelList), "Alarm Event CH1,3");
    EXPECT_EQ(dvr::eventPopupText(EventKind::Alarm, r.lastChannel, "02.29. 2024  09:05:59"),
              "Alarm Event CH3 02.29. 2024  09:05:59");

    // The pop-up channel stays with the first event until it is cleared.
    r = dvr::applyEventMask(EventKind::Alarm, 0x2, 4, icons, alarmChannel);
    EXPECT_EQ(alarmChannel, 1);
    int motionChannel = -1;
    // 0xA hits channels 2 and 4. Channel 2 got its alarm from the call before and now has both;
    // motion has a pop-up channel of its own, so the alarm's value of 1 does not hold it back.
    r = dvr::applyEventMask(EventKind::Motion, 0xA, 4, icons, motionChannel);
    EXPECT_EQ(motionChannel, 2);
    EXPECT_EQ(icons[2], dvr::kIconBoth);
    EXPECT_EQ(icons[4], dvr::kIconMotion);
    EXPECT_EQ(dvr::eventLogText(EventKind::Motion, r.channelList), "Motion Event CH2,4");
}

TEST(DispatchRules, SmallBodies)
{
    // The lowest byte comes first, so 01 00 00 03 is 0x03000001 and the fifth byte is ignored.
    // Bytes that are missing count as zero, which makes an empty body 0.
    const std::vector<uint8_t> full = {0x01, 0x00, 0x00, 0x03, 0xEE};
    EXPECT_EQ(dvr::leadingUint32(full), 0x03000001u);
    EXPECT_EQ(dvr::leadingUint32(std::vector<uint8_t>{0x21, 0x00}), 0x21u);
    EXPECT_EQ(dvr::leadingUint32({}), 0u);

    const std::vector<uint8_t> log = {'o', 'k', 0, 'x'};
    EXPECT_EQ(dvr::logTextFromBody(log), "ok");
    const std::vector<uint8_t> unterminated = {'a', 'b', 'c'};
    EXPECT_EQ(dvr::logTextFromBody(unterminated), "abc");
    EXPECT_EQ(dvr::logTextFromBody({}), "");
}

} // namespace
