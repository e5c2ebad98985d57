// The skinned window: caption-less, sized, shaped and painted by its skin,
// dragged by its surface within the screen.

#include "platform/ui/BitmapToRegion.h"
#include "platform/ui/SkinnedWindow.h"

#include "tests/fixtures/QtTestApp.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

namespace {

// cornerMask and the BitmapToRegion call in the first test share this value, so both speak of the
// same pixels.
const QRgb White = qRgb(255, 255, 255);

// Red counts the column and green the row, so up to 256 by 256 no two pixels share a colour and a
// shifted or flipped picture shows in a single pixel: (5, 5) is qRgb(5, 5, 77).
QPixmap gradientPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 77));
    return QPixmap::fromImage(image);
}

// Marks four pixels at two opposite corners: at 120 by 80 they are (0..3, 0) and (116..119, 79).
// The width must be at least 4, or setPixel leaves the image.
QImage cornerMask(int width, int height)
{
    QImage mask(width, height, QImage::Format_RGB32);
    mask.fill(Qt::black);
    for (int i = 0; i < 4; ++i) {
        mask.setPixel(i, 0, White);
        mask.setPixel(width - 1 - i, height - 1, White);
    }
    return mask;
}

// The local position is worked out from where the window stands now, so it stays right after a
// drag has moved it. sendEvent delivers before it returns, so the effect can be checked on the
// next line.
void sendMouse(QWidget* window, QEvent::Type type, const QPoint& global)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                                      : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(window->mapFromGlobal(global)), QPointF(global), button,
                      held, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

TEST(SkinnedWindow, TakesTheSkinsSizeOutlineBackgroundAndCaption)
{
    dvr::test::qtApp();
    QDialog dialog;
    const QPixmap skin = gradientPicture(120, 80);
    const QImage mask = cornerMask(120, 80);
    dvr::ui::SkinnedWindow skinned(&dialog, "H264 Net Viewer", skin, mask);

    EXPECT_EQ(dialog.windowTitle(), "H264 Net Viewer");
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    // Going frameless must add a hint without replacing the window type bits.
    EXPECT_EQ(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_EQ(dialog.size(), QSize(120, 80));
    // An empty xor means that the two regions cover exactly the same pixels.
    EXPECT_TRUE(dialog.mask().xored(BitmapToRegion(mask, White, White)).isEmpty());

    dialog.show();
    const QImage shot = dialog.grab().toImage();
    const QImage expected = skin.toImage();
    for (const QPoint p : {QPoint(5, 5), QPoint(60, 40), QPoint(119, 79), QPoint(100, 3)})
        EXPECT_EQ(shot.pixel(p), expected.pixel(p)) << p.x() << "," << p.y();

    // A new background (the programs reload their skin) shows at once.
    skinned.SetBackground(gradientPicture(120, 80).transformed(QTransform().rotate(180)));
    // Turned by 180 degrees, (5, 5) shows what was at (114, 74), so its green goes from 5 to 74.
    EXPECT_NE(dialog.grab().toImage().pixel(5, 5), expected.pixel(5, 5));
}

TEST(SkinnedWindow, IsCentredOnItsScreen)
{
    dvr::test::qtApp();
    QWidget window;
    dvr::ui::SkinnedWindow skinned(&window, "Health", gradientPicture(100, 60), QImage());
    const QRect available = window.screen()->availableGeometry();
    // Integer centres round, so one pixel of difference is allowed either way.
    EXPECT_LE(std::abs(window.frameGeometry().center().x() - available.center().x()), 1);
    EXPECT_LE(std::abs(window.frameGeometry().center().y() - available.center().y()), 1);
    EXPECT_TRUE(window.mask().isEmpty()); // no mask picture: rectangular
}

TEST(SkinnedWindow, DragsWithinTheScreenOnly)
{
    dvr::test::qtApp();
    QWidget window;
    dvr::ui::SkinnedWindow skinned(&window, "H264 File Player", gradientPicture(100, 80),
                                   QImage());
    window.move(100, 100);
    std::vector<std::string> drags;
    QObject::connect(&skinned, &dvr::ui::SkinnedWindow::dragStarted,
                     [&] { drags.push_back("started"); });
    QObject::connect(&skinned, &dvr::ui::SkinnedWindow::dragFinished,
                     [&] { drags.push_back("finished"); });

    const QRect screen = window.screen()->geometry();
    // With the window at (100, 100), this point lies 20 across and 30 down inside it.
    const QPoint grab(120, 130);
    sendMouse(&window, QEvent::MouseButtonPress, grab);
    EXPECT_TRUE(skinned.IsDragging());
    sendMouse(&window, QEvent::MouseMove, grab + QPoint(30, 20));
    EXPECT_EQ(window.pos(), QPoint(130, 120));
    // Beyond the left edge: the window stays where it was.
    sendMouse(&window, QEvent::MouseMove, grab + QPoint(-101, 0));
    // The move asked for x = 100 - 101 = -1. It is refused whole, not clamped: y stays at 120 too,
    // although 100 would fit.
    EXPECT_EQ(window.pos(), QPoint(130, 120));
    // Exactly at the right edge is still on the screen; one more pixel is not.
    const int toRight = screen.right() + 1 - 100 - 100;
    sendMouse(&window, QEvent::MouseMove, grab + QPoint(toRight, 0));
    // Offsets count from the press, not from the last move, so y is back at 100. On a screen
    // spanning 0 to 1919, toRight is 1720 and the window covers 1820 to 1919.
    EXPECT_EQ(window.pos(), QPoint(screen.right() + 1 - 100, 100));
    sendMouse(&window, QEvent::MouseMove, grab + QPoint(toRight + 1, 0));
    EXPECT_EQ(window.pos(), QPoint(screen.right() + 1 - 100, 100));
    sendMouse(&window, QEvent::MouseButtonRelease, grab + QPoint(toRight + 1, 0));
    EXPECT_FALSE(skinned.IsDragging());

    // Moves without the button held do nothing.
    const QPoint rest = window.pos();
    // sendMouse reports the left button as held here too, so it is the finished drag that must
    // keep the window still.
    sendMouse(&window, QEvent::MouseMove, grab);
    EXPECT_EQ(window.pos(), rest);
    // One pair for the whole drag: neither the refused moves nor the late one add a signal.
    EXPECT_EQ(drags, (std::vector<std::string>{"started", "finished"}));
}

TEST(SkinnedWindow, EnterAndEscapeCloseNothingWhenSwallowed)
{
    dvr::test::qtApp();
    for (const bool swallow : {true, false}) {
        QDialog dialog;
        dvr::ui::SkinnedWindow skinned(&dialog, "H264 Net Viewer", gradientPicture(100, 80),
                                       QImage());
        skinned.SwallowEnterAndEscape(swallow);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // QDialog hides itself on Escape, so it stays visible only in the round that swallows the
        // key.
        EXPECT_EQ(dialog.isVisible(), swallow) << swallow;
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Return);
        QTest::keyClick(&dialog, Qt::Key_Enter);
        EXPECT_TRUE(dialog.isVisible()); // no default button to press either way
    }
}

} // namespace
