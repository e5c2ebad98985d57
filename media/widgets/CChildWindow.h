#pragma once
// The window that shows one camera channel: one pane of the split layouts of
// the viewer's live view, its remote playback window and the file player.
//
// Stream and decode threads put a picture (PutFrame: FFmpeg's bilinear
// scaler, to the pane's size; PutYV12: xvidcore's colour conversion, at the
// picture's own size) into the window's back image, then Present it with a
// caption record. Painting happens on the UI thread only and draws the last
// presented picture stretched to the pane, with the caption line and the
// event icons when the record asks for them. A click released inside the
// window and a double-click are reported to the parent with the channel
// index.
//
// Threads (who may touch what):
//  - PutFrame, PutYV12, ShowNoSignal, Present, DroppedFrames: any thread. A
//    put or present that finds another thread putting into or presenting
//    this window drops its frame and returns Busy at once; ShowNoSignal
//    waits for such a call to end (it is short and never waits on the UI).
//    Present posts a repaint to the UI thread and never waits for it.
//  - Everything else, the signals and the constructor and destructor: the UI
//    thread. The owner of the threads that put and present stops and joins
//    them before it destroys the window.

#include "media/BgraScaler.h"
#include "media/ChildOsd.h"
#include "media/Yv12Converter.h"

#include <QImage>
#include <QStaticText>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// Which program a window serves: its pictures (icons, no-signal picture) come
// from that program's set.
enum class ChildWindowMode { Viewer, Player };

class CChildWindow : public QWidget {
    Q_OBJECT

public:
    enum class Result {
        Done,
        // Another thread was putting into or presenting this window: the
        // frame was dropped (and counted).
        Busy,
        // Picture size outside 16..1920 x 16..1088, a null plane, or a stride
        // shorter than a row or negative: nothing was written.
        BadPicture,
        // The converter refused the picture or memory ran out: nothing shown.
        Failed,
    };

    // The programs' surface sizes: the largest picture a window keeps.
    static constexpr int kViewerSurfaceWidth = 766;
    static constexpr int kViewerSurfaceHeight = 576;
    static constexpr int kPlayerSurfaceWidth = 704;
    static constexpr int kPlayerSurfaceHeight = 576;
    // The caption line: the top rows of the pane, bold face of this cell
    // height and average character width.
    static constexpr int kCaptionHeight = 13;
    static constexpr int kCaptionCharWidth = 8;
    // The event icons, in the pane's bottom-right corner.
    static constexpr int kIconSize = 28;

    // `width` x `height`: the surface size. The viewer's windows scale every
    // picture to the pane, up to this size; the player's keep pictures up to
    // this size at their own size and scale larger ones down to the pane.
    // The window starts with the no-signal picture put (not yet presented).
    CChildWindow(int width, int height, ChildWindowMode mode, QWidget* parent = nullptr);
    ~CChildWindow() override;

    // The 0-based channel index that both notifications carry (0 at first).
    void SetChannelIndex(int index) { m_channelIndex = index; }
    int ChannelIndex() const { return m_channelIndex; }
    ChildWindowMode Mode() const { return m_mode; }
    QSize SurfaceSize() const { return QSize(m_width, m_height); }

    // Any thread. Scales a YUV 4:2:0 picture (FFmpeg's data and linesize
    // arrays fit) with the bilinear filter to the pane's size (at most the
    // surface size) into the back image. Not shown before Present.
    // `stamp` travels with the picture to the paint observer.
    Result PutFrame(const uint8_t* const planes[3], const int strides[3], int width, int height,
                    std::chrono::steady_clock::time_point stamp = {});
    // Any thread. Converts a YUV 4:2:0 picture with xvidcore at its own size
    // (rounded down to even numbers) into the back image; the pane shows it
    // stretched. A picture larger than the surface is scaled down to the
    // pane's size instead. Not shown before Present.
    Result PutYV12(const uint8_t* const planes[3], const int strides[3], int width, int height);
    // Any thread. Replaces the back image with the no-signal picture; a
    // Present shows it.
    void ShowNoSignal();
    // Any thread. Shows the last picture put (or, when nothing was put since
    // the last present, the picture shown now) with this caption record, by
    // posting a repaint to the UI thread.
    Result Present(ChildOsd osd);
    // Frames dropped because the window was busy.
    uint64_t DroppedFrames() const { return m_dropped.load(); }
    // Pictures handed to the UI thread by Present (a present without a new
    // picture since the last one does not count).
    uint64_t PresentedPictures() const { return m_presentedPictures.load(); }

    // UI thread. Called after each paint that showed a picture not painted
    // before, with the stamp it was put with (empty when none): lets a
    // measurement see what reached the screen and when. Empty: none.
    using PaintObserver = std::function<void(std::chrono::steady_clock::time_point stamp)>;
    void SetPaintObserver(PaintObserver observer) { m_paintObserver = std::move(observer); }

    // UI thread. Takes the pane's size again for the puts that follow (also
    // done on every resize).
    void UpdateScreenRect();
    // UI thread. The pane as it shows the last presented picture with its
    // caption and icons, at the pane's size (what a capture of the video area
    // should see), also before the posted repaint has run.
    QImage GrabPresented();

signals:
    // A left click pressed and released inside the window.
    void childClicked(int channelIndex);
    // A left double-click (after the childClicked of its first click).
    void childDblClicked(int channelIndex);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    // Holds the lock that a put or present holds while it runs: other threads
    // find the window busy meanwhile.
    std::unique_lock<std::mutex> HoldSurfaceLock();

private:
    // Checks the picture, takes the surface and runs `convert` (bool()) into
    // the back image. Defined and used in the .cpp only.
    template <typename Convert>
    Result Put(const uint8_t* const planes[3], const int strides[3], int width, int height,
               const Convert& convert);
    // The surface lock when no other thread holds it; else a dropped frame.
    std::unique_lock<std::mutex> TryTakeSurface();
    QSize TargetSize() const;
    bool PrepareBack(QSize size);
    void TakePresented();
    const QImage& FrontAtPaneSize();
    void Compose(QPainter& painter);

    const ChildWindowMode m_mode;
    const int m_width;
    const int m_height;
    // Read-only after construction (any thread may read).
    const QImage m_alarmIcon;
    const QImage m_motionIcon;
    const QImage m_noSignal;

    // UI thread.
    int m_channelIndex = 0;
    int m_pressed = 0;

    // Guarded by m_surfaceMutex: the back image, what fills it, and whether
    // it was filled since the last present.
    std::mutex m_surfaceMutex;
    QImage m_back;
    bool m_backFresh = false;
    std::chrono::steady_clock::time_point m_backStamp;
    dvr::BgraScaler m_scaler;
    dvr::Yv12Converter m_yv12;
    QImage m_large; // the player's pictures larger than the surface, converted

    // Guarded by m_handoverMutex (held for copies and swaps only): the pane
    // size the puts scale to, and the presented picture and caption that the
    // UI thread has not taken yet.
    mutable std::mutex m_handoverMutex;
    QSize m_paneSize;
    QImage m_ready;
    bool m_readyFresh = false;
    std::chrono::steady_clock::time_point m_readyStamp;
    ChildOsd m_readyOsd;
    bool m_presentPending = false;

    // UI thread: what the pane shows, and the picture scaled to the pane
    // when their sizes differ.
    QImage m_front;
    ChildOsd m_frontOsd;
    std::chrono::steady_clock::time_point m_frontStamp;
    bool m_frontPainted = true; // the paint observer has seen m_front
    PaintObserver m_paintObserver;
    bool m_presented = false;
    QImage m_frontScaled;
    std::string m_captionLine; // the text m_caption was laid out for
    QStaticText m_caption;

    std::atomic<bool> m_repaintPosted{false};
    std::atomic<uint64_t> m_dropped{0};
    std::atomic<uint64_t> m_presentedPictures{0};
};
