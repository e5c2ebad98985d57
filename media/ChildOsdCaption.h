#pragma once
// What a video window writes on its caption line for a ChildOsd: the text
// and its colour. Plain functions, so the rules are checked without a window.

#include "media/ChildOsd.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace dvr {

// The longest caption line; longer lines are cut.
inline constexpr size_t kMaxCaptionLength = 255;

// " CH n text" for a channel number n other than 0, " text" for 0. The text
// ends at its first NUL byte (titles come as fixed-size byte fields); the
// line is cut to kMaxCaptionLength bytes.
std::string ChildOsdCaption(const ChildOsd& osd);

struct CaptionColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const CaptionColour&) const = default;
};

// The text colour of a colour index: 0 white, 1 red, 2 blue, 3 purple,
// 4 yellow, 5 black drawn as (1, 1, 1); any other index the default black
// (0, 0, 0).
CaptionColour ChildOsdTextColour(int32_t index);

} // namespace dvr
