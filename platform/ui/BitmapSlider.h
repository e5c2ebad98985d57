#pragma once
// A horizontal slider drawn from pictures: a channel (groove) picture, an
// optional active channel picture shown left of the position, and an optional
// thumb with its own active picture. Without a thumb the active channel shows
// the level up to the position. It reports a drag while it goes on
// (sliderMoving) and when it ends (sliderMoved), with the control's id.
// Disabled, it shows its pictures in grey, and a press on it does nothing
// (nor reaches the window behind).

#include <QPixmap>
#include <QWidget>

namespace dvr::ui {

class BitmapSlider : public QWidget {
    Q_OBJECT

public:
    // `id` is the control id that the notifications carry; `name` becomes
    // the accessible name.
    BitmapSlider(int id, const QString& name, QWidget* parent = nullptr);
    ~BitmapSlider() override;

    int Id() const { return m_id; }

    // The channel pictures; the slider takes the size of the channel.
    void SetBitmapChannel(const QPixmap& channel, const QPixmap& active = {});
    // The thumb pictures (drawn with their transparency); `active` is shown
    // while the thumb is dragged. Without a thumb the slider is a level bar.
    void SetBitmapThumb(const QPixmap& thumb, const QPixmap& active = {});

    // Range and position; the position is kept inside the range. Setting the
    // position sends no notification.
    void SetRange(int min, int max);
    void SetPos(int pos);
    int GetPos() const { return m_pos; }
    int GetRangeMin() const { return m_min; }
    int GetRangeMax() const { return m_max; }

    // Room at the channel's ends that the position does not reach.
    void SetMargin(int left, int top, int right, int bottom);
    // The step of Page Up / Page Down.
    void SetPageSize(int size);
    // Whether a focus frame is drawn while the slider has the focus.
    void DrawFocusRect(bool draw);

    QSize sizeHint() const override;

    // The position that a thumb left edge (or, without a thumb, a level edge)
    // at `x` stands for, and back. Exposed for the tests and the windows.
    int PosFromX(int x) const;
    int XFromPos(int pos) const;

signals:
    void sliderMoving(int id, int pos);
    void sliderMoved(int id, int pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int Span() const;
    int ThumbWidth() const;
    QRect ThumbRect() const;
    void DragTo(int x);

    int m_id;
    QPixmap m_channel;
    QPixmap m_channelActive;
    QPixmap m_thumb;
    QPixmap m_thumbActive;
    QPixmap m_channelDisabled; // grey copies, drawn while disabled
    QPixmap m_channelActiveDisabled;
    QPixmap m_thumbDisabled;
    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    int m_pageSize = 10;
    int m_marginLeft = 0;
    int m_marginTop = 0;
    int m_marginRight = 0;
    int m_marginBottom = 0;
    bool m_drawFocusRect = false;
    bool m_dragging = false;
    int m_grabOffset = 0; // where in the thumb the drag holds it
};

} // namespace dvr::ui
