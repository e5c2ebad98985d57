#include "viewer/setup/core/EventPageModel.h"
#include "viewer/setup/core/RecordPageModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using dvr::setup::FrameRateBudget;
using dvr::setup::RecordPageModel;

Bytes channelBytes(std::initializer_list<uint8_t> first)
{
    Bytes b(16, 0);
    std::copy(first.begin(), first.end(), b.begin());
    return b;
}

Bytes int32Bytes(int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

// A PAL recorder of 16 channels whose channels 1 and 2 record and the rest not.
DvrSettings recorderSettings()
{
    DvrSettings s;
    s.system.videoFormat = 1;
    s.record.use = {1, 2};
    s.record.resolution = {0, 1};
    s.record.quality = {2, 3};
    s.record.frameRate = {0, 1};
    s.record.audio = {1, 0};
    s.record.deleteLock = {0, 1};
    s.record.stopKey = 0;
    s.record.scheduleUse = 1;
    s.record.waterMark = 0;
    s.event.frameRate.fill(6);
    return s;
}

TEST(RecordPageModel, UpdateSendsTheRecordGroupInOrderAndTheRatesAsEventRates)
{
    DvrSettings s = recorderSettings();
    RecordPageModel page(FrameRateBudget(16, 22, true));
    page.Open(s, 1); // channel 2
    EXPECT_EQ(page.choices(), (dvr::setup::RecordChoices{0, 0, 1, 1, 2, 3, 1, 0, 1}));

    page.choices().quality = 4;
    page.choices().audio = 1;
    page.choices().deleteLock = 0; // the hidden lists go too
    page.choices().waterMark = 1;
    page.choices().stopKey = 1;
    page.choices().scheduleUse = 2;
    page.OnFrameRateChange(s, 3);
    const std::vector<dvr::Message> group = page.OnUpdate(s);

    const std::vector<std::pair<CommandCode, Bytes>> expected{
        {0x0300000E, channelBytes({1, 2})},    // use
        {0x1300000B, channelBytes({0, 1})},    // resolution
        {0x03000010, channelBytes({2, 4})},    // quality
        {0x0300000F, channelBytes({0, 3})},    // frame rate
        {0x03000011, channelBytes({1, 1})},    // audio
        {0x1300000C, channelBytes({0, 0})},    // delete lock
        {0x13000009, int32Bytes(1)},           // stop key
        {0x1300001A, int32Bytes(2)},           // schedule use
        {0x1300000A, int32Bytes(1)},           // water mark
        {0x1300000E, channelBytes({0, 3})},    // the record rates as event rates
    };
    ASSERT_EQ(group.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(group[i].code, expected[i].first) << i;
        EXPECT_EQ(group[i].body, expected[i].second) << std::hex << expected[i].first;
    }
    EXPECT_EQ(s.event.frameRate, s.record.frameRate);
    EXPECT_EQ(s.record.quality[1], 4);

    // The Event page shows the copied rate afterwards.
    dvr::setup::EventPageModel event;
    event.Open(s, 1);
    EXPECT_EQ(event.choices().frameRate, 3);
}

TEST(RecordPageModel, ChannelSwitchStoresTheOldChannelAndShowsTheNew)
{
    DvrSettings s = recorderSettings();
    RecordPageModel page(FrameRateBudget(4, 4, true));
    page.Open(s, 0);
    page.choices().quality = 4;
    page.choices().audio = 0;
    page.choices().stopKey = 1;
    page.OnSelectChannel(s, 1);
    EXPECT_EQ(s.record.quality[0], 4);
    EXPECT_EQ(s.record.audio[0], 0);
    EXPECT_EQ(s.record.stopKey, 1);
    EXPECT_EQ(page.channel(), 1);
    EXPECT_EQ(page.choices().quality, 3);
    EXPECT_EQ(page.choices().stopKey, 1);

    page.OnSelectChannel(s, 0);
    EXPECT_EQ(page.choices().quality, 4);
    EXPECT_EQ(page.choices().audio, 0);
    page.OnSelectChannel(s, -1); // a list without a selection changes nothing
    EXPECT_EQ(page.channel(), 0);
}

// A change of resolution, rate or mode on the shown channel slows the others
// down (highest channel first); the shown channel's list is not touched, and
// switching channels shows the lowered rates.
TEST(RecordPageModel, ChangesBalanceTheOtherChannels)
{
    DvrSettings s;
    s.system.videoFormat = 1;
    s.record.use = {1, 1, 1, 1};
    s.record.resolution = {1, 1, 1, 1}; // HALF at 25 fps: 4 x 50 = 200, the 4-channel budget
    RecordPageModel page(FrameRateBudget(4, 4, true));
    page.Open(s, 0);
    page.OnResolutionChange(s, 0); // FULL: 250
    EXPECT_EQ(s.record.resolution[0], 0);
    EXPECT_EQ((Bytes{s.record.frameRate.begin(), s.record.frameRate.begin() + 4}),
              (Bytes{0, 1, 1, 1}));
    EXPECT_EQ(page.choices().frameRate, 0);
    page.OnSelectChannel(s, 3);
    EXPECT_EQ(page.choices().frameRate, 1);

    page.OnRecordModeChange(s, 0); // channel 4 "Disable": nothing gets faster
    EXPECT_EQ(s.record.use[3], 0);
    EXPECT_EQ(s.record.frameRate[3], 1);
    EXPECT_EQ(s.record.frameRate[1], 1);

    page.OnSelectChannel(s, 1);
    page.OnFrameRateChange(s, 0); // channel 2 back to 25 fps: 100 + 50 + 26 = 176, fits
    EXPECT_EQ((Bytes{s.record.frameRate.begin(), s.record.frameRate.begin() + 4}),
              (Bytes{0, 0, 1, 1}));
}

// A reported value outside a list leaves the list without a selection; the
// mirror's value is kept and sent as it came.
TEST(RecordPageModel, ListsWithoutSelectionSendTheMirrorsValue)
{
    DvrSettings s = recorderSettings();
    s.record.quality[0] = 9;
    s.record.frameRate[0] = 8;
    s.record.resolution[0] = 0xFF;
    s.record.stopKey = 5;
    s.record.scheduleUse = -1;
    RecordPageModel page(FrameRateBudget(16, 22, true));
    page.Open(s, 0);
    EXPECT_EQ(page.choices().quality, dvr::setup::kNoSelection);
    EXPECT_EQ(page.choices().frameRate, dvr::setup::kNoSelection);
    EXPECT_EQ(page.choices().resolution, dvr::setup::kNoSelection);
    EXPECT_EQ(page.choices().stopKey, dvr::setup::kNoSelection);
    EXPECT_EQ(page.choices().scheduleUse, dvr::setup::kNoSelection);

    page.OnSelectChannel(s, 1);
    page.OnSelectChannel(s, 0);
    const std::vector<dvr::Message> group = page.OnUpdate(s);
    ASSERT_EQ(group.size(), 10u);
    EXPECT_EQ(group[1].body[0], 0xFF); // resolution
    EXPECT_EQ(group[2].body[0], 9);    // quality
    EXPECT_EQ(group[3].body[0], 8);    // frame rate
    EXPECT_EQ(group[6].body, int32Bytes(5));
    EXPECT_EQ(group[7].body, int32Bytes(-1));
}

} // namespace
