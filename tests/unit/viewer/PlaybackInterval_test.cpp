#include "viewer/live/FrameInterval.h"

#include <gtest/gtest.h>

namespace dvr {
namespace {

TEST(PlaybackInterval, FromTheFirstFrameHeader)
{
    struct Case {
        uint8_t standard, divisor;
        uint32_t kind;
        int ms;
    };
    const Case cases[] = {
        {1, 0, 9, 39},   // interlaced PAL: 25 / 1
        {0, 2, 0, 66},   // NTSC 30 / 2 = 15 fps
        {1, 1, 0, 39},   // 25 fps
        {0, 1, 0, 32},   // 30 fps
        {1, 0, 0, 39},   // divisor 0 counts as 1
        {0, 0, 1, 32},
        {1, 30, 0, 1199}, // below one frame a second: 1000 x 30 / 25 - 1
        {0, 60, 0, 1999},
        {0, 150, 0, 4999},
        {1, 100, 0, 33}, // variable rate keeps the default
    };
    for (const Case& c : cases)
        EXPECT_EQ(playbackFrameIntervalMs(c.standard, c.divisor, c.kind), c.ms)
            << int(c.standard) << "/" << int(c.divisor) << "/" << c.kind;
}

} // namespace
} // namespace dvr
