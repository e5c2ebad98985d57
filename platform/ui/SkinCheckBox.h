#pragma once
// A check box drawn from pictures of its own: one face per state (normal,
// pressed, hover, disabled, focus) and a mask that gives it its outline. The
// pressed face also shows the ticked state.

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>

namespace dvr::ui {

class SkinCheckBox : public QAbstractButton {
    Q_OBJECT

public:
    // The text (not drawn: it is part of the faces) is also the accessible name.
    explicit SkinCheckBox(const QString& text = {}, QWidget* parent = nullptr);
    ~SkinCheckBox() override;

    // The faces and the mask (white = outside; null = rectangular). A null
    // hover, disabled or focus face falls back to the normal one. The box
    // takes the size of the normal face.
    void SetBitmaps(const QPixmap& normal, const QPixmap& pressed, const QPixmap& hover = {},
                    const QPixmap& disabled = {}, const QPixmap& focus = {},
                    const QImage& mask = {});

    QSize sizeHint() const override;

    // The face that the box shows now.
    enum class Face { Normal, Pressed, Hover, Disabled, Focus };
    Face CurrentFace() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap m_normal;
    QPixmap m_pressed;
    QPixmap m_hover;
    QPixmap m_disabled;
    QPixmap m_focus;
};

} // namespace dvr::ui
