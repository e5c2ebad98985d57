#pragma once
// The player's six split layouts and the selected channel: which channel window
// sits in which cell, which channels are on screen (the channel boxes show
// that), the frames of the cells and of the selected cell, the one-channel view
// a double-click enters and leaves. Geometry and selection only; the window
// moves, shows and hides its video windows and draws the frames.
//
// Used on the UI thread only.

#include "player/core/PlayerTypes.h"

#include <array>
#include <vector>

namespace dvr::player {

struct LayoutRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const LayoutRect&) const = default;
};

// Colours of the frames (red, green, blue), drawn with a 2-pixel solid pen.
struct LayoutColor {
    int r, g, b;
};
inline constexpr LayoutColor CELL_FRAME_COLOR{5, 122, 235};
inline constexpr LayoutColor SELECTED_FRAME_COLOR{0, 255, 0};
// The video area, cleared to black before a layout is applied (left, top, right, bottom).
inline constexpr LayoutRect VIDEO_AREA{16, 16, 770, 578};
// The one-channel cell.
inline constexpr LayoutRect ONE_CHANNEL_CELL{18, 18, 766, 574};

// True for 1, 4, 6, 8, 10 and 16.
bool IsLayout(int layout);
// Windows a layout shows: 8 CH shows nine.
int LayoutWindowCount(int layout);
// The cells of a layout, row by row (one cell for layout 1).
std::vector<LayoutRect> LayoutCells(int layout);
// The first channel a split shows for the selected channel: 1 for 16 CH, the
// selected channel for 1 CH, else the selected channel when the last cell stays
// at most 16, otherwise 17 minus the windows of the layout.
int FirstShownChannel(int layout, int selectedChannel);

// What the window does after an operation.
struct LayoutUpdate {
    bool clearVideoArea = false;
    bool relayout = false;        // move/show/hide the windows as WindowRect() says
    bool drawSplitFrames = false; // frames 2 px outside every cell
    bool drawClickFrames = false; // the click frames and the selected one
    bool syncChannelBoxes = false;
    int tickBox = 0; // a channel whose box is ticked again (its box was clicked while selected)
};

class SplitLayoutModel {
public:
    SplitLayoutModel();

    int Layout() const { return m_layout; }
    int PreviousLayout() const { return m_prevLayout; }
    int SelectedChannel() const { return m_selectedChannel; }
    bool OneChannelView() const { return m_oneChannelView; }
    int PageOffset() const { return m_pageOffset; }
    bool IsShown(int channel) const;
    // The channel boxes show which channels are on screen.
    std::array<bool, CHANNEL_COUNT + 1> ChannelBoxes() const { return m_shown; }
    // The cell of a shown channel's window; an empty rectangle when hidden.
    LayoutRect WindowRect(int channel) const;

    // 1 CH, 4 CH ... 16 CH (OnSplit). A value that is no layout changes nothing.
    LayoutUpdate ApplyLayout(int layout);
    // Click on the window of channel index 0..15 (OnChildClicked).
    LayoutUpdate ChildClicked(int channelIndex);
    // Double-click (OnChildDblClicked).
    LayoutUpdate ChildDoubleClicked(int channelIndex);
    // Box of channel 1..16 (OnChannelCheck). When the channel is already the
    // selected one nothing changes and its box stays ticked.
    LayoutUpdate ChannelBoxClicked(int channel);
    // Selects a channel without applying anything (the opening sets the current channel).
    void SelectChannel(int channel);

    // The frames after a split: every cell, 2 pixels outside it.
    std::vector<LayoutRect> SplitFrames() const;
    // The frames after a click: for 4, 8 and 16 cells one pixel outside on the
    // left and top and two on the right and bottom; for 6 and 10 the cells
    // themselves; none in the one-channel view.
    std::vector<LayoutRect> ClickFrames() const;
    // Index in ClickFrames() of the selected channel's cell, or -1.
    int SelectedCellIndex() const;

private:
    void ApplySplit(int layout);
    // The cells widened by `before` pixels on the left and top, `after` on the
    // right and bottom; none in the one-channel view.
    std::vector<LayoutRect> FramesAround(int before, int after) const;
    void ApplyOneChannel();

    int m_layout = CHANNEL_COUNT;
    int m_prevLayout = CHANNEL_COUNT;
    int m_selectedChannel = 1;
    bool m_oneChannelView = false;
    int m_pageOffset = 0;
    std::array<bool, CHANNEL_COUNT + 1> m_shown{};
};

} // namespace dvr::player
