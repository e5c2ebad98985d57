#pragma once
// Values shared by the player's engine, its opening logic and its window.

#include <cstdint>

namespace dvr::player {

// Channels 1 to 16; arrays indexed by channel keep entry 0 unused.
inline constexpr int CHANNEL_COUNT = 16;

// What a channel's decode thread does in its next pass.
enum class ChannelState : int {
    Play = 0,  // show one frame per pass
    Pause = 1, // idle passes
    Stop = 2,  // rewind to frame 0, show it once, then pause
};

// Speeds: 1 normal, 2 to 8 fast forward (key frames only), 0 no advance,
// -1 to -8 backward. The transport buttons keep channel 1's speed within these.
inline constexpr int NORMAL_SPEED = 1;
inline constexpr int MAX_FAST_SPEED = 8;
inline constexpr int MIN_FAST_SPEED = -8;

// The frame interval a channel starts with, before any frame header set it.
inline constexpr int DEFAULT_FRAME_INTERVAL_MS = 33;

inline bool isValidChannel(int channel)
{
    return channel >= 1 && channel <= CHANNEL_COUNT;
}

} // namespace dvr::player
