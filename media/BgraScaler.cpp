#include "media/BgraScaler.h"

#include "media/CH264StreamHeaderManager.h"

#include <cstddef>
#include <cstring>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace dvr {

namespace {

// Room behind the scratch rows for what the colour conversion writes past them.
constexpr size_t kRowSlack = 256;

} // namespace

void BgraScaler::ContextDeleter::operator()(SwsContext* context) const
{
    sws_freeContext(context);
}

BgraScaler::BgraScaler() = default;
BgraScaler::~BgraScaler() = default;

SwsContext* BgraScaler::ContextFor(Context& context, Sizes& built, const Sizes& sizes,
                                   int srcFormat)
{
    // Not FFmpeg's sws_getCachedContext: that compares the flags a context
    // ended up with, which FFmpeg changes for an odd destination width (full
    // chroma interpolation), and so rebuilt the context for every picture of
    // a pane of odd width.
    if (context && built == sizes)
        return context.get();
    context.reset(sws_getContext(
        sizes.srcWidth, sizes.srcHeight, static_cast<AVPixelFormat>(srcFormat), sizes.dstWidth,
        sizes.dstHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    built = context ? sizes : Sizes{};
    ++m_contextsBuilt;
    return context.get();
}

bool BgraScaler::ScaleYuv420(const uint8_t* const planes[3], const int strides[3], int srcWidth,
                             int srcHeight, uint8_t* dst, int dstStride, int dstWidth,
                             int dstHeight)
{
    if (!dst || dstWidth <= 0 || dstHeight <= 0 || dstStride < dstWidth * 4)
        return false;
    // FFmpeg reads four plane pointers and strides.
    const uint8_t* const src[4] = {planes[0], planes[1], planes[2], nullptr};
    const int srcStrides[4] = {strides[0], strides[1], strides[2], 0};
    SwsContext* context = ContextFor(
        m_yuvContext, m_yuvSizes, {srcWidth, srcHeight, dstWidth, dstHeight}, AV_PIX_FMT_YUV420P);
    if (!context)
        return false;
    if (dstWidth == srcWidth && dstHeight == srcHeight)
        return ConvertSameSize(context, src, srcStrides, dst, dstStride, dstWidth, dstHeight);
    uint8_t* const dstPlanes[4] = {dst, nullptr, nullptr, nullptr};
    const int dstStrides[4] = {dstStride, 0, 0, 0};
    return sws_scale(context, src, srcStrides, 0, srcHeight, dstPlanes, dstStrides) == dstHeight;
}

bool BgraScaler::ConvertSameSize(SwsContext* colour, const uint8_t* const planes[4],
                                 const int strides[4], uint8_t* dst, int dstStride, int width,
                                 int height)
{
    // FFmpeg's vector colour conversion writes whole groups of pixels, up to
    // 16 past the end of a row that is no multiple of 16. Past a row lies the
    // next one, converted after it; past the picture's last rows lies memory
    // that is not ours: those rows (two, which share a chroma row, or the one
    // of an odd height) are converted into a scratch image first.
    const int rows = height % 2 == 0 ? 2 : 1;
    const int direct = height - rows;
    uint8_t* const dstPlanes[4] = {dst, nullptr, nullptr, nullptr};
    const int dstStrides[4] = {dstStride, 0, 0, 0};
    if (direct > 0 && sws_scale(colour, planes, strides, 0, direct, dstPlanes, dstStrides) <= 0)
        return false;
    // The conversion also reads whole groups (up to 7 luma and 3 chroma
    // samples past a row that is no multiple of 8), which past the last rows
    // of a plane is not the picture's memory either: the tail's source rows
    // are read from padded copies, as a slice of its own from row 0.
    const int rowBytes = width * 4;
    const int chromaRows = ((height - 1) >> 1) - (direct >> 1) + 1;
    const int planeRows[3] = {rows, chromaRows, chromaRows};
    const int planeWidths[3] = {width, (width + 1) >> 1, (width + 1) >> 1};
    const int planeFirst[3] = {direct, direct >> 1, direct >> 1};
    const int tailStride = (width + static_cast<int>(kRowSlack)) & ~63;
    m_tailSource.assign(static_cast<size_t>(tailStride) *
                            static_cast<size_t>(planeRows[0] + planeRows[1] + planeRows[2]),
                        0);
    const uint8_t* tailPlanes[4] = {nullptr, nullptr, nullptr, nullptr};
    const int tailStrides[4] = {tailStride, tailStride, tailStride, 0};
    uint8_t* copy = m_tailSource.data();
    for (int plane = 0; plane < 3; ++plane) {
        tailPlanes[plane] = copy;
        for (int row = 0; row < planeRows[plane]; ++row, copy += tailStride)
            std::memcpy(copy,
                        planes[plane] +
                            static_cast<ptrdiff_t>(planeFirst[plane] + row) * strides[plane],
                        static_cast<size_t>(planeWidths[plane]));
    }
    m_tailRows.resize(static_cast<size_t>(rowBytes) * static_cast<size_t>(rows) + kRowSlack);
    uint8_t* const scratch[4] = {m_tailRows.data(), nullptr, nullptr, nullptr};
    const int scratchStrides[4] = {rowBytes, 0, 0, 0};
    if (sws_scale(colour, tailPlanes, tailStrides, 0, rows, scratch, scratchStrides) <= 0)
        return false;
    for (int row = 0; row < rows; ++row)
        std::memcpy(dst + static_cast<ptrdiff_t>(direct + row) * dstStride,
                    m_tailRows.data() + static_cast<ptrdiff_t>(row) * rowBytes,
                    static_cast<size_t>(rowBytes));
    return true;
}

bool BgraScaler::ScaleBgra(const uint8_t* src, int srcStride, int srcWidth, int srcHeight,
                           uint8_t* dst, int dstStride, int dstWidth, int dstHeight)
{
    if (!src || !dst || srcWidth <= 0 || srcHeight <= 0 || srcStride < srcWidth * 4 ||
        dstWidth <= 0 || dstHeight <= 0 || dstStride < dstWidth * 4)
        return false;
    SwsContext* context = ContextFor(m_bgraContext, m_bgraSizes,
                                     {srcWidth, srcHeight, dstWidth, dstHeight}, AV_PIX_FMT_BGRA);
    if (!context)
        return false;
    const uint8_t* const srcPlanes[4] = {src, nullptr, nullptr, nullptr};
    const int srcStrides[4] = {srcStride, 0, 0, 0};
    uint8_t* const dstPlanes[4] = {dst, nullptr, nullptr, nullptr};
    const int dstStrides[4] = {dstStride, 0, 0, 0};
    return sws_scale(context, srcPlanes, srcStrides, 0, srcHeight, dstPlanes, dstStrides) ==
           dstHeight;
}

bool IsYuv420Picture(const uint8_t* const planes[3], const int strides[3], int width, int height)
{
    if (!planes || !strides || !CH264StreamHeaderManager::IsValidPictureSize(width, height))
        return false;
    const int chromaWidth = (width + 1) / 2;
    return planes[0] && planes[1] && planes[2] && strides[0] >= width &&
           strides[1] >= chromaWidth && strides[2] >= chromaWidth;
}

} // namespace dvr
