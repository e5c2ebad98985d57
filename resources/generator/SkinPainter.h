#pragma once
// Drawing kit of the skin generator: the dark metal panel, sunken fields,
// engraved labels and button faces in their three looks. Every picture of
// both programs is made from these pieces, so all windows share one style.

#include "resources/SkinLayout.h"
#include "resources/generator/Glyphs.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace dvr::skingen {

// The three looks of a skin picture: every button normal, pressed or lit.
enum class Face { Normal, Pressed, Lit };

// Colour family of a button's content.
enum class Accent { Plain, Danger };

// How a button arranges its glyph and its text.
enum class Arrange {
    TextOnly,  // centred text
    GlyphOnly, // centred glyph
    GlyphLeft, // glyph at the left edge, text centred (wide buttons)
    GlyphAbove // glyph in the upper part, text below (tall buttons)
};

struct ButtonLook {
    QString text;
    Glyph glyph = Glyph::None;
    Arrange arrange = Arrange::TextOnly;
    int textPixels = 13;
    Accent accent = Accent::Plain;
    qreal glyphSize = 0; // 0: chosen from the button's size
    QColor ink;          // content colour; invalid: the face's own
};

namespace colour {
inline const QColor PanelTop{0x3a, 0x3e, 0x45};
inline const QColor PanelBottom{0x1c, 0x1e, 0x22};
inline const QColor Recess{0x14, 0x16, 0x19};
inline const QColor Label{0x9a, 0xa3, 0xad};
inline const QColor LabelBright{0xc9, 0xd1, 0xda};
inline const QColor Accent{0x2f, 0x8c, 0xf0};
inline const QColor AccentLight{0x8c, 0xc6, 0xff};
inline const QColor Danger{0xe2, 0x44, 0x3a};
inline const QColor DangerLight{0xff, 0x7a, 0x6e};
inline const QColor Text{0xd6, 0xdb, 0xe1};
} // namespace colour

QRectF toRectF(const dvr::skin::Rect& r);

// A new picture, filled with `fill` (transparent when `alpha` is set).
QImage newPicture(int width, int height, bool alpha = false, QColor fill = Qt::black);

// A painter with antialiasing for shapes and text.
void preparePainter(QPainter& p);

// The skin's font: DejaVu Sans (bold where asked) at a pixel size.
QFont skinFont(int pixels, bool bold = true, qreal letterSpacing = 0);

// Window body: brushed dark metal inside a rounded outline with a bevel.
// The whole picture is covered so that no light pixel shows at the edge.
void paintPanel(QPainter& p, const QRectF& window, qreal radius);

// The outline of a window: black inside the rounded rectangle, white outside.
QImage windowMask(int width, int height, qreal radius);

// A sunken field (a plate cut into the panel) with a soft inner shadow.
void paintRecess(QPainter& p, const QRectF& r, qreal radius, QColor fill = colour::Recess);

// A black field for text or video with a thin bevelled rim around it; the
// rim lies outside `inner`, so `inner` stays pure black.
void paintBlackField(QPainter& p, const QRectF& inner, int rim = 3);

// Engraved label text (dark shadow under light text).
void paintLabel(QPainter& p, const QRectF& r, const QString& text, int pixels,
                Qt::Alignment align = Qt::AlignCenter, QColor colour = colour::Label,
                bool bold = true);

// A horizontal groove line (a separator cut into the panel).
void paintGroove(QPainter& p, qreal x1, qreal x2, qreal y);

// A button face filling `r` in one of the three looks.
void paintButton(QPainter& p, const QRectF& r, Face face, const ButtonLook& look);

// Text fitted into `r`: squeezed horizontally when it is too wide.
void paintFittedText(QPainter& p, const QRectF& r, const QString& text, const QFont& font,
                     QColor colour, bool shadow = true);

// A ventilation grille of rounded slots (decoration of empty panel areas).
void paintGrille(QPainter& p, const QRectF& r);

// Content colour of a face.
QColor contentColour(Face face, Accent accent);

} // namespace dvr::skingen
