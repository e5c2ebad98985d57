/*
 * Turns an ordinary widget into a frameless, picture-backed window by watching its events through
 * an event filter. The constructor sets flags, size, shape and position, then installs the filter,
 * which paints the background and runs the drag. A left press records the cursor and frame, moves
 * are computed from that record, and the release ends the drag. The object is a child of the
 * window and is destroyed with it.
 */
#include "platform/ui/SkinnedWindow.h"

#include "platform/ui/BitmapToRegion.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace dvr::ui {

std::optional<QPoint> DraggedTopLeft(const QRect& startFrame, const QPoint& startCursor,
                                     const QPoint& cursor, const QRect& screen)
{
    // A frame at (100, 100) with the cursor going from (150, 120) to (160, 125) moves to (110,
    // 105). The edges count as inside, so the window may touch the screen's border.
    const QRect moved = startFrame.translated(cursor - startCursor);
    if (!screen.contains(moved))
        return std::nullopt;
    return moved.topLeft();
}

namespace {

QScreen* screenOf(const QWidget* window)
{
    QScreen* screen = window->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

void CentreOnScreen(QWidget* window)
{
    const QScreen* screen = screenOf(window);
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    // The available area leaves out task bars and the like, whereas dragging is limited by the
    // full screen geometry.
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

SkinnedWindow::SkinnedWindow(QWidget* window, const QString& caption, const QPixmap& background,
                             const QImage& mask)
    : QObject(window), m_window(window), m_background(background)
{
    // Only the window type, such as dialog or plain window, is carried over; other hints are
    // dropped.
    const Qt::WindowFlags kind = window->windowFlags() & Qt::WindowType_Mask;
    window->setWindowFlags(kind | Qt::FramelessWindowHint);
    window->setWindowTitle(caption);
    if (!background.isNull())
        window->setFixedSize(background.deviceIndependentSize().toSize());
    ApplyWindowRegion(window, mask);
    // Must follow the sizing, because the centre is worked out from the current frame.
    CentreOnScreen(window);
    window->installEventFilter(this);
    window->update();
}

SkinnedWindow::~SkinnedWindow() = default;

void SkinnedWindow::SetBackground(const QPixmap& background)
{
    m_background = background;
    m_window->update();
}

bool SkinnedWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        // The skin goes under whatever the window paints itself.
        if (!m_background.isNull()) {
            // The painter ends with this block, before the window's own paint handler opens one on
            // the same widget; the event is passed on so that handler still runs.
            QPainter painter(m_window);
            painter.drawPixmap(0, 0, m_background);
        }
        break;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            // Global coordinates are needed, since positions relative to the window would shift as
            // the window moves.
            m_dragCursor = mouse->globalPosition().toPoint();
            m_dragFrame = m_window->frameGeometry();
            emit dragStarted();
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint cursor = mouse->globalPosition().toPoint();
            if (!m_keepOnScreen) {
                m_window->move(m_dragFrame.topLeft() + (cursor - m_dragCursor));
                return true;
            }
            const QScreen* screen = screenOf(m_window);
            // Without a screen the empty rectangle contains nothing, so the window does not move.
            // A refused step leaves it at the last accepted place, and it follows again once the
            // cursor comes back.
            const auto topLeft = DraggedTopLeft(m_dragFrame, m_dragCursor, cursor,
                                                screen ? screen->geometry() : QRect());
            if (topLeft)
                m_window->move(*topLeft);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // Releasing another button leaves the drag running.
        if (m_dragging && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_dragging = false;
            emit dragFinished();
            return true;
        }
        break;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // A key press stopped here never reaches a dialog's own handling, where Enter presses the
        // default button and Escape rejects; this includes presses a focused child ignored and
        // passed up.
        if (m_swallowKeys &&
            (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape))
            return event->type() == QEvent::KeyPress;
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace dvr::ui
