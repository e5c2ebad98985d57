#pragma once
// The pictures of both programs, drawn by the skin generator. Each program's
// set is filled by its own function; the pictures both programs show (capture
// dialog, video window icons, check-box and slider faces) come from the
// shared drawings below.

#include "resources/generator/SkinPainter.h"

#include <QImage>
#include <QString>

#include <map>

namespace dvr::skingen {

// Pictures keyed by their resource path below the output folder, for example
// "viewer/1.png".
class PictureSet {
public:
    void add(const QString& set, int id, const QImage& image);
    const std::map<QString, QImage>& pictures() const { return m_pictures; }

private:
    std::map<QString, QImage> m_pictures;
};

void addViewerPictures(PictureSet& set);
void addPlayerPictures(PictureSet& set);

// Shared drawings.
QImage captureDialog(Face face);
QImage captureMask();
QImage alarmIcon();
QImage motionIcon();
QImage noSignal();
QImage appIcon(Glyph glyph, QColor accent);
QImage scheduleLegend();

// A check box face: the button in its normal look, or pressed with its
// indicator on when `ticked`.
struct CheckLook {
    int width = 0;
    int height = 0;
    ButtonLook button;
    QColor onColour;    // the indicator and the ticked content
    bool led = true;    // draw a small indicator lamp
};
QImage checkBoxFace(const CheckLook& look, bool ticked);
// The check box outline: its rounded body black, the rest white.
QImage checkBoxMask(int width, int height);

// Slider pictures. The volume groove is a wedge of level segments; the
// active picture has them lit.
QImage volumeChannel(int width, int height, bool active);
QImage timeBarChannel(int width, int height, bool active);
QImage timeBarThumb(int width, int height, bool active);

} // namespace dvr::skingen
