// The caption line of the video window: its text and its colour.

#include "media/ChildOsdCaption.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dvr::CaptionColour;
using dvr::ChildOsdCaption;
using dvr::ChildOsdTextColour;

// Builds a record that is switched on, so the cases differ in channel number and text alone.
ChildOsd osd(int channelNo, std::string text)
{
    ChildOsd record;
    record.showOsd = 1;
    record.channelNo = channelNo;
    record.text = std::move(text);
    return record;
}

TEST(ChildOsdCaption, ChannelPrefixAndText)
{
    // Channel 0 drops the CH prefix but keeps the leading space, while a negative number is
    // printed as it is. Texts with embedded NULs are built with an explicit length, because the
    // plain string constructor would stop at the first NUL and the cut would go untested.
    const struct {
        int channelNo;
        std::string text;
        std::string line;
    } cases[] = {
        {0, "2024-05-01 12:34:56", " 2024-05-01 12:34:56"},
        {3, "2024-05-01 12:34:56", " CH 3 2024-05-01 12:34:56"},
        {16, "", " CH 16 "},
        {0, "", " "},
        {-2, "X", " CH -2 X"},
        // A title that fills its 16-byte field and one cut by its NUL.
        {5, std::string("GATE\0\0\0\0\0\0\0\0\0\0\0\0", 16), " CH 5 GATE"},
        {1, std::string("AB\0CD", 5), " CH 1 AB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChildOsdCaption(osd(c.channelNo, c.text)), c.line) << c.line;
}

TEST(ChildOsdCaption, LineIsCutAt255Bytes)
{
    // The limit counts the prefix: " CH 12 " takes 7 bytes and leaves 248 for the text. With no
    // channel the space takes 1, so a text of 254 bytes fits exactly and loses nothing.
    const std::string text(300, 'A');
    EXPECT_EQ(ChildOsdCaption(osd(0, text)), " " + std::string(254, 'A'));
    EXPECT_EQ(ChildOsdCaption(osd(12, text)), " CH 12 " + std::string(248, 'A'));
    EXPECT_EQ(ChildOsdCaption(osd(0, std::string(254, 'B'))).size(), 255u);
}

TEST(ChildOsdCaption, ColourTable)
{
    EXPECT_EQ(ChildOsdTextColour(0), (CaptionColour{255, 255, 255}));
    EXPECT_EQ(ChildOsdTextColour(1), (CaptionColour{255, 0, 0}));
    EXPECT_EQ(ChildOsdTextColour(2), (CaptionColour{0, 0, 255}));
    EXPECT_EQ(ChildOsdTextColour(3), (CaptionColour{255, 0, 255}));
    EXPECT_EQ(ChildOsdTextColour(4), (CaptionColour{255, 255, 0}));
    // Entry 5 is not quite black, which keeps it distinct from the plain black that numbers
    // outside 0 to 5 fall back to.
    EXPECT_EQ(ChildOsdTextColour(5), (CaptionColour{1, 1, 1}));
    for (const int other : {6, 7, -1, 255, INT32_MIN, INT32_MAX})
        EXPECT_EQ(ChildOsdTextColour(other), (CaptionColour{0, 0, 0})) << other;
}

} // namespace
