#pragma once
// When the live view presents each picture: one frame interval after the
// picture before it, whatever decoding and putting that picture took, so a
// channel shows the recorder's rate instead of the interval plus the work.
//
// Blocks do not come in on the dot (the recorder, the network and a busy
// processor all add jitter), so a channel's timeline runs a fixed distance,
// the jitter allowance, behind its first block's arrival: a later block
// that comes in within that allowance is still presented on time. The
// allowance is kJitterFrames intervals, never more than the block's frames
// last.
//
// A block that comes in too late for its first picture (later than the
// allowance) moves the timeline to that picture: it is shown at once and
// its other pictures follow one interval apart, never in a burst to catch up
// with time the channel has lost (the pictures of the next block cannot come
// any sooner). The timeline then stretches the intervals by 1/kRefillDivisor
// until the stretches add up to the allowance, which wins the allowance back
// (the table's intervals are a little shorter than the recorder's frames
// last, 39 ms against 40 at 25 frames a second, which would otherwise use it
// up for good). A block that comes in while the one before is still shown
// is only read, and so seen, when that one is done: the pacer cannot tell
// how early it came.
//
// A picture whose own work made it late (a slow decode) is caught up within
// its block, but never presented less than half an interval after the one
// before; a channel more than kMaxFramesBehind intervals behind starts a new
// timeline, the allowance behind its block's arrival as at the start (at
// once when it falls behind within a block). The interval may change
// between blocks.
//
// Plain value, no clock of its own: the stream thread passes the times, tests
// pass theirs. One thread.

#include <chrono>
#include <optional>

namespace dvr {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxFramesBehind = 3;
    static constexpr int kJitterFrames = 2;
    static constexpr int kRefillDivisor = 16;

    // The allowance of a block of `frames` pictures at `interval`.
    static std::chrono::milliseconds allowance(int frames, std::chrono::milliseconds interval);

    // A block of `frames` pictures at `interval` came in at `arrival`; the
    // next call of next() is for its first picture.
    void startBlock(Clock::time_point arrival, int frames, std::chrono::milliseconds interval);

    // The time at which the next picture is due, with `now` the moment its
    // work is done; the caller presents it then (at once when that has passed).
    Clock::time_point next(Clock::time_point now, std::chrono::milliseconds interval);

private:
    std::optional<Clock::time_point> m_timeline; // when the last picture was due
    Clock::time_point m_shown;                   // when it was presented (at the earliest)
    std::optional<Clock::time_point> m_arrival;  // of the block being presented
    std::chrono::milliseconds m_allowance{0};
    bool m_blockStart = false;
    int m_refill = 0; // pictures still to stretch
};

} // namespace dvr
