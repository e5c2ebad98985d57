/*
 * Builds the caption line of a ChildOsd and maps its colour index to RGB, without keeping any
 * state.
 */
#include "media/ChildOsdCaption.h"

#include <array>
#include <string_view>

namespace dvr {

std::string ChildOsdCaption(const ChildOsd& osd)
{
    std::string_view text = osd.text;
    // Without a NUL, find returns npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    std::string line = osd.channelNo != 0 ? " CH " + std::to_string(osd.channelNo) + " " : " ";
    line.append(text);
    // The prefix counts too: " CH 12 " takes 7 bytes and leaves 248 for the text.
    if (line.size() > kMaxCaptionLength)
        line.resize(kMaxCaptionLength);
    return line;
}

CaptionColour ChildOsdTextColour(int32_t index)
{
    static constexpr std::array<CaptionColour, 6> kColours = {{
        {255, 255, 255}, // white
        {255, 0, 0},     // red
        {0, 0, 255},     // blue
        {255, 0, 255},   // purple
        {255, 255, 0},   // yellow
        {1, 1, 1},       // black, written as (1, 1, 1)
    }};
    if (index < 0 || index >= static_cast<int32_t>(kColours.size()))
        return CaptionColour{};
    return kColours[static_cast<size_t>(index)];
}

} // namespace dvr
