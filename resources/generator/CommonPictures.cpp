/*
 * Paints check box faces, slider grooves and a thumb, the capture dialog, icons and the no-signal
 * picture, each into a QImage that is returned. The painting functions create the picture, prepare
 * a painter and work from back to front, since later strokes cover earlier ones. The masks are
 * made by separate functions, and their size and corners have to suit the matching face.
 * PictureSet::add stores an image under its set and id.
 */
#include "resources/generator/Pictures.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace dvr::skingen {

using dvr::skin::Rect;

void PictureSet::add(const QString& set, int id, const QImage& image)
{
    // The key looks like player/134.png, the part that skinPicturePath puts after :/skin/. Adding
    // the same set and id again replaces the earlier image.
    m_pictures[QStringLiteral("%1/%2.png").arg(set).arg(id)] = image;
}

namespace {

// A flat patch of panel metal behind a small control picture.
void paintPatch(QPainter& p, int width, int height)
{
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(0x30, 0x33, 0x39));
    g.setColorAt(1, QColor(0x26, 0x29, 0x2e));
    p.fillRect(QRect(0, 0, width, height), g);
}

qreal checkRadius(int width, int height)
{
    // Grows with the shorter side and stops at 7.5, which is reached from 30 pixels on; a shorter
    // side of 20 gives 5.5.
    return std::min<qreal>(7.5, std::min(width, height) / 5.0 + 1.5);
}

void paintLamp(QPainter& p, const QPointF& centre, qreal radius, QColor on, bool lit)
{
    p.save();
    p.setPen(QPen(QColor(0, 0, 0, 200), 1));
    if (lit) {
        // The halo comes before the core and has no pen, since an outline would draw a ring where
        // the glow fades out. A radius of 3.2 spreads it to about 7 pixels.
        QRadialGradient g(centre, radius * 2.2);
        QColor halo = on;
        halo.setAlpha(110);
        g.setColorAt(0, halo);
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawEllipse(centre, radius * 2.2, radius * 2.2);
        QRadialGradient core(centre - QPointF(radius / 3, radius / 3), radius);
        core.setColorAt(0, Qt::white);
        core.setColorAt(0.45, on.lighter(130));
        core.setColorAt(1, on);
        p.setBrush(core);
        p.setPen(QPen(on.darker(200), 0.8));
    } else {
        p.setBrush(QColor(0x1b, 0x1d, 0x20));
    }
    p.drawEllipse(centre, radius, radius);
    p.restore();
}

} // namespace

QImage checkBoxFace(const CheckLook& look, bool ticked)
{
    QImage image = newPicture(look.width, look.height);
    QPainter p(&image);
    preparePainter(p);
    paintPatch(p, look.width, look.height);
    // Works on a copy because look is const and the ink depends on the state. A ticked box takes
    // onColour; an unticked one gets colour::Text only if it has a led and no ink of its own.
    ButtonLook button = look.button;
    if (ticked)
        button.ink = look.onColour;
    else if (!button.ink.isValid() && look.led)
        button.ink = colour::Text;
    const QRectF r(0, 0, look.width, look.height);
    paintButton(p, r, ticked ? Face::Pressed : Face::Normal, button);
    if (look.led) {
        const int shift = ticked ? 1 : 0;
        // A 180 x 36 box gets a lamp at (168, 18), moved to (169, 19) when ticked. A 33 x 33 box
        // gets a bar 17 pixels wide at (8, 26); the bar is 16 narrower than the box, so the box
        // must be wider than that.
        if (look.width >= 60) {
            paintLamp(p, QPointF(look.width - 12 + shift, look.height / 2.0 + shift), 3.2,
                      look.onColour, ticked);
        } else {
            // Small boxes: a lamp bar along the bottom edge.
            const QRectF bar(8 + shift, look.height - 7 + shift, look.width - 16, 2.5);
            p.setPen(Qt::NoPen);
            p.setBrush(ticked ? look.onColour : QColor(0x15, 0x17, 0x1a));
            p.drawRoundedRect(bar, 1.2, 1.2);
        }
    }
    return image;
}

QImage checkBoxMask(int width, int height)
{
    return windowMask(width, height, checkRadius(width, height));
}

QImage volumeChannel(int width, int height, bool active)
{
    QImage image = newPicture(width, height);
    QPainter p(&image);
    preparePainter(p);
    paintPatch(p, width, height);
    // The level wedge spans the slider's working width (4 pixels margin).
    const qreal left = 4;
    const qreal right = width - 4;
    const int segments = 20;
    // At width 166 the pitch is 7.9 and a segment is 5.4 wide. Both states use the same geometry,
    // so a filled part laid over the empty groove lines up.
    const qreal pitch = (right - left) / segments;
    const qreal base = height - 7;
    paintRecess(p, QRectF(left - 2, 4, right - left + 4, base - 1), 3, QColor(0x10, 0x11, 0x14));
    for (int i = 0; i < segments; ++i) {
        const qreal x = left + i * pitch + 1;
        // Counting from i + 1 gives the last segment the full height of base - 5, so its top lies
        // at y = 5, just inside the recess. At height 36 the segments grow from 5.95 to 24 pixels.
        const qreal h = 5 + (base - 10) * (i + 1) / segments;
        const QRectF seg(x, base - h, pitch - 2.5, h);
        if (active) {
            // Dividing by segments - 1 lets t run from 0 to exactly 1, where the blue part reaches
            // 1.0, the top of the normal colour range.
            const qreal t = static_cast<qreal>(i) / (segments - 1);
            QColor c = QColor::fromRgbF(0.18 + 0.2 * t, 0.55 + 0.3 * t, 0.94 + 0.06 * t);
            QLinearGradient g(seg.topLeft(), seg.bottomLeft());
            g.setColorAt(0, c.lighter(135));
            g.setColorAt(1, c);
            p.fillRect(seg, g);
        } else {
            p.fillRect(seg, QColor(0x2a, 0x2e, 0x34));
            p.fillRect(QRectF(seg.left(), seg.top(), seg.width(), 1), QColor(0x3a, 0x3f, 0x46));
        }
    }
    // Scale marks under the wedge.
    p.setPen(QColor(0x7d, 0x85, 0x8f));
    for (int i = 0; i <= 4; ++i) {
        const qreal x = left + (right - left) * i / 4;
        p.drawLine(QPointF(x, height - 5), QPointF(x, height - 2));
    }
    return image;
}

QImage timeBarChannel(int width, int height, bool active)
{
    QImage image = newPicture(width, height);
    QPainter p(&image);
    preparePainter(p);
    paintPatch(p, width, height);
    // Centred and 8 pixels thick, from 9.5 to 17.5 at height 27. The long ticks end 6 pixels
    // beyond it on both sides, so a height under 20 would cut them off.
    const QRectF groove(1, height / 2.0 - 4, width - 2, 8);
    paintRecess(p, groove, 3, QColor(0x0d, 0x0e, 0x11));
    if (active) {
        QLinearGradient g(groove.topLeft(), groove.bottomLeft());
        g.setColorAt(0, QColor(0x7c, 0xc0, 0xff));
        g.setColorAt(0.5, colour::Accent);
        g.setColorAt(1, QColor(0x1b, 0x5f, 0xb0));
        QPainterPath path;
        path.addRoundedRect(groove.adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
        p.fillPath(path, g);
    }
    // Ticks above and below the groove.
    for (int i = 0; i <= 24; ++i) {
        // 25 ticks make 24 equal intervals of about 12 pixels at width 292. The longer, stronger
        // ones fall on the ends, the quarters and the middle.
        const qreal x = 1.5 + (width - 3) * i / 24.0;
        const qreal len = i % 6 == 0 ? 4 : 2;
        p.setPen(QColor(0x80, 0x88, 0x92, i % 6 == 0 ? 230 : 150));
        p.drawLine(QPointF(x, groove.top() - 2 - len), QPointF(x, groove.top() - 2));
        p.drawLine(QPointF(x, groove.bottom() + 2), QPointF(x, groove.bottom() + 2 + len));
    }
    return image;
}

QImage timeBarThumb(int width, int height, bool active)
{
    QImage image = newPicture(width, height, true);
    QPainter p(&image);
    preparePainter(p);
    // The half-pixel inset keeps the one-pixel outline wholly inside the picture; on the edge
    // itself, its outer half would be lost.
    const QRectF body(0.5, 0.5, width - 1, height - 1);
    QLinearGradient g(body.topLeft(), body.topRight());
    if (active) {
        g.setColorAt(0, QColor(0xbf, 0xe0, 0xff));
        g.setColorAt(0.5, QColor(0x6c, 0xb4, 0xff));
        g.setColorAt(1, QColor(0x24, 0x6f, 0xc8));
    } else {
        g.setColorAt(0, QColor(0xe4, 0xe8, 0xed));
        g.setColorAt(0.5, QColor(0xaa, 0xb0, 0xb9));
        g.setColorAt(1, QColor(0x6a, 0x71, 0x7b));
    }
    p.setPen(QPen(QColor(0x0a, 0x0b, 0x0d), 1));
    p.setBrush(g);
    p.drawRoundedRect(body, 2.5, 2.5);
    p.setPen(QColor(0, 0, 0, 110));
    for (int i = 0; i < 3; ++i) {
        const qreal y = height / 2.0 - 3 + 3 * i;
        p.drawLine(QPointF(2.5, y), QPointF(width - 2.5, y));
    }
    return image;
}

// Only the three buttons follow the face. Panel, picture area and label are painted alike for each
// face, so a button cut from one picture fits onto another.
QImage captureDialog(Face face)
{
    using namespace dvr::skin::capture;
    QImage image = newPicture(Window.width, Window.height);
    QPainter p(&image);
    preparePainter(p);
    paintPanel(p, toRectF(Window), 16);

    // The picture area: dark blue inside a thin red border.
    const QRectF frame = toRectF(PictureFrame);
    paintRecess(p, frame.adjusted(-5, -5, 5, 5), 5, QColor(0x0a, 0x0b, 0x0d));
    // The red rectangle is one pixel larger on each side than the blue one painted over it, which
    // leaves the border.
    p.fillRect(frame.adjusted(-1, -1, 1, 1), QColor(0xc8, 0x2e, 0x26));
    QLinearGradient blue(frame.topLeft(), frame.bottomRight());
    blue.setColorAt(0, QColor(0x10, 0x26, 0x58));
    blue.setColorAt(1, QColor(0x04, 0x0c, 0x24));
    p.fillRect(frame, blue);

    // These numbers follow the button places by hand: the buttons span x 126 to 676 and y 609 to
    // 645, leaving 14 pixels at the ends and 9 above and below. Moving the buttons means changing
    // them too.
    paintRecess(p, QRectF(112, 600, 578, 54), 8);
    paintButton(p, toRectF(SaveButton), face, {"SAVE", Glyph::Save, Arrange::GlyphLeft, 14});
    paintButton(p, toRectF(PrintButton), face, {"PRINT", Glyph::Print, Arrange::GlyphLeft, 14});
    paintButton(p, toRectF(CloseButton), face, {"CLOSE", Glyph::Close, Arrange::GlyphLeft, 14});
    paintLabel(p, QRectF(24, 660, 200, 16), "CAPTURE", 11, Qt::AlignLeft | Qt::AlignVCenter);
    return image;
}

QImage captureMask()
{
    // The 16 repeats the value that captureDialog gives paintPanel; change both together, or the
    // mask no longer follows the panel.
    return windowMask(dvr::skin::capture::Window.width, dvr::skin::capture::Window.height, 16);
}

QImage alarmIcon()
{
    QImage image = newPicture(28, 28, false, Qt::black);
    QPainter p(&image);
    preparePainter(p);
    const QColor glow(0xff, 0x5a, 0x1e);
    // Rays.
    p.setPen(QPen(QColor(0xff, 0x9a, 0x3c), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 1.5), QPointF(14, 4));
    p.drawLine(QPointF(4, 6), QPointF(6, 8));
    p.drawLine(QPointF(24, 6), QPointF(22, 8));
    p.drawLine(QPointF(1.5, 15), QPointF(4.5, 15));
    p.drawLine(QPointF(26.5, 15), QPointF(23.5, 15));
    // Dome.
    QPainterPath dome;
    dome.moveTo(7.5, 21);
    dome.lineTo(7.5, 14);
    // The arc starts at the left point (7.5, 14), where the line before it ends, and the negative
    // sweep takes it clockwise over the top to (20.5, 14). A positive sweep would bulge downwards.
    dome.arcTo(QRectF(7.5, 7, 13, 14), 180, -180);
    dome.lineTo(20.5, 21);
    dome.closeSubpath();
    QRadialGradient g(QPointF(12, 12), 10);
    g.setColorAt(0, QColor(0xff, 0xd2, 0x9a));
    g.setColorAt(0.35, QColor(0xff, 0x7a, 0x30));
    g.setColorAt(1, QColor(0xd0, 0x30, 0x10));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(dome);
    // Base.
    p.setBrush(glow.darker(150));
    p.drawRoundedRect(QRectF(5, 21, 18, 4.5), 1.2, 1.2);
    return image;
}

QImage motionIcon()
{
    QImage image = newPicture(28, 28, false, Qt::black);
    QPainter p(&image);
    preparePainter(p);
    const QColor ink(0xff, 0x60, 0x22);
    p.setBrush(ink);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(17, 4.8), 2.9, 2.9);
    QPen limb(ink, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(limb);
    p.setBrush(Qt::NoBrush);
    // The line ends at (12.5, 16), where both legs begin, so the round caps join the limbs without
    // a gap.
    p.drawLine(QPointF(15.5, 9), QPointF(12.5, 16));                      // body
    p.drawPolyline(QPolygonF({{15.5, 9.5}, {19, 13}, {22.5, 12}}));      // front arm
    p.drawPolyline(QPolygonF({{15, 9.5}, {10.5, 11}, {8, 14.5}}));       // back arm
    p.drawPolyline(QPolygonF({{12.5, 16}, {16.5, 19.5}, {15.5, 25}}));   // front leg
    p.drawPolyline(QPolygonF({{12.5, 16}, {9.5, 21}, {4.5, 21.5}}));     // back leg
    // Speed lines.
    p.setPen(QPen(QColor(0xff, 0x9a, 0x3c), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, 8), QPointF(7, 8));
    p.drawLine(QPointF(1, 12), QPointF(5, 12));
    return image;
}

QImage noSignal()
{
    const int width = 320;
    const int height = 240;
    QImage image = newPicture(width, height);
    QPainter p(&image);
    preparePainter(p);
    QLinearGradient g(0, 0, width * 0.4, height);
    g.setColorAt(0, QColor(0x12, 0x2c, 0x66));
    g.setColorAt(0.55, QColor(0x08, 0x17, 0x3e));
    g.setColorAt(1, QColor(0x02, 0x07, 0x1a));
    p.fillRect(image.rect(), g);
    // Clear up to 0.6 of the 240-pixel radius, which is 144 pixels from the centre, then darker
    // outwards. The corners, 200 pixels away, reach an alpha of about 64.
    QRadialGradient vignette(QPointF(width / 2.0, height / 2.0), width * 0.75);
    vignette.setColorAt(0.6, QColor(0, 0, 0, 0));
    vignette.setColorAt(1, QColor(0, 0, 0, 110));
    p.fillRect(image.rect(), vignette);
    // With antialiasing on, a one-pixel line at a whole y would spread over two rows at half
    // strength. It is turned on again for the text.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int y = 0; y < height; y += 3) {
        p.setPen(QColor(0, 0, 0, 28));
        p.drawLine(0, y, width, y);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF text(0, 14, width - 18, 34);
    p.setFont(skinFont(26, true, 1.0));
    p.setPen(QColor(0, 0, 0, 140));
    p.drawText(text.translated(1, 2), Qt::AlignRight | Qt::AlignVCenter, "No signal");
    p.setPen(QColor(0xd4, 0xe4, 0xff));
    p.drawText(text, Qt::AlignRight | Qt::AlignVCenter, "No signal");
    p.fillRect(QRectF(width - 18 - 150, 50, 150, 2), QColor(0x6f, 0x9c, 0xe8, 150));
    return image;
}

QImage appIcon(Glyph glyph, QColor accent)
{
    const int size = 64;
    QImage image = newPicture(size, size, true);
    QPainter p(&image);
    preparePainter(p);
    const QRectF body(2, 2, size - 4, size - 4);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, QColor(0x4a, 0x4f, 0x57));
    g.setColorAt(1, QColor(0x1c, 0x1e, 0x22));
    p.setPen(QPen(QColor(0x08, 0x09, 0x0a), 2));
    p.setBrush(g);
    p.drawRoundedRect(body, 12, 12);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body.adjusted(2, 2, -2, -2), 10, 10);
    paintGlyph(p, glyph, QRectF(14, 12, 36, 36), accent);
    p.setFont(skinFont(10, true, 0.5));
    p.setPen(QColor(0xd6, 0xdb, 0xe1));
    // The text box starts at y = 45 while the glyph's box ends at 48, so the caption is painted
    // last to stay on top.
    p.drawText(QRectF(0, 45, size, 14), Qt::AlignCenter, "H.264");
    return image;
}

QImage scheduleLegend()
{
    QImage image = newPicture(200, 24, true);
    QPainter p(&image);
    preparePainter(p);
    p.setPen(QPen(QColor(0x08, 0x09, 0x0a), 1));
    p.setBrush(QColor(0x2a, 0x2d, 0x32));
    p.drawRoundedRect(QRectF(0.5, 0.5, 199, 23), 5, 5);
    // An item takes 88 pixels from x: a 12-pixel swatch, a gap of 6 and 70 for the text. The first
    // ends at 100, before the second starts at 112, and that one ends at the picture's edge, 200.
    auto item = [&](qreal x, QColor swatch, const QString& text) {
        p.setPen(QPen(QColor(0xe8, 0xec, 0xf0), 1));
        p.setBrush(swatch);
        p.drawRect(QRectF(x, 6, 12, 12));
        paintLabel(p, QRectF(x + 18, 0, 70, 24), text, 11, Qt::AlignLeft | Qt::AlignVCenter,
                   colour::LabelBright);
    };
    item(12, QColor(255, 0, 0), "RECORD");
    item(112, QColor(0, 0, 255), "EVENT");
    return image;
}

} // namespace dvr::skingen
