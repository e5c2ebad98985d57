/*
 * Paints a button by cutting its rectangle out of window-sized pictures, and tracks hovering with
 * a timer beside the mouse events. A mouse move lights the button and sets the timer; each tick
 * looks at the real pointer position and either sets it again or calls GoDark(), as leaving the
 * button does.
 */
#include "platform/ui/CSkinButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

CSkinButton::CSkinButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_timers([this](int id) { OnTimer(id); }, this)
{
    setText(text);
    setAccessibleName(text);
    // Without tracking, moves arrive only while a mouse button is held, and hovering would not
    // light anything.
    setMouseTracking(true);
}

CSkinButton::~CSkinButton() = default;

void CSkinButton::SetBitmaps(const QPixmap& normal, const QPixmap& pressed, const QPixmap& lit)
{
    m_normal = normal;
    m_pressed = pressed;
    m_lit = lit;
    // With no lit picture to show, IsLit() must not stay true.
    if (m_lit.isNull())
        GoDark();
    update();
}

void CSkinButton::SetPlacement(int x, int y, int width, int height, bool repaint)
{
    // paintEvent() cuts the faces at this point. Moving the widget by other means shifts the
    // button but not the cut-out.
    m_x = x;
    m_y = y;
    setGeometry(x, y, width, height);
    if (repaint)
        update();
}

QSize CSkinButton::sizeHint() const
{
    return size();
}

void CSkinButton::paintEvent(QPaintEvent*)
{
    // The face: pressed while held down (when there is a pressed picture),
    // lit while hovered, normal otherwise. No focus frame, no text.
    const QPixmap* face = &m_normal;
    if (isDown() && !m_pressed.isNull())
        face = &m_pressed;
    else if (m_hover && !m_lit.isNull())
        face = &m_lit;
    if (face->isNull())
        return;
    QPainter painter(this);
    const qreal ratio = face->devicePixelRatio();
    // Placement is in logical pixels and the source in picture pixels: at ratio 2, x = 30 reads
    // from 60.
    const QRectF source(m_x * ratio, m_y * ratio, width() * ratio, height() * ratio);
    painter.drawPixmap(QRectF(rect()), *face, source);
}

bool CSkinButton::MayLightUp() const
{
    // Only while the button's window, or the window that owns it, is active.
    const QWidget* active = QApplication::activeWindow();
    if (!active)
        return false;
    const QWidget* own = window();
    if (active == own)
        return true;
    // A button in a dialog can thus light up while the window that the dialog belongs to is
    // active.
    const QWidget* owner = own->parentWidget() ? own->parentWidget()->window() : nullptr;
    return owner && active == owner;
}

void CSkinButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_lit.isNull() && MayLightUp() && rect().contains(event->position().toPoint())) {
        if (!m_hover) {
            m_hover = true;
            update();
        }
        m_timers.SetTimer(HoverTimerId, HoverCheckPeriod);
    }
    QAbstractButton::mouseMoveEvent(event);
}

void CSkinButton::leaveEvent(QEvent* event)
{
    GoDark();
    QAbstractButton::leaveEvent(event);
}

void CSkinButton::OnTimer(int id)
{
    if (id != HoverTimerId)
        return;
    // Each tick ends the timer and sets it anew only while the pointer is still there, so a dark
    // button has none running.
    m_timers.KillTimer(HoverTimerId);
    if (underMouse() && rect().contains(mapFromGlobal(QCursor::pos())))
        m_timers.SetTimer(HoverTimerId, HoverCheckPeriod);
    else
        GoDark();
}

void CSkinButton::GoDark()
{
    m_timers.KillTimer(HoverTimerId);
    if (m_hover) {
        m_hover = false;
        update();
    }
}
