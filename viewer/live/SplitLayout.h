#pragma once
// Geometry and rules of the live view's split layouts: 1, 4, 6, 8, 10 or 16
// panes in the video area of the main window (client coordinates), which
// channel the first pane shows, which layouts a recorder's channel count
// allows, and the outlines drawn around the cells.
//
// Plain functions: any thread.

#include <array>
#include <cstdint>
#include <vector>

namespace dvr {

// One flag per channel 1..16; index 0 is not used.
using ChannelFlags = std::array<bool, 17>;

struct PaneRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int right() const { return left + width; }
    int bottom() const { return top + height; }
    friend bool operator==(const PaneRect&, const PaneRect&) = default;
};

// The video area, (18, 17) to (786, 594): cleared black before a layout is laid.
inline constexpr PaneRect kVideoArea{18, 17, 768, 577};
// The one pane of the one-channel layout.
inline constexpr PaneRect kOneChannelPane{18, 18, 766, 574};

// Outline colours (0xRRGGBB): every cell of a layout, and the current channel's.
inline constexpr uint32_t kCellOutlineColour = 0x057AEB;    // RGB(5, 122, 235)
inline constexpr uint32_t kCurrentOutlineColour = 0x00FF00; // RGB(0, 255, 0)
inline constexpr int kOutlinePenWidth = 2;

// 1, 4, 6, 8, 10 or 16.
bool isSplitLayout(int layout);

// The layout that matches a recorder's channel count: 16, 8 or 4.
int layoutForChannelCount(int channelCount);

// 6 and 8 panes need at least 8 channels, 16 panes 16 channels; 1, 4 and 10
// panes need nothing.
bool layoutAllowed(int layout, int channelCount);

// The cells of a layout, row by row (the 8-pane layout has nine cells; the
// ninth stays empty with an 8-channel recorder). Empty for other values.
std::vector<PaneRect> layoutCells(int layout);

// How many panes show a channel: the cells, except 8 panes of the nine cells
// with fewer than 16 channels.
int layoutPaneCount(int layout, int channelCount);

// The channel of the first pane for the current channel: the current channel,
// but no later than the layout leaves room for (4 panes: N - 3; 6 panes: 11;
// 8 panes: N + 1 - panes; 10 panes: 7; 16 panes: 1); at least 1.
int layoutFirstChannel(int layout, int currentChannel, int channelCount);

struct Outline {
    PaneRect rect; // the rectangle the pen follows
    uint32_t colour = kCellOutlineColour;
    friend bool operator==(const Outline&, const Outline&) = default;
};

// The blue outlines drawn when a split layout is laid: each cell grown by 2
// pixels on every side. None for the one-channel layout.
std::vector<Outline> layoutOutlines(int layout);

// The outlines of a repaint: each cell grown by 1 pixel on its left and top
// and 2 on its right and bottom, in blue, then the cell at `currentPosition`
// (current channel - page offset, from 1) in green when it is a cell of the
// layout. None for the one-channel layout.
std::vector<Outline> paintOutlines(int layout, int currentPosition);

// The CMD_CHANNEL_MASK word: bit c - 1 for each channel c of 1..channelCount
// that is shown (shown[c], index 0 unused).
uint32_t channelMask(const ChannelFlags& shown, int channelCount);

} // namespace dvr
