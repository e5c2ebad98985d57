#pragma once
// The pause of the live view after each frame. The interval is fixed per block
// from the block's first frame: a row by the video standard (PAL or NTSC) and a
// column by the picture size and the recorder's rate divisor.
//
// Plain functions: any thread.

#include <cstdint>

// The column 0..6 of the pacing table for a frame header's width, height and
// rateDivisor. A divisor the size's list does not hold (0, 100 = variable
// rate, any other) gives column 0.
int FrameIntervalColumn(int width, int height, int rateDivisor);

namespace dvr {

// Milliseconds to sleep after each frame: the table's value for the row of
// `videoStandard` (1 = PAL, any other = NTSC) and `column`, truncated toward
// zero. A column outside 0..6 counts as 0.
int frameIntervalMs(uint8_t videoStandard, int column);

// The pause after each frame of a played-back recording, from a block's first
// frame header: divisor = rateDivisor (plus 1 for kind 9, interlaced; 0
// counts as 1), base 25 for PAL else 30, f = base / divisor truncated;
// (f / 2 + 1000) / f - 1 in whole numbers (25 fps: 39 ms, 30: 32, 15: 66).
// A rate below one frame a second waits 1000 x divisor / base - 1; the
// variable rate (rateDivisor 100) keeps kDefaultPlaybackIntervalMs.
inline constexpr int kDefaultPlaybackIntervalMs = 33;
int playbackFrameIntervalMs(uint8_t videoStandard, uint8_t rateDivisor, uint32_t kind);

} // namespace dvr
