/*
 * Turns a layout number and the selected channel into a page of consecutive channels and the cell
 * of each one. The public operations change the state and return a LayoutUpdate that tells the
 * window what to redraw. m_layout, m_shown and m_pageOffset describe one page and must change
 * together, because WindowRect and SelectedCellIndex find a cell by subtracting the page offset.
 * Channels count from 1, cells and window indexes from 0.
 */
#include "player/core/SplitLayout.h"

#include <algorithm>

namespace dvr::player {

bool IsLayout(int layout)
{
    return layout == 1 || layout == 4 || layout == 6 || layout == 8 || layout == 10 || layout == 16;
}

int LayoutWindowCount(int layout)
{
    return layout == 8 ? 9 : IsLayout(layout) ? layout : 0;
}

std::vector<LayoutRect> LayoutCells(int layout)
{
    std::vector<LayoutRect> cells;
    // Pushes the cells row by row, the order WindowRect counts in. A step is the cell size plus a
    // 2-pixel gap, such as 382 for 380.
    auto grid = [&](int columns, int rows, int left, int top, int stepX, int stepY, int w, int h) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                cells.push_back({left + stepX * c, top + stepY * r, w, h});
    };
    switch (layout) {
    case 1:
        cells.push_back(ONE_CHANNEL_CELL);
        break;
    case 4:
        grid(2, 2, 20, 20, 382, 286, 380, 284);
        break;
    case 6:
        cells = {{20, 20, 508, 379},  {530, 20, 253, 188},  {530, 211, 253, 189},
                 {20, 401, 253, 189}, {275, 401, 254, 189}, {530, 401, 254, 189}};
        break;
    case 8:
        grid(3, 3, 20, 20, 255, 191, 253, 189);
        break;
    case 10:
        cells = {{20, 20, 380, 284}, {402, 20, 380, 284}};
        grid(4, 1, 20, 306, 191, 0, 189, 141);
        grid(4, 1, 20, 449, 191, 0, 189, 141);
        break;
    case 16:
        grid(4, 4, 20, 20, 191, 143, 189, 141);
        break;
    default:
        break;
    }
    return cells;
}

int FirstShownChannel(int layout, int selectedChannel)
{
    if (layout == 16)
        return 1;
    if (layout == 1)
        return selectedChannel;
    const int windows = LayoutWindowCount(layout);
    // Keeps the page full near the last channel: 8 CH has 9 windows, so its first channel is at
    // most 8, and selecting channel 12 shows 8 to 16.
    return std::min(selectedChannel, CHANNEL_COUNT + 1 - windows);
}

SplitLayoutModel::SplitLayoutModel()
{
    m_shown.fill(true);
    m_shown[0] = false;
}

bool SplitLayoutModel::IsShown(int channel) const
{
    return isValidChannel(channel) && m_shown[channel];
}

LayoutRect SplitLayoutModel::WindowRect(int channel) const
{
    if (!IsShown(channel))
        return {};
    if (m_layout == 1)
        return ONE_CHANNEL_CELL;
    const std::vector<LayoutRect> cells = LayoutCells(m_layout);
    // With channel 6 selected in 4 CH the offset is 5, so channel 7 gets cell 1, the top right
    // one.
    const int cell = channel - m_pageOffset - 1;
    return cell >= 0 && cell < static_cast<int>(cells.size()) ? cells[cell] : LayoutRect{};
}

void SplitLayoutModel::ApplySplit(int layout)
{
    m_layout = layout;
    m_shown.fill(false);
    const int first = FirstShownChannel(layout, m_selectedChannel);
    m_pageOffset = first - 1;
    const int windows = LayoutWindowCount(layout);
    for (int ch = first; ch < first + windows && ch <= CHANNEL_COUNT; ++ch)
        m_shown[ch] = true;
}

void SplitLayoutModel::ApplyOneChannel()
{
    // Saves the layout on entry only. A repeated call finds m_layout at 1 and would otherwise
    // overwrite the split to go back to.
    if (!m_oneChannelView) {
        m_prevLayout = m_layout;
        m_oneChannelView = true;
    }
    m_layout = 1;
    m_shown.fill(false);
    m_shown[m_selectedChannel] = true;
    m_pageOffset = 0;
}

LayoutUpdate SplitLayoutModel::ApplyLayout(int layout)
{
    LayoutUpdate u;
    if (!IsLayout(layout))
        return u;
    u.clearVideoArea = true;
    u.relayout = true;
    u.syncChannelBoxes = true;
    if (layout == 1) {
        ApplyOneChannel();
    } else {
        ApplySplit(layout);
        u.drawSplitFrames = true;
    }
    return u;
}

LayoutUpdate SplitLayoutModel::ChildClicked(int channelIndex)
{
    LayoutUpdate u;
    if (channelIndex < 0 || channelIndex >= CHANNEL_COUNT)
        return u;
    m_selectedChannel = channelIndex + 1;
    u.drawClickFrames = m_layout != 1;
    return u;
}

LayoutUpdate SplitLayoutModel::ChildDoubleClicked(int channelIndex)
{
    LayoutUpdate u;
    if (channelIndex < 0 || channelIndex >= CHANNEL_COUNT)
        return u;
    m_selectedChannel = channelIndex + 1;
    u.clearVideoArea = true;
    if (!m_oneChannelView) {
        // Saving the layout and setting the flag first makes ApplyOneChannel skip its own save,
        // which would record the 1 assigned just before the call.
        m_prevLayout = m_layout;
        m_oneChannelView = true;
        m_layout = 1;
        ApplyOneChannel();
        u.relayout = true;
        u.syncChannelBoxes = true;
        return u;
    }
    if (m_prevLayout == 1)
        return u;
    m_oneChannelView = false;
    // Builds the page anew from the clicked channel, so it may differ from the earlier one:
    // channel 3, opened from a 4 CH page of 1 to 4, returns to 3 to 6.
    ApplySplit(m_prevLayout);
    u.relayout = true;
    u.drawSplitFrames = true;
    u.syncChannelBoxes = true;
    return u;
}

LayoutUpdate SplitLayoutModel::ChannelBoxClicked(int channel)
{
    LayoutUpdate u;
    if (!isValidChannel(channel))
        return u;
    if (channel == m_selectedChannel) {
        u.tickBox = channel; // the box stays ticked
        return u;
    }
    m_selectedChannel = channel;
    return ApplyLayout(m_layout);
}

// The page stays as it is until the next layout is applied, so the selected channel may lie
// outside it and SelectedCellIndex then gives -1.
void SplitLayoutModel::SelectChannel(int channel)
{
    if (isValidChannel(channel))
        m_selectedChannel = channel;
}

std::vector<LayoutRect> SplitLayoutModel::FramesAround(int before, int after) const
{
    std::vector<LayoutRect> frames;
    if (m_layout == 1)
        return frames;
    // Keeps the cell order, so SelectedCellIndex fits the result. With 1 and 2, the cell {20, 20,
    // 380, 284} becomes {19, 19, 383, 287}.
    for (const LayoutRect& c : LayoutCells(m_layout))
        frames.push_back(
            {c.left - before, c.top - before, c.width + before + after, c.height + before + after});
    return frames;
}

std::vector<LayoutRect> SplitLayoutModel::SplitFrames() const
{
    return FramesAround(2, 2);
}

std::vector<LayoutRect> SplitLayoutModel::ClickFrames() const
{
    const bool outside = m_layout == 4 || m_layout == 8 || m_layout == 16;
    return outside ? FramesAround(1, 2) : FramesAround(0, 0);
}

int SplitLayoutModel::SelectedCellIndex() const
{
    if (m_layout == 1)
        return -1;
    const int cell = m_selectedChannel - m_pageOffset; // 1-based
    const int count = static_cast<int>(LayoutCells(m_layout).size());
    return cell >= 1 && cell <= count ? cell - 1 : -1;
}

} // namespace dvr::player
