#pragma once
// When the live view presents each picture: one frame interval after the
// picture before it, whatever decoding and putting that picture took, so a
// channel shows the recorder's rate instead of the interval plus the work.
// A channel that falls more than kMaxFramesBehind intervals behind (a late
// block, a busy processor) starts a new timeline at once instead of
// hurrying through the pictures it missed; the interval may change between
// blocks.
//
// Plain value, no clock of its own: the stream thread passes the time, tests
// pass theirs. One thread.

#include <chrono>
#include <optional>

namespace dvr {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxFramesBehind = 3;

    // The time at which the next picture is due, with `now` the moment its
    // work is done; that time counts as the picture's presentation from then on.
    // The first picture is due one interval after `now`.
    Clock::time_point next(Clock::time_point now, std::chrono::milliseconds interval);

private:
    std::optional<Clock::time_point> m_last;
};

} // namespace dvr
