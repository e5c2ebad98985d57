#pragma once
// The comb deinterlacer as the decode threads call it: in place on the copy of
// a decoded luma plane, given its line length (stride) and height. The engine
// takes the filter as a function so that tests can watch what it is given;
// DefaultPlayerDeinterlace() is the media library's comb deinterlacer, set up
// once by InitPlayerDeinterlace() (mode 0, weight 1, threshold 73) before the
// decode threads start.

#include <cstdint>

namespace dvr::player {

using DeinterlaceFunction = void (*)(int stride, int height, uint8_t* buffer);

// Sets up the media library's comb deinterlacer for the player. Idempotent.
void InitPlayerDeinterlace();

// The media library's comb deinterlacer.
DeinterlaceFunction DefaultPlayerDeinterlace();

} // namespace dvr::player
