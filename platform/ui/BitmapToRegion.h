#pragma once
// Window shaping from a mask picture: the skinned windows take the outline of
// their skin (rounded corners) instead of a rectangle.

#include <QImage>
#include <QRegion>
#include <QRgb>

class QWidget;

// The region of every pixel of `bitmap` that is not transparent, with the
// picture's top row at y = 0. A pixel is transparent when its red, green and
// blue each lie between those of `transparent` and those of `transparent` plus
// `tolerance` (each capped at 255). A null picture gives an empty region.
QRegion BitmapToRegion(const QImage& bitmap, QRgb transparent, QRgb tolerance);

// Shapes `window` after `mask`: the pixels of exactly `transparent` are cut
// away (every skinned window passes white). Returns false and leaves the
// window as it was when the picture is null or no pixel of it is inside, so
// that a broken mask never makes a window vanish.
bool ApplyWindowRegion(QWidget* window, const QImage& mask, QRgb transparent = qRgb(255, 255, 255));
