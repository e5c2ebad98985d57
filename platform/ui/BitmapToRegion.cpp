/*
 * Turns a picture into the region of its non-transparent pixels, and can shape a window with it.
 * Each row is scanned into horizontal runs, neighbouring rows with equal runs grow into taller
 * rectangles, and QRegion receives the finished list.
 */
#include "platform/ui/BitmapToRegion.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

struct Run {
    int left;
    int right; // exclusive

    bool operator==(const Run&) const = default;
};

// Bounds for red, green and blue, both inclusive. One channel outside its bounds is enough to make
// a pixel opaque.
struct Limits {
    int low[3];
    int high[3];

    bool transparent(QRgb pixel) const
    {
        const int c[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
        for (int i = 0; i < 3; ++i) {
            if (c[i] < low[i] || c[i] > high[i])
                return false;
        }
        return true;
    }
};

void scanRow(const QRgb* row, int width, const Limits& limits, std::vector<Run>& runs)
{
    runs.clear();
    int x = 0;
    while (x < width) {
        // Skips a transparent stretch, then measures the opaque one after it. Opaque pixels at 1,
        // 2 and 4 in a row of five give the runs {1, 3} and {4, 5}.
        while (x < width && limits.transparent(row[x]))
            ++x;
        const int start = x;
        while (x < width && !limits.transparent(row[x]))
            ++x;
        if (x > start)
            runs.push_back({start, x});
    }
}

} // namespace

QRegion BitmapToRegion(const QImage& bitmap, QRgb transparent, QRgb tolerance)
{
    if (bitmap.isNull())
        return {};
    // Only colour decides: this format has no alpha, and it lets each row be read as QRgb values.
    const QImage pixels = bitmap.convertToFormat(QImage::Format_RGB32);
    Limits limits{};
    const int low[3] = {qRed(transparent), qGreen(transparent), qBlue(transparent)};
    const int add[3] = {qRed(tolerance), qGreen(tolerance), qBlue(tolerance)};
    for (int i = 0; i < 3; ++i) {
        limits.low[i] = low[i];
        limits.high[i] = std::min(255, low[i] + add[i]);
    }

    // One band of rectangles per run of rows with the same runs. The bands
    // come out sorted top to bottom and left to right without overlap, which
    // is the form QRegion keeps internally, so the region is built in one go.
    std::vector<QRect> rects;
    std::vector<Run> previous;
    std::vector<Run> current;
    std::size_t bandStart = 0;
    const int width = pixels.width();
    for (int y = 0; y < pixels.height(); ++y) {
        scanRow(reinterpret_cast<const QRgb*>(pixels.constScanLine(y)), width, limits, current);
        if (y > 0 && !current.empty() && current == previous) {
            // Stretches the newest band down to this row. Rows 4 to 6 with the same two runs end
            // as two rectangles of height 3.
            for (std::size_t i = bandStart; i < rects.size(); ++i)
                rects[i].setBottom(y);
        } else {
            // Marks where the new band starts, so that later rows stretch its rectangles and leave
            // the finished ones alone.
            bandStart = rects.size();
            for (const Run& run : current)
                rects.emplace_back(run.left, y, run.right - run.left, 1);
        }
        // Swapping keeps both buffers allocated; scanRow() clears the old one before it fills it.
        std::swap(previous, current);
    }
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

bool ApplyWindowRegion(QWidget* window, const QImage& mask, QRgb transparent)
{
    if (!window)
        return false;
    const QRegion region = BitmapToRegion(mask, transparent, transparent);
    if (region.isEmpty())
        return false;
    window->setMask(region);
    return true;
}
