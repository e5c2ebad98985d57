/*
 * Holds one channel's motion mask as cell colours while it is edited. Opening paints the cells
 * from the mask, a press and a release flip a rectangle of them, and a channel change or an update
 * reads them back. Until then the flips exist only in the cells, not in the mirror.
 */
#include "viewer/setup/core/MotionPageModel.h"

#include "viewer/protocol/ClientCommands.h"

namespace dvr::setup {

uint32_t MotionPageModel::cellColor(int row, int col) const
{
    if (!insideGrid({row, col}, kRows, kCols))
        return kCellNone;
    return m_cells[static_cast<std::size_t>(row * kCols + col)];
}

void MotionPageModel::Open(const DvrSettings& settings, int channel)
{
    m_channel = isChannelIndex(channel) ? channel : 0;
    // Forgets an earlier press, so a release without a new one flips nothing.
    m_dragStart = {};
    paint(settings);
}

void MotionPageModel::OnGridMouseDown(GridCell cell)
{
    m_dragStart = cell;
}

bool MotionPageModel::OnGridMouseUp(GridCell cell)
{
    if (!insideGrid(m_dragStart, kRows, kCols) || !insideGrid(cell, kRows, kCols))
        return false;
    const CellRange range = orderedRange(m_dragStart, cell);
    for (int r = range.firstRow; r <= range.lastRow; ++r) {
        for (int k = range.firstCol; k <= range.lastCol; ++k) {
            uint32_t& colour = this->cell(r, k);
            // Each cell flips on its own, so a drag over a mixed area inverts it instead of
            // filling it.
            colour = colour == kCellRed ? kCellNone : kCellRed;
        }
    }
    return true;
}

void MotionPageModel::OnSelectChannel(DvrSettings& settings, int channel)
{
    if (!isChannelIndex(channel))
        return;
    // Must run before m_channel changes, or the old channel's cells would land in the new
    // channel's mask.
    readBack(settings);
    m_channel = channel;
    paint(settings);
}

std::vector<Message> MotionPageModel::OnUpdate(DvrSettings& settings)
{
    readBack(settings);
    return {settingCommand(settings, CFG_MOTION_AREA)};
}

void MotionPageModel::paint(const DvrSettings& settings)
{
    const auto& mask = settings.motionArea.area[static_cast<std::size_t>(m_channel)];
    for (std::size_t i = 0; i < m_cells.size(); ++i)
        m_cells[i] = mask[i] != 0 ? kCellRed : kCellNone;
}

void MotionPageModel::readBack(DvrSettings& settings) const
{
    auto& mask = settings.motionArea.area[static_cast<std::size_t>(m_channel)];
    for (std::size_t i = 0; i < m_cells.size(); ++i)
        mask[i] = m_cells[i] == kCellRed ? 1 : 0;
}

} // namespace dvr::setup
