/*
 * Paints the building blocks of the skin: panel, recesses, grooves, labels, buttons and the window
 * mask. Callers create an image with newPicture, set up a painter with preparePainter and then
 * layer these calls, later ones covering earlier ones. Larger parts rest on smaller ones: black
 * fields and the grille are made of recesses, and a button puts a glyph and fitted text on its
 * body. Painting functions that change pen, brush or clip save the painter's state first and
 * restore it at the end.
 */
#include "resources/generator/SkinPainter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>

#include <algorithm>
#include <cstdint>

namespace dvr::skingen {
namespace {

// Small deterministic generator for the brushed-metal streaks, so that every
// build draws the same pictures.
class Streaks {
public:
    explicit Streaks(std::uint32_t seed) : m_state(seed) {}
    int next(int range)
    {
        // Unsigned arithmetic wraps at 32 bits, which is well defined and gives the same sequence
        // on every platform.
        m_state = m_state * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after very few steps, so eight are dropped.
        // The result lies in 0 to range - 1, and range has to be above zero because it is the
        // divisor.
        return static_cast<int>((m_state >> 8) % static_cast<std::uint32_t>(range));
    }

private:
    std::uint32_t m_state;
};

qreal bodyRadius(const QRectF& body)
{
    // A fifth of the shorter side, capped at 6: a body 20 pixels high gets a radius of 4, and from
    // 30 upwards it stays at 6.
    return std::min<qreal>(6.0, std::min(body.width(), body.height()) / 5.0);
}

QLinearGradient vertical(const QRectF& r, std::initializer_list<std::pair<qreal, QColor>> stops)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    for (const auto& [at, colour] : stops)
        g.setColorAt(at, colour);
    return g;
}

} // namespace

QRectF toRectF(const dvr::skin::Rect& r)
{
    return QRectF(r.x, r.y, r.width, r.height);
}

QImage newPicture(int width, int height, bool alpha, QColor fill)
{
    // With alpha the picture starts fully transparent and the fill argument is ignored. The fill
    // call matters in both cases, as a new QImage holds uninitialised pixels.
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(Qt::transparent) : fill);
    return image;
}

void preparePainter(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

QFont skinFont(int pixels, bool bold, qreal letterSpacing)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the text the same whatever the screen resolution, which a size in
    // points would not.
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

void paintPanel(QPainter& p, const QRectF& window, qreal radius)
{
    p.save();
    // Filled before the clip is set, so the corners outside the rounded outline also get a dark
    // colour instead of the picture's base fill.
    p.fillRect(window, colour::PanelBottom);

    QPainterPath outline;
    outline.addRoundedRect(window, radius, radius);
    p.setClipPath(outline);
    p.fillRect(window, vertical(window, {{0.0, colour::PanelTop},
                                         {0.45, QColor(0x2c, 0x2f, 0x35)},
                                         {1.0, colour::PanelBottom}}));

    // Brushed metal: faint horizontal streaks of varying length and tone.
    Streaks streaks(0x5eed1234u);
    // With antialiasing on, a one pixel line at a whole coordinate would smear over two rows at
    // half strength.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int y = static_cast<int>(window.top()); y < window.bottom(); ++y) {
        // The tone runs from -4 to 4. Zero leaves the row bare, positive values lighten with an
        // alpha of 3 to 12 and negative ones darken with 4 to 16.
        const int tone = streaks.next(9) - 4;
        if (tone == 0)
            continue;
        p.setPen(tone > 0 ? QColor(255, 255, 255, 3 * tone) : QColor(0, 0, 0, -4 * tone));
        p.drawLine(QPointF(window.left(), y), QPointF(window.right(), y));
    }
    for (int i = 0; i < 260; ++i) {
        const int top = static_cast<int>(window.top());
        const int left = static_cast<int>(window.left());
        // The draws for row, column, length and tone stand in separate statements, so their order
        // is fixed. An extra or reordered draw would change the streaks that follow. The window
        // has to be at least one pixel in each direction, as its size is the range.
        const int y = top + streaks.next(static_cast<int>(window.height()));
        const int x = left + streaks.next(static_cast<int>(window.width()));
        // Lengths run from 40 to 299 pixels, so a streak may pass the right edge; the clip cuts it
        // there.
        const int length = 40 + streaks.next(260);
        p.setPen(streaks.next(2) ? QColor(255, 255, 255, 10) : QColor(0, 0, 0, 16));
        p.drawLine(x, y, x + length, y);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    p.restore();

    // Bevel: a dark outer rim, a light edge at the top left, a shade at the
    // bottom right.
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x05, 0x06, 0x07), 1.5));
    // Inset by half the pen width of 1.5, so the rim's outer edge lies exactly on the window's
    // edge. The light edge below is inset by 2 and sits just inside the rim.
    p.drawRoundedRect(window.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    QLinearGradient edge(window.topLeft(), window.bottomRight());
    edge.setColorAt(0.0, QColor(255, 255, 255, 90));
    edge.setColorAt(0.5, QColor(255, 255, 255, 18));
    edge.setColorAt(1.0, QColor(0, 0, 0, 120));
    p.setPen(QPen(QBrush(edge), 1.2));
    p.drawRoundedRect(window.adjusted(2, 2, -2, -2), radius - 1.5, radius - 1.5);
    p.restore();
}

QImage windowMask(int width, int height, qreal radius)
{
    QImage mask = newPicture(width, height, false, Qt::white);
    QPainter p(&mask);
    // Without antialiasing the mask holds pure black and pure white only, so each pixel clearly
    // belongs to the window or not.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(0, 0, width, height), radius, radius);
    return mask;
}

// Works from the outside in: lip, fill, inner shade, dark outline. The lip lies outside r,
// reaching up to 2 pixels below it, so leave that much room under a recess.
void paintRecess(QPainter& p, const QRectF& r, qreal radius, QColor fill)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    // Light lip below and to the right, where the cut catches the light.
    p.setPen(QPen(QColor(255, 255, 255, 30), 1));
    p.drawRoundedRect(r.adjusted(-0.5, -0.5, 0.5, 1.5), radius + 0.5, radius + 0.5);

    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, fill);
    // Keeps the shade inside the rounded corners and inside low recesses. A slot 4 pixels high
    // shows only the first 4 / 7 of the shade, which ends there at an alpha of about 64.
    p.setClipPath(path);
    QLinearGradient shade(r.topLeft(), r.topLeft() + QPointF(0, 7));
    shade.setColorAt(0, QColor(0, 0, 0, 150));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 7), shade);
    // The outline is drawn without a clip so that its corners stay smooth. The final restore
    // brings back whatever clip the caller had.
    p.setClipping(false);
    p.setPen(QPen(QColor(0, 0, 0, 190), 1));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.restore();
}

void paintBlackField(QPainter& p, const QRectF& inner, int rim)
{
    const QRectF outer = inner.adjusted(-rim, -rim, rim, rim);
    paintRecess(p, outer, rim + 1, QColor(0x0a, 0x0b, 0x0d));
    // Drawn after the recess, so the shade stays on the rim and the inner area is plain black.
    // toRect rounds to whole pixels, which keeps the edges hard.
    p.fillRect(inner.toRect(), Qt::black);
}

void paintLabel(QPainter& p, const QRectF& r, const QString& text, int pixels,
                Qt::Alignment align, QColor colour, bool bold)
{
    p.save();
    // Small text gets tighter spacing. Unlike paintFittedText, nothing here squeezes a label that
    // is too wide for its rectangle.
    p.setFont(skinFont(pixels, bold, pixels >= 10 ? 0.8 : 0.4));
    p.setPen(QColor(0, 0, 0, 200));
    p.drawText(r.translated(0, 1), static_cast<int>(align), text);
    p.setPen(colour);
    p.drawText(r, static_cast<int>(align), text);
    p.restore();
}

void paintGroove(QPainter& p, qreal x1, qreal x2, qreal y)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0, 0, 0, 170));
    // A groove takes two pixel rows: dark at y and light at y + 1, which reads as a cut lit from
    // above.
    p.drawLine(QPointF(x1, y), QPointF(x2, y));
    p.setPen(QColor(255, 255, 255, 32));
    p.drawLine(QPointF(x1, y + 1), QPointF(x2, y + 1));
    p.restore();
}

QColor contentColour(Face face, Accent accent)
{
    if (accent == Accent::Danger) {
        switch (face) {
        case Face::Normal:
            return colour::Danger;
        case Face::Pressed:
            return QColor(0xc0, 0x3a, 0x30);
        case Face::Lit:
            return colour::DangerLight;
        }
    }
    switch (face) {
    case Face::Normal:
        return colour::Text;
    case Face::Pressed:
        return colour::AccentLight;
    case Face::Lit:
        return Qt::white;
    }
    // Reached only for a value outside the three faces, since the cases above all return.
    return colour::Text;
}

void paintFittedText(QPainter& p, const QRectF& r, const QString& text, const QFont& font,
                     QColor colour, bool shadow)
{
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(text);
    // Text is only ever narrowed, never widened: 120 pixels of text in a space of 90 gives 0.75,
    // while short text keeps 1.0. The height does not change.
    const qreal squeeze = width > r.width() ? r.width() / width : 1.0;
    p.save();
    p.setFont(font);
    // Moving the origin to the centre first makes the squeeze act evenly to both sides, so the
    // text stays centred.
    p.translate(r.center());
    p.scale(squeeze, 1.0);
    // Measured before the squeeze, so it takes the text's full width plus 2 pixels of slack on
    // each side.
    const QRectF box(-width / 2 - 2, -r.height() / 2, width + 4, r.height());
    if (shadow) {
        p.setPen(QColor(0, 0, 0, 190));
        p.drawText(box.translated(0, 1), Qt::AlignCenter, text);
    }
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
}

void paintButton(QPainter& p, const QRectF& r, Face face, const ButtonLook& look)
{
    p.save();
    // Nothing of a face may spill outside its rectangle: the faces of the
    // three pictures must differ only where the buttons are cut out.
    p.setClipRect(r);
    // The margin leaves room for shadow and glow. The glow's outer edge lies 0.4 + 1.2 = 1.6
    // pixels outside the body, so the clip trims only its last tenth.
    const QRectF body = r.adjusted(1.5, 1.5, -1.5, -1.5);
    const qreal radius = bodyRadius(body);

    // Drop shadow (normal and lit), glow (lit).
    if (face != Face::Pressed) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawRoundedRect(body.translated(0, 1), radius, radius);
    }
    if (face == Face::Lit) {
        p.setBrush(Qt::NoBrush);
        QColor glow = look.accent == Accent::Danger ? colour::Danger : colour::Accent;
        glow.setAlpha(120);
        p.setPen(QPen(glow, 2.4));
        p.drawRoundedRect(body.adjusted(-0.4, -0.4, 0.4, 0.4), radius + 0.5, radius + 0.5);
    }

    QLinearGradient fill;
    QColor border;
    switch (face) {
    case Face::Normal:
        fill = vertical(body, {{0.0, QColor(0x52, 0x57, 0x5f)},
                               {0.48, QColor(0x3c, 0x40, 0x47)},
                               {1.0, QColor(0x2b, 0x2e, 0x33)}});
        border = QColor(0x0d, 0x0e, 0x10);
        break;
    case Face::Lit:
        fill = vertical(body, {{0.0, QColor(0x63, 0x6a, 0x74)},
                               {0.48, QColor(0x4a, 0x50, 0x58)},
                               {1.0, QColor(0x36, 0x3a, 0x41)}});
        border = look.accent == Accent::Danger ? colour::DangerLight : QColor(0x4d, 0xa6, 0xff);
        break;
    case Face::Pressed:
        fill = vertical(body, {{0.0, QColor(0x17, 0x19, 0x1c)},
                               {0.5, QColor(0x22, 0x25, 0x29)},
                               {1.0, QColor(0x2a, 0x2d, 0x32)}});
        border = QColor(0x05, 0x06, 0x07);
        break;
    }
    QPainterPath shape;
    shape.addRoundedRect(body, radius, radius);
    p.fillPath(shape, fill);

    p.save();
    // Intersecting keeps the clip to the button's rectangle in force. The inner save and restore
    // end the shape clip again, so that the border can be drawn smoothly over the body's edge.
    p.setClipPath(shape, Qt::IntersectClip);
    if (face == Face::Pressed) {
        QLinearGradient shade(body.topLeft(), body.topLeft() + QPointF(0, 6));
        shade.setColorAt(0, QColor(0, 0, 0, 170));
        shade.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(QRectF(body.left(), body.top(), body.width(), 6), shade);
    } else {
        // Gloss on the upper half.
        QLinearGradient gloss(body.topLeft(), QPointF(body.left(), body.center().y()));
        gloss.setColorAt(0, QColor(255, 255, 255, face == Face::Lit ? 46 : 30));
        gloss.setColorAt(1, QColor(255, 255, 255, 0));
        // The rectangle ends where the gradient reaches zero, so no seam shows across the middle.
        p.fillRect(QRectF(body.left(), body.top(), body.width(), body.height() / 2), gloss);
        p.setPen(QPen(QColor(255, 255, 255, face == Face::Lit ? 95 : 60), 1));
        // Starts and ends one radius in from the sides, where the top edge is straight.
        p.drawLine(QPointF(body.left() + radius, body.top() + 1.5),
                   QPointF(body.right() - radius, body.top() + 1.5));
    }
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(border, 1));
    p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    // Content: glyph and text, shifted by one pixel when pressed.
    const QRectF area = face == Face::Pressed ? body.translated(1, 1) : body;
    // An ink set in the look overrides the colour that face and accent would give; an invalid
    // QColor means that none was set.
    const QColor ink = look.ink.isValid() ? look.ink : contentColour(face, look.accent);
    // A check box in its ticked look shows white text beside its coloured glyph.
    QColor textInk = look.accent == Accent::Danger ? contentColour(face, Accent::Plain) : ink;
    if (look.ink.isValid())
        textInk = face == Face::Pressed ? QColor(Qt::white) : contentColour(face, Accent::Plain);
    const QFont font = skinFont(look.textPixels, true, look.textPixels >= 12 ? 1.0 : 0.3);
    switch (look.arrange) {
    case Arrange::TextOnly:
        paintFittedText(p, area.adjusted(3, 0, -3, 0), look.text, font, textInk);
        break;
    case Arrange::GlyphOnly: {
        // A glyph size above zero is taken as it is; otherwise the glyph gets 55 percent of the
        // shorter side.
        const qreal size =
            look.glyphSize > 0 ? look.glyphSize : std::min(area.width(), area.height()) * 0.55;
        QRectF box(0, 0, size, size);
        box.moveCenter(area.center());
        // The same glyph one pixel lower in translucent black serves as its shadow, so it has to
        // be painted first.
        paintGlyph(p, look.glyph, box.translated(0, 1), QColor(0, 0, 0, 150));
        paintGlyph(p, look.glyph, box, ink);
        break;
    }
    case Arrange::GlyphLeft: {
        const qreal size = look.glyphSize > 0 ? look.glyphSize : area.height() * 0.52;
        QRectF box(0, 0, size, size);
        box.moveCenter(QPointF(area.left() + 8 + size / 2, area.center().y()));
        paintGlyph(p, look.glyph, box.translated(0, 1), QColor(0, 0, 0, 150));
        paintGlyph(p, look.glyph, box, ink);
        // Wide buttons centre their text; narrow ones (check boxes with a
        // lamp at the right) give it the room between glyph and lamp.
        const qreal side = size + 14;
        // Taking the same amount off both sides keeps the text centred on the button: a glyph of
        // 24 gives a side of 38. In the narrow case the text starts 2 pixels after the glyph and
        // stops 20 before the right edge.
        const QRectF text = area.width() >= 140 ? area.adjusted(side, 0, -side, 0)
                                                : area.adjusted(side - 4, 0, -20, 0);
        paintFittedText(p, text, look.text, font, textInk);
        break;
    }
    case Arrange::GlyphAbove: {
        // Text of 10 pixels gets a strip of 16. In a body 40 high the glyph is then centred in the
        // 22 pixels that start 2 below the top, and moved down by one.
        const qreal textHeight = look.textPixels + 6;
        const QRectF top(area.left(), area.top() + 2, area.width(),
                         area.height() - textHeight - 2);
        const qreal size =
            look.glyphSize > 0 ? look.glyphSize : std::min(top.width(), top.height()) * 0.72;
        QRectF box(0, 0, size, size);
        box.moveCenter(top.center() + QPointF(0, 1));
        paintGlyph(p, look.glyph, box.translated(0, 1), QColor(0, 0, 0, 150));
        paintGlyph(p, look.glyph, box, ink);
        const QRectF text(area.left() + 2, area.bottom() - textHeight - 1, area.width() - 4,
                          textHeight);
        paintFittedText(p, text, look.text, font, textInk);
        break;
    }
    }
    p.restore();
}

void paintGrille(QPainter& p, const QRectF& r)
{
    const qreal pitch = 9;
    // Slots are 4 pixels high with 5 between them, and one that would cross the bottom is left
    // out. A height of 190 gives 21 slots, the last from 180 to 184 below the top.
    for (qreal y = r.top(); y + 4 <= r.bottom(); y += pitch)
        paintRecess(p, QRectF(r.left(), y, r.width(), 4), 2, QColor(0x0c, 0x0d, 0x0f));
}

} // namespace dvr::skingen
