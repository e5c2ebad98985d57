#pragma once
// The caption record a decode or stream thread hands to a video window with
// each present: whether to compose a caption at all, the channel number shown
// before the text, the colour index of the text, the event icons and the text.
// A plain value type: passed by value, any thread may use its own copies.

#include <cstdint>
#include <string>

struct ChildOsd {
    // 1 = compose the caption line and the icons; any other value = the plain picture.
    int32_t showOsd = 0;
    // Printed as " CH n " before the text; 0 = no channel prefix.
    int32_t channelNo = 0;
    // Carried, not read by the window (the player puts its layout here).
    int32_t reserved = 0;
    // 0 white, 1 red, 2 blue, 3 purple, 4 yellow, 5 black (RGB 1,1,1); other: default.
    int32_t textColor = 0;
    // 1 alarm icon, 2 motion icon, 3 both; any other value none.
    int32_t eventIcons = 0;
    std::string text;

    bool operator==(const ChildOsd&) const = default;
};
