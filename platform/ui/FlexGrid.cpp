/*
 * Keeps a table of coloured text cells, draws it, and passes mouse and key input on as signals
 * with numeric codes. The cells lie row by row in one vector beside the row heights and column
 * widths, and resizeCells() keeps all three in step with the counts. Setters that alter the look
 * end in changed(), which asks for a repaint only while redraw is on. The mouse handlers find the
 * cell under the pointer and store it before they emit, so it is up to date when a slot runs.
 */
#include "platform/ui/FlexGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <numeric>

namespace dvr::ui {

namespace {

constexpr int kDefaultRowHeight = 16;
constexpr int kDefaultColWidth = 64;

// One bit per button; other buttons give 0.
int buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

// The bits add up: Shift with Ctrl gives 3.
int shiftCode(Qt::KeyboardModifiers modifiers)
{
    int shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= 1;
    if (modifiers & Qt::ControlModifier)
        shift |= 2;
    if (modifiers & Qt::AltModifier)
        shift |= 4;
    return shift;
}

} // namespace

// Red sits in the lowest byte, the reverse of QRgb: 0xFF8000 is blue 255, green 128 and red 0.
QColor ColorFromColorref(uint32_t colorref)
{
    return QColor(static_cast<int>(colorref & 0xFF), static_cast<int>((colorref >> 8) & 0xFF),
                  static_cast<int>((colorref >> 16) & 0xFF));
}

uint32_t ColorrefFromColor(const QColor& color)
{
    return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
           (static_cast<uint32_t>(color.blue()) << 16);
}

FlexGrid::FlexGrid(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not clear the background, so paintEvent() has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

FlexGrid::~FlexGrid() = default;

void FlexGrid::resizeCells(int rows, int cols)
{
    rows = std::max(0, rows);
    cols = std::max(0, cols);
    std::vector<Cell> cells(static_cast<size_t>(rows * cols));
    // Cells are copied one by one because their index depends on the column count: going from 3
    // columns to 4 moves cell (1, 0) from index 3 to 4. The old counts are still needed here, so
    // they change only after the loop.
    for (int r = 0; r < std::min(rows, m_rows); ++r)
        for (int c = 0; c < std::min(cols, m_cols); ++c)
            cells[static_cast<size_t>(r * cols + c)] = cell(r, c);
    m_cells = std::move(cells);
    // Rows and columns that stay keep their sizes; only added ones get the default.
    m_rowHeights.resize(static_cast<size_t>(rows), kDefaultRowHeight);
    m_colWidths.resize(static_cast<size_t>(cols), kDefaultColWidth);
    m_rows = rows;
    m_cols = cols;
    // The header counts and the current cell are pulled back inside a smaller grid. The inner
    // max() keeps the bounds in order for an empty grid, where the current cell becomes 0, 0.
    m_fixedRows = std::min(m_fixedRows, m_rows);
    m_fixedCols = std::min(m_fixedCols, m_cols);
    m_row = std::clamp(m_row, 0, std::max(0, m_rows - 1));
    m_col = std::clamp(m_col, 0, std::max(0, m_cols - 1));
    updateGeometry();
    changed();
}

void FlexGrid::SetRows(int rows)
{
    resizeCells(rows, m_cols);
}

void FlexGrid::SetCols(int cols)
{
    resizeCells(m_rows, cols);
}

void FlexGrid::SetFixedRows(int count)
{
    m_fixedRows = std::clamp(count, 0, m_rows);
    changed();
}

void FlexGrid::SetFixedCols(int count)
{
    m_fixedCols = std::clamp(count, 0, m_cols);
    changed();
}

void FlexGrid::SetRowHeight(int row, int pixels)
{
    pixels = std::max(0, pixels);
    // A negative row sets all present rows; rows added later still start at the default height. A
    // row past the end changes nothing.
    if (row < 0)
        std::fill(m_rowHeights.begin(), m_rowHeights.end(), pixels);
    else if (row < m_rows)
        m_rowHeights[static_cast<size_t>(row)] = pixels;
    updateGeometry();
    changed();
}

void FlexGrid::SetColWidth(int col, int pixels)
{
    pixels = std::max(0, pixels);
    if (col < 0)
        std::fill(m_colWidths.begin(), m_colWidths.end(), pixels);
    else if (col < m_cols)
        m_colWidths[static_cast<size_t>(col)] = pixels;
    updateGeometry();
    changed();
}

int FlexGrid::GetRowHeight(int row) const
{
    return row >= 0 && row < m_rows ? m_rowHeights[static_cast<size_t>(row)] : 0;
}

int FlexGrid::GetColWidth(int col) const
{
    return col >= 0 && col < m_cols ? m_colWidths[static_cast<size_t>(col)] : 0;
}

int FlexGrid::TwipsToPixels(int twips)
{
    // 15 twips make a pixel, and the 7 rounds to the nearest: 22 gives 29 / 15 = 1, and 23 gives
    // 30 / 15 = 2.
    return (twips + 7) / 15;
}

void FlexGrid::SetTextMatrix(int row, int col, const QString& text)
{
    if (!inside(row, col))
        return;
    cell(row, col).text = text;
    changed();
}

QString FlexGrid::GetTextMatrix(int row, int col) const
{
    return inside(row, col) ? cell(row, col).text : QString();
}

void FlexGrid::SetCellAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    changed();
}

void FlexGrid::SetRow(int row)
{
    // An index outside the grid leaves the current row as it was. No repaint is needed, since the
    // current cell is not drawn in any special way.
    if (row >= 0 && row < m_rows)
        m_row = row;
}

void FlexGrid::SetCol(int col)
{
    if (col >= 0 && col < m_cols)
        m_col = col;
}

void FlexGrid::SetCellBackColor(uint32_t colorref)
{
    SetCellColor(m_row, m_col, colorref);
}

uint32_t FlexGrid::GetCellBackColor() const
{
    return GetCellColor(m_row, m_col);
}

void FlexGrid::SetCellColor(int row, int col, uint32_t colorref)
{
    if (!inside(row, col))
        return;
    // The top byte is dropped. 0 stands for "no colour of its own", so a cell set to pure black
    // shows the grid's colour instead; 0x000001 is the nearest to black that is drawn.
    cell(row, col).color = colorref & 0x00FFFFFFu;
    changed();
}

uint32_t FlexGrid::GetCellColor(int row, int col) const
{
    return inside(row, col) ? cell(row, col).color : 0;
}

void FlexGrid::ClearCellColors()
{
    for (Cell& c : m_cells)
        c.color = 0;
    changed();
}

void FlexGrid::SetRedraw(bool on)
{
    m_redraw = on;
    // This one repaint shows whatever was changed while redraw was off.
    if (on)
        update();
}

void FlexGrid::Refresh()
{
    // Repaints even while redraw is off, unlike changed().
    update();
}

void FlexGrid::SetBaseColor(const QColor& color)
{
    m_baseColor = color;
    changed();
}

void FlexGrid::SetFixedColor(const QColor& color)
{
    m_fixedColor = color;
    changed();
}

void FlexGrid::SetGridLineColor(const QColor& color)
{
    m_gridLineColor = color;
    changed();
}

void FlexGrid::changed()
{
    if (m_redraw)
        update();
}

QRect FlexGrid::CellRect(int row, int col) const
{
    if (!inside(row, col))
        return {};
    // The sum of the columns before this one: with widths of 64, column 2 starts at 128.
    const int x = std::accumulate(m_colWidths.begin(), m_colWidths.begin() + col, 0);
    const int y = std::accumulate(m_rowHeights.begin(), m_rowHeights.begin() + row, 0);
    return QRect(x, y, m_colWidths[static_cast<size_t>(col)],
                 m_rowHeights[static_cast<size_t>(row)]);
}

QPoint FlexGrid::CellAt(QPoint pos) const
{
    if (pos.x() < 0 || pos.y() < 0)
        return {-1, -1};
    int col = -1;
    // Takes the first column whose right end lies beyond the point. With widths 64, 0 and 64, x =
    // 63 is column 0 and x = 64 is column 2; a column of width 0 is never hit.
    for (int c = 0, x = 0; c < m_cols; ++c) {
        x += m_colWidths[static_cast<size_t>(c)];
        if (pos.x() < x) {
            col = c;
            break;
        }
    }
    int row = -1;
    for (int r = 0, y = 0; r < m_rows; ++r) {
        y += m_rowHeights[static_cast<size_t>(r)];
        if (pos.y() < y) {
            row = r;
            break;
        }
    }
    if (row < 0 || col < 0)
        return {-1, -1};
    // The column travels as x and the row as y, so callers must not swap them.
    return {col, row};
}

QPoint FlexGrid::NearestCell(QPoint pos) const
{
    const QSize cells = sizeHint();
    if (cells.isEmpty())
        return {-1, -1};
    // The last pixel is one less than the size: cells 128 wide allow x up to 127. Points outside
    // are moved to the edge, so the search finds a cell.
    return CellAt({std::clamp(pos.x(), 0, cells.width() - 1),
                   std::clamp(pos.y(), 0, cells.height() - 1)});
}

QSize FlexGrid::sizeHint() const
{
    return {std::accumulate(m_colWidths.begin(), m_colWidths.end(), 0),
            std::accumulate(m_rowHeights.begin(), m_rowHeights.end(), 0)};
}

void FlexGrid::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // The area outside the cells shows the grid's background, as the control does.
    painter.fillRect(rect(), palette().color(QPalette::Window).darker(110));
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_cols; ++c) {
            const QRect box = CellRect(r, c);
            // Rows of height 0 and columns of width 0 are hidden this way.
            if (box.isEmpty())
                continue;
            const Cell& item = cell(r, c);
            const bool fixed = r < m_fixedRows || c < m_fixedCols;
            QColor fill = fixed ? m_fixedColor : m_baseColor;
            // A cell's own colour wins over the header colour as well.
            if (item.color != 0)
                fill = ColorFromColorref(item.color);
            painter.fillRect(box, fill);
            painter.setPen(m_gridLineColor);
            // Lines run only along the right and bottom edges, inside the cell, so neighbours
            // share one line instead of drawing two.
            painter.drawLine(box.topRight(), box.bottomRight());
            painter.drawLine(box.bottomLeft(), box.bottomRight());
            if (!item.text.isEmpty()) {
                // White text on dark fills and black on light ones; lightness runs from 0 to 255.
                painter.setPen(fill.lightness() < 100 ? Qt::white : Qt::black);
                painter.drawText(box.adjusted(2, 0, -2, 0), static_cast<int>(m_alignment),
                                 item.text);
            }
        }
    }
}

void FlexGrid::trackMouse(QPoint pos)
{
    const QPoint at = CellAt(pos);
    // Both become -1 when the point is outside the cells.
    m_mouseRow = at.y();
    m_mouseCol = at.x();
}

void FlexGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    trackMouse(pos);
    // A press on a cell that is not a header makes it the current cell.
    if (m_mouseRow >= m_fixedRows && m_mouseCol >= m_fixedCols) {
        // A press outside the cells stored -1, which is below any header count, so it leaves the
        // current cell alone.
        m_row = m_mouseRow;
        m_col = m_mouseCol;
    }
    setFocus(Qt::MouseFocusReason);
    // The signal carries widget pixels, not a row and column.
    emit MouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), pos.x(), pos.y());
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // A release updates the cell under the pointer but not the current cell.
    trackMouse(pos);
    emit MouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), pos.x(), pos.y());
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this event in place of the second press, so no MouseDown comes with it. DblClick
    // has no arguments, which leaves the stored cell as the only record of the place.
    trackMouse(event->position().toPoint());
    emit DblClick();
}

void FlexGrid::keyPressEvent(QKeyEvent* event)
{
    // Sends Qt's own key code. The base class is not called, so the key stays accepted and does
    // not go on to the parent.
    emit KeyDown(event->key(), shiftCode(event->modifiers()));
}

} // namespace dvr::ui
