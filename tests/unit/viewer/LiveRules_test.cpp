// The live view's rules that need no socket: the pacing table, the caption by
// the OSD setting and the time zone, the camera title field, the block length
// text and the check that a block's frames end inside it.

#include "media/CMPEG4FileIdx.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/StreamFixtures.h"
#include "viewer/live/FrameInterval.h"
#include "viewer/live/LiveCaption.h"
#include "viewer/live/StreamBlock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

using namespace dvr;

// Fills the rest of the field with NULs. A text of 16 characters or more takes all of it and
// leaves no terminator, which the title test needs.
std::array<char, 16> titleField(const std::string& text)
{
    std::array<char, 16> field{};
    for (size_t i = 0; i < text.size() && i < field.size(); ++i)
        field[i] = text[i];
    return field;
}

// Makes the eight byte length field of the stream. It has no terminator, and a shorter text would
// be followed by zero bytes.
std::array<uint8_t, 8> digits(const std::string& text)
{
    std::array<uint8_t, 8> out{};
    for (size_t i = 0; i < 8 && i < text.size(); ++i)
        out[i] = static_cast<uint8_t>(text[i]);
    return out;
}

} // namespace

// The picture size picks a class, and the divisor must be in the list of that class. A divisor
// outside it gets the default of the standard: 39 ms for 1, 32 ms for 0. So divisor 3 gives 39 for
// a full PAL picture but 99 for a half NTSC one. The rows also hold the borders: 400 lines is
// still half, 480 is full, and a width of 700 is narrow even with 576 lines. Standard 7 falls back
// to 32, like 0.
TEST(LiveRules, PacingTableByPictureClassAndDivisor)
{
    struct Case {
        int width, height, divisor;
        uint8_t standard;
        int ms;
    };
    const Case cases[] = {
        // Full pictures: 1, 2, 4, 9, 14, 29.
        {704, 576, 1, 1, 76},   {704, 576, 0, 1, 39},   {704, 576, 100, 1, 39},
        {704, 576, 2, 1, 124},  {704, 576, 4, 1, 199},  {704, 576, 9, 1, 332},
        {704, 576, 14, 1, 499}, {704, 576, 29, 1, 999}, {704, 576, 3, 1, 39},
        {704, 480, 1, 0, 66},   {704, 480, 29, 0, 999},
        // Half pictures (wider than 700, 400 lines or fewer): 2, 3, 5, 10, 15, 30.
        {704, 240, 2, 0, 66},   {704, 400, 3, 0, 99},   {720, 288, 5, 1, 199},
        {704, 240, 1, 0, 32},   {704, 240, 30, 1, 999},
        // 700 or narrower: 2, 4, 5, 10, 15, 30.
        {352, 240, 4, 0, 99},   {352, 240, 2, 0, 66},   {700, 576, 5, 0, 166},
        {352, 288, 10, 1, 332}, {352, 288, 15, 1, 499}, {352, 288, 1, 1, 39},
        {352, 240, 0, 0, 32},   {352, 240, 100, 0, 32}, {352, 240, 3, 7, 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frameIntervalMs(c.standard, FrameIntervalColumn(c.width, c.height, c.divisor)),
                  c.ms)
            << c.width << "x" << c.height << " divisor " << c.divisor;
    }
    // Columns outside the table, above or below, must give the default of the standard instead of
    // reading past its ends.
    EXPECT_EQ(frameIntervalMs(1, 9), 39);
    EXPECT_EQ(frameIntervalMs(0, -1), 32);
}

// The setting works like three bits: 1 for the channel, 2 for the time, 4 for the title. So 5
// shows title and channel, and a channel that is not shown comes out as 0. The setting is not read
// as a number, since "03" shows everything while "3" leaves out the title.
TEST(LiveRules, CaptionByOsdSetting)
{
    const std::string t = "2026-03-05 14:07:09";
    const std::string title = "GATE";
    struct Case {
        std::string osd;
        std::string text;
        int show;
        int channel;
    };
    const Case cases[] = {
        {"0", t, 0, 3},
        {"1", "", 1, 3},
        {"2", t, 1, 0},
        {"3", t, 1, 3},
        {"4", "GATE", 1, 0},
        {"5", "            GATE", 1, 3},
        {"6", "            GATE " + t, 1, 0},
        {"7", "            GATE " + t, 1, 3},
        // Anything else shows all three parts.
        {"", "            GATE " + t, 1, 3},
        {"8", "            GATE " + t, 1, 3},
        {"03", "            GATE " + t, 1, 3},
        {"x", "            GATE " + t, 1, 3},
    };
    for (const Case& c : cases) {
        const int mode = liveOsdMode(c.osd);
        LiveCaptionInput in;
        in.osdMode = mode;
        in.channel = 3;
        // Modes 5 to 7 align the title to the right in 16 columns, so GATE gets 12 blanks in
        // front. Mode 4 has the title alone and adds none. Mode 0 still yields the time as text,
        // and only showOsd hides it.
        in.text = liveCaptionText(mode, title, t);
        in.layout = 6;
        in.fontColor = 4;
        in.eventIcons = 3;
        const ChildOsd osd = liveCaption(in);
        EXPECT_EQ(osd.text, c.text) << "OSD '" << c.osd << "'";
        EXPECT_EQ(osd.showOsd, c.show) << "OSD '" << c.osd << "'";
        EXPECT_EQ(osd.channelNo, c.channel) << "OSD '" << c.osd << "'";
        // The layout value travels in the field named reserved.
        EXPECT_EQ(osd.reserved, 6);
        EXPECT_EQ(osd.textColor, 4);
        EXPECT_EQ(osd.eventIcons, 3);
    }
}

TEST(LiveRules, CameraTitleIsReadWithinItsField)
{
    EXPECT_EQ(cameraTitleText(titleField("GATE")), "GATE");
    EXPECT_EQ(cameraTitleText(titleField("")), "");
    // Sixteen characters and no NUL: the whole field, nothing beyond it.
    struct {
        std::array<char, 16> field;
        char after[8];
    } record{};
    record.field = titleField("ABCDEFGHIJKLMNOP");
    std::fill(std::begin(record.after), std::end(record.after), 'Z');
    EXPECT_EQ(cameraTitleText(record.field), "ABCDEFGHIJKLMNOP");
    // A title of 16 characters fills the columns, so no blanks are put in front of it.
    EXPECT_EQ(liveCaptionText(5, cameraTitleText(record.field), ""), "ABCDEFGHIJKLMNOP");
}

TEST(LiveRules, CaptionTimeIsUtcFromFirmware157AndLocalBefore)
{
    EXPECT_FALSE(stampsAreUtc(156));
    EXPECT_TRUE(stampsAreUtc(157));
    EXPECT_FALSE(stampsAreUtc(0));
    const uint32_t stamp = 1772719629; // 2026-03-05 14:07:09 UTC
    // In a TZ value the sign is what is added to local time to reach UTC, so KST-9 lies nine hours
    // ahead (14 + 9 = 23) and EST5 five behind (14 - 5 = 9).
    for (const auto& [zone, local] :
         {std::pair{"UTC0", "2026-03-05 14:07:09"}, std::pair{"KST-9", "2026-03-05 23:07:09"},
          std::pair{"EST5", "2026-03-05 09:07:09"}}) {
        dvr::test::ScopedEnv tz("TZ", zone);
        // The C library has to read the changed TZ before the conversions. The call after the loop
        // does the same once the last setting has gone out of scope.
        tzset();
        EXPECT_EQ(captionTimeText(stamp, true), "2026-03-05 14:07:09") << zone;
        EXPECT_EQ(captionTimeText(stamp, false), local) << zone;
    }
    tzset();
    EXPECT_EQ(captionTimeText(0, true), "1970-01-01 00:00:00");
    // The highest stamp must be taken as unsigned. As a signed value it would be -1, one second
    // before 1970.
    EXPECT_EQ(captionTimeText(0xFFFFFFFFu, true), "2106-02-07 06:28:15");
}

TEST(LiveRules, BlockLengthReadsAsADecimalNumber)
{
    // Blanks, a sign, then digits up to the first other character; anything
    // that does not start a number is 0 (a length the streams skip).
    const std::pair<std::string, int32_t> cases[] = {
        {"00000000", 0},         {"00012345", 12345},  {"99999999", 99999999},
        {"-0000001", -1},        {"-9999999", -9999999}, {"+0000001", 1},
        {" 0000001", 1},         {"\t\n  0042", 42},   {"0000000x", 0},
        {"1234567a", 1234567},   {"0000001\n", 1},     {"12a45678", 12},
        {"x0000001", 0},         {"--000001", 0},      {"+-000001", 0},
        {"        ", 0},         {"- 000001", 0},      {std::string("\0\0\0\0\0\0\0\0", 8), 0},
    };
    // The field is read to its eighth byte at most: "99999999" has no character after it to stop
    // at. The case of eight NULs is built with an explicit length, because a plain literal would
    // end at the first one.
    for (const auto& [text, value] : cases)
        EXPECT_EQ(parseStreamBlockLength(digits(text)), value) << text;
}

TEST(LiveRules, BlockFramesMustEndInsideTheBlock)
{
    using namespace dvr::test;
    FixtureFrame a;
    a.payload.assign(100, 0x11);
    FixtureFrame b;
    b.payload.assign(40, 0x22);
    const std::vector<uint8_t> good = makeStreamBlock({a, b});
    // Builds the index from the same bytes that are checked, so a frame's length comes from its
    // header while the limit is the real size of the block.
    auto check = [](const std::vector<uint8_t>& block) {
        CMPEG4FileIdx index;
        index.BuildFromBuffer(block.data(), block.size());
        return checkBlockFrames(block, index.GetEntries());
    };
    EXPECT_EQ(check(good), BlockFrames::Whole);

    // Bytes behind the last frame that do not begin a frame are carried.
    std::vector<uint8_t> trailing = good;
    trailing.insert(trailing.end(), {0x00, 0x12, 0xFF});
    EXPECT_EQ(check(trailing), BlockFrames::Whole);
    EXPECT_EQ(check(makeVolPrefix()), BlockFrames::Whole);
    EXPECT_EQ(check({}), BlockFrames::Whole);

    // The last payload cut short, a header cut short, a header alone at the end.
    std::vector<uint8_t> cutPayload(good.begin(), good.end() - 1);
    EXPECT_EQ(check(cutPayload), BlockFrames::Overrun);
    std::vector<uint8_t> cutHeader = makeStreamBlock({a});
    // The header announces 10 payload bytes. The first use below keeps only 20 of its 32 bytes,
    // the second keeps it whole but without the payload; both run past the end.
    const std::vector<uint8_t> header = makeFrameHeader({.payloadLength = 10});
    cutHeader.insert(cutHeader.end(), header.begin(), header.begin() + 20);
    EXPECT_EQ(check(cutHeader), BlockFrames::Overrun);
    std::vector<uint8_t> headerAlone = makeStreamBlock({a});
    headerAlone.insert(headerAlone.end(), header.begin(), header.end());
    EXPECT_EQ(check(headerAlone), BlockFrames::Overrun);
    // A VolPrefix cut short by the end of the block.
    std::vector<uint8_t> cutVol = makeVolPrefix();
    cutVol.resize(20);
    EXPECT_EQ(check(cutVol), BlockFrames::Overrun);
}
