#pragma once
// What every skinned window of the programs has in common: no caption and no
// border, the size and background of its skin picture, the outline of its
// mask, a place in the middle of the screen, and dragging by its surface
// (within the screen unless asked otherwise, since there is no caption to
// drag). Attach one to a
// window before it is shown.

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>

#include <optional>

class QWidget;

namespace dvr::ui {

// Where a window dragged from `startFrame` (its rectangle when the button
// went down at `startCursor`) stands with the cursor at `cursor`: the start
// corner moved by the cursor's travel. None when the moved rectangle would
// leave `screen`; the window then stays where it is.
std::optional<QPoint> DraggedTopLeft(const QRect& startFrame, const QPoint& startCursor,
                                     const QPoint& cursor, const QRect& screen);

// Moves `window` to the middle of its screen.
void CentreOnScreen(QWidget* window);

class SkinnedWindow : public QObject {
    Q_OBJECT

public:
    // Makes `window` caption-less and borderless, titled `caption` (the title
    // still names it to the window manager and to assistive tools), sized to
    // `background`, which it shows as its background, shaped by `mask` (white
    // = outside; a null mask leaves it rectangular) and centred.
    SkinnedWindow(QWidget* window, const QString& caption, const QPixmap& background,
                  const QImage& mask);
    ~SkinnedWindow() override;

    // Replaces the background picture (the window keeps its size and outline).
    void SetBackground(const QPixmap& background);

    // Enter and Escape neither close the window nor press a button.
    void SwallowEnterAndEscape(bool swallow) { m_swallowKeys = swallow; }

    // Whether a drag stops where the window would leave the screen (the
    // default); when not, the window follows the cursor anywhere.
    void KeepOnScreen(bool keep) { m_keepOnScreen = keep; }

    bool IsDragging() const { return m_dragging; }

signals:
    // A drag of the window starts (left button down on its surface) and ends.
    void dragStarted();
    void dragFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QPixmap m_background;
    bool m_swallowKeys = false;
    bool m_keepOnScreen = true;
    bool m_dragging = false;
    QPoint m_dragCursor;
    QRect m_dragFrame;
};

} // namespace dvr::ui
