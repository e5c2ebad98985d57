#include "media/Yv12Converter.h"

#include <xvid.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dvr {

namespace {

// Rows converted per xvidcore call. xvidcore converts two rows at a time from
// one chroma row and never looks at other rows, so a picture converted in
// bands of an even number of rows comes out as it does whole; a band keeps
// the gathered planes and the BGRA rows it writes in the processor's cache
// for the alpha pass that follows.
constexpr int kBandRows = 8;
// xvidcore writes past the rows of narrower pictures.
constexpr int kMinWidth = 16;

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

// Sets the alpha byte (every fourth, from byte 3) of `pixels` BGRA pixels.
void SetOpaque(uint8_t* row, int pixels)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= pixels; x += 4) {
        auto* p = reinterpret_cast<__m128i*>(row + 4 * static_cast<size_t>(x));
        _mm_storeu_si128(p, _mm_or_si128(_mm_loadu_si128(p), alpha));
    }
#endif
    for (; x < pixels; ++x)
        row[4 * static_cast<size_t>(x) + 3] = 0xFF;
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
    if (!IsAvailable() || !dst || evenWidth < kMinWidth || evenHeight <= 0 ||
        dstStride < evenWidth * 4)
        return false;

    const int chromaWidth = evenWidth / 2;
    const int bandRows = std::min(kBandRows, evenHeight);
    const size_t lumaBytes = static_cast<size_t>(evenWidth) * bandRows;
    const size_t chromaBytes = static_cast<size_t>(chromaWidth) * (bandRows / 2);
    if (m_packed.size() < lumaBytes + 2 * chromaBytes)
        m_packed.resize(lumaBytes + 2 * chromaBytes);
    // xvidcore's vector conversion runs whole rows of a width that is no
    // multiple of 16 when the target's rows have room for the next multiple
    // of 16 pixels, and then walks far outside both pictures. Such rows are
    // converted into a band of rows exactly as long as the picture and copied.
    const bool viaBand = evenWidth % 16 != 0 && dstStride != evenWidth * 4;
    if (viaBand && m_band.size() < static_cast<size_t>(evenWidth) * 4 * bandRows)
        m_band.resize(static_cast<size_t>(evenWidth) * 4 * bandRows);

    for (int top = 0; top < evenHeight; top += bandRows) {
        const int rows = std::min(bandRows, evenHeight - top);
        const size_t bandLuma = static_cast<size_t>(evenWidth) * rows;
        const size_t bandChroma = static_cast<size_t>(chromaWidth) * (rows / 2);
        // One contiguous YV12 block (luma rows `evenWidth` bytes apart, then V,
        // then U): the only input layout xvidcore's conversion takes.
        uint8_t* y = m_packed.data();
        uint8_t* v = y + bandLuma;
        uint8_t* u = v + bandChroma;
        CopyPlane(planes[0] + static_cast<size_t>(top) * strides[0], strides[0], evenWidth, rows,
                  y);
        CopyPlane(planes[2] + static_cast<size_t>(top / 2) * strides[2], strides[2], chromaWidth,
                  rows / 2, v);
        CopyPlane(planes[1] + static_cast<size_t>(top / 2) * strides[1], strides[1], chromaWidth,
                  rows / 2, u);

        uint8_t* const target = dst + static_cast<size_t>(top) * dstStride;
        uint8_t* out = target;
        int outStride = dstStride;
        if (viaBand) {
            out = m_band.data();
            outStride = evenWidth * 4;
        }
        xvid_gbl_convert_t convert{};
        convert.version = XVID_VERSION;
        convert.input.csp = XVID_CSP_YV12;
        convert.input.plane[0] = y;
        convert.input.stride[0] = evenWidth;
        convert.output.csp = XVID_CSP_BGRA;
        convert.output.plane[0] = out;
        convert.output.stride[0] = outStride;
        convert.width = evenWidth;
        convert.height = rows;
        convert.interlacing = 0;
        if (xvid_global(nullptr, XVID_GBL_CONVERT, &convert, nullptr) < 0)
            return false;
        // xvidcore leaves alpha 0.
        for (int row = 0; row < rows; ++row) {
            uint8_t* line = out + static_cast<size_t>(row) * outStride;
            SetOpaque(line, evenWidth);
            if (viaBand)
                std::memcpy(target + static_cast<size_t>(row) * dstStride, line,
                            static_cast<size_t>(evenWidth) * 4);
        }
    }
    return true;
}

} // namespace dvr
