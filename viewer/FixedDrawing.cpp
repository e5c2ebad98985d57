/*
 * Draws a label's text itself, white on a filled black box, in the largest font size that fits a
 * given cell height. The constructor fixes the font; later text changes need only the label's own
 * repaint.
 */
#include "viewer/FixedDrawing.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

FixedDrawing::FixedDrawing(const QString& what, int fontHeight, QWidget* parent) : QLabel(parent)
{
    setFont(DrawingFont(fontHeight));
    setAlignment(Qt::AlignCenter);
    setObjectName(what);
    setAccessibleDescription(what);
    // Qt skips erasing the background, which holds only as long as paintEvent() fills the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

FixedDrawing::~FixedDrawing() = default;

QFont FixedDrawing::DrawingFont(int fontHeight)
{
    QFont face;
    face.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans Condensed")});
    face.setStyleHint(QFont::SansSerif);
    face.setStyleStrategy(QFont::PreferAntialias);
    // The largest size whose ascent plus descent fits the cell height.
    int size = std::max(fontHeight, 1);
    // If size 20 measures 23 pixels high, the loop tries 19, 18 and so on until the height is at
    // most 20. It stops at 1, also for a zero or negative `fontHeight`.
    face.setPixelSize(size);
    while (size > 1 && QFontMetrics(face).height() > fontHeight)
        face.setPixelSize(--size);
    return face;
}

void FixedDrawing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
