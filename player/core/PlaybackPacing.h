#pragma once
// How long a decode thread waits before it shows a frame. Plain functions of
// their inputs (the clock readings are arguments), so every table is tested
// without waiting.
//
// Three ways of pacing at normal speed:
// - by the frame rate of the headers: one frame per interval, measured from the
//   tick of the previous frame;
// - by the time stamps (rate divisor 100, variable rate): the gap between two
//   stamps falls into a bucket, and the bucket sets the sleep;
// - by the audio of channel 1 while it plays: the interval, one millisecond
//   longer while the audio lags behind the picture, one shorter otherwise.
// Other speeds wait the interval (half of it at -1).

#include "media/RecordedFrameHeader.h"

#include <cstdint>
#include <optional>

namespace dvr::player {

// The interval in ms that a frame header asks for, or nothing when its rate
// divisor is 100 or more (the interval then stays as it was). The rate is the
// base rate (25 PAL, 30 otherwise) over the divisor (plus 1 for an interlaced
// picture), truncated: interval = (rate / 2 + 1000) / rate - 2. A divisor of 0
// counts as 1, and a rate that truncates to 0 (divisor above the base rate)
// counts as 1 frame per second.
std::optional<int> FrameIntervalMs(const RecordedFrameHeader& header);

// A time stamp of a frame header.
struct FrameStamp {
    uint32_t seconds = 0;
    uint32_t microseconds = 0;
};

// The gap in ms between two stamps as the recorders' players measure it: the
// whole seconds apart x 1000, plus the microsecond distance / 1000 within one
// second, minus it across a second boundary. Negative when the stamp went back.
int64_t StampGapMs(FrameStamp previous, FrameStamp current);

// The bucket (ms) of a gap: 33, 66, 100, 166, 333, 500, 1000, or 10000 for a
// gap of 1200 or more (and for a negative gap, which compares as a large
// unsigned number).
int StampBucketMs(int64_t gapMs);

// The sleep of stamp pacing: |gap - bucket / 2| below bucket 100, else
// |gap - bucket / 10|; a gap in the 10000 bucket counts as 1030 (so 30 ms).
int64_t StampSleepMs(int64_t gapMs);

// The pacing inputs of one pass (step "pacing, before the payload is read").
struct PacingInput {
    int speed = 1;
    bool audioRunning = false;
    // The seconds of the audio record last read are below the frame's
    // seconds (compared unsigned).
    bool audioBehind = false;
    int64_t framePos = 0;
    uint8_t rateDivisor = 1;
    int intervalMs = 33;
    int64_t tickMs = 0; // the thread's last pacing tick
    int64_t nowMs = 0;  // the clock now
    FrameStamp stamp;   // this frame's
    FrameStamp previousStamp;
};

struct PacingDecision {
    int64_t sleepMs = 0;     // never negative
    bool resetTick = false;  // after the sleep, tick = the clock read again
    bool storeStamp = false; // this frame's stamp becomes the previous stamp
};

PacingDecision DecidePacing(const PacingInput& in);

// The extra wait of fast play after a frame: 106 - 6 x speed ms (94 at 2, 58
// at 8), and of backward play: 100 - 6 x |speed| (94 at -1, 52 at -8). Never
// negative, whatever the speed.
int64_t FastForwardWaitMs(int speed);
int64_t BackwardWaitMs(int speed);

} // namespace dvr::player
