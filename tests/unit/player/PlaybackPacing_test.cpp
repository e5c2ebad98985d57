// Pacing of the decode threads: frame intervals from the header, the buckets of
// time-stamp pacing, the audio-led and speed waits, all with clock readings as
// plain numbers.

#include "player/core/PlaybackPacing.h"

#include <gtest/gtest.h>

namespace dvr::player {
namespace {

RecordedFrameHeader header(uint8_t standard, uint8_t divisor, uint32_t kind = 0)
{
    RecordedFrameHeader h;
    h.sync = {0xFF, 0xFF};
    h.videoStandard = standard;
    h.rateDivisor = divisor;
    h.info = kind << 28;
    return h;
}

TEST(FrameInterval, TableOfRates)
{
    struct Case {
        uint8_t standard, divisor;
        uint32_t kind;
        int interval;
    };
    const Case cases[] = {
        {1, 1, 0, 38},                  // PAL 25 fps
        {0, 1, 0, 31},                  // NTSC 30 fps
        {7, 1, 0, 31},                  // any standard but 1 is NTSC
        {1, 2, 0, 81},                  // 12 fps
        {1, 1, 9, 81},                  // interlaced: divisor + 1
        {0, 3, 0, 98},                  // 10 fps
        {1, 5, 0, 198},  {1, 0, 0, 38}, // divisor 0 counts as 1
        {1, 0, 9, 38},                  // interlaced divisor 0: 25 / 1
        {1, 26, 0, 998},                // 25 / 26 truncates to 0: one frame a second
        {0, 99, 9, 998},
    };
    for (const Case& c : cases) {
        const auto interval = FrameIntervalMs(header(c.standard, c.divisor, c.kind));
        ASSERT_TRUE(interval.has_value()) << int(c.divisor);
        EXPECT_EQ(*interval, c.interval) << int(c.standard) << "/" << int(c.divisor);
    }
    EXPECT_FALSE(FrameIntervalMs(header(1, 100)).has_value());
    EXPECT_FALSE(FrameIntervalMs(header(0, 255)).has_value());
}

TEST(StampPacing, ExamplesOfTheRecorderPlayers)
{
    struct Case {
        FrameStamp previous, current;
        int64_t gap;
        int bucket;
        int64_t sleep;
    };
    const Case cases[] = {
        {{10, 100000}, {10, 140000}, 40, 66, 7},       // 40 ms apart
        {{10, 900000}, {11, 100000}, 200, 166, 184},   // across a second boundary
        {{10, 500000}, {12, 500000}, 2000, 10000, 30}, // 2 s: taken as 1030
        {{10, 100000}, {11, 200000}, 900, 1000, 800},  // 900, not 1100
        {{10, 0}, {10, 0}, 0, 33, 16},                 // equal stamps
        {{20, 0}, {19, 0}, -1000, 10000, 30},          // a stamp that went back
    };
    for (const Case& c : cases) {
        const int64_t gap = StampGapMs(c.previous, c.current);
        EXPECT_EQ(gap, c.gap);
        EXPECT_EQ(StampBucketMs(gap), c.bucket) << gap;
        EXPECT_EQ(StampSleepMs(gap), c.sleep) << gap;
    }
}

TEST(StampPacing, BucketEdges)
{
    const std::pair<int64_t, int> edges[] = {
        {39, 33},   {40, 66},    {79, 66},     {80, 100},     {129, 100},
        {130, 166}, {299, 166},  {300, 333},   {399, 333},    {400, 500},
        {749, 500}, {750, 1000}, {1199, 1000}, {1200, 10000}, {100000, 10000}};
    for (const auto& [gap, bucket] : edges)
        EXPECT_EQ(StampBucketMs(gap), bucket) << gap;
    // Below bucket 100 half the bucket is taken off, from 100 a tenth.
    EXPECT_EQ(StampSleepMs(79), 79 - 33);
    EXPECT_EQ(StampSleepMs(80), 80 - 10);
    EXPECT_EQ(StampSleepMs(399), 399 - 33);
}

TEST(Pacing, DecisionsByMode)
{
    PacingInput base;
    base.intervalMs = 38;
    base.tickMs = 1000;
    base.nowMs = 1010;
    base.framePos = 5;
    base.rateDivisor = 1;

    // Frame rate: the rest of the interval, then a new tick.
    PacingDecision d = DecidePacing(base);
    EXPECT_EQ(d.sleepMs, 28);
    EXPECT_TRUE(d.resetTick);
    EXPECT_FALSE(d.storeStamp);
    PacingInput late = base;
    late.nowMs = 1100;
    EXPECT_EQ(DecidePacing(late).sleepMs, 0);
    EXPECT_TRUE(DecidePacing(late).resetTick);

    // Audio of channel 1 leads: one ms longer while it lags the picture.
    PacingInput audio = base;
    audio.audioRunning = true;
    audio.audioBehind = true;
    EXPECT_EQ(DecidePacing(audio).sleepMs, 29);
    audio.audioBehind = false;
    EXPECT_EQ(DecidePacing(audio).sleepMs, 27);
    audio.nowMs = 1037; // one ms left, minus one: no sleep, never negative
    EXPECT_EQ(DecidePacing(audio).sleepMs, 0);
    audio.nowMs = 1200;
    EXPECT_EQ(DecidePacing(audio).sleepMs, 0);
    EXPECT_TRUE(DecidePacing(audio).resetTick);

    // Frame 0 without audio: the stamp is kept, nothing waits.
    PacingInput first = base;
    first.framePos = 0;
    first.rateDivisor = 100;
    d = DecidePacing(first);
    EXPECT_EQ(d.sleepMs, 0);
    EXPECT_TRUE(d.storeStamp);
    EXPECT_FALSE(d.resetTick);

    // Variable rate: by the stamps; the tick stays.
    PacingInput stamps = base;
    stamps.rateDivisor = 100;
    stamps.previousStamp = {10, 100000};
    stamps.stamp = {10, 140000};
    d = DecidePacing(stamps);
    EXPECT_EQ(d.sleepMs, 7);
    EXPECT_TRUE(d.storeStamp);
    EXPECT_FALSE(d.resetTick);

    // Other speeds: the interval, half of it at -1.
    for (const auto& [speed, sleep] : {std::pair{2, 28}, {8, 28}, {0, 28}, {-1, 9}, {-8, 28}}) {
        PacingInput fast = base;
        fast.speed = speed;
        fast.rateDivisor = 100; // the stamps do not matter then
        d = DecidePacing(fast);
        EXPECT_EQ(d.sleepMs, sleep) << speed;
        EXPECT_TRUE(d.resetTick);
    }
}

TEST(Pacing, SpeedWaitsNeverNegative)
{
    EXPECT_EQ(FastForwardWaitMs(2), 94);
    EXPECT_EQ(FastForwardWaitMs(8), 58);
    EXPECT_EQ(FastForwardWaitMs(17), 4);
    EXPECT_EQ(FastForwardWaitMs(18), 0);
    EXPECT_EQ(FastForwardWaitMs(1000), 0);
    EXPECT_EQ(BackwardWaitMs(-1), 94);
    EXPECT_EQ(BackwardWaitMs(-8), 52);
    EXPECT_EQ(BackwardWaitMs(-17), 0);
    EXPECT_EQ(BackwardWaitMs(-1000000), 0);
}

} // namespace
} // namespace dvr::player
