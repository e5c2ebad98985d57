/*
 * Paints a push button entirely by itself, without the style's own button face. The enter and
 * leave events keep a hover flag and SetShade keeps the shading levels; each change only schedules
 * a repaint. The paint handler then derives one grey level from those values and the button's
 * state, and draws face, grain, border, text and focus frame in that order, later layers covering
 * earlier ones.
 */
#include "platform/ui/ShadeButton.h"

#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace {

constexpr int kBaseGrey = 200;

QColor grey(int level)
{
    // Callers may pass levels beyond a colour's range: a highlight of 30 gives a hovered base of
    // 260, and the gradient's middle asks for 290, painted as 255.
    const int v = std::clamp(level, 0, 255);
    return QColor(v, v, v);
}

} // namespace

ShadeButton::ShadeButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    // Otherwise a button inside a QDialog is auto-default, and Enter would press it whenever it
    // has the focus.
    setAutoDefault(false);
    setAttribute(Qt::WA_Hover);
    setMinimumSize(80, 26);
}

void ShadeButton::SetShade(int effect, int granularity, int highlight)
{
    m_effect = effect;
    m_granularity = std::max(0, granularity);
    m_highlight = std::max(0, highlight);
    update();
}

void ShadeButton::SetTooltipText(const QString& text)
{
    setToolTip(text);
}

void ShadeButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QPushButton::enterEvent(event);
}

void ShadeButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QPushButton::leaveEvent(event);
}

void ShadeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect face = rect().adjusted(1, 1, -1, -1);
    const bool down = isDown() || isChecked();
    // With the default highlight of 10 a hovered face is 220, and 196 while also held down; a
    // disabled button ignores the pointer.
    int base = kBaseGrey + (m_hover && isEnabled() ? m_highlight * 2 : 0) - (down ? 24 : 0);

    if (m_effect == kSoftBump) {
        // Darker at the top and bottom edges, lightest across the middle.
        QLinearGradient gradient(face.topLeft(), face.bottomLeft());
        gradient.setColorAt(0.0, grey(base - 40));
        gradient.setColorAt(0.5, grey(base + 30));
        gradient.setColorAt(1.0, grey(base - 40));
        painter.fillRect(face, gradient);
    } else {
        painter.fillRect(face, grey(base));
    }
    // A fixed grain over the face: every other pixel of each fourth row a
    // little darker, by the granularity.
    if (m_granularity > 0) {
        painter.setPen(QColor(0, 0, 0, std::min(255, m_granularity * 3)));
        // The start column alternates between grain rows: y = 3 starts at the left edge, y = 7 one
        // pixel further in, y = 11 at the edge again.
        for (int y = face.top() + 2; y < face.bottom(); y += 4)
            for (int x = face.left() + (y / 4) % 2; x < face.right(); x += 2)
                painter.drawPoint(x, y);
    }
    painter.setPen(QColor(80, 80, 80));
    // A one-pixel outline reaches one pixel past its rectangle at the right and bottom, so the
    // rectangle is shrunk to keep it inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    painter.setPen(isEnabled() ? palette().color(QPalette::ButtonText)
                               : palette().color(QPalette::Disabled, QPalette::ButtonText));
    const QRect textRect = down ? face.translated(1, 1) : face;
    painter.drawText(textRect, Qt::AlignCenter, text());
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = face.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
