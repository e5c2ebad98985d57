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

} // namespace dvr
