// Captions: what each OSD setting shows, the time text in UTC and local time,
// and the recording header flags that choose between them.

#include "player/core/CaptionText.h"
#include "player/core/ChannelMedia.h"
#include "tests/fixtures/RecordingFileFixtures.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>

namespace dvr::player {
namespace {

// Each case runs the setting text through OsdModeFromText and hands the mode to BuildCaption, so
// parser and builder are tested as a pair.
TEST(Caption, OsdModes)
{
    struct Case {
        const char* setting;
        int show;
        int channelNo;
        const char* text;
    };
    // "0" clears only the show flag, with number and time still filled in. "1" drops the time, "2"
    // sets the channel number to 0, and "3" keeps both. An unknown "9" and an empty setting both
    // act like "3".
    const Case cases[] = {
        {"0", 0, 5, "T"}, {"1", 1, 5, ""},  {"2", 1, 0, "T"},
        {"3", 1, 5, "T"}, {"9", 1, 5, "T"}, {"", 1, 5, "T"},
    };
    for (const Case& c : cases) {
        const ChildOsd osd = BuildCaption({.mode = OsdModeFromText(c.setting),
                                           .fontColor = 4,
                                           .layout = 6,
                                           .headerChannel = 4, // recorded channel 5
                                           .timeText = std::string(1, 'T')});
        EXPECT_EQ(osd.showOsd, c.show) << c.setting;
        EXPECT_EQ(osd.channelNo, c.channelNo) << c.setting;
        EXPECT_EQ(osd.text, c.text) << c.setting;
        // The layout and font colour passed in must come through unchanged in every mode, even the
        // hidden one.
        EXPECT_EQ(osd.reserved, 6);
        EXPECT_EQ(osd.textColor, 4);
        EXPECT_EQ(osd.eventIcons, 0);
    }
}

TEST(Caption, TimeText)
{
    EXPECT_EQ(CaptionTimeText(1767225600, CaptionTimeZone::Utc), "2026-01-01 00:00:00");
    EXPECT_EQ(CaptionTimeText(1767225600 + 86399, CaptionTimeZone::Utc), "2026-01-01 23:59:59");
    // The largest 32-bit stamp must be read as unsigned; as a signed value it would be -1, a
    // second before 1970.
    EXPECT_EQ(CaptionTimeText(0xFFFFFFFF, CaptionTimeZone::Utc), "2106-02-07 06:28:15");
    // Zero means no time and gives an empty text, not 1970-01-01.
    EXPECT_EQ(CaptionTimeText(0, CaptionTimeZone::Utc), "");

    // POSIX TZ offsets count westward, so -9 lies nine hours ahead of UTC and midnight becomes
    // 09:00. tzset makes the C library read the changed variable.
    test::ScopedEnv tz("TZ", "XST-9");
    tzset();
    EXPECT_EQ(CaptionTimeText(1767225600, CaptionTimeZone::Local), "2026-01-01 09:00:00");
    // The UTC text must stay the same whatever TZ holds.
    EXPECT_EQ(CaptionTimeText(1767225600, CaptionTimeZone::Utc), "2026-01-01 00:00:00");
}

TEST(Caption, HeaderFlagsChooseTheTimeZone)
{
    test::TempDir dir;
    test::ChannelStreamSpec spec;
    spec.frameCount = 2;
    spec.kind = test::kInterlacedKind;
    const auto blocks = test::makeChannelBlocks(spec);
    // The flag is the only difference between the two downloads: true must read back as Utc, false
    // as Local.
    test::makeDownloadRecording(blocks, true, dir / "utc");
    test::makeDownloadRecording(blocks, false, dir / "local");
    test::makeLiveRecording(blocks, dir / "live");
    test::writeFile(dir / "short", {0xD4, 0xD4, 0xD4, 0xD4});

    const RecordingHeaderFlags utc =
        ReadRecordingHeaderFlags(FileHandle::openForReading(dir / "utc"));
    EXPECT_TRUE(utc.hasHeader);
    EXPECT_TRUE(utc.interlaced);
    EXPECT_EQ(utc.timeZone, CaptionTimeZone::Utc);
    const RecordingHeaderFlags local =
        ReadRecordingHeaderFlags(FileHandle::openForReading(dir / "local"));
    EXPECT_TRUE(local.hasHeader);
    EXPECT_EQ(local.timeZone, CaptionTimeZone::Local);
    // A live recording has no header: its first bytes are frame data, and the
    // recorders stamp UTC.
    const RecordingHeaderFlags live =
        ReadRecordingHeaderFlags(FileHandle::openForReading(dir / "live"));
    EXPECT_FALSE(live.hasHeader);
    // The blocks are of the interlaced kind here too, but without a header the flag keeps its
    // default.
    EXPECT_FALSE(live.interlaced);
    EXPECT_EQ(live.timeZone, CaptionTimeZone::Utc);
    EXPECT_FALSE(ReadRecordingHeaderFlags(FileHandle::openForReading(dir / "short")).hasHeader);
    // A handle with no file behind it must also yield "no header" instead of failing.
    EXPECT_FALSE(ReadRecordingHeaderFlags(FileHandle{}).hasHeader);
}

} // namespace
} // namespace dvr::player
