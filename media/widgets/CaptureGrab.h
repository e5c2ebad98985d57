#pragma once
// CAPTURE in both main windows: the video area (766 x 574 pixels from
// (18, 18) of the window's client area) as the screen shows it, written to
// "C:\Capture.bmp" before the capture dialog shows it.
//
// UI thread only.

#include <QImage>

class BmpDisplay;
class QWidget;

namespace dvr {

// The video area of `mainWindow`, 766 x 574 in Format_RGB32. Where the
// platform lets a program read the screen (X11), the screen there, with
// whatever covers the window; elsewhere (Wayland, offscreen) and where the
// area is not wholly on the screen, the window draws the area itself (its
// panes with their last presented pictures, captions and frames). Null when
// neither gives a picture.
QImage GrabVideoArea(QWidget* mainWindow);

// Writes `picture` to "C:\Capture.bmp" (through the drive mapping) as a 32-bit
// bitmap, through a temporary file renamed over the old one. False when it
// could not be written; the capture goes on without the file.
bool WriteCaptureFile(const QImage& picture);

// What CAPTURE does: grabs the video area of `mainWindow`, writes the file
// and runs `dialog` modally on the picture taken (even when the file could
// not be written). Nothing happens when no picture could be taken.
void RunCapture(QWidget* mainWindow, BmpDisplay& dialog);

} // namespace dvr
