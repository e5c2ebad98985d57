#pragma once
// The caption a decode thread presents with each frame: what the OSD setting
// shows (nothing, the channel, the time, or both), the time text of the frame
// header and the channel that the header names.

#include "media/ChildOsd.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dvr::player {

// The OSD setting (key OSD of Setting.ini, "4" to "7" already mapped to "0" to "3").
enum class OsdMode {
    Off = 0,         // "0": no caption (the channel and time are still filled in)
    ChannelOnly = 1, // "1": the channel prefix, no text
    TimeOnly = 2,    // "2": the time text, no channel prefix
    Full = 3,        // any other text: channel prefix and time text
};

OsdMode OsdModeFromText(std::string_view text);

// How a recording's seconds are turned into a calendar time.
enum class CaptionTimeZone {
    Utc,   // the header carries the UTC marker, or the file has no header
    Local, // a header without the marker: older recorders stamp local time
};

// "%d-%02d-%02d %02d:%02d:%02d" of the seconds since 1970; empty for 0 (the
// caller then keeps the text of the previous frame) and for a time that cannot
// be broken down.
std::string CaptionTimeText(uint32_t seconds, CaptionTimeZone zone);

struct CaptionInput {
    OsdMode mode = OsdMode::Full;
    int fontColor = 0;
    int layout = 16;
    uint32_t headerChannel = 0; // info bits 24-27: the recorded channel from 0
    std::string timeText;
};

// The record to present: show flag and channel number by the mode, the
// layout in the reserved word, the text colour, no event icons.
ChildOsd BuildCaption(const CaptionInput& in);

} // namespace dvr::player
