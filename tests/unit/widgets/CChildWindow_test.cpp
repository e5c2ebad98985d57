// The video window: pictures through FFmpeg's scaler and xvidcore against
// independent references, captions and icons on grabbed pixels, the
// no-signal picture, busy windows, workers against a resizing pane, clicks
// and double-clicks. Screenshots of sample panes land in the test output.

#include "media/widgets/CChildWindow.h"
#include "resources/ResourceIds.h"
#include "resources/SkinPictures.h"

#include "tests/fixtures/QtTestApp.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/fixtures/YuvPicture.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using dvr::test::bt601Rgb;
using dvr::test::processEventsFor;
using dvr::test::processEventsUntil;
using dvr::test::YuvColour;
using dvr::test::YuvPicture;
using Result = CChildWindow::Result;

// A YUV 4:2:0 picture laid out as a decoder hands it over: each plane in its
// own buffer, rows `pad` bytes longer than the picture (so a converter that
// ignored the stride would show it), and slack after the last row.
struct Planes {
    // The struct owns its samples here, and the pointers in planes lead into these vectors. A
    // copied Planes would still point into the source object's buffers, so hand it on by
    // reference.
    std::vector<uint8_t> buffers[3];
    const uint8_t* planes[3] = {};
    int strides[3] = {};
    int width = 0;
    int height = 0;

    // The samples are copied out of the picture, so a temporary YuvPicture may be passed, as
    // putFlat does. The Planes object itself must outlive the put that reads it.
    Planes(const YuvPicture& picture, int pad = 40) : width(picture.width), height(picture.height)
    {
        const std::vector<uint8_t>* sources[3] = {&picture.y, &picture.u, &picture.v};
        for (int p = 0; p < 3; ++p) {
            const int w = p == 0 ? picture.width : picture.chromaWidth();
            const int h = p == 0 ? picture.height : picture.chromaHeight();
            // Chroma rows get half the padding of luma rows. A 352 pixel wide picture with the
            // default pad has strides of 392 for Y and 352 / 2 + 20 = 196 for U and V.
            strides[p] = w + (p == 0 ? pad : pad / 2);
            // The filler 0xAA goes into both the row padding and the 64 bytes at the end. It is a
            // value no flat test colour uses for a sample, so a read past a row's width changes
            // the picture visibly. For 352 x 288 luma this is 392 * 288 + 64 = 112960 bytes.
            buffers[p].assign(static_cast<size_t>(strides[p]) * h + 64, 0xAA);
            for (int row = 0; row < h; ++row)
                std::copy_n(sources[p]->begin() + static_cast<ptrdiff_t>(row) * w, w,
                            buffers[p].begin() + static_cast<ptrdiff_t>(row) * strides[p]);
            // The pointer is taken after assign, because assign allocates the vector's storage and
            // an earlier pointer would not lead to it.
            planes[p] = buffers[p].data();
        }
    }
};

// A picture with smooth gradients and fine noise, every sample different
// from its neighbours, within the limited range.
YuvPicture texturedPicture(int width, int height, unsigned seed)
{
    // The fill gives the three planes their sizes; both loops below then overwrite every sample.
    YuvPicture picture = YuvPicture::filled(width, height, {});
    // The generator is seeded by the caller and the samples are drawn in a fixed order, so a run
    // repeats the same picture for the same seed. Changing the loop order changes the noise of
    // every later sample.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-12, 12);
    const auto clip = [](int v) { return static_cast<uint8_t>(std::clamp(v, 16, 235)); };
    // Luma is a left-to-right ramp from 30 to 209, plus 20 on alternate 8 x 8 squares, plus noise
    // of up to 12 either way. The sum can reach 209 + 20 + 12 = 241, which clip brings down to
    // 235.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.y[static_cast<size_t>(y) * width + x] =
                clip(30 + 180 * x / width + 20 * ((x / 8 + y / 8) % 2) + noise(rng));
    // U rises from top to bottom while V falls from left to right, so swapped chroma planes or a
    // mixed-up axis give clearly different colours. With noise the values stay between 28 and 232,
    // inside the clip limits.
    for (int y = 0; y < picture.chromaHeight(); ++y)
        for (int x = 0; x < picture.chromaWidth(); ++x) {
            const size_t i = static_cast<size_t>(y) * picture.chromaWidth() + x;
            picture.u[i] = clip(40 + 170 * y / picture.chromaHeight() + noise(rng));
            picture.v[i] = clip(220 - 180 * x / picture.chromaWidth() + noise(rng));
        }
    return picture;
}

// FFmpeg's own conversion, made here with a context of the test's own.
QImage ffmpegBilinear(const Planes& picture, int width, int height)
{
    // The context fixes both sizes and both formats, so scaling and colour conversion happen in
    // one sws_scale call. It belongs to this function and is freed after that call.
    SwsContext* context =
        sws_getContext(picture.width, picture.height, AV_PIX_FMT_YUV420P, width, height,
                       AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    EXPECT_NE(context, nullptr);
    // On a little-endian machine a Format_ARGB32 pixel lies in memory as B, G, R, A, which is the
    // byte order AV_PIX_FMT_BGRA writes.
    QImage out(width, height, QImage::Format_ARGB32);
    // BGRA is a packed format, so one plane carries everything and the other three entries stay
    // null with stride 0.
    uint8_t* dst[4] = {out.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {static_cast<int>(out.bytesPerLine()), 0, 0, 0};
    // The picture goes in as a single slice, from row 0 over its full height. The source strides
    // include the padding of Planes, as they do in the put under test.
    sws_scale(context, picture.planes, picture.strides, 0, picture.height, dst, dstStride);
    sws_freeContext(context);
    return out;
}

// Works out each pixel on its own from its Y, U and V values, with no scaling and no call to
// swscale here. It can therefore be compared only with a pane of the picture's own size.
QImage bt601Picture(const YuvPicture& picture)
{
    QImage out(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const YuvColour c = picture.colourAt(x, y);
            out.setPixel(x, y, bt601Rgb(c.y, c.u, c.v));
        }
    return out;
}

// Takes the worst of the three channels, not their sum, and ignores alpha. For (200, 30, 30)
// against (197, 35, 30) the result is 5.
int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// The largest difference of one colour channel between two pictures of one size.
int maxDifference(const QImage& a, const QImage& b)
{
    // Channels differ by 255 at most, so 256 exceeds every possible result and fails any limit the
    // tests set. It also keeps the loops from reading b outside its bounds.
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            worst = std::max(worst, channelDifference(a.pixel(x, y), b.pixel(x, y)));
    return worst;
}

// Averages the worst channel of each pixel over the whole picture. Together with maxDifference it
// tells a small error everywhere from a few stray pixels.
double meanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += channelDifference(a.pixel(x, y), b.pixel(x, y));
    return sum / (a.width() * a.height());
}

// A shown pane of `paneSize` in a parent window with room around it.
template <typename Window = CChildWindow> struct ShownPane {
    // Members are initialised in the order of their declaration, and Qt needs its application
    // object before the first QWidget is built. This line must therefore stay above parent.
    QApplication& app = dvr::test::qtApp();
    QWidget parent;
    // Qt's parent owns this window and deletes it in its own destructor, so the pointer is valid
    // for the life of the ShownPane and must not be deleted by a test.
    Window* window;

    ShownPane(QSize paneSize, ChildWindowMode mode = ChildWindowMode::Viewer, int surfaceWidth = 0,
              int surfaceHeight = 0)
    {
        const bool viewer = mode == ChildWindowMode::Viewer;
        // A width of 0 selects the default for both dimensions, and any height passed with it is
        // overwritten. A test that wants its own surface has to give both numbers.
        if (surfaceWidth == 0) {
            surfaceWidth =
                viewer ? CChildWindow::kViewerSurfaceWidth : CChildWindow::kPlayerSurfaceWidth;
            surfaceHeight =
                viewer ? CChildWindow::kViewerSurfaceHeight : CChildWindow::kPlayerSurfaceHeight;
        }
        parent.resize(paneSize.width() + 100, paneSize.height() + 100);
        // The window is created before parent.show(), so it is shown along with its parent. A
        // child added to a parent that is already visible stays hidden until it is shown itself.
        window = new Window(surfaceWidth, surfaceHeight, mode, &parent);
        window->setGeometry(QRect(QPoint(20, 20), paneSize));
        parent.show();
        // This has to be EXPECT: GoogleTest's ASSERT macros return from the function, which a
        // constructor does not allow. A test goes on even if the window was not exposed in time.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }
};

using Pane = ShownPane<>;

// The tests present with this when they want the bare picture, without caption or icons, as the
// reference for later pixel comparisons.
ChildOsd plain()
{
    return ChildOsd{};
}

// Sets showOsd to 1, the value that turns drawing on. Channel number 0 leaves out the "CH" prefix,
// colour is an index into the text colour table, and icons is 1 for alarm, 2 for motion or 3 for
// both.
ChildOsd caption(int channelNo, std::string text, int colour = 0, int icons = 0)
{
    ChildOsd osd;
    osd.showOsd = 1;
    osd.channelNo = channelNo;
    osd.textColor = colour;
    osd.eventIcons = icons;
    osd.text = std::move(text);
    return osd;
}

// Puts a flat picture of one colour through PutFrame.
Result putFlat(CChildWindow& window, YuvColour colour, int width = 352, int height = 288)
{
    // These buffers are destroyed when putFlat returns, while the callers present afterwards.
    // PutFrame must thus be finished with the samples when it returns and may not keep the
    // pointers.
    const Planes planes(YuvPicture::filled(width, height, colour));
    return window.PutFrame(planes.planes, planes.strides, planes.width, planes.height);
}

// The colours are limited-range BT.601 values. Grey works out as (126 - 16) * 255 / 219, about 128
// in each channel, so it matches none of the exact caption colours searched for below. Red, at 81,
// 90, 240, comes out within a level or so of pure red.
constexpr YuvColour Grey{126, 128, 128};
constexpr YuvColour Red{81, 90, 240};
constexpr YuvColour Green{145, 54, 34};
constexpr YuvColour Blue{41, 240, 110};
constexpr YuvColour Yellow{210, 16, 146};

// ---------------------------------------------------------------------------
// Conversion

// A put matches FFmpeg's own bilinear conversion within one level.
void expectLikeFfmpegsBilinear(const QImage& shown, const QImage& reference)
{
    // With no difference above 1, each pixel counts as 0 or 1 in the mean. The second limit then
    // says that at most half of the pixels may be off by that one level, which excludes a general
    // shift in brightness.
    EXPECT_LE(maxDifference(shown, reference), 1);
    EXPECT_LE(meanDifference(shown, reference), 0.5);
}

// One source size and the pane it is shown in; the test derives both the input picture and the
// reference from these numbers.
struct ScaleCase {
    int sourceWidth;
    int sourceHeight;
    QSize pane;
};

// Both sides read the same padded planes and scale straight to the pane's size, so they should
// agree apart from rounding. Scaling first to some other size and stretching afterwards would
// exceed the limits.
TEST(CChildWindowPicture, PutFrameMatchesFfmpegsBilinearConversionAtThePaneSize)
{
    const ScaleCase cases[] = {
        {704, 576, {189, 141}}, // 16 CH pane, full picture
        {704, 576, {766, 574}}, // 1 CH pane
        {352, 240, {380, 284}}, // 4 CH pane, CIF picture scaled up
        {720, 480, {508, 379}}, // 6 CH large pane
        {1920, 1088, {253, 189}},
        {704, 576, {704, 576}}, // the picture's own size
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.sourceWidth) + "x" + std::to_string(c.sourceHeight) +
                     " into " + std::to_string(c.pane.width()) + "x" +
                     std::to_string(c.pane.height()));
        // Each case gets a new window, so no picture or scaler state carries over from the case
        // before. A change of size within one window is tested separately.
        Pane pane(c.pane);
        const Planes picture(texturedPicture(c.sourceWidth, c.sourceHeight, 7));
        ASSERT_EQ(
            pane.window->PutFrame(picture.planes, picture.strides, picture.width, picture.height),
            Result::Done);
        ASSERT_EQ(pane.window->Present(plain()), Result::Done);
        expectLikeFfmpegsBilinear(pane.window->GrabPresented(),
                                  ffmpegBilinear(picture, c.pane.width(), c.pane.height()));
    }
}

TEST(CChildWindowPicture, PutYV12MatchesTheBt601Conversion)
{
    // The sizes run from a full picture down to 18 x 16, which is close to the smallest accepted
    // one and has a width that is not a multiple of 16.
    for (const QSize size : {QSize(352, 288), QSize(704, 576), QSize(176, 144), QSize(18, 16)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        // The pane has the picture's size, so it shows the conversion unscaled.
        Pane pane(size, ChildWindowMode::Player);
        const YuvPicture source = texturedPicture(size.width(), size.height(), 3);
        const Planes picture(source);
        ASSERT_EQ(
            pane.window->PutYV12(picture.planes, picture.strides, picture.width, picture.height),
            Result::Done);
        ASSERT_EQ(pane.window->Present(plain()), Result::Done);
        // The reference is a per-pixel calculation rather than the same library's output, so the
        // limit is three levels here instead of one. The mean is not checked.
        EXPECT_LE(maxDifference(pane.window->GrabPresented(), bt601Picture(source)), 3);
    }
}

// Four flat quadrants, to see where the picture lands in a pane.
YuvPicture quadrants(int width, int height)
{
    // Red fills the whole picture first and the other three quadrants are painted over it. The
    // halves use integer division, so sizes must be even: with a width of 5 the last column would
    // stay red. All callers pass even sizes.
    YuvPicture picture = YuvPicture::filled(width, height, Red);
    picture.fillRect(width / 2, 0, width / 2, height / 2, Green);
    picture.fillRect(0, height / 2, width / 2, height / 2, Blue);
    picture.fillRect(width / 2, height / 2, width / 2, height / 2, Yellow);
    return picture;
}

// Checks the middle of each quarter and two points near opposite corners. In a 380 x 284 pane
// these are (95, 71), (285, 71), (95, 213), (285, 213), (4, 4) and (375, 279). A picture drawn
// into just the top left quarter would miss the last ones.
void expectQuadrantsFillThePane(const QImage& shown)
{
    const int w = shown.width();
    const int h = shown.height();
    const struct {
        QPoint at;
        YuvColour colour;
    } spots[] = {
        {{w / 4, h / 4}, Red},
        {{3 * w / 4, h / 4}, Green},
        {{w / 4, 3 * h / 4}, Blue},
        {{3 * w / 4, 3 * h / 4}, Yellow},
        {{4, 4}, Red},
        {{w - 5, h - 5}, Yellow},
    };
    for (const auto& spot : spots)
        EXPECT_LE(channelDifference(shown.pixel(spot.at),
                                    bt601Rgb(spot.colour.y, spot.colour.u, spot.colour.v)),
                  3)
            << "at " << spot.at.x() << "," << spot.at.y();
}

TEST(CChildWindowPicture, PlayerShowsOnlyThePicturesPartOfItsSurfaceStretchedToThePane)
{
    // A CIF picture in the 704 x 576 surface fills the pane, not its top-left
    // quarter; then a full picture after it fills it as well.
    Pane pane(QSize(380, 284), ChildWindowMode::Player);
    // The same pane takes all three sizes in this order. The last picture is smaller than the one
    // before it in both directions, so rows or columns left over from the 704 x 576 picture would
    // show if the wrong part were stretched.
    for (const QSize size : {QSize(352, 288), QSize(704, 576), QSize(352, 240)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const Planes picture(quadrants(size.width(), size.height()));
        ASSERT_EQ(
            pane.window->PutYV12(picture.planes, picture.strides, picture.width, picture.height),
            Result::Done);
        ASSERT_EQ(pane.window->Present(plain()), Result::Done);
        expectQuadrantsFillThePane(pane.window->GrabPresented());
    }
}

TEST(CChildWindowPicture, PictureLargerThanTheSurfaceIsScaledIntoIt)
{
    Pane player(QSize(253, 189), ChildWindowMode::Player);
    // 1920 x 1088 is the largest size the window accepts, and it exceeds both surfaces used here,
    // so each put has to reduce the picture.
    const Planes large(quadrants(1920, 1088));
    ASSERT_EQ(player.window->PutYV12(large.planes, large.strides, large.width, large.height),
              Result::Done);
    ASSERT_EQ(player.window->Present(plain()), Result::Done);
    expectQuadrantsFillThePane(player.window->GrabPresented());

    // A viewer window with a small surface scales to the surface, and the
    // pane shows it stretched.
    Pane viewer(QSize(380, 284), ChildWindowMode::Viewer, 176, 144);
    ASSERT_EQ(viewer.window->PutFrame(large.planes, large.strides, large.width, large.height),
              Result::Done);
    ASSERT_EQ(viewer.window->Present(plain()), Result::Done);
    expectQuadrantsFillThePane(viewer.window->GrabPresented());
}

TEST(CChildWindowPicture, RefusesBadSizesAndStridesAndKeepsThePicture)
{
    Pane pane(QSize(189, 141));
    // A known green picture is put and presented first. The refused puts below are then judged by
    // whether this exact image survives them.
    ASSERT_EQ(putFlat(*pane.window, Green), Result::Done);
    ASSERT_EQ(pane.window->Present(plain()), Result::Done);
    const QImage before = pane.window->GrabPresented();

    // One call that must be refused. The strides are in the order Y, U, V, and nullChroma replaces
    // the U plane's pointer by null.
    struct BadCase {
        const char* what;
        int width;
        int height;
        int stride[3];
        bool nullChroma;
    };
    // Each entry breaks one rule and keeps the others, so a failure names the check concerned. In
    // the odd width case a 65 pixel row needs (65 + 1) / 2 = 33 chroma bytes, and the U stride of
    // 32 is one short.
    const BadCase cases[] = {
        {"width 15", 15, 64, {64, 32, 32}, false},
        {"height 15", 64, 15, {64, 32, 32}, false},
        {"width 1921", 1921, 16, {1984, 992, 992}, false},
        {"height 1089", 16, 1089, {16, 8, 8}, false},
        {"width 0", 0, 64, {64, 32, 32}, false},
        {"negative height", 64, -64, {64, 32, 32}, false},
        {"luma stride short", 64, 64, {63, 32, 32}, false},
        {"chroma stride short", 64, 64, {64, 31, 32}, false},
        {"odd width chroma short", 65, 64, {65, 32, 33}, false},
        {"negative stride", 64, 64, {-64, 32, 32}, false},
        {"null chroma plane", 64, 64, {64, 32, 32}, true},
    };
    // All three planes share this buffer. Its 2200000 bytes cover the largest accepted luma plane,
    // 1920 * 1088 = 2088960, so the valid puts at the end of the test read inside it.
    std::vector<uint8_t> bytes(2000 * 1100, 200);
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const uint8_t* planes[3] = {bytes.data(), c.nullChroma ? nullptr : bytes.data(),
                                    bytes.data()};
        EXPECT_EQ(pane.window->PutFrame(planes, c.stride, c.width, c.height), Result::BadPicture);
        EXPECT_EQ(pane.window->PutYV12(planes, c.stride, c.width, c.height), Result::BadPicture);
        // The present that follows a refused put must succeed and repaint the old picture.
        // Comparing whole images for equality also catches a put that wrote a few rows before it
        // gave up.
        EXPECT_EQ(pane.window->Present(plain()), Result::Done);
        EXPECT_EQ(pane.window->GrabPresented(), before);
    }
    // A refused picture is not a dropped frame: the counter stays at 0 after all these cases,
    // whereas the busy window test sees it rise.
    EXPECT_EQ(pane.window->DroppedFrames(), 0u);

    // The limits themselves are accepted, odd sizes too.
    for (const QSize size : {QSize(16, 16), QSize(1920, 1088), QSize(17, 33)}) {
        // Chroma strides are rounded up, so a width of 17 gets 9. Rounding down to 8 would make
        // this a refused picture.
        const int strides[3] = {size.width(), (size.width() + 1) / 2, (size.width() + 1) / 2};
        const uint8_t* planes[3] = {bytes.data(), bytes.data(), bytes.data()};
        EXPECT_EQ(pane.window->PutFrame(planes, strides, size.width(), size.height()),
                  Result::Done);
        EXPECT_EQ(pane.window->PutYV12(planes, strides, size.width(), size.height()), Result::Done);
    }
}

// ---------------------------------------------------------------------------
// Present

TEST(CChildWindowPresent, PictureAppearsAtPresentNotWhenItIsPut)
{
    Pane pane(QSize(189, 141));
    // Nothing was presented yet: the pane is black.
    const QImage black = pane.window->GrabPresented();
    // A new window already holds its no-signal picture, but what GrabPresented returns is the
    // presented image, and that stays black until the first Present.
    EXPECT_EQ(black.pixel(90, 70), qRgb(0, 0, 0));

    ASSERT_EQ(putFlat(*pane.window, Red), Result::Done);
    // The put went into the window's hidden surface, so the grabbed image must be identical to the
    // earlier one in every pixel.
    EXPECT_EQ(pane.window->GrabPresented(), black);
    ASSERT_EQ(pane.window->Present(plain()), Result::Done);
    const QRgb red = bt601Rgb(Red.y, Red.u, Red.v);
    EXPECT_LE(channelDifference(pane.window->GrabPresented().pixel(90, 70), red), 1);

    // A present without a new picture keeps the one shown (a frame that did
    // not decode still gets its caption present), also after two puts.
    const QRgb green = bt601Rgb(Green.y, Green.u, Green.v);
    ASSERT_EQ(putFlat(*pane.window, Green), Result::Done);
    ASSERT_EQ(pane.window->Present(plain()), Result::Done);
    ASSERT_EQ(pane.window->Present(caption(1, "x")), Result::Done);
    EXPECT_LE(channelDifference(pane.window->GrabPresented().pixel(90, 70), green), 1);
    // Two more presents follow with no put between them, so the held picture must survive being
    // presented repeatedly. The caption from the previous present must not have replaced it
    // either.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(pane.window->Present(plain()), Result::Done);
        EXPECT_LE(channelDifference(pane.window->GrabPresented().pixel(90, 70), green), 1);
    }

    // Two puts before a present: the last one shows.
    ASSERT_EQ(putFlat(*pane.window, Blue), Result::Done);
    // The second put replaces the first without an error or a wait; pictures are not queued for
    // later presents.
    ASSERT_EQ(putFlat(*pane.window, Yellow), Result::Done);
    ASSERT_EQ(pane.window->Present(plain()), Result::Done);
    EXPECT_LE(channelDifference(pane.window->GrabPresented().pixel(90, 70),
                                bt601Rgb(Yellow.y, Yellow.u, Yellow.v)),
              1);
}

// Counts its paints and the thread they ran on.
class PaintCountingWindow : public CChildWindow {
public:
    using CChildWindow::CChildWindow;
    using CChildWindow::HoldSurfaceLock;

    // The counters are atomic because a paint on the wrong thread is just what the test looks for,
    // and such a paint would write them while the test thread reads.
    std::atomic<int> paints{0};
    std::atomic<bool> paintedOffTheUiThread{false};

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The application object lives in the UI thread, so its thread is the one to compare with.
        // The flag is set and not cleared again, so a single wrong paint is enough to fail the
        // test.
        if (QThread::currentThread() != qApp->thread())
            paintedOffTheUiThread = true;
        ++paints;
        // The base class does the real painting. Without this call the pane would stay empty and
        // the pixel check after the paint would fail.
        CChildWindow::paintEvent(event);
    }
};

TEST(CChildWindowPresent, WorkerPresentPaintsOnTheUiThreadWithoutWaitingForIt)
{
    ShownPane<PaintCountingWindow> pane(QSize(189, 141));
    PaintCountingWindow* window = pane.window;
    // Lets the paints caused by showing the window finish first. Otherwise one of them could
    // arrive later and be taken for the paint the worker asked for.
    processEventsFor(50ms);
    const int paintsBefore = window->paints;

    // The UI thread does not run its events while the worker puts and
    // presents: the worker must not need it.
    auto worker = std::async(std::launch::async, [&] {
        // The planes are built inside the worker and live until its lambda ends, which covers both
        // calls. The put is finished in a statement of its own before the present begins.
        const Planes red(YuvPicture::filled(352, 288, Red));
        const Result put = window->PutFrame(red.planes, red.strides, 352, 288);
        return std::make_pair(put, window->Present(caption(2, "worker")));
    });
    // The UI thread sits in this wait and handles no events, so a Present that needed it would
    // still be stuck when the ten seconds are over.
    ASSERT_EQ(worker.wait_for(10s), std::future_status::ready);
    const auto [put, present] = worker.get();
    EXPECT_EQ(put, Result::Done);
    EXPECT_EQ(present, Result::Done);
    // The worker's present may request a repaint but must not perform it. The count is therefore
    // unchanged here and rises once the events are processed below.
    EXPECT_EQ(window->paints, paintsBefore);

    ASSERT_TRUE(processEventsUntil([&] { return window->paints > paintsBefore; }));
    EXPECT_FALSE(window->paintedOffTheUiThread);
    // QWidget::grab draws the widget through its paintEvent, so this checks what a paint puts on
    // screen, unlike GrabPresented. It adds a paint of its own and so comes after the counts were
    // checked.
    const QImage shown = window->grab().toImage();
    EXPECT_LE(channelDifference(shown.pixel(90, 70), bt601Rgb(Red.y, Red.u, Red.v)), 1);
}

TEST(CChildWindowPresent, BusyWindowDropsTheFrameWithoutBlockingTheWorker)
{
    ShownPane<PaintCountingWindow> pane(QSize(189, 141));
    PaintCountingWindow* window = pane.window;
    ASSERT_EQ(putFlat(*window, Green), Result::Done);
    ASSERT_EQ(window->Present(plain()), Result::Done);
    const QImage green = window->GrabPresented();

    {
        // Another thread is converting into the window.
        auto busy = window->HoldSurfaceLock();
        auto worker = std::async(std::launch::async, [&] {
            const Planes red(YuvPicture::filled(352, 288, Red));
            const Result put = window->PutFrame(red.planes, red.strides, 352, 288);
            const Result yv12 = window->PutYV12(red.planes, red.strides, 352, 288);
            // Braced initialisers are evaluated from left to right, so Present runs after both
            // puts and its result is the third one.
            return std::array<Result, 3>{put, yv12, window->Present(caption(1, "dropped"))};
        });
        ASSERT_EQ(worker.wait_for(10s), std::future_status::ready);
        const std::array<Result, 3> results = worker.get();
        EXPECT_EQ(results[0], Result::Busy);
        EXPECT_EQ(results[1], Result::Busy);
        EXPECT_EQ(results[2], Result::Busy);
        // Each of the three refused calls counts as one, a present just like a put.
        EXPECT_EQ(window->DroppedFrames(), 3u);
    }
    // Nothing of the dropped frame reached the pane, and the window works on.
    EXPECT_EQ(window->Present(plain()), Result::Done);
    // The guard is gone by now, so the present succeeds. Equality with the earlier green image
    // shows that neither the red picture nor the caption "dropped" left a trace.
    EXPECT_EQ(window->GrabPresented(), green);
    EXPECT_EQ(putFlat(*window, Red), Result::Done);
    EXPECT_EQ(window->Present(plain()), Result::Done);
    EXPECT_LE(
        channelDifference(window->GrabPresented().pixel(90, 70), bt601Rgb(Red.y, Red.u, Red.v)), 1);
}

TEST(CChildWindowPresent, WorkerPutsWhileTheUiThreadResizesThePane)
{
    Pane pane(QSize(189, 141));
    // The two pictures differ in size and are put in turn, so the source size changes with every
    // frame while the UI thread changes the target size.
    const Planes first(texturedPicture(704, 576, 11));
    const Planes second(quadrants(352, 288));
    std::atomic<bool> done{false};
    auto worker = std::async(std::launch::async, [&] {
        int shown = 0;
        for (int i = 0; i < 150; ++i) {
            const Planes& p = i % 2 ? second : first;
            // Either call may return Busy when it meets the UI thread, and such a frame is simply
            // not counted. The present is attempted only after a successful put, because the
            // condition stops at the first failure.
            if (pane.window->PutFrame(p.planes, p.strides, p.width, p.height) == Result::Done &&
                pane.window->Present(caption(1, "frame " + std::to_string(i), 0, i % 4)) ==
                    Result::Done)
                ++shown;
        }
        // Set after the last use of the window in this thread; the loop in the UI thread ends when
        // it sees it.
        done = true;
        return shown;
    });
    const QSize sizes[] = {{189, 141}, {380, 284}, {766, 574}, {253, 189}, {40, 30}, {508, 379}};
    // Resizes, runs the pending events and grabs until the worker is finished, so the number of
    // rounds depends on timing. The sizes include a tiny 40 x 30 pane, which is narrower than two
    // icons side by side.
    for (int i = 0; !done; ++i) {
        pane.window->resize(sizes[i % 6]);
        QCoreApplication::processEvents();
        (void)pane.window->GrabPresented();
    }
    // Waits for the worker's end, after which just this thread uses the window. How many of the
    // 150 frames got through varies, so the test asks for more than none and not for a fixed
    // number.
    const int shown = worker.get();
    EXPECT_GT(shown, 0);

    // After the resizing, a put scales to the final pane size.
    pane.window->resize(200, 150);
    // By now nothing competes for the surface, so Busy is no longer acceptable. The result must be
    // as exact as in a window that was never resized.
    ASSERT_EQ(pane.window->PutFrame(first.planes, first.strides, first.width, first.height),
              Result::Done);
    ASSERT_EQ(pane.window->Present(plain()), Result::Done);
    expectLikeFfmpegsBilinear(pane.window->GrabPresented(), ffmpegBilinear(first, 200, 150));
}

// ---------------------------------------------------------------------------
// Caption and icons

// Where pixels of exactly `colour` lie in a picture.
struct ColourSpread {
    // With a count of 0 the bounds are a null rectangle, so tests check the count before they rely
    // on the position.
    int count = 0;
    QRect bounds;
};

// A null area means the whole image; any other area must lie inside it, because the loops do no
// clipping. The match is exact in the 24 colour bits and ignores alpha, so blended edge pixels of
// text are not counted.
ColourSpread findColour(const QImage& image, QRgb colour, QRect area = {})
{
    if (area.isNull())
        area = image.rect();
    ColourSpread spread;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                ++spread.count;
                // Uniting a null rectangle with another gives the other one, so the first hit sets
                // the bounds and later hits widen them. QRect's right and bottom are inclusive,
                // which is why the loops run up to and including them.
                spread.bounds |= QRect(x, y, 1, 1);
            }
    return spread;
}

TEST(CChildWindowCaption, TextColoursFromTheTable)
{
    Pane pane(QSize(380, 284));
    ASSERT_EQ(putFlat(*pane.window, Grey), Result::Done);
    ASSERT_EQ(pane.window->Present(plain()), Result::Done);
    const QImage picture = pane.window->GrabPresented();
    // Three of the cases below look for black text. Had the picture black pixels of its own, they
    // would be counted as text and the cases could pass without a caption.
    ASSERT_EQ(findColour(picture, qRgb(0, 0, 0)).count, 0);

    // Index 5 is (1, 1, 1), a black that differs from true black by one level. Index 6, a negative
    // index and 1000 all lie outside the table and give (0, 0, 0).
    const struct {
        int index;
        QRgb colour;
    } cases[] = {
        {0, qRgb(255, 255, 255)}, {1, qRgb(255, 0, 0)},   {2, qRgb(0, 0, 255)},
        {3, qRgb(255, 0, 255)},   {4, qRgb(255, 255, 0)}, {5, qRgb(1, 1, 1)},
        {6, qRgb(0, 0, 0)},       {-1, qRgb(0, 0, 0)},    {1000, qRgb(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("colour index " + std::to_string(c.index));
        // There is no new put inside the loop, so each caption is drawn over the held grey picture
        // and not over the previous caption.
        ASSERT_EQ(pane.window->Present(caption(3, "HALL 2024-05-01 12:34:56", c.index)),
                  Result::Done);
        const QImage shown = pane.window->GrabPresented();
        // The text's fully covered pixels carry the colour exactly, all on
        // the caption line, starting after its leading space.
        const ColourSpread spread = findColour(shown, c.colour);
        // More than 40 exact pixels means that real lettering was drawn, not a stray dot. The
        // bounds then place all of it on the caption line.
        EXPECT_GT(spread.count, 40);
        EXPECT_GE(spread.bounds.top(), 0);
        EXPECT_LT(spread.bounds.bottom(), CChildWindow::kCaptionHeight);
        EXPECT_GE(spread.bounds.left(), 2);
        // Below the caption line the picture is untouched.
        const QRect below(0, CChildWindow::kCaptionHeight, 380, 284 - CChildWindow::kCaptionHeight);
        EXPECT_EQ(shown.copy(below), picture.copy(below));
        // Keeps the near-black of index 5 apart from the fallback: drawing it with the fallback
        // colour would leave pure black pixels here.
        if (c.index == 5) {
            EXPECT_EQ(findColour(shown, qRgb(0, 0, 0)).count, 0);
        }
    }
}

TEST(CChildWindowCaption, ChannelPrefixAndOnlyShowOsdOneDrawsACaption)
{
    Pane pane(QSize(380, 284));
    ASSERT_EQ(putFlat(*pane.window, Grey), Result::Done);
    ASSERT_EQ(pane.window->Present(plain()), Result::Done);
    const QImage picture = pane.window->GrabPresented();
    const QRgb white = qRgb(255, 255, 255);

    ASSERT_EQ(pane.window->Present(caption(0, "CAM")), Result::Done);
    // Channel number 0 gives the caption without a prefix, as the measure for the prefixed one.
    // Both use colour index 0, which is white, so the same search finds them.
    const ColourSpread bare = findColour(pane.window->GrabPresented(), white);
    ASSERT_EQ(pane.window->Present(caption(3, "CAM")), Result::Done);
    const ColourSpread prefixed = findColour(pane.window->GrabPresented(), white);
    ASSERT_GT(bare.count, 0);
    EXPECT_GT(prefixed.count, bare.count);
    // " CH 3 CAM" reaches about six bold characters further than " CAM".
    EXPECT_GT(prefixed.bounds.right() - bare.bounds.right(), 5 * 5);
    // Both start after the same leading space.
    EXPECT_NEAR(prefixed.bounds.left(), bare.bounds.left(), 1);

    // Values such as 2 and -1 would count as true in a plain test for non-zero, yet they draw
    // nothing: the field has to equal 1. The caption also asks for both icons, and equality of the
    // whole image shows that these are left out too.
    for (const int show : {0, 2, -1, 256}) {
        SCOPED_TRACE("showOsd " + std::to_string(show));
        ChildOsd osd = caption(3, "CAM", 1, 3);
        osd.showOsd = show;
        ASSERT_EQ(pane.window->Present(osd), Result::Done);
        EXPECT_EQ(pane.window->GrabPresented(), picture);
    }
}

TEST(CChildWindowCaption, LongCaptionStaysOnItsLine)
{
    Pane pane(QSize(189, 141));
    ASSERT_EQ(putFlat(*pane.window, Grey), Result::Done);
    ASSERT_EQ(pane.window->Present(plain()), Result::Done);
    const QImage picture = pane.window->GrabPresented();
    // The text is far wider than the 189 pixel pane and holds a line break, so it must be cut off
    // at the edge and must neither wrap nor start a second line. Colour index 4 is the yellow
    // searched for below.
    ASSERT_EQ(pane.window->Present(caption(16, std::string(2000, 'W') + "\nsecond line", 4)),
              Result::Done);
    const QImage shown = pane.window->GrabPresented();
    const ColourSpread spread = findColour(shown, qRgb(255, 255, 0));
    EXPECT_GT(spread.count, 40);
    EXPECT_LT(spread.bounds.bottom(), CChildWindow::kCaptionHeight);
    const QRect below(0, CChildWindow::kCaptionHeight, 189, 141 - CChildWindow::kCaptionHeight);
    EXPECT_EQ(shown.copy(below), picture.copy(below));
}

// Checks that the 28 x 28 square at `corner` shows `icon` over `picture`,
// with the icon's black pixels transparent.
void expectIconAt(const QImage& shown, const QImage& picture, const QImage& icon, QPoint corner)
{
    // A failed ASSERT in a helper ends the helper alone; the calling test carries on and the
    // failure stays recorded.
    ASSERT_EQ(icon.size(), QSize(CChildWindow::kIconSize, CChildWindow::kIconSize));
    int iconPixels = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb source = icon.pixel(x, y);
            // Black serves as the icon's transparent colour, decided on the 24 colour bits. At
            // such a pixel the picture beneath must show through, and at any other the icon's own
            // colour must appear unblended.
            const bool transparent = (source & 0xFFFFFF) == 0;
            const QRgb expected = transparent ? picture.pixel(corner + QPoint(x, y)) : source;
            iconPixels += transparent ? 0 : 1;
            ASSERT_EQ(shown.pixel(corner + QPoint(x, y)) & 0xFFFFFF, expected & 0xFFFFFF)
                << "icon pixel " << x << "," << y;
        }
    // An icon that was entirely black would expect nothing but the picture, and the loop would
    // pass with no icon drawn. Asking for more than 50 visible pixels rules that out.
    EXPECT_GT(iconPixels, 50);
}

TEST(CChildWindowCaption, EventIconsInTheBottomRightCorner)
{
    const QSize size(380, 284);
    Pane pane(size);
    ASSERT_EQ(putFlat(*pane.window, Grey), Result::Done);
    ASSERT_EQ(pane.window->Present(plain()), Result::Done);
    const QImage picture = pane.window->GrabPresented();
    const QImage alarm =
        dvr::ui::skinPicture(dvr::ui::SkinSet::Viewer, dvr::res::viewer::AlarmIcon);
    const QImage motion =
        dvr::ui::skinPicture(dvr::ui::SkinSet::Viewer, dvr::res::viewer::MotionIcon);
    // If both icons had the same pixels, the checks below could not tell which of them was drawn
    // where.
    ASSERT_NE(alarm, motion);
    // In the 380 x 284 pane the corner square starts at (352, 256) and the square to its left at
    // (324, 256). Together they make the 56 x 28 area compared at the end.
    const QPoint corner(size.width() - 28, size.height() - 28);
    const QPoint leftOfCorner = corner - QPoint(28, 0);
    // The icons' area, with the caption left out (empty text, no prefix).
    const QRect iconArea(leftOfCorner, QSize(56, 28));

    ASSERT_EQ(pane.window->Present(caption(0, "", 0, 1)), Result::Done);
    QImage shown = pane.window->GrabPresented();
    expectIconAt(shown, picture, alarm, corner);
    EXPECT_EQ(shown.copy(QRect(leftOfCorner, QSize(28, 28))),
              picture.copy(QRect(leftOfCorner, QSize(28, 28))));

    // Motion alone takes the corner itself. It moves one icon width to the left only when the
    // alarm is there as well, as the case with value 3 shows.
    ASSERT_EQ(pane.window->Present(caption(0, "", 0, 2)), Result::Done);
    shown = pane.window->GrabPresented();
    expectIconAt(shown, picture, motion, corner);
    EXPECT_EQ(shown.copy(QRect(leftOfCorner, QSize(28, 28))),
              picture.copy(QRect(leftOfCorner, QSize(28, 28))));

    ASSERT_EQ(pane.window->Present(caption(0, "", 0, 3)), Result::Done);
    shown = pane.window->GrabPresented();
    expectIconAt(shown, picture, alarm, corner);
    expectIconAt(shown, picture, motion, leftOfCorner);

    // Neither 4 nor -1 draws an icon. In -1 every bit is set, including those of 1 and 2, so the
    // value is compared as a whole and not tested bit by bit.
    for (const int none : {0, 4, -1}) {
        SCOPED_TRACE("icons " + std::to_string(none));
        ASSERT_EQ(pane.window->Present(caption(0, "", 0, none)), Result::Done);
        EXPECT_EQ(pane.window->GrabPresented().copy(iconArea), picture.copy(iconArea));
    }
}

// ---------------------------------------------------------------------------
// No signal

void expectNoSignalPicture(const QImage& shown, const QImage& noSignal)
{
    // The reference stretches the program's picture over the whole pane without keeping its
    // proportions, using Qt's scaler. Since the window may scale differently, the mean may differ
    // by a few levels.
    const QImage expected =
        noSignal.convertToFormat(QImage::Format_RGB32)
            .scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(meanDifference(shown, expected), 4.0);
    // Light lettering in the upper right, none in the lower half.
    const auto light = [](QRgb c) { return qRed(c) > 150 && qGreen(c) > 170 && qBlue(c) > 200; };
    // The mean would hardly notice missing or upside-down lettering, so light pixels are counted
    // by region too. In a 380 x 284 pane the first region is y below 71 with x above 190, and the
    // second is y above 142.
    int upperRight = 0;
    int lowerHalf = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            if (!light(shown.pixel(x, y)))
                continue;
            if (y < shown.height() / 4 && x > shown.width() / 2)
                ++upperRight;
            if (y > shown.height() / 2)
                ++lowerHalf;
        }
    EXPECT_GT(upperRight, 20);
    EXPECT_EQ(lowerHalf, 0);
}

TEST(CChildWindowNoSignal, NewWindowAndShowNoSignalPresentTheProgramsPicture)
{
    for (const ChildWindowMode mode : {ChildWindowMode::Viewer, ChildWindowMode::Player}) {
        const bool viewer = mode == ChildWindowMode::Viewer;
        SCOPED_TRACE(viewer ? "viewer" : "player");
        const QImage noSignal =
            dvr::ui::skinPicture(viewer ? dvr::ui::SkinSet::Viewer : dvr::ui::SkinSet::Player,
                                 viewer ? dvr::res::viewer::NoSignal : dvr::res::player::NoSignal);
        // The put of a 320 x 240 picture further down relies on this size to match the no-signal
        // picture exactly.
        ASSERT_EQ(noSignal.size(), QSize(320, 240));
        Pane pane(QSize(380, 284), mode);
        // A new window holds the no-signal picture; its first present shows it.
        ASSERT_EQ(pane.window->Present(plain()), Result::Done);
        expectNoSignalPicture(pane.window->GrabPresented(), noSignal);

        ASSERT_EQ(putFlat(*pane.window, Red), Result::Done);
        ASSERT_EQ(pane.window->Present(plain()), Result::Done);
        // Replaces the held picture but does not present it, just like a put. The red picture
        // therefore stays visible until the next Present.
        pane.window->ShowNoSignal();
        // Not shown before the present that follows.
        EXPECT_LE(channelDifference(pane.window->GrabPresented().pixel(190, 140),
                                    bt601Rgb(Red.y, Red.u, Red.v)),
                  1);
        ASSERT_EQ(pane.window->Present(plain()), Result::Done);
        expectNoSignalPicture(pane.window->GrabPresented(), noSignal);

        // A picture of the no-signal picture's own size after it.
        const Planes same(YuvPicture::filled(320, 240, Red));
        // Old and new picture have equal dimensions here, so the window cannot rely on a change of
        // size to notice that its content was replaced. The ShowNoSignal after it tests the way
        // back.
        ASSERT_EQ(pane.window->PutYV12(same.planes, same.strides, 320, 240), Result::Done);
        ASSERT_EQ(pane.window->Present(plain()), Result::Done);
        EXPECT_LE(channelDifference(pane.window->GrabPresented().pixel(190, 140),
                                    bt601Rgb(Red.y, Red.u, Red.v)),
                  3);
        pane.window->ShowNoSignal();
        ASSERT_EQ(pane.window->Present(plain()), Result::Done);
        expectNoSignalPicture(pane.window->GrabPresented(), noSignal);
    }
}

// ---------------------------------------------------------------------------
// Mouse

void send(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    // Qt reports the buttons still held after the event, so a release carries none while a press
    // or double-click carries its own button.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    // The event is delivered directly and handled before sendEvent returns, so callers can check
    // the signals at once. It also reaches the widget when the position lies outside it, as it
    // does for a widget that holds the mouse.
    QCoreApplication::sendEvent(widget, &event);
}

TEST(CChildWindowMouse, ClickCountsOnlyWhenReleasedInside)
{
    Pane pane(QSize(189, 141));
    pane.window->SetChannelIndex(6);
    QSignalSpy clicked(pane.window, &CChildWindow::childClicked);
    QSignalSpy doubleClicked(pane.window, &CChildWindow::childDblClicked);

    // Through the platform's own mouse path.
    QTest::mouseClick(pane.window, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    ASSERT_EQ(clicked.count(), 1);
    // The first emission's first argument is the channel index set above, which tells the receiver
    // which window was clicked.
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 6);

    // Pressed inside, released outside (the window keeps the mouse).
    send(pane.window, QEvent::MouseButtonPress, QPoint(50, 50));
    // The pane is 189 pixels wide, so x = 250 lies beyond its right edge and x = -1 just left of
    // it. Each of these releases must also end its press, or the lone release that follows would
    // count as a click.
    send(pane.window, QEvent::MouseButtonRelease, QPoint(250, 50));
    send(pane.window, QEvent::MouseButtonPress, QPoint(50, 50));
    send(pane.window, QEvent::MouseButtonRelease, QPoint(-1, 50));
    // A release without a press inside, and another button.
    send(pane.window, QEvent::MouseButtonRelease, QPoint(50, 50));
    send(pane.window, QEvent::MouseButtonPress, QPoint(50, 50), Qt::RightButton);
    send(pane.window, QEvent::MouseButtonRelease, QPoint(50, 50), Qt::RightButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(doubleClicked.count(), 0);

    // The edge pixels are inside.
    send(pane.window, QEvent::MouseButtonPress, QPoint(0, 0));
    // (188, 140) is the last pixel of a 189 x 141 pane. Press and release are at opposite corners,
    // so a click does not require the mouse to stay in one place.
    send(pane.window, QEvent::MouseButtonRelease, QPoint(188, 140));
    EXPECT_EQ(clicked.count(), 2);
}

TEST(CChildWindowMouse, DoubleClickSendsClickedThenDoubleClickedAndNothingOnTheLastRelease)
{
    Pane pane(QSize(189, 141));
    pane.window->SetChannelIndex(15);
    // Both signals write into one list, because separate counters would not show which of them
    // came first.
    std::vector<std::string> order;
    QObject::connect(pane.window, &CChildWindow::childClicked,
                     [&](int index) { order.push_back("clicked " + std::to_string(index)); });
    QObject::connect(pane.window, &CChildWindow::childDblClicked,
                     [&](int index) { order.push_back("double " + std::to_string(index)); });

    // The sequence a double-click produces: press, release, double-click, release.
    send(pane.window, QEvent::MouseButtonPress, QPoint(40, 40));
    send(pane.window, QEvent::MouseButtonRelease, QPoint(40, 40));
    send(pane.window, QEvent::MouseButtonDblClick, QPoint(40, 40));
    send(pane.window, QEvent::MouseButtonRelease, QPoint(40, 40));
    // The last release follows a double-click event and not a press, so it adds no second
    // "clicked". Receivers of the double-click have already had one single click by then.
    EXPECT_EQ(order, (std::vector<std::string>{"clicked 15", "double 15"}));

    // A right double-click is not one.
    send(pane.window, QEvent::MouseButtonDblClick, QPoint(40, 40), Qt::RightButton);
    EXPECT_EQ(order.size(), 2u);
}

// ---------------------------------------------------------------------------
// Screenshots for a person to look at

TEST(CChildWindowScreenshots, SamplePanes)
{
    // No ShownPane is involved here, so the application object has to be created by hand before
    // the first widget.
    dvr::test::qtApp();
    QWidget area;
    area.setStyleSheet("background: black");
    area.resize(2 * 380 + 30, 284 + 20 + 141 + 30);
    std::vector<CChildWindow*> panes;
    // The new pane is a child of area, which deletes it; the returned pointer is for use within
    // this test. All panes are added before area is shown, so they appear with it.
    const auto addPane = [&](ChildWindowMode mode, QRect where) {
        const bool viewer = mode == ChildWindowMode::Viewer;
        auto* pane = new CChildWindow(viewer ? 766 : 704, 576, mode, &area);
        pane->setGeometry(where);
        panes.push_back(pane);
        return pane;
    };
    CChildWindow* live = addPane(ChildWindowMode::Viewer, QRect(10, 10, 380, 284));
    CChildWindow* noSignal = addPane(ChildWindowMode::Viewer, QRect(400, 10, 380, 284));
    CChildWindow* small = addPane(ChildWindowMode::Viewer, QRect(10, 304, 189, 141));
    CChildWindow* player = addPane(ChildWindowMode::Player, QRect(209, 304, 189, 141));
    CChildWindow* black = addPane(ChildWindowMode::Viewer, QRect(408, 304, 189, 141));
    CChildWindow* playerNoSignal = addPane(ChildWindowMode::Player, QRect(607, 304, 189, 141));
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));

    // The picture index counts from 0 and the caption's channel number from 1, so picture 2 goes
    // with channel 3, 4 with 5 and 8 with 9.
    const Planes channel3(dvr::test::makeChannelPicture(2, 704, 576));
    ASSERT_EQ(live->PutFrame(channel3.planes, channel3.strides, 704, 576), Result::Done);
    ASSERT_EQ(live->Present(caption(3, "    ENTRANCE 2024-05-01 12:34:56", 0, 3)), Result::Done);
    // This pane gets no put, so its present shows the no-signal picture it was created with.
    ASSERT_EQ(noSignal->Present(plain()), Result::Done);
    const Planes channel5(dvr::test::makeChannelPicture(4, 704, 576));
    ASSERT_EQ(small->PutFrame(channel5.planes, channel5.strides, 704, 576), Result::Done);
    ASSERT_EQ(small->Present(caption(5, "2024-05-01 12:34:56", 4, 2)), Result::Done);
    const Planes cif(dvr::test::makeChannelPicture(8, 352, 288));
    ASSERT_EQ(player->PutYV12(cif.planes, cif.strides, 352, 288), Result::Done);
    ASSERT_EQ(player->Present(caption(9, "2024-05-01 12:34:56", 1)), Result::Done);
    ASSERT_EQ(playerNoSignal->Present(plain()), Result::Done);
    (void)black; // never presented

    // Repeats the grab until a point inside the live pane, 190 across and 200 down from its
    // corner, is no longer black. Saving earlier could catch the window before its panes have been
    // painted.
    ASSERT_TRUE(processEventsUntil([&] {
        const QImage shot = area.grab().toImage();
        return channelDifference(shot.pixel(10 + 190, 10 + 200), qRgb(0, 0, 0)) > 0;
    }));
    const auto dir = dvr::test::outputDir();
    // The first file shows all panes as the widgets paint them. The two after it hold the
    // presented images of single panes at their own size, without the surrounding window.
    EXPECT_TRUE(area.grab().save(QString::fromStdString((dir / "videowindow-panes.png").string())));
    EXPECT_TRUE(live->GrabPresented().save(
        QString::fromStdString((dir / "videowindow-live.png").string())));
    EXPECT_TRUE(noSignal->GrabPresented().save(
        QString::fromStdString((dir / "videowindow-nosignal.png").string())));
}

} // namespace
