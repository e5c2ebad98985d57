/*
 * Works out how long a frame has to wait, without sleeping or keeping state. A header gives the
 * interval, two stamps give a gap and from it a sleep, and DecidePacing picks which of these
 * applies. The caller sleeps, then updates its tick or stamp as the decision's flags say.
 */
#include "player/core/PlaybackPacing.h"

#include <algorithm>
#include <cstdlib>

namespace dvr::player {

namespace {

constexpr int64_t LONG_GAP_MS = 1030; // a gap of the 10000 bucket is taken as this

// The bound is exclusive and the first match wins, so the table must stay in ascending order: a
// gap of 40 gives 66, not 33.
struct Bucket {
    int64_t below;
    int ms;
};
constexpr Bucket BUCKETS[] = {{40, 33},   {80, 66},   {130, 100},  {300, 166},
                              {400, 333}, {750, 500}, {1200, 1000}};
constexpr int LONG_BUCKET_MS = 10000;

} // namespace

std::optional<int> FrameIntervalMs(const RecordedFrameHeader& header)
{
    if (header.rateDivisor >= RecordedFrameHeader::VARIABLE_RATE_DIVISOR)
        return std::nullopt;
    int divisor = header.rateDivisor + (header.isInterlaced() ? 1 : 0);
    if (divisor == 0)
        divisor = 1;
    const double base = header.isPal() ? 25.0 : 30.0;
    int rate = static_cast<int>(base / divisor);
    if (rate == 0)
        rate = 1;
    // Division rounded to nearest, less 2 ms: PAL with divisor 1 gives 1012 / 25 - 2 = 38.
    return (rate / 2 + 1000) / rate - 2;
}

int64_t StampGapMs(FrameStamp previous, FrameStamp current)
{
    // Widened before subtracting, since unsigned seconds would wrap when the stamp goes back.
    const int64_t seconds = int64_t{current.seconds} - int64_t{previous.seconds};
    const int64_t micros =
        std::llabs(int64_t{current.microseconds} - int64_t{previous.microseconds}) / 1000;
    return seconds == 0 ? micros : seconds * 1000 - micros;
}

int StampBucketMs(int64_t gapMs)
{
    if (gapMs < 0)
        return LONG_BUCKET_MS;
    for (const Bucket& b : BUCKETS) {
        if (gapMs < b.below)
            return b.ms;
    }
    return LONG_BUCKET_MS;
}

int64_t StampSleepMs(int64_t gapMs)
{
    const int bucket = StampBucketMs(gapMs);
    if (bucket == LONG_BUCKET_MS)
        gapMs = LONG_GAP_MS;
    const int64_t part = bucket < 100 ? bucket / 2 : bucket / 10;
    // A gap of 90 sleeps 90 - 10 = 80. A gap of 5 is below its part of 16, and the absolute value
    // makes that 11.
    return std::llabs(gapMs - part);
}

PacingDecision DecidePacing(const PacingInput& in)
{
    PacingDecision d;
    const int64_t due = in.tickMs + in.intervalMs;
    if (in.speed == 1) {
        if (in.audioRunning) {
            if (due > in.nowMs)
                d.sleepMs = std::max<int64_t>(0, due - in.nowMs + (in.audioBehind ? 1 : -1));
            d.resetTick = true;
        } else if (in.framePos == 0) {
            // The first frame has no predecessor to measure from, so it only supplies the stamp.
            d.storeStamp = true;
        } else if (in.rateDivisor == RecordedFrameHeader::VARIABLE_RATE_DIVISOR) {
            d.sleepMs = StampSleepMs(StampGapMs(in.previousStamp, in.stamp));
            d.storeStamp = true;
        } else {
            if (due > in.nowMs)
                d.sleepMs = due - in.nowMs;
            // A late frame shows at once and the tick restarts from there, so lateness is not made
            // up later.
            d.resetTick = true;
        }
        return d;
    }
    const int64_t wait = in.speed == -1 ? in.intervalMs / 2 : in.intervalMs;
    if (in.tickMs + wait > in.nowMs)
        d.sleepMs = in.tickMs + wait - in.nowMs;
    d.resetTick = true;
    return d;
}

int64_t FastForwardWaitMs(int speed)
{
    // SpeedUp has no limit, hence the clamp: speed 18 would give -2.
    return std::max<int64_t>(0, 106 - 6 * int64_t{speed});
}

int64_t BackwardWaitMs(int speed)
{
    return std::max<int64_t>(0, 100 - 6 * std::llabs(int64_t{speed}));
}

} // namespace dvr::player
