#pragma once
// The grid pages' grids with a left and top edge: the grid control draws only
// the lines right of and below each cell.

#include <QPainter>
#include <QWidget>

namespace dvr::setup {

class GridFrame : public QWidget {
public:
    GridFrame(QWidget* grid, QWidget* parent) : QWidget(parent)
    {
        grid->setParent(this);
        grid->move(1, 1);
        setFixedSize(grid->width() + 1, grid->height() + 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QColor(128, 128, 128));
        painter.drawLine(0, 0, width() - 1, 0);
        painter.drawLine(0, 0, 0, height() - 1);
    }
};

inline QWidget* framed(QWidget* grid, QWidget* parent)
{
    return new GridFrame(grid, parent);
}

} // namespace dvr::setup
