// Where a caption-less window goes while it is dragged: never off the screen.

#include "platform/ui/SkinnedWindow.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(DraggedTopLeft, MovesByTheCursorsTravelWhileTheWindowStaysOnTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QRect frame(100, 50, 1024, 768);
    const QPoint start(300, 60);
    struct Case {
        QPoint cursor;
        std::optional<QPoint> topLeft;
    };
    const Case cases[] = {
        {{300, 60}, QPoint(100, 50)},       // no travel
        {{350, 100}, QPoint(150, 90)},      // inside
        {{200, 10}, QPoint(0, 0)},          // exactly at the top-left corner
        {{199, 60}, std::nullopt},          // left edge below 0
        {{300, 9}, std::nullopt},           // top below 0
        {{1096, 60}, QPoint(896, 50)},      // right edge exactly at the screen's width
        {{1097, 60}, std::nullopt},         // one pixel beyond
        {{300, 322}, QPoint(100, 312)},     // bottom edge exactly at the screen's height
        {{300, 323}, std::nullopt},         // one pixel beyond
    };
    for (const Case& c : cases) {
        const auto topLeft = dvr::ui::DraggedTopLeft(frame, start, c.cursor, screen);
        EXPECT_EQ(topLeft, c.topLeft) << c.cursor.x() << "," << c.cursor.y();
    }
}

TEST(DraggedTopLeft, SecondScreenKeepsItsOwnBounds)
{
    const QRect screen(1920, 0, 1280, 1024);
    const QRect frame(2000, 100, 651, 733);
    EXPECT_EQ(dvr::ui::DraggedTopLeft(frame, {2100, 110}, {2150, 120}, screen),
              QPoint(2050, 110));
    EXPECT_EQ(dvr::ui::DraggedTopLeft(frame, {2100, 110}, {1900, 120}, screen), std::nullopt);
}

TEST(DraggedTopLeft, WindowLargerThanTheScreenNeverMoves)
{
    const QRect screen(0, 0, 800, 600);
    const QRect frame(0, 0, 1024, 768);
    EXPECT_EQ(dvr::ui::DraggedTopLeft(frame, {10, 10}, {10, 10}, screen), std::nullopt);
}

} // namespace
