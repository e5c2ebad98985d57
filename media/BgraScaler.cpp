#include "media/BgraScaler.h"

#include "media/CH264StreamHeaderManager.h"

#include <algorithm>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace dvr {

namespace {

// Gets the cached context for these parameters into `context` (FFmpeg frees
// and rebuilds it when a parameter differs); null when FFmpeg refuses them.
template <typename Holder>
SwsContext* CachedContext(Holder& context, int srcWidth, int srcHeight, AVPixelFormat srcFormat,
                          int dstWidth, int dstHeight, AVPixelFormat dstFormat = AV_PIX_FMT_BGRA)
{
    SwsContext* updated =
        sws_getCachedContext(context.release(), srcWidth, srcHeight, srcFormat, dstWidth, dstHeight,
                             dstFormat, SWS_BILINEAR, nullptr, nullptr, nullptr);
    context.reset(updated);
    return updated;
}

// Rows of the intermediate planes start on this boundary, as FFmpeg's vector
// code prefers.
constexpr size_t kPlaneAlign = 64;
// Rows of a band of our own scaling: its YUV 4:2:2 rows stay in the cache.
constexpr int kBandRows = 32;

size_t alignUp(size_t n)
{
    return (n + kPlaneAlign - 1) & ~(kPlaneAlign - 1);
}

} // namespace

void BgraScaler::ContextDeleter::operator()(SwsContext* context) const
{
    sws_freeContext(context);
}

BgraScaler::BgraScaler() = default;
BgraScaler::~BgraScaler() = default;

bool BgraScaler::ScaleYuv420(const uint8_t* const planes[3], const int strides[3], int srcWidth,
                             int srcHeight, uint8_t* dst, int dstStride, int dstWidth,
                             int dstHeight)
{
    if (!dst || dstWidth <= 0 || dstHeight <= 0 || dstStride < dstWidth * 4)
        return false;
    // FFmpeg reads four plane pointers and strides.
    const uint8_t* const src[4] = {planes[0], planes[1], planes[2], nullptr};
    const int srcStrides[4] = {strides[0], strides[1], strides[2], 0};
    const bool twoSteps = dstWidth % 2 == 0 && (dstWidth != srcWidth || dstHeight != srcHeight);
    if (!twoSteps) {
        SwsContext* context = CachedContext(m_yuvContext, srcWidth, srcHeight, AV_PIX_FMT_YUV420P,
                                            dstWidth, dstHeight);
        if (!context)
            return false;
        uint8_t* const dstPlanes[4] = {dst, nullptr, nullptr, nullptr};
        const int dstStrides[4] = {dstStride, 0, 0, 0};
        return sws_scale(context, src, srcStrides, 0, srcHeight, dstPlanes, dstStrides) ==
               dstHeight;
    }
    SwsContext* colour = CachedContext(m_colourContext, dstWidth, dstHeight, AV_PIX_FMT_YUV422P,
                                       dstWidth, dstHeight);
    if (!colour)
        return false;
    const int chromaWidth = (srcWidth + 1) / 2;
    const int chromaHeight = (srcHeight + 1) / 2;
    const bool ownScaling =
        BilinearPlaneScaler::HasSsse3() &&
        BilinearPlaneScaler::Handles(srcWidth, srcHeight, dstWidth, dstHeight) &&
        BilinearPlaneScaler::Handles(chromaWidth, chromaHeight, dstWidth / 2, dstHeight);
    // Our scaling goes band by band, each converted while it is in the cache;
    // FFmpeg's takes the whole picture.
    const int bandRows = ownScaling ? std::min(kBandRows, dstHeight) : dstHeight;
    const size_t lumaStride = alignUp(static_cast<size_t>(dstWidth));
    const size_t chromaStride = alignUp(static_cast<size_t>(dstWidth / 2));
    const size_t rows = static_cast<size_t>(bandRows);
    m_yuv422.resize(lumaStride * rows + 2 * chromaStride * rows + kPlaneAlign);
    const size_t misalign = reinterpret_cast<uintptr_t>(m_yuv422.data()) % kPlaneAlign;
    uint8_t* const y = m_yuv422.data() + (misalign ? kPlaneAlign - misalign : 0);
    uint8_t* const mid[4] = {y, y + lumaStride * rows, y + (lumaStride + chromaStride) * rows,
                             nullptr};
    const int midStrides[4] = {static_cast<int>(lumaStride), static_cast<int>(chromaStride),
                               static_cast<int>(chromaStride), 0};
    uint8_t* const dstPlanes[4] = {dst, nullptr, nullptr, nullptr};
    const int dstStrides[4] = {dstStride, 0, 0, 0};
    if (!ownScaling) {
        SwsContext* scaling = CachedContext(m_yuvContext, srcWidth, srcHeight, AV_PIX_FMT_YUV420P,
                                            dstWidth, dstHeight, AV_PIX_FMT_YUV422P);
        return scaling &&
               sws_scale(scaling, src, srcStrides, 0, srcHeight, mid, midStrides) == dstHeight &&
               sws_scale(colour, mid, midStrides, 0, dstHeight, dstPlanes, dstStrides) == dstHeight;
    }
    for (int first = 0; first < dstHeight; first += bandRows) {
        const int count = std::min(bandRows, dstHeight - first);
        if (!m_lumaScaler.ScaleRows(src[0], srcStrides[0], srcWidth, srcHeight, mid[0],
                                    midStrides[0], dstWidth, dstHeight, first, count))
            return false;
        for (int plane = 1; plane < 3; ++plane)
            if (!m_chromaScaler.ScaleRows(src[plane], srcStrides[plane], chromaWidth, chromaHeight,
                                          mid[plane], midStrides[plane], dstWidth / 2, dstHeight,
                                          first, count))
                return false;
        // The colour conversion writes the band's rows of the whole picture.
        if (sws_scale(colour, mid, midStrides, first, count, dstPlanes, dstStrides) <= 0)
            return false;
    }
    return true;
}

bool BgraScaler::ScaleBgra(const uint8_t* src, int srcStride, int srcWidth, int srcHeight,
                           uint8_t* dst, int dstStride, int dstWidth, int dstHeight)
{
    if (!src || !dst || srcWidth <= 0 || srcHeight <= 0 || srcStride < srcWidth * 4 ||
        dstWidth <= 0 || dstHeight <= 0 || dstStride < dstWidth * 4)
        return false;
    SwsContext* context =
        CachedContext(m_bgraContext, srcWidth, srcHeight, AV_PIX_FMT_BGRA, dstWidth, dstHeight);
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
