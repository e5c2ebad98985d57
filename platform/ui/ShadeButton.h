#pragma once
// A push button with a shaded face that lightens while the pointer is over
// it, and a tool tip. The shading follows the button kit's settings: the
// effect (6: a soft bump, lighter across the middle), the granularity (a
// fine, fixed grain of that many levels) and the highlight (how many levels
// the face lightens under the pointer); no colouring keeps the face grey.

#include <QPushButton>

class ShadeButton : public QPushButton {
    Q_OBJECT

public:
    static constexpr int kSoftBump = 6;

    explicit ShadeButton(const QString& text = {}, QWidget* parent = nullptr);

    void SetShade(int effect, int granularity, int highlight);
    // Shows `text` as the button's tool tip.
    void SetTooltipText(const QString& text);

    bool IsHovered() const { return m_hover; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_effect = kSoftBump;
    int m_granularity = 8;
    int m_highlight = 10;
    bool m_hover = false;
};
