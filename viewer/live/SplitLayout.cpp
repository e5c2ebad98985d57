/*
 * Computes pane rectangles, outlines and channel ranges for the split layouts from plain numbers,
 * with no stored state. layoutCells is the base: pane counts and outlines are derived from its
 * rectangles, so changing a cell there moves its outlines too. layoutFirstChannel then limits the
 * page start so that the panes do not run past the last channel.
 */
#include "viewer/live/SplitLayout.h"

#include <algorithm>

namespace dvr {

namespace {

// Cells start at (20, 20) and each step is the cell size plus a 2 pixel gap: with step 382 and
// width 380 the second column starts at 402.
std::vector<PaneRect> grid(int columns, int rows, int columnStep, int rowStep, int width,
                           int height)
{
    std::vector<PaneRect> cells;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            cells.push_back({20 + columnStep * column, 20 + rowStep * row, width, height});
    }
    return cells;
}

// Moving the left or top edge outwards must also widen the size: {20, 20, 380, 284} grown by 1, 1,
// 2, 2 gives {19, 19, 383, 287}.
PaneRect grown(const PaneRect& r, int left, int top, int right, int bottom)
{
    return {r.left - left, r.top - top, r.width + left + right, r.height + top + bottom};
}

} // namespace

bool isSplitLayout(int layout)
{
    switch (layout) {
    case 1:
    case 4:
    case 6:
    case 8:
    case 10:
    case 16:
        return true;
    default:
        return false;
    }
}

int layoutForChannelCount(int channelCount)
{
    if (channelCount >= 16)
        return 16;
    return channelCount >= 8 ? 8 : 4;
}

bool layoutAllowed(int layout, int channelCount)
{
    switch (layout) {
    case 6:
    case 8:
        return channelCount >= 8;
    case 16:
        // An exact match, unlike the minimum for 6 and 8 panes.
        return channelCount == 16;
    default:
        return isSplitLayout(layout);
    }
}

std::vector<PaneRect> layoutCells(int layout)
{
    switch (layout) {
    case 1:
        return {kOneChannelPane};
    case 4:
        return grid(2, 2, 382, 286, 380, 284);
    case 6:
        return {{20, 20, 508, 379},  {530, 20, 253, 188},  {530, 211, 253, 189},
                {20, 401, 253, 189}, {275, 401, 254, 189}, {530, 401, 254, 189}};
    case 8:
        return grid(3, 3, 255, 191, 253, 189);
    case 10: {
        std::vector<PaneRect> cells{{20, 20, 380, 284}, {402, 20, 380, 284}};
        // Row tops follow from the height above plus the gap: 20 + 284 + 2 = 306, then 306 + 141 +
        // 2 = 449.
        for (int row : {306, 449}) {
            for (int i = 0; i < 4; ++i)
                cells.push_back({20 + 191 * i, row, 189, 141});
        }
        return cells;
    }
    case 16:
        return grid(4, 4, 191, 143, 189, 141);
    default:
        return {};
    }
}

int layoutPaneCount(int layout, int channelCount)
{
    if (layout == 8)
        return channelCount >= 16 ? 9 : 8;
    return static_cast<int>(layoutCells(layout).size());
}

int layoutFirstChannel(int layout, int currentChannel, int channelCount)
{
    int limit = 16;
    switch (layout) {
    case 4:
        limit = channelCount - 3;
        break;
    case 6:
        limit = 11;
        break;
    case 8:
        // With 16 channels this is 16 + 1 - 9 = 8, so nine panes show 8 to 16; with 8 channels it
        // is 8 + 1 - 8 = 1.
        limit = channelCount + 1 - layoutPaneCount(8, channelCount);
        break;
    case 10:
        limit = 7;
        break;
    case 16:
        limit = 1;
        break;
    default:
        break;
    }
    // The outer max matters when the limit drops below 1: 4 panes with 2 channels give -1, and the
    // page still starts at channel 1.
    return std::max(1, std::min(currentChannel, limit));
}

std::vector<Outline> layoutOutlines(int layout)
{
    std::vector<Outline> outlines;
    if (layout == 1)
        return outlines;
    for (const PaneRect& cell : layoutCells(layout))
        outlines.push_back({grown(cell, 2, 2, 2, 2), kCellOutlineColour});
    return outlines;
}

std::vector<Outline> paintOutlines(int layout, int currentPosition)
{
    std::vector<Outline> outlines;
    if (layout == 1)
        return outlines;
    const std::vector<PaneRect> cells = layoutCells(layout);
    for (const PaneRect& cell : cells)
        outlines.push_back({grown(cell, 1, 1, 2, 2), kCellOutlineColour});
    if (currentPosition >= 1 && currentPosition <= static_cast<int>(cells.size())) {
        // Added last, so that drawing in list order puts the green over the blue of the same cell
        // and of neighbours sharing the gap.
        outlines.push_back({grown(cells[static_cast<size_t>(currentPosition - 1)], 1, 1, 2, 2),
                            kCurrentOutlineColour});
    }
    return outlines;
}

uint32_t channelMask(const ChannelFlags& shown, int channelCount)
{
    uint32_t mask = 0;
    // The bound of 16 keeps the index inside the 17 flags. Channels 1 and 3 shown give 1 + 4 = 5;
    // flags above the channel count are ignored.
    for (int c = 1; c <= std::min(channelCount, 16); ++c) {
        if (shown[static_cast<size_t>(c)])
            mask |= 1u << (c - 1);
    }
    return mask;
}

} // namespace dvr
