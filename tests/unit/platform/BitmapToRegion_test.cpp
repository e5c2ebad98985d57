// Window shaping from mask pictures: which pixels end up inside the region.

#include "platform/ui/BitmapToRegion.h"

#include "tests/fixtures/QtTestApp.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Builds mask pictures, turns them into regions with BitmapToRegion and compares each result with
// a reference taken straight from the picture's pixels. The references are a point-by-point lookup
// and a region put together from single pixels. White stands for "outside" in the masks and is
// mostly passed as both the transparent colour and the tolerance. The last test applies such a
// mask to a real widget and reads the widget's mask back.
const QRgb White = qRgb(255, 255, 255);

// A mask from text rows: '#' black (inside), '.' white (outside).
QImage maskFromRows(const std::vector<std::string>& rows)
{
    // The first row sets the width, so the list must not be empty and no row may be shorter than
    // the first: rows[y][x] is read up to that width.
    QImage image(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()),
                 QImage::Format_RGB32);
    // Every pixel has to be written, because a QImage made from a size starts with undefined
    // contents.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, rows[y][x] == '#' ? qRgb(0, 0, 0) : White);
    return image;
}

// Every pixel of the picture: inside the region exactly when it is not white.
void expectCoversNonWhite(const QRegion& region, const QImage& image)
{
    // The ASSERT leaves only this helper at the first wrong pixel; the calling test carries on.
    // image.pixel() reports RGB32 pixels as opaque, which is why they can be compared directly
    // with White.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(region.contains(QPoint(x, y)), image.pixel(x, y) != White)
                << "pixel " << x << "," << y;
    // The loop above cannot see what lies outside the picture. These two strips, 10 pixels wide,
    // check the space to the right and below, with the corner in both.
    EXPECT_FALSE(region.intersects(QRect(image.width(), 0, 10, image.height() + 10)));
    EXPECT_FALSE(region.intersects(QRect(0, image.height(), image.width() + 10, 10)));
}

// The same region made the slow way, one pixel at a time.
QRegion pixelByPixel(const QImage& image)
{
    // Adding 1 x 1 rectangles needs no run detection, so a mistake in finding runs cannot show up
    // here as well.
    QRegion region;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != White)
                region += QRect(x, y, 1, 1);
    return region;
}

TEST(BitmapToRegion, ShapesOfSmallMasks)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
    };
    // The shapes vary how runs begin and end: at the picture's edge or inside it, twice in one
    // row, repeated over equal rows, and after rows with no run at all.
    const std::vector<Case> cases = {
        {"corners cut",
         {"..####..", ".######.", "########", "########", ".######.", "..####.."}},
        {"all black", {"#####", "#####", "#####"}},
        {"gap in the middle of a row", {"######", "##..##", "######"}},
        {"single pixels", {"#...#", ".....", "..#..", "#...#"}},
        {"rows repeat, then change", {"#..#", "#..#", "#..#", "####", "####", "...."}},
        {"empty first rows", {"....", "....", ".##.", ".##."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage mask = maskFromRows(c.rows);
        const QRegion region = BitmapToRegion(mask, White, White);
        expectCoversNonWhite(region, mask);
        // The region behaves as a proper region in further operations.
        EXPECT_TRUE(region.xored(pixelByPixel(mask)).isEmpty());
    }
}

TEST(BitmapToRegion, AllWhiteGivesEmptyRegionAllBlackTheRectangle)
{
    QImage white(30, 20, QImage::Format_RGB32);
    white.fill(White);
    EXPECT_TRUE(BitmapToRegion(white, White, White).isEmpty());

    QImage black(30, 20, QImage::Format_RGB32);
    black.fill(Qt::black);
    const QRegion full = BitmapToRegion(black, White, White);
    EXPECT_EQ(full, QRegion(0, 0, 30, 20));
}

TEST(BitmapToRegion, NullPictureGivesNoRegion)
{
    EXPECT_TRUE(BitmapToRegion(QImage(), White, White).isEmpty());
}

TEST(BitmapToRegion, ToleranceWidensTheTransparentColours)
{
    // The transparent colour is the lower bound of each channel, and that colour plus the
    // tolerance, capped at 255, is the upper bound. A pixel is cut only if all three channels lie
    // within their bounds.
    struct Case {
        QRgb transparent;
        QRgb tolerance;
        QRgb pixel;
        bool inside;
    };
    // With 250 and tolerance 5 the range is 250 to 255: (252, 255, 250) is cut, while red 249 is
    // one too low and stays inside. In the last case green reaches 20 + 250 = 270, capped to 255,
    // so a green of 255 is still cut.
    const std::vector<Case> cases = {
        {White, White, qRgb(255, 255, 255), false},
        {White, White, qRgb(254, 255, 255), true}, // only pure white is cut with white/white
        {White, White, qRgb(255, 255, 254), true},
        {qRgb(250, 250, 250), qRgb(5, 5, 5), qRgb(252, 255, 250), false},
        {qRgb(250, 250, 250), qRgb(5, 5, 5), qRgb(249, 255, 250), true},
        {qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0), false},
        {qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 1), true},
        {qRgb(10, 20, 30), qRgb(0, 250, 0), qRgb(10, 255, 30), false}, // capped at 255
    };
    for (const Case& c : cases) {
        // Only the middle pixel is checked. Its black neighbours are inside in some cases and cut
        // in those where black itself is the transparent colour.
        QImage image(3, 1, QImage::Format_RGB32);
        image.fill(Qt::black);
        image.setPixel(1, 0, c.pixel);
        const QRegion region = BitmapToRegion(image, c.transparent, c.tolerance);
        EXPECT_EQ(region.contains(QPoint(1, 0)), c.inside)
            << std::hex << c.transparent << " " << c.tolerance << " " << c.pixel;
    }
}

TEST(BitmapToRegion, LargeMaskWithManyRunsCoversEveryPixel)
{
    // Far more than a few thousand runs, in an irregular pattern.
    QImage mask(320, 240, QImage::Format_RGB32);
    // A fixed start value gives the same pattern on every run, so a failing pixel can be found
    // again.
    std::uint32_t state = 12345;
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            // Unsigned arithmetic wraps at 32 bits by definition. The next step uses the upper
            // half, because the low bits of such a generator repeat after short periods.
            state = state * 1103515245u + 12345u;
            mask.setPixel(x, y, (state >> 16) % 3 == 0 ? White : qRgb(20, 20, 20));
        }
    }
    const QRegion region = BitmapToRegion(mask, White, White);
    expectCoversNonWhite(region, mask);
    // Confirms that the pattern really is broken up. With about a third of the pixels white, a row
    // of 320 holds roughly 320 x 1/3 x 2/3 = 71 runs, or about 17000 over 240 rows.
    EXPECT_GT(region.rectCount(), 10000);
    // xored() keeps the pixels that belong to exactly one of the two regions, so an empty result
    // means both cover the same pixels.
    EXPECT_TRUE(region.xored(pixelByPixel(mask)).isEmpty());
}

TEST(BitmapToRegion, ReadsPicturesOfOtherFormats)
{
    const QImage mask = maskFromRows({".##.", "####", ".##."});
    for (const QImage::Format format :
         {QImage::Format_RGB888, QImage::Format_ARGB32, QImage::Format_Indexed8}) {
        // The result is checked against the mask from before the conversion, so the pixel format
        // must not change the outline.
        const QImage converted = mask.convertToFormat(format);
        expectCoversNonWhite(BitmapToRegion(converted, White, White), mask);
    }
}

TEST(ApplyWindowRegion, ShapesTheWindowAndRefusesAnEmptyOutline)
{
    // A QWidget can only be created once the application object exists.
    dvr::test::qtApp();
    QWidget window;
    window.resize(8, 6);
    const QImage mask = maskFromRows(
        {"..####..", ".######.", "########", "########", ".######.", "..####.."});
    ASSERT_TRUE(ApplyWindowRegion(&window, mask));
    EXPECT_TRUE(window.mask().xored(pixelByPixel(mask)).isEmpty());

    // A mask with nothing inside would make the window vanish: keep the last one.
    QImage white(8, 6, QImage::Format_RGB32);
    white.fill(White);
    EXPECT_FALSE(ApplyWindowRegion(&window, white));
    EXPECT_FALSE(ApplyWindowRegion(&window, QImage()));
    // Both refused calls must have left the first outline in place.
    EXPECT_TRUE(window.mask().xored(pixelByPixel(mask)).isEmpty());
    EXPECT_FALSE(ApplyWindowRegion(nullptr, mask));
}

} // namespace
