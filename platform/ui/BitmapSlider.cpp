/*
 * Maps an integer position to a pixel offset and back, and uses that one mapping both to paint and
 * to follow the mouse. Pointer moves pass through DragTo(), which stores a changed position,
 * repaints and emits sliderMoving; the release adds sliderMoved. Keys change the position directly
 * and emit both signals. SetRange() and SetPos() keep the position inside the range and emit
 * nothing.
 */
#include "platform/ui/BitmapSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>
#include <cstdint>

namespace dvr::ui {

namespace {

// `picture` washed out to grey (its transparency kept): how a disabled
// slider shows its channel and thumb.
QPixmap greyed(const QPixmap& picture)
{
    if (picture.isNull())
        return {};
    // Alpha is not multiplied into the colours in this format, so the colours can be replaced
    // while the alpha stays as it was.
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Half way to middle grey, which flattens the contrast: black (0) becomes 64 and white
            // (255) becomes 191.
            const int grey = (qGray(line[x]) + 0x80) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    QPixmap out = QPixmap::fromImage(image);
    // With the same pixel ratio the grey copy has the same logical size as its original.
    out.setDevicePixelRatio(picture.devicePixelRatio());
    return out;
}

} // namespace

BitmapSlider::BitmapSlider(int id, const QString& name, QWidget* parent)
    : QWidget(parent), m_id(id)
{
    setAccessibleName(name);
    // Focus comes by Tab and by click; the key handling depends on it.
    setFocusPolicy(Qt::StrongFocus);
    // A press on the slider, enabled or not, stays with it: it never reaches
    // the window behind (which would start dragging itself).
    setAttribute(Qt::WA_NoMousePropagation);
}

BitmapSlider::~BitmapSlider() = default;

void BitmapSlider::SetBitmapChannel(const QPixmap& channel, const QPixmap& active)
{
    m_channel = channel;
    m_channelActive = active;
    m_channelDisabled = greyed(channel);
    m_channelActiveDisabled = greyed(active);
    // A null channel leaves the widget at the size it has.
    if (!m_channel.isNull())
        resize(m_channel.deviceIndependentSize().toSize());
    update();
}

void BitmapSlider::SetBitmapThumb(const QPixmap& thumb, const QPixmap& active)
{
    m_thumb = thumb;
    m_thumbActive = active;
    m_thumbDisabled = greyed(thumb);
    update();
}

void BitmapSlider::SetRange(int min, int max)
{
    // The bounds may come in either order: SetRange(100, 0) gives 0 to 100. std::clamp below needs
    // them sorted.
    m_min = std::min(min, max);
    m_max = std::max(min, max);
    m_pos = std::clamp(m_pos, m_min, m_max);
    update();
}

void BitmapSlider::SetPos(int pos)
{
    m_pos = std::clamp(pos, m_min, m_max);
    update();
}

void BitmapSlider::SetMargin(int left, int top, int right, int bottom)
{
    m_marginLeft = std::max(0, left);
    m_marginTop = std::max(0, top);
    m_marginRight = std::max(0, right);
    m_marginBottom = std::max(0, bottom);
    update();
}

void BitmapSlider::SetPageSize(int size)
{
    // At least 1, so that the page keys move the position forward or back.
    m_pageSize = std::max(1, size);
}

void BitmapSlider::DrawFocusRect(bool draw)
{
    m_drawFocusRect = draw;
    update();
}

QSize BitmapSlider::sizeHint() const
{
    return m_channel.isNull() ? QSize(100, 20) : m_channel.deviceIndependentSize().toSize();
}

int BitmapSlider::ThumbWidth() const
{
    return m_thumb.isNull() ? 0 : qRound(m_thumb.deviceIndependentSize().width());
}

int BitmapSlider::Span() const
{
    // The distance the thumb's left edge can travel: a width of 200 with side margins of 10 and a
    // thumb of 20 leaves 160. It is zero or negative when margins and thumb fill the width, so
    // callers check it before they divide or clamp.
    return width() - m_marginLeft - m_marginRight - ThumbWidth();
}

int BitmapSlider::PosFromX(int x) const
{
    const int span = Span();
    if (span <= 0 || m_max == m_min)
        return m_min;
    // 64 bits, because the product of offset and range can exceed an int.
    const std::int64_t offset = std::clamp(x - m_marginLeft, 0, span);
    const std::int64_t range = static_cast<std::int64_t>(m_max) - m_min;
    // Adding half the span rounds to the nearest position: offset 41 of 160 in a range of 0 to 100
    // gives (4100 + 80) / 160 = 26.
    return m_min + static_cast<int>((offset * range + span / 2) / span);
}

int BitmapSlider::XFromPos(int pos) const
{
    const int span = std::max(0, Span());
    if (m_max == m_min)
        return m_marginLeft;
    const std::int64_t offset = static_cast<std::int64_t>(std::clamp(pos, m_min, m_max)) - m_min;
    const std::int64_t range = static_cast<std::int64_t>(m_max) - m_min;
    // The reverse, rounded the same way: position 26 gives (4160 + 50) / 100 = 42 pixels. A thumb
    // dragged to 41 therefore settles at 42 when there are fewer positions than pixels.
    return m_marginLeft + static_cast<int>((offset * span + range / 2) / range);
}

QRect BitmapSlider::ThumbRect() const
{
    if (m_thumb.isNull())
        return {};
    const QSize size = m_thumb.deviceIndependentSize().toSize();
    const int room = height() - m_marginTop - m_marginBottom;
    // Centred between the top and bottom margins: a thumb 12 high in a room of 20 starts 4 below
    // the top margin.
    return QRect(XFromPos(m_pos), m_marginTop + (room - size.height()) / 2, size.width(),
                 size.height());
}

void BitmapSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Disabled, every picture is drawn in grey.
    const bool enabled = isEnabled();
    const QPixmap& channel = enabled ? m_channel : m_channelDisabled;
    const QPixmap& channelActive = enabled ? m_channelActive : m_channelActiveDisabled;
    if (!channel.isNull())
        painter.drawPixmap(rect(), channel);
    // The active channel covers the part left of the position: up to the
    // thumb's middle, or up to the level edge without a thumb.
    const QRect thumb = ThumbRect();
    // The result is a width, hence the + 1: a thumb at 42 that is 20 wide has its centre at 51, so
    // 52 pixels are covered.
    const int edge = thumb.isNull() ? XFromPos(m_pos) : thumb.center().x() + 1;
    if (!channelActive.isNull() && edge > 0) {
        const qreal ratio = channelActive.devicePixelRatio();
        const QRect target(0, 0, edge, height());
        // The source is cut in the picture's own pixels, so at ratio 2 an edge of 52 reads 104 of
        // them. The picture is uncovered as the position grows, not squeezed into the space.
        painter.drawPixmap(target, channelActive,
                           QRectF(0, 0, edge * ratio, height() * ratio).toRect());
    }
    if (!thumb.isNull()) {
        const QPixmap& face = !enabled                                ? m_thumbDisabled
                              : m_dragging && !m_thumbActive.isNull() ? m_thumbActive
                                                                      : m_thumb;
        painter.drawPixmap(thumb, face);
    }
    if (m_drawFocusRect && hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void BitmapSlider::DragTo(int x)
{
    // Turns the pointer's x into the thumb's left edge, which is what PosFromX() expects.
    const int pos = PosFromX(x - m_grabOffset);
    // Pointer moves that round to the same position send no signal.
    if (pos == m_pos)
        return;
    m_pos = pos;
    update();
    emit sliderMoving(m_id, m_pos);
}

void BitmapSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int x = event->position().toPoint().x();
    const QRect thumb = ThumbRect();
    // Holding the thumb keeps the point where it was taken; a press on the
    // channel puts the thumb's middle (or the level edge) under the pointer.
    if (!thumb.isNull() && thumb.contains(event->position().toPoint()))
        m_grabOffset = x - thumb.left();
    else
        m_grabOffset = ThumbWidth() / 2;
    m_dragging = true;
    const int before = m_pos;
    DragTo(x);
    // DragTo() is silent when the position stays, so a press that moves nothing is reported here.
    if (m_pos == before)
        emit sliderMoving(m_id, m_pos);
    // The active thumb has to appear even when the position did not change.
    update();
}

void BitmapSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        DragTo(event->position().toPoint().x());
    else
        QWidget::mouseMoveEvent(event);
}

void BitmapSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Takes in the release point, so sliderMoved carries the final position.
    DragTo(event->position().toPoint().x());
    // Ended before the signal goes out, so a slot that repaints already gets the normal thumb.
    m_dragging = false;
    update();
    emit sliderMoved(m_id, m_pos);
}

void BitmapSlider::keyPressEvent(QKeyEvent* event)
{
    // 64 bits, so that a step or a large page near the limits of int cannot overflow before the
    // clamp.
    std::int64_t pos = m_pos;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        pos -= 1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        pos += 1;
        break;
    case Qt::Key_PageDown:
        pos -= m_pageSize;
        break;
    case Qt::Key_PageUp:
        pos += m_pageSize;
        break;
    case Qt::Key_Home:
        pos = m_min;
        break;
    case Qt::Key_End:
        pos = m_max;
        break;
    default:
        // The base class ignores the event, which lets the parent widget have the key.
        QWidget::keyPressEvent(event);
        return;
    }
    const int clamped = static_cast<int>(
        std::clamp<std::int64_t>(pos, m_min, m_max));
    // At the end of the range a key press is used up without a signal.
    if (clamped == m_pos)
        return;
    m_pos = clamped;
    update();
    // A key step is a whole move in itself, so its start and its end are reported together.
    emit sliderMoving(m_id, m_pos);
    emit sliderMoved(m_id, m_pos);
}

} // namespace dvr::ui
