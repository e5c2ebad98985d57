// The grid control: cell colours as COLORREF values on grabbed pixels, the
// current cell, the cell under the mouse at press and release (also outside
// the cells), header cells, the redraw switch and the events.

#include "platform/ui/FlexGrid.h"

#include "tests/fixtures/QtTestApp.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <map>

namespace {

using dvr::ui::FlexGrid;

// A hour-map-like grid: one header row and column, 3 x 4 body cells.
struct SmallGrid {
    FlexGrid grid;

    SmallGrid()
    {
        grid.SetRows(4);
        grid.SetCols(5);
        grid.SetFixedRows(1);
        grid.SetFixedCols(1);
        grid.SetColWidth(-1, 22);
        grid.SetColWidth(0, 37);
        grid.SetRowHeight(-1, 12);
        grid.SetBaseColor(Qt::black);
        for (int c = 1; c < 5; ++c)
            grid.SetTextMatrix(0, c, QString::asprintf("%02d", c - 1));
        for (int r = 1; r < 4; ++r)
            grid.SetTextMatrix(r, 0, QString::asprintf("CH %02d", r));
        grid.resize(grid.sizeHint());
    }

    QPoint centre(int row, int col) const { return grid.CellRect(row, col).center(); }
};

TEST(FlexGrid, ColorrefValuesArePaintedRedFirstAndZeroInTheBaseColour)
{
    dvr::test::qtApp();
    SmallGrid g;
    EXPECT_EQ(g.grid.sizeHint(), QSize(37 + 4 * 22, 4 * 12));

    g.grid.SetRow(1);
    g.grid.SetCol(1);
    g.grid.SetCellBackColor(0x0000FF); // red
    g.grid.SetCellColor(2, 3, 0xFF0000); // blue
    g.grid.SetCellColor(3, 4, 0xFFFF00); // cyan
    g.grid.SetCellColor(9, 9, 0x00FF00); // outside: ignored
    EXPECT_EQ(g.grid.GetCellBackColor(), 0x0000FFu);
    EXPECT_EQ(g.grid.GetCellColor(9, 9), 0u);

    const QImage shot = g.grid.grab().toImage();
    shot.save(QString::fromStdString((dvr::test::outputDir() / "flexgrid_colours.png").string()));
    const auto at = [&](int row, int col) { return QColor(shot.pixel(g.centre(row, col))); };
    EXPECT_EQ(at(1, 1), QColor(255, 0, 0));
    EXPECT_EQ(at(2, 3), QColor(0, 0, 255));
    EXPECT_EQ(at(3, 4), QColor(0, 255, 255));
    EXPECT_EQ(at(1, 2), QColor(Qt::black)); // value 0: the base colour
    // A header cell keeps its own colour; a corner pixel avoids its text.
    EXPECT_EQ(QColor(shot.pixel(g.grid.CellRect(0, 2).topLeft())), QColor(212, 208, 200));

    g.grid.ClearCellColors();
    EXPECT_EQ(g.grid.GetCellColor(1, 1), 0u);
    EXPECT_EQ(dvr::ui::ColorrefFromColor(QColor(0, 153, 255)), 0xFF9900u);
}

TEST(FlexGrid, MouseRowAndColAreSetBeforeTheEventsIncludingOutsideTheCells)
{
    dvr::test::qtApp();
    SmallGrid g;
    g.grid.show();
    std::vector<std::pair<int, int>> downs;
    std::vector<std::pair<int, int>> ups;
    QObject::connect(&g.grid, &FlexGrid::MouseDown, [&](int button, int, int, int) {
        EXPECT_EQ(button, 1);
        downs.emplace_back(g.grid.GetMouseRow(), g.grid.GetMouseCol());
    });
    QObject::connect(&g.grid, &FlexGrid::MouseUp, [&](int, int, int, int) {
        ups.emplace_back(g.grid.GetMouseRow(), g.grid.GetMouseCol());
    });

    QTest::mousePress(&g.grid, Qt::LeftButton, {}, g.centre(2, 3));
    QTest::mouseRelease(&g.grid, Qt::LeftButton, {}, g.centre(3, 1));
    // A press on a header reports its row and column but leaves the current cell.
    QTest::mousePress(&g.grid, Qt::LeftButton, {}, g.centre(0, 2));
    // A release beyond the right edge is outside every column.
    QTest::mouseRelease(&g.grid, Qt::LeftButton, {}, QPoint(g.grid.width() + 30, 5));

    ASSERT_EQ(downs.size(), 2u);
    ASSERT_EQ(ups.size(), 2u);
    EXPECT_EQ(downs[0], std::make_pair(2, 3));
    EXPECT_EQ(ups[0], std::make_pair(3, 1));
    EXPECT_EQ(downs[1], std::make_pair(0, 2));
    EXPECT_EQ(ups[1], std::make_pair(-1, -1));
    EXPECT_EQ(g.grid.GetRow(), 2);
    EXPECT_EQ(g.grid.GetCol(), 3);
}

// The nearest cell to a point: the cell itself inside, the edge cell in line
// with it beyond the grid (headers included), a corner cell off a corner.
TEST(FlexGrid, NearestCellClampsPointsBeyondTheGridToItsEdge)
{
    dvr::test::qtApp();
    SmallGrid g;
    const QSize cells = g.grid.sizeHint(); // 125 x 48
    struct Case {
        QPoint at;
        QPoint cell; // column, row
    };
    const Case cases[] = {
        {g.centre(2, 3), {3, 2}},
        {{0, 0}, {0, 0}},
        {{cells.width() - 1, cells.height() - 1}, {4, 3}},
        {{cells.width(), cells.height()}, {4, 3}}, // 1 px past both
        {{cells.width(), g.centre(2, 1).y()}, {4, 2}},
        {{g.centre(1, 2).x(), cells.height() + 500}, {2, 3}},
        {{-1, g.centre(3, 2).y()}, {0, 3}},
        {{g.centre(1, 3).x(), -40}, {3, 0}},
        {{-5, -5}, {0, 0}},
        {{cells.width() + 9, -9}, {4, 0}},
        {{36, 10}, {0, 0}}, // last pixel of the wide header column
        {{37, 12}, {1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.grid.NearestCell(c.at), c.cell) << c.at.x() << "," << c.at.y();
        if (QRect({0, 0}, cells).contains(c.at)) {
            EXPECT_EQ(g.grid.CellAt(c.at), c.cell);
        }
    }
    FlexGrid empty;
    EXPECT_EQ(empty.NearestCell({3, 3}), QPoint(-1, -1));
}

TEST(FlexGrid, DoubleClickAndKeysWithTheirShiftCode)
{
    dvr::test::qtApp();
    SmallGrid g;
    g.grid.show();
    QSignalSpy doubles(&g.grid, &FlexGrid::DblClick);
    QSignalSpy keys(&g.grid, &FlexGrid::KeyDown);
    QTest::mouseDClick(&g.grid, Qt::LeftButton, {}, g.centre(1, 4));
    QTest::keyClick(&g.grid, Qt::Key_A, Qt::ShiftModifier);
    QTest::keyClick(&g.grid, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(doubles.count(), 1);
    EXPECT_EQ(g.grid.GetMouseCol(), 4);
    // The modifier keys come as key events of their own, as on the control.
    std::map<int, int> shiftOf;
    for (const QList<QVariant>& key : keys)
        shiftOf[key[0].toInt()] = key[1].toInt();
    ASSERT_TRUE(shiftOf.count(Qt::Key_A) && shiftOf.count(Qt::Key_B));
    EXPECT_EQ(shiftOf[Qt::Key_A], 1);
    EXPECT_EQ(shiftOf[Qt::Key_B], 6);
}

TEST(FlexGrid, RedrawOffKeepsChangesUnpaintedUntilRefreshOrRedrawOn)
{
    dvr::test::qtApp();
    SmallGrid g;
    g.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g.grid));
    QCoreApplication::processEvents();
    int paints = 0;
    struct Counter : QObject {
        int* paints;
        explicit Counter(int* p) : paints(p) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++*paints;
            return false;
        }
    } counter(&paints);
    g.grid.installEventFilter(&counter);

    g.grid.SetRedraw(false);
    for (int c = 1; c < 5; ++c)
        g.grid.SetCellColor(1, c, 0xFFFF00);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(g.grid.GetCellColor(1, 4), 0xFFFF00u);

    g.grid.Refresh();
    EXPECT_TRUE(dvr::test::processEventsUntil([&] { return paints > 0; }));
    paints = 0;
    g.grid.SetRedraw(true);
    EXPECT_TRUE(dvr::test::processEventsUntil([&] { return paints > 0; }));
}

TEST(FlexGrid, ResizingKeepsTheCellsThatRemainAndTwipsAreFifteenAPixel)
{
    dvr::test::qtApp();
    SmallGrid g;
    g.grid.SetCellColor(2, 2, 0x0000FF);
    g.grid.SetTextMatrix(2, 2, "x");
    g.grid.SetCols(3);
    g.grid.SetRows(10);
    EXPECT_EQ(g.grid.GetCellColor(2, 2), 0x0000FFu);
    EXPECT_EQ(g.grid.GetTextMatrix(2, 2), "x");
    EXPECT_EQ(g.grid.GetCellColor(2, 4), 0u);
    EXPECT_EQ(g.grid.GetRowHeight(9), 16);
    EXPECT_EQ(FlexGrid::TwipsToPixels(330), 22);
    EXPECT_EQ(FlexGrid::TwipsToPixels(140), 9);
    EXPECT_EQ(FlexGrid::TwipsToPixels(450), 30);
    EXPECT_EQ(g.grid.CellAt(QPoint(-1, 3)), QPoint(-1, -1));
}

} // namespace
