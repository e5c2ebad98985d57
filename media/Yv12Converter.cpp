#include "media/Yv12Converter.h"

#include <xvid.h>

#include <cstring>
#include <mutex>

namespace dvr {

namespace {

std::once_flag g_initOnce;
bool g_initialised = false; // written once under g_initOnce

void InitialiseXvid()
{
    xvid_gbl_init_t init{};
    init.version = XVID_VERSION;
    g_initialised = xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr) >= 0;
}

void CopyPlane(const uint8_t* src, int srcStride, int width, int height, uint8_t* dst)
{
    for (int row = 0; row < height; ++row)
        std::memcpy(dst + static_cast<size_t>(row) * width,
                    src + static_cast<size_t>(row) * srcStride, static_cast<size_t>(width));
}

} // namespace

Yv12Converter::Yv12Converter()
{
    std::call_once(g_initOnce, InitialiseXvid);
}

bool Yv12Converter::IsAvailable()
{
    std::call_once(g_initOnce, InitialiseXvid);
    return g_initialised;
}

bool Yv12Converter::Convert(const uint8_t* const planes[3], const int strides[3], int width,
                            int height, uint8_t* dst, int dstStride)
{
    const int evenWidth = width & ~1;
    const int evenHeight = height & ~1;
    if (!IsAvailable() || !dst || evenWidth <= 0 || evenHeight <= 0 || dstStride < evenWidth * 4)
        return false;

    const int chromaWidth = evenWidth / 2;
    const int chromaHeight = evenHeight / 2;
    const size_t lumaBytes = static_cast<size_t>(evenWidth) * evenHeight;
    const size_t chromaBytes = static_cast<size_t>(chromaWidth) * chromaHeight;
    m_packed.resize(lumaBytes + 2 * chromaBytes);
    uint8_t* y = m_packed.data();
    uint8_t* v = y + lumaBytes;
    uint8_t* u = v + chromaBytes;
    CopyPlane(planes[0], strides[0], evenWidth, evenHeight, y);
    CopyPlane(planes[2], strides[2], chromaWidth, chromaHeight, v);
    CopyPlane(planes[1], strides[1], chromaWidth, chromaHeight, u);

    xvid_gbl_convert_t convert{};
    convert.version = XVID_VERSION;
    convert.input.csp = XVID_CSP_YV12;
    convert.input.plane[0] = m_packed.data();
    convert.input.stride[0] = evenWidth;
    convert.output.csp = XVID_CSP_BGRA;
    convert.output.plane[0] = dst;
    convert.output.stride[0] = dstStride;
    convert.width = evenWidth;
    convert.height = evenHeight;
    convert.interlacing = 0;
    if (xvid_global(nullptr, XVID_GBL_CONVERT, &convert, nullptr) < 0)
        return false;

    for (int row = 0; row < evenHeight; ++row) {
        uint8_t* pixel = dst + static_cast<size_t>(row) * dstStride;
        for (int x = 0; x < evenWidth; ++x)
            pixel[4 * x + 3] = 0xFF;
    }
    return true;
}

} // namespace dvr
