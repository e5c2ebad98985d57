#pragma once
// The Motion Area page without its window: the 10 x 11 cells of the shown
// channel's mask as the grid shows them (red when watched), the drags that flip
// them, and the group its Update sends.

#include "viewer/protocol/DvrSettings.h"
#include "viewer/protocol/Message.h"
#include "viewer/setup/core/GridCells.h"
#include "viewer/setup/core/PageLists.h"

#include <array>
#include <cstdint>
#include <vector>

namespace dvr::setup {

class MotionPageModel {
public:
    static constexpr int kRows = 10;
    static constexpr int kCols = 11;

    int channel() const { return m_channel; }
    // The colour of a cell: red for a watched cell, else 0.
    uint32_t cellColor(int row, int col) const;

    // Colours the cells from `channel`'s mask: red for every byte other than 0.
    void Open(const DvrSettings& settings, int channel);
    // The press of a drag: its cell.
    void OnGridMouseDown(GridCell cell);
    // The release: every cell of the rectangle between the press and this cell
    // flips. The page hands in the nearest edge cell for a release beyond
    // the grid; a drag without a cell at either end flips nothing.
    // Returns whether cells changed.
    bool OnGridMouseUp(GridCell cell);
    // Reads the cells into the old channel's mask, then colours the new one's.
    void OnSelectChannel(DvrSettings& settings, int channel);
    // Reads the cells into the shown channel's mask and returns the page's one
    // setting, the masks of all 16 channels (the group end is not part of it).
    std::vector<Message> OnUpdate(DvrSettings& settings);

private:
    void paint(const DvrSettings& settings);
    void readBack(DvrSettings& settings) const;
    uint32_t& cell(int row, int col)
    {
        return m_cells[static_cast<std::size_t>(row * kCols + col)];
    }

    int m_channel = 0;
    std::array<uint32_t, kRows * kCols> m_cells{};
    GridCell m_dragStart;
};

} // namespace dvr::setup
