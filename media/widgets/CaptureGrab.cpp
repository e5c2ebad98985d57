/*
 * Takes a picture of a fixed area of the main window, stores it as a bitmap file and shows it in a
 * dialog. RunCapture drives the steps: GrabVideoArea tries the screen first and falls back to
 * letting the widget draw itself, then the same picture goes to WriteCaptureFile and to the
 * dialog. A null QImage is how one step tells the next that it got nothing.
 */
#include "media/widgets/CaptureGrab.h"

#include "media/CaptureBitmap.h"
#include "media/widgets/BmpDisplay.h"
#include "platform/paths/DrivePath.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace dvr {

namespace {

// The screen under the area, where the platform can read it.
QImage grabScreen(QWidget* window, const QRect& area)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->isVisible() ||
        window->isMinimized())
        return {};
    QScreen* screen = window->screen();
    if (!screen)
        return {};
    const QRect onScreen(window->mapToGlobal(area.topLeft()), area.size());
    if (!screen->geometry().contains(onScreen))
        return {};
    // grabWindow(0) counts from the corner of this screen, mapToGlobal from that of the whole
    // desktop: on a screen that starts at x = 1920, global x 1938 becomes 18.
    const QPoint corner = onScreen.topLeft() - screen->geometry().topLeft();
    return screen->grabWindow(0, corner.x(), corner.y(), area.width(), area.height()).toImage();
}

} // namespace

QImage GrabVideoArea(QWidget* mainWindow)
{
    if (!mainWindow)
        return {};
    const QRect area(kCaptureLeft, kCaptureTop, kCaptureWidth, kCaptureHeight);
    QImage picture = grabScreen(mainWindow, area);
    if (picture.isNull())
        picture = mainWindow->grab(area).toImage();
    if (picture.isNull())
        return {};
    // A screen of another pixel ratio gives more or fewer pixels.
    if (picture.size() != area.size())
        picture = picture.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // With a ratio of 2 left on it, Qt would lay the picture out as 383 x 287.
    picture.setDevicePixelRatio(1.0);
    return picture.convertToFormat(QImage::Format_RGB32);
}

bool WriteCaptureFile(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const std::vector<uint8_t> dib = BitmapToDib(rgb.constBits(), rgb.width(), rgb.height(),
                                                 static_cast<std::size_t>(rgb.bytesPerLine()), 32);
    return !dib.empty() && SaveDibFile(paths::mapWindowsPath(kCaptureFileName), dib);
}

void RunCapture(QWidget* mainWindow, BmpDisplay& dialog)
{
    const QImage picture = GrabVideoArea(mainWindow);
    if (picture.isNull())
        return;
    WriteCaptureFile(picture);
    dialog.DoModal(picture);
}

} // namespace dvr
