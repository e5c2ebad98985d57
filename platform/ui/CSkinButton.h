#pragma once
// A push button of the skinned windows. It draws nothing of its own: its
// normal, pressed and lit faces are cut out of the window-sized skin pictures
// at the button's own rectangle. It lights up while the pointer rests on it
// and its window (or that window's owner) is the active window.

#include "platform/ui/TimerTable.h"

#include <QAbstractButton>
#include <QPixmap>

class CSkinButton : public QAbstractButton {
    Q_OBJECT

public:
    // The text is the control's text (not drawn: it is part of the skin); it
    // also becomes the accessible name. Give a short name with
    // setAccessibleName() where the text is only a symbol.
    explicit CSkinButton(const QString& text = {}, QWidget* parent = nullptr);
    ~CSkinButton() override;

    // The window-sized pictures of the three looks. Pressed and lit may be
    // null: a press then shows the normal face, and the button never lights.
    void SetBitmaps(const QPixmap& normal, const QPixmap& pressed = {}, const QPixmap& lit = {});

    // The button's rectangle in its window, which is also where its faces are
    // cut from the pictures; moves the button there.
    void SetPlacement(int x, int y, int width, int height, bool repaint = true);

    // Whether the lit face is shown.
    bool IsLit() const { return m_hover; }

    QSize sizeHint() const override;

    // The timer that returns a lit button to its normal face, and its period.
    static constexpr int HoverTimerId = 1100;
    static constexpr std::chrono::milliseconds HoverCheckPeriod{50};

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool MayLightUp() const;
    void OnTimer(int id);
    void GoDark();

    QPixmap m_normal;
    QPixmap m_pressed;
    QPixmap m_lit;
    int m_x = 0;
    int m_y = 0;
    bool m_hover = false;
    dvr::ui::TimerTable m_timers;
};
