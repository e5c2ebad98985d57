#include "media/BgraScaler.h"

#include "media/CH264StreamHeaderManager.h"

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
                          int dstWidth, int dstHeight)
{
    SwsContext* updated =
        sws_getCachedContext(context.release(), srcWidth, srcHeight, srcFormat, dstWidth, dstHeight,
                             AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    context.reset(updated);
    return updated;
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
    SwsContext* context =
        CachedContext(m_yuvContext, srcWidth, srcHeight, AV_PIX_FMT_YUV420P, dstWidth, dstHeight);
    if (!context)
        return false;
    uint8_t* const dstPlanes[4] = {dst, nullptr, nullptr, nullptr};
    const int dstStrides[4] = {dstStride, 0, 0, 0};
    return sws_scale(context, planes, strides, 0, srcHeight, dstPlanes, dstStrides) == dstHeight;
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
