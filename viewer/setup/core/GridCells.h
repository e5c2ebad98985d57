#pragma once
// What the Motion Area and schedule pages' grids hold: one colour value per
// cell, a COLORREF (0x00BBGGRR) as the grid control takes it. The value 0 is
// drawn in the grid's base colour.

#include <algorithm>
#include <cstdint>

namespace dvr::setup {

inline constexpr uint32_t kCellNone = 0;
inline constexpr uint32_t kCellRed = 0x0000FF;  // RGB(255, 0, 0)
inline constexpr uint32_t kCellBlue = 0xFF0000; // RGB(0, 0, 255)

// A grid cell; -1 for a position outside the cells.
struct GridCell {
    int row = -1;
    int col = -1;
    bool operator==(const GridCell&) const = default;
};

// The rectangle between the two cells of a drag, each axis in order.
struct CellRange {
    int firstRow = 0;
    int lastRow = -1;
    int firstCol = 0;
    int lastCol = -1;
};

constexpr CellRange orderedRange(GridCell start, GridCell end)
{
    return {std::min(start.row, end.row), std::max(start.row, end.row),
            std::min(start.col, end.col), std::max(start.col, end.col)};
}

constexpr bool insideGrid(GridCell cell, int rows, int cols)
{
    return cell.row >= 0 && cell.row < rows && cell.col >= 0 && cell.col < cols;
}

} // namespace dvr::setup
