#pragma once
// The caption a live stream thread presents with each frame, from the OSD
// setting (a digit: 1 channel number, 2 date and time, 4 camera title), the
// frame's time stamp and the channel's camera title.
//
//   OSD  text                              showOsd  channelNo
//   "0"  T                                 0        c
//   "1"  (empty)                           1        c
//   "2"  T                                 1        0
//   "3"  T                                 1        c
//   "4"  title                             1        0
//   "5"  title right-aligned in 16         1        c
//   "6"  title right-aligned in 16, " ", T 1        0
//   "7"  as "6"                            1        c
//
// T is "%d-%02d-%02d %02d:%02d:%02d" of the stamp. Any other OSD text (a
// hand-edited or missing key) is taken as "7", the three parts.
//
// Plain functions: any thread.

#include "media/ChildOsd.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dvr {

// The OSD mode 0..7 of a setting text; 7 for any text other than "0".."7".
int liveOsdMode(std::string_view osd);

// Recorders whose firmware number is above 156 stamp their frames with UTC
// calendar time; older ones with their local time.
bool stampsAreUtc(int32_t firmwareNumber);

// "%d-%02d-%02d %02d:%02d:%02d" of `seconds` since 1970, broken down as UTC
// (utc) or in the local time zone; empty when the time cannot be broken down.
std::string captionTimeText(uint32_t seconds, bool utc);

// A camera title field read up to its first NUL, never past its 16 bytes (a
// title of 16 characters has none).
std::string cameraTitleText(const std::array<char, 16>& field);

// The caption text of an OSD mode from the title and the time text.
std::string liveCaptionText(int osdMode, std::string_view title, std::string_view timeText);

struct LiveCaptionInput {
    int osdMode = 7;
    int channel = 1;    // 1..16
    std::string text;   // the caption text (liveCaptionText of the last stamped frame)
    int layout = 16;    // carried in the record's reserved word
    int fontColor = 0;  // FONTCOLOR as a number
    int eventIcons = 0; // 0 none, 1 alarm, 2 motion, 3 both
};

// The record presented with a frame: show flag and channel number by the mode.
ChildOsd liveCaption(const LiveCaptionInput& input);

} // namespace dvr
