/*
 * Passes pictures from decoding threads to the UI thread through three images: back, ready and
 * front. A put fills the back image under m_surfaceMutex, Present swaps it with the ready one
 * under m_handoverMutex, and the paint swaps ready with front. Because painting takes just the
 * handover lock, held for swaps and small copies, it does not wait for a conversion. Code that
 * needs both locks takes the surface lock first, and new code must keep that order to avoid a
 * deadlock. Put must come before Present for a new picture to appear; a Present alone renews the
 * caption and icons.
 */
#include "media/widgets/CChildWindow.h"

#include "media/ChildOsdCaption.h"
#include "platform/ui/PostToUi.h"
#include "resources/ResourceIds.h"
#include "resources/SkinPictures.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

using dvr::ui::SkinSet;

SkinSet SetOf(ChildWindowMode mode)
{
    return mode == ChildWindowMode::Viewer ? SkinSet::Viewer : SkinSet::Player;
}

int AlarmIconId(ChildWindowMode mode)
{
    return mode == ChildWindowMode::Viewer ? dvr::res::viewer::AlarmIcon
                                           : dvr::res::player::AlarmIcon;
}

int MotionIconId(ChildWindowMode mode)
{
    return mode == ChildWindowMode::Viewer ? dvr::res::viewer::MotionIcon
                                           : dvr::res::player::MotionIcon;
}

int NoSignalId(ChildWindowMode mode)
{
    return mode == ChildWindowMode::Viewer ? dvr::res::viewer::NoSignal
                                           : dvr::res::player::NoSignal;
}

// An event icon with its black pixels transparent, at the icon size.
QImage LoadIcon(ChildWindowMode mode, int id)
{
    QImage picture = dvr::ui::skinPicture(SetOf(mode), id);
    if (picture.isNull())
        return {};
    // Scaled before the black is removed, while the picture is still whole; the test below then
    // runs on pixels of the final size.
    if (picture.size() != QSize(CChildWindow::kIconSize, CChildWindow::kIconSize))
        picture = picture.scaled(CChildWindow::kIconSize, CChildWindow::kIconSize,
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Gives 32-bit pixels with an alpha byte, which the QRgb access below relies on.
    QImage icon = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < icon.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(icon.scanLine(y));
        for (int x = 0; x < icon.width(); ++x)
            if (qRed(row[x]) == 0 && qGreen(row[x]) == 0 && qBlue(row[x]) == 0)
                row[x] = 0;
    }
    // Premultiplied alpha is the format QPainter blends fastest, and the icons are drawn again at
    // each paint that shows them.
    return icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage LoadNoSignal(ChildWindowMode mode)
{
    QImage picture = dvr::ui::skinPicture(SetOf(mode), NoSignalId(mode));
    // A black picture stands in when the skin has none, so that ShowNoSignal still has something
    // to put.
    if (picture.isNull()) {
        picture = QImage(320, 240, QImage::Format_RGB32);
        picture.fill(Qt::black);
    }
    return picture.convertToFormat(QImage::Format_RGB32);
}

// The caption face: bold Arial (or the sans-serif face standing in for it),
// anti-aliased, whose line fits the caption height, stretched to the caption's
// average character width.
QFont MakeCaptionFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    int pixelSize = CChildWindow::kCaptionHeight;
    font.setPixelSize(pixelSize);
    // Font metrics include ascent and descent, so a 13-pixel face can need a line higher than 13
    // pixels. The size goes down a pixel at a time until the line fits, and stops at 6 at the
    // latest.
    while (pixelSize > 6 && QFontMetrics(font).height() > CChildWindow::kCaptionHeight)
        font.setPixelSize(--pixelSize);
    const int average = QFontMetrics(font).averageCharWidth();
    // An average width of 6 gives 100 * 8 / 6 = 133 percent; a width of 3 would give 266 and is
    // held at 200. The test keeps a face that reports no width from causing a division by zero.
    if (average > 0)
        font.setStretch(std::clamp(100 * CChildWindow::kCaptionCharWidth / average, 50, 200));
    return font;
}

// Built at the first caption drawn, not at program start, because fonts need the running
// QGuiApplication.
const QFont& CaptionFont()
{
    static const QFont font = MakeCaptionFont();
    return font;
}

} // namespace

// The surface size is held to 16..1920 x 16..1088, which also keeps the bounds of the clamps in
// TargetSize in order. The two calls at the end record the first pane size and leave the no-signal
// picture waiting for a Present.
CChildWindow::CChildWindow(int width, int height, ChildWindowMode mode, QWidget* parent)
    : QWidget(parent), m_mode(mode), m_width(std::clamp(width, 16, 1920)),
      m_height(std::clamp(height, 16, 1088)), m_alarmIcon(LoadIcon(mode, AlarmIconId(mode))),
      m_motionIcon(LoadIcon(mode, MotionIconId(mode))), m_noSignal(LoadNoSignal(mode))
{
    // Every pixel is painted; the parent need not clear behind the pane.
    setAttribute(Qt::WA_OpaquePaintEvent);
    UpdateScreenRect();
    ShowNoSignal();
}

CChildWindow::~CChildWindow() = default;

// Runs on the putting thread, which must not ask the widget for its size; it reads the copy that
// UpdateScreenRect left under the handover lock. With a surface of 766 x 576, a pane of 1000 x 300
// gives 766 x 300, and a pane of 10 x 10 gives 16 x 16. A pane without area gives the full surface
// size.
QSize CChildWindow::TargetSize() const
{
    std::lock_guard lock(m_handoverMutex);
    if (m_paneSize.isEmpty())
        return QSize(m_width, m_height);
    return QSize(std::clamp(m_paneSize.width(), 16, m_width),
                 std::clamp(m_paneSize.height(), 16, m_height));
}

// Call with the surface lock held. The image is reused while size and format match, so a steady
// stream allocates nothing here as a rule; after a resize, each of the circulating images is
// replaced when its turn comes. The old contents are not cleared, since a conversion fills the
// whole image.
bool CChildWindow::PrepareBack(QSize size)
{
    if (m_back.size() != size || m_back.format() != QImage::Format_RGB32)
        m_back = QImage(size, QImage::Format_RGB32);
    // bits() gives the image its own pixels (the no-signal picture is shared).
    return !m_back.isNull() && m_back.bits();
}

// The picture is checked before the lock is tried, so a bad one is not counted as dropped. When
// the conversion fails, an earlier picture that was put but not yet presented is lost too; the
// next Present then keeps the picture already handed over.
template <typename Convert>
CChildWindow::Result CChildWindow::Put(const uint8_t* const planes[3], const int strides[3],
                                       int width, int height, const Convert& convert)
{
    if (!dvr::IsYuv420Picture(planes, strides, width, height))
        return Result::BadPicture;
    std::unique_lock lock = TryTakeSurface();
    if (!lock)
        return Result::Busy;
    // A conversion that failed half-way leaves nothing worth presenting.
    m_backFresh = convert();
    return m_backFresh ? Result::Done : Result::Failed;
}

CChildWindow::Result CChildWindow::PutFrame(const uint8_t* const planes[3], const int strides[3],
                                            int width, int height,
                                            std::chrono::steady_clock::time_point stamp)
{
    return Put(planes, strides, width, height, [&] {
        const QSize target = TargetSize();
        // Stored under the surface lock together with the pixels, so Present can't pair a picture
        // with another one's stamp.
        m_backStamp = stamp;
        return PrepareBack(target) &&
               m_scaler.ScaleYuv420(planes, strides, width, height, m_back.bits(),
                                    static_cast<int>(m_back.bytesPerLine()), target.width(),
                                    target.height());
    });
}

CChildWindow::Result CChildWindow::PutYV12(const uint8_t* const planes[3], const int strides[3],
                                           int width, int height)
{
    return Put(planes, strides, width, height, [&] {
        m_backStamp = {};
        // Clears the lowest bit: 705 x 577 becomes 704 x 576, which still fits a surface of 704 x
        // 576.
        const QSize picture(width & ~1, height & ~1);
        if (picture.width() <= m_width && picture.height() <= m_height)
            return PrepareBack(picture) &&
                   m_yv12.Convert(planes, strides, width, height, m_back.bits(),
                                  static_cast<int>(m_back.bytesPerLine()));
        // Larger than the surface (the player accepts pictures up to the
        // largest recorded size): converted whole, then scaled into it.
        if (m_large.size() != picture)
            m_large = QImage(picture, QImage::Format_RGB32);
        const QSize target = TargetSize();
        return !m_large.isNull() && PrepareBack(target) &&
               m_yv12.Convert(planes, strides, width, height, m_large.bits(),
                              static_cast<int>(m_large.bytesPerLine())) &&
               m_scaler.ScaleBgra(m_large.constBits(), static_cast<int>(m_large.bytesPerLine()),
                                  picture.width(), picture.height(), m_back.bits(),
                                  static_cast<int>(m_back.bytesPerLine()), target.width(),
                                  target.height());
    });
}

void CChildWindow::ShowNoSignal()
{
    std::lock_guard lock(m_surfaceMutex);
    // Shares the pixels of m_noSignal without copying them. The next put must go through
    // PrepareBack, which detaches the image before anything is written into it.
    m_back = m_noSignal;
    m_backFresh = true;
    m_backStamp = {};
}

// Hands over picture and caption record as one unit, so the UI thread never sees one picture with
// the next one's caption. If the UI thread has not yet taken the former picture, the swap brings
// that one back as the next back image: the newest wins and no queue builds up.
CChildWindow::Result CChildWindow::Present(ChildOsd osd)
{
    std::unique_lock lock = TryTakeSurface();
    if (!lock)
        return Result::Busy;
    {
        std::lock_guard handover(m_handoverMutex);
        if (m_backFresh) {
            std::swap(m_back, m_ready);
            m_readyFresh = true;
            m_readyStamp = m_backStamp;
            m_backFresh = false;
            ++m_presentedPictures;
        }
        // Replaced even without a fresh picture, which lets a caption change on its own.
        m_readyOsd = std::move(osd);
        m_presentPending = true;
    }
    // Released before posting, so other threads can put the next picture meanwhile.
    lock.unlock();
    // At most one repaint is waiting at a time, however many presents arrive. The flag is cleared
    // before update(), and the data was stored before the flag is tested: a present that finds it
    // set is picked up by the coming paint, and a later one posts again.
    if (!m_repaintPosted.exchange(true)) {
        dvr::ui::PostToUi(this, [this] {
            m_repaintPosted = false;
            update();
        });
    }
    return Result::Done;
}

std::unique_lock<std::mutex> CChildWindow::TryTakeSurface()
{
    std::unique_lock lock(m_surfaceMutex, std::try_to_lock);
    if (!lock)
        ++m_dropped;
    return lock;
}

// Waits for the lock, unlike TryTakeSurface. While the caller keeps the returned lock, puts and
// presents return Busy and are counted as dropped.
std::unique_lock<std::mutex> CChildWindow::HoldSurfaceLock()
{
    return std::unique_lock(m_surfaceMutex);
}

void CChildWindow::UpdateScreenRect()
{
    std::lock_guard lock(m_handoverMutex);
    m_paneSize = size();
}

// The former front image goes back to m_ready and from there, at a later Present, to the back, so
// the buffers circulate. The scaled copy belongs to the former picture and is discarded. When
// nothing new is waiting, everything stays as it was and the paint shows the same picture again.
void CChildWindow::TakePresented()
{
    std::lock_guard lock(m_handoverMutex);
    if (m_readyFresh) {
        std::swap(m_ready, m_front);
        m_readyFresh = false;
        m_frontScaled = QImage();
        m_frontStamp = m_readyStamp;
        m_frontPainted = false;
    }
    if (m_presentPending) {
        m_frontOsd = m_readyOsd;
        m_presentPending = false;
        m_presented = true;
    }
}

// Returns the picture itself when the sizes match, otherwise a scaled copy kept for further
// paints. A new picture clears the copy and a resize makes its size differ, so either leads to
// fresh scaling.
const QImage& CChildWindow::FrontAtPaneSize()
{
    const QSize pane = size();
    if (m_front.size() == pane)
        return m_front;
    if (m_frontScaled.size() == pane)
        return m_frontScaled;
    // The pane changed its size since the picture was put, or the picture
    // keeps its own size (the player's): stretched here, on the UI thread,
    // for every picture the player shows. Qt's smooth scaling (area average
    // down, bilinear up) takes a fifth of the time of FFmpeg's bilinear
    // scaler on BGRA pictures, which kept the UI thread from painting 16
    // panes at full rate.
    m_frontScaled = m_front.scaled(pane, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_RGB32);
    return m_frontScaled;
}

void CChildWindow::Compose(QPainter& painter)
{
    const QRect pane = rect();
    // Until the first Present the pane is black, even though a no-signal picture is already put.
    if (!m_presented || m_front.isNull()) {
        painter.fillRect(pane, Qt::black);
        return;
    }
    painter.drawImage(QPoint(0, 0), FrontAtPaneSize());
    // Leaves out the event icons as well as the caption.
    if (m_frontOsd.showOsd != 1)
        return;

    const std::string line = dvr::ChildOsdCaption(m_frontOsd);
    const dvr::CaptionColour colour = dvr::ChildOsdTextColour(m_frontOsd.textColor);
    // The caption's layout (shaping the text is most of drawing it) is kept
    // while its text stays the same, a second at least.
    if (line != m_captionLine) {
        m_captionLine = line;
        m_caption.setText(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
        m_caption.prepare(QTransform(), CaptionFont());
    }
    painter.save();
    // Keeps a long or tall caption within its strip; restore() lifts the clip again for the icons
    // below.
    painter.setClipRect(QRect(0, 0, pane.width(), kCaptionHeight));
    painter.setFont(CaptionFont());
    painter.setPen(QColor(colour.red, colour.green, colour.blue));
    painter.drawStaticText(QPoint(0, 0), m_caption);
    painter.restore();

    // Alarm in the corner; motion there too, or left of the alarm when both show.
    const int icons = m_frontOsd.eventIcons;
    // In a pane of 320 x 240 the corner is at (292, 212). With value 3 the alarm goes there and
    // motion goes to (264, 212), one icon width to the left.
    const QPoint corner(pane.width() - kIconSize, pane.height() - kIconSize);
    if (icons == 1 || icons == 3)
        painter.drawImage(corner, m_alarmIcon);
    if (icons == 2)
        painter.drawImage(corner, m_motionIcon);
    else if (icons == 3)
        painter.drawImage(corner - QPoint(kIconSize, 0), m_motionIcon);
}

// Takes a waiting picture just as a paint would, so the posted repaint finds it already in front.
// m_frontPainted is left alone: the observer is still told when the picture reaches the window.
QImage CChildWindow::GrabPresented()
{
    TakePresented();
    QImage shot(size(), QImage::Format_RGB32);
    if (shot.isNull())
        return shot;
    QPainter painter(&shot);
    Compose(painter);
    return shot;
}

void CChildWindow::paintEvent(QPaintEvent* /*event*/)
{
    TakePresented();
    {
        QPainter painter(this);
        Compose(painter);
    }
    // The painter has ended with the block above before the observer runs. The flag makes repaints
    // of the same picture, such as after a resize, go unreported.
    if (!m_frontPainted) {
        m_frontPainted = true;
        if (m_paintObserver)
            m_paintObserver(m_frontStamp);
    }
}

void CChildWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateScreenRect();
}

void CChildWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = 1;
    QWidget::mousePressEvent(event);
}

void CChildWindow::mouseReleaseEvent(QMouseEvent* event)
{
    // A release counts only after a press that began here. Releasing outside the pane reports no
    // click, but still ends the press and takes the focus.
    if (event->button() == Qt::LeftButton && m_pressed == 1) {
        m_pressed = 0;
        update();
        if (rect().contains(event->position().toPoint()))
            emit childClicked(m_channelIndex);
        setFocus(Qt::MouseFocusReason);
    }
    QWidget::mouseReleaseEvent(event);
}

void CChildWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Not the base handling, which would take the second press as a new
    // click: the release that ends a double-click reports nothing.
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // A double-click arrives as press, release, double-click, release. The first release has
    // already reported a click; with 0 here the last one fails the test in mouseReleaseEvent.
    m_pressed = 0;
    emit childDblClicked(m_channelIndex);
    update();
    setFocus(Qt::MouseFocusReason);
    event->accept();
}
