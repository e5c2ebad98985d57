/*
 * Draws a checkable button from one of five pictures. No face is stored: CurrentFace() works it
 * out from the button's live state at each paint, so the enter and leave events need only ask for
 * a repaint. SetBitmaps replaces all the pictures together and sets the widget's size and outline
 * from them.
 */
#include "platform/ui/SkinCheckBox.h"

#include "platform/ui/BitmapToRegion.h"

#include <QPainter>

namespace dvr::ui {

SkinCheckBox::SkinCheckBox(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setAccessibleName(text);
    setCheckable(true);
}

SkinCheckBox::~SkinCheckBox() = default;

void SkinCheckBox::SetBitmaps(const QPixmap& normal, const QPixmap& pressed, const QPixmap& hover,
                              const QPixmap& disabled, const QPixmap& focus, const QImage& mask)
{
    m_normal = normal;
    m_pressed = pressed;
    m_hover = hover;
    m_disabled = disabled;
    m_focus = focus;
    // The size is in device-independent units: a picture 40 pixels wide with a pixel ratio of 2
    // gives a box 20 wide. Without a normal face the present size stays.
    if (!m_normal.isNull())
        resize(m_normal.deviceIndependentSize().toSize());
    const QRegion outline = BitmapToRegion(mask, qRgb(255, 255, 255), qRgb(255, 255, 255));
    // An empty outline also removes the shape left by an earlier call.
    if (outline.isEmpty())
        clearMask();
    else
        setMask(outline);
    update();
}

QSize SkinCheckBox::sizeHint() const
{
    return m_normal.isNull() ? QSize(16, 16) : m_normal.deviceIndependentSize().toSize();
}

SkinCheckBox::Face SkinCheckBox::CurrentFace() const
{
    // The order of the tests sets the priority. Checked comes before disabled, so a disabled box
    // that is ticked still shows its tick; a missing hover face lets the focus face through.
    if (isDown() || isChecked())
        return m_pressed.isNull() ? Face::Normal : Face::Pressed;
    if (!isEnabled())
        return m_disabled.isNull() ? Face::Normal : Face::Disabled;
    if (underMouse() && !m_hover.isNull())
        return Face::Hover;
    if (hasFocus() && !m_focus.isNull())
        return Face::Focus;
    return Face::Normal;
}

void SkinCheckBox::paintEvent(QPaintEvent*)
{
    const QPixmap* face = &m_normal;
    switch (CurrentFace()) {
    case Face::Normal:
        break;
    case Face::Pressed:
        face = &m_pressed;
        break;
    case Face::Hover:
        face = &m_hover;
        break;
    case Face::Disabled:
        face = &m_disabled;
        break;
    case Face::Focus:
        face = &m_focus;
        break;
    }
    if (face->isNull())
        return;
    QPainter painter(this);
    // Stretches the face to the widget, should a layout have given it another size.
    painter.drawPixmap(rect(), *face);
}

void SkinCheckBox::enterEvent(QEnterEvent* event)
{
    update();
    QAbstractButton::enterEvent(event);
}

void SkinCheckBox::leaveEvent(QEvent* event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace dvr::ui
