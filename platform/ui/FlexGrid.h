#pragma once
// A grid of coloured cells with optional header rows and columns, in the
// manner of the grid control the recorder's dialogs were designed around: a
// current cell (Row, Col) whose back colour is set or read, the cell under
// the mouse at the last mouse event (MouseRow, MouseCol), a redraw switch, and
// MouseDown / MouseUp / DblClick / KeyDown events. The remote search's hour
// map and minute bar, the motion-area and schedule pages and the health
// window use it.
//
// Cell colours are COLORREF values, 0x00BBGGRR (red is 0x0000FF). The value
// 0 is painted in the grid's base colour; the dialogs that want black cells
// set a black base colour.

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace dvr::ui {

// COLORREF value to a colour and back (the fourth byte is ignored).
QColor ColorFromColorref(uint32_t colorref);
uint32_t ColorrefFromColor(const QColor& color);

class FlexGrid : public QWidget {
    Q_OBJECT

public:
    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    // Size of the grid. Cells keep their colour and text where they remain.
    void SetRows(int rows);
    int GetRows() const { return m_rows; }
    void SetCols(int cols);
    int GetCols() const { return m_cols; }
    // Header rows at the top and header columns at the left (default 0).
    void SetFixedRows(int count);
    int GetFixedRows() const { return m_fixedRows; }
    void SetFixedCols(int count);
    int GetFixedCols() const { return m_fixedCols; }

    // Row heights and column widths in pixels; -1 sets every row or column.
    void SetRowHeight(int row, int pixels);
    void SetColWidth(int col, int pixels);
    int GetRowHeight(int row) const;
    int GetColWidth(int col) const;
    // Twips to pixels on a 96 dots-per-inch screen (15 twips a pixel).
    static int TwipsToPixels(int twips);

    void SetTextMatrix(int row, int col, const QString& text);
    QString GetTextMatrix(int row, int col) const;
    // Alignment of every cell's text.
    void SetCellAlignment(Qt::Alignment alignment);

    // The current cell.
    void SetRow(int row);
    int GetRow() const { return m_row; }
    void SetCol(int col);
    int GetCol() const { return m_col; }
    void SetCellBackColor(uint32_t colorref);
    uint32_t GetCellBackColor() const;

    // Colours by row and column; out-of-range cells are ignored (read as 0).
    void SetCellColor(int row, int col, uint32_t colorref);
    uint32_t GetCellColor(int row, int col) const;
    void ClearCellColors();

    // The cell under the mouse at the last mouse event; -1 outside the cells.
    int GetMouseRow() const { return m_mouseRow; }
    int GetMouseCol() const { return m_mouseCol; }

    // While redraw is off, changes are kept but not painted; turning it on
    // or Refresh() paints them.
    void SetRedraw(bool on);
    bool GetRedraw() const { return m_redraw; }
    void Refresh();

    void SetBaseColor(const QColor& color);
    void SetFixedColor(const QColor& color);
    void SetGridLineColor(const QColor& color);

    // A cell's rectangle in widget coordinates, and the cell at a point
    // (x = column, y = row; -1, -1 outside the cells).
    QRect CellRect(int row, int col) const;
    QPoint CellAt(QPoint pos) const;
    // The cell at a point; for a point beyond the cells, the nearest cell on
    // their edge (-1, -1 only for a grid without cells).
    QPoint NearestCell(QPoint pos) const;

    QSize sizeHint() const override;

signals:
    // button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt, or-ed;
    // x and y in pixels. MouseRow and MouseCol are set before the signal.
    void MouseDown(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);
    void DblClick();
    // key: the Qt key code; shift as above.
    void KeyDown(int key, int shift);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Cell {
        uint32_t color = 0;
        QString text;
    };

    bool inside(int row, int col) const
    {
        return row >= 0 && row < m_rows && col >= 0 && col < m_cols;
    }
    Cell& cell(int row, int col) { return m_cells[static_cast<size_t>(row * m_cols + col)]; }
    const Cell& cell(int row, int col) const
    {
        return m_cells[static_cast<size_t>(row * m_cols + col)];
    }
    void resizeCells(int rows, int cols);
    void changed();
    void trackMouse(QPoint pos);

    int m_rows = 0;
    int m_cols = 0;
    int m_fixedRows = 0;
    int m_fixedCols = 0;
    std::vector<Cell> m_cells;
    std::vector<int> m_rowHeights;
    std::vector<int> m_colWidths;
    int m_row = 0;
    int m_col = 0;
    int m_mouseRow = -1;
    int m_mouseCol = -1;
    bool m_redraw = true;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor m_baseColor = Qt::white;
    QColor m_fixedColor = QColor(212, 208, 200);
    QColor m_gridLineColor = QColor(128, 128, 128);
};

} // namespace dvr::ui
