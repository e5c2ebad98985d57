#pragma once
// The millisecond clock and the sleeps of the decode threads' pacing. The
// engine takes it as an interface so that tests can run playback with a clock
// that only counts (FakePlaybackClock-style) instead of waiting.

#include <cstdint>
#include <stop_token>

namespace dvr::player {

class PlaybackClock {
public:
    virtual ~PlaybackClock() = default;
    // Milliseconds from an arbitrary fixed start; never goes backward.
    virtual int64_t NowMs() = 0;
    // Waits `ms` milliseconds (nothing for 0 or less), returning early when
    // `stop` is requested. Called by the decode threads; must be thread-safe.
    virtual void SleepMs(int64_t ms, std::stop_token stop) = 0;
};

// The steady clock of this machine and real, interruptible sleeps.
class SystemPlaybackClock final : public PlaybackClock {
public:
    int64_t NowMs() override;
    void SleepMs(int64_t ms, std::stop_token stop) override;
};

} // namespace dvr::player
