/*
 * Resizes one 8-bit plane by blending two neighbouring source rows into a row buffer and then
 * blending neighbouring samples across that row. A call checks its arguments, has Prepare build
 * the position and shuffle tables for the sizes, and then walks the requested output rows. The
 * tables stay in the object, so further bands or pictures of the same sizes reuse them. The vector
 * and plain routines round alike, which lets one row mix both.
 */
#include "media/BilinearPlaneScaler.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
// The two vector functions carry their own target attribute, so the rest of the build needs no
// SSSE3 flag; HasSsse3() must be true before either is called.
#define DVR_PLANE_SCALER_SSSE3 1
#include <tmmintrin.h>
#endif

namespace dvr {

namespace {

constexpr int kOne = 128; // weights are in 1/128
constexpr int kBlock = 16;

uint8_t mix(int a, int b, int weight)
{
    // Adding 64 rounds to nearest before the shift: a = 10, b = 20, weight 32 gives (960 + 640 +
    // 64) >> 7 = 13. The weights sum to 128, so the result cannot exceed 255.
    return static_cast<uint8_t>((a * (kOne - weight) + b * weight + kOne / 2) >> 7);
}

// Starts at `from`, so it can also finish the columns left over by the vector loop.
void blendRowPlain(const uint8_t* a, const uint8_t* b, int weight, uint8_t* out, int from,
                   int width)
{
    for (int x = from; x < width; ++x)
        out[x] = mix(a[x], b[x], weight);
}

void scaleOutputsPlain(const uint8_t* in, const BilinearPlaneScaler::Tap* taps, uint8_t* out,
                       int count)
{
    for (int x = 0; x < count; ++x) {
        const BilinearPlaneScaler::Tap t = taps[x];
        // The weight test is also a bounds rule: a tap on the last sample has weight 0, and
        // reading index + 1 there would leave the row.
        out[x] = t.weight == 0 ? in[t.index] : mix(in[t.index], in[t.index + 1], t.weight);
    }
}

#ifdef DVR_PLANE_SCALER_SSSE3
// Needs a weight of 1..127: at 0 the other factor would be 128, which a signed byte reads as -128.
// ScaleRows uses a row directly when its weight is 0.
__attribute__((target("ssse3"))) void blendRowSsse3(const uint8_t* a, const uint8_t* b, int weight,
                                                    uint8_t* out, int width)
{
    // Byte pairs (a, b) times (128 - weight, weight), rounded: (sum + 64) >> 7.
    const __m128i weights = _mm_set1_epi16(static_cast<int16_t>((weight << 8) | (kOne - weight)));
    // The multiply computes (sum * 256 + 16384) >> 15, which equals (sum + 64) >> 7. Sums reach at
    // most 255 * 128 = 32640 and so fit 16 signed bits.
    const __m128i round = _mm_set1_epi16(1 << 8);
    int x = 0;
    for (; x + kBlock <= width; x += kBlock) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        __m128i lo = _mm_maddubs_epi16(_mm_unpacklo_epi8(va, vb), weights);
        __m128i hi = _mm_maddubs_epi16(_mm_unpackhi_epi8(va, vb), weights);
        lo = _mm_mulhrs_epi16(lo, round);
        hi = _mm_mulhrs_epi16(hi, round);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
    blendRowPlain(a, b, weight, out, x, width);
}

__attribute__((target("ssse3"))) void
scaleBlockSsse3(const uint8_t* in, const BilinearPlaneScaler::Block& block, uint8_t* out)
{
    // Loads 16 bytes whatever the taps use, so only blocks that Prepare marked as vector may come
    // here.
    const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + block.base));
    const __m128i round = _mm_set1_epi16(1 << 8);
    __m128i lo =
        _mm_shuffle_epi8(source, _mm_load_si128(reinterpret_cast<const __m128i*>(block.shuffle)));
    __m128i hi = _mm_shuffle_epi8(
        source, _mm_load_si128(reinterpret_cast<const __m128i*>(block.shuffle + kBlock)));
    lo = _mm_maddubs_epi16(lo, _mm_load_si128(reinterpret_cast<const __m128i*>(block.weights)));
    hi = _mm_maddubs_epi16(
        hi, _mm_load_si128(reinterpret_cast<const __m128i*>(block.weights + kBlock)));
    lo = _mm_mulhrs_epi16(lo, round);
    hi = _mm_mulhrs_epi16(hi, round);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
}
#endif

} // namespace

bool BilinearPlaneScaler::HasSsse3()
{
#ifdef DVR_PLANE_SCALER_SSSE3
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
#else
    return false;
#endif
}

bool BilinearPlaneScaler::Handles(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    // The doubling is done in 64 bits so a large height cannot overflow. A source height of 1080
    // accepts 540 rows and refuses 539.
    return srcWidth > 0 && srcHeight > 0 && dstWidth >= srcWidth && dstHeight > 0 &&
           2 * static_cast<int64_t>(dstHeight) >= srcHeight;
}

std::vector<BilinearPlaneScaler::Tap> BilinearPlaneScaler::Taps(int srcSize, int dstSize)
{
    std::vector<Tap> taps(static_cast<size_t>(std::max(dstSize, 0)));
    if (srcSize <= 0 || dstSize <= 0)
        return taps;
    // Clamping to exactly the last sample gives it weight 0, so no tap refers to a sample behind
    // the end.
    const int64_t last = int64_t{kOne} * (srcSize - 1);
    for (int x = 0; x < dstSize; ++x) {
        // 128 * ((2x + 1) * src - dst) / (2 dst), rounded to the nearest, floored
        // for the negative positions before the first sample.
        const int64_t numerator =
            int64_t{kOne} * ((2 * int64_t{x} + 1) * srcSize - dstSize) + dstSize;
        const int64_t denominator = 2 * int64_t{dstSize};
        int64_t position = numerator / denominator;
        // Division truncates toward zero, so negative remainders need one step down. For 2 samples
        // to 4 outputs the positions are -32, 32, 96 and 160, clamped to 0, 32, 96 and 128: the
        // last is sample 1 with weight 0.
        if (numerator % denominator != 0 && numerator < 0)
            --position;
        position = std::clamp<int64_t>(position, 0, last);
        taps[static_cast<size_t>(x)] = {static_cast<int>(position / kOne),
                                        static_cast<int>(position % kOne)};
    }
    return taps;
}

void BilinearPlaneScaler::Prepare(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    if (srcWidth == m_srcWidth && srcHeight == m_srcHeight && dstWidth == m_dstWidth &&
        dstHeight == m_dstHeight)
        return;
    m_columns = Taps(srcWidth, dstWidth);
    m_rows = Taps(srcHeight, dstHeight);
    // Only whole groups of 16 get a block: a width of 100 gives 6 blocks and leaves 4 outputs to
    // the plain loop.
    m_blocks.assign(static_cast<size_t>(dstWidth / kBlock), Block{});
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        Block& block = m_blocks[b];
        const Tap* taps = m_columns.data() + b * kBlock;
        // Tap indices never decrease, so the first is the lowest of the block.
        block.base = taps[0].index;
        // The one 16-byte load must stay inside the row.
        block.vector = block.base + kBlock <= srcWidth;
        for (int k = 0; k < kBlock && block.vector; ++k) {
            const int left = taps[k].index - block.base;
            const int right = taps[k].weight == 0 ? left : left + 1;
            // Enlarging slightly can still span 17 samples. From 99 to 100, outputs 16..31 start
            // at sample 15 and the last one blends samples 30 and 31, so `right` is 16. The
            // half-filled tables are then ignored.
            if (right >= kBlock) {
                block.vector = false;
                break;
            }
            // A sample taken whole is weighted 64 + 64, as 128 does not fit a byte.
            block.shuffle[2 * k] = static_cast<uint8_t>(left);
            block.shuffle[2 * k + 1] = static_cast<uint8_t>(right);
            block.weights[2 * k] =
                static_cast<int8_t>(taps[k].weight == 0 ? kOne / 2 : kOne - taps[k].weight);
            block.weights[2 * k + 1] =
                static_cast<int8_t>(taps[k].weight == 0 ? kOne / 2 : taps[k].weight);
        }
    }
    // Source width, because rows are blended before they are widened.
    m_row.resize(static_cast<size_t>(srcWidth));
    m_srcWidth = srcWidth;
    m_srcHeight = srcHeight;
    m_dstWidth = dstWidth;
    m_dstHeight = dstHeight;
}

void BilinearPlaneScaler::ScaleRow(const uint8_t* in, uint8_t* out, bool vector) const
{
    // At equal widths each tap is its own sample with weight 0, so a copy gives the same bytes.
    if (m_dstWidth == m_srcWidth) {
        std::memcpy(out, in, static_cast<size_t>(m_dstWidth));
        return;
    }
    int done = 0;
#ifdef DVR_PLANE_SCALER_SSSE3
    if (vector) {
        for (const Block& block : m_blocks) {
            if (block.vector)
                scaleBlockSsse3(in, block, out + done);
            else
                scaleOutputsPlain(in, m_columns.data() + done, out + done, kBlock);
            done += kBlock;
        }
    }
#else
    (void)vector;
#endif
    // Finishes the outputs behind the last block, or makes the whole row when `done` is still 0.
    scaleOutputsPlain(in, m_columns.data() + done, out + done, m_dstWidth - done);
}

bool BilinearPlaneScaler::Scale(const uint8_t* src, int srcStride, int srcWidth, int srcHeight,
                                uint8_t* dst, int dstStride, int dstWidth, int dstHeight,
                                PlaneScalerKernel kernel)
{
    return ScaleRows(src, srcStride, srcWidth, srcHeight, dst, dstStride, dstWidth, dstHeight, 0,
                     dstHeight, kernel);
}

bool BilinearPlaneScaler::ScaleRows(const uint8_t* src, int srcStride, int srcWidth, int srcHeight,
                                    uint8_t* dst, int dstStride, int dstWidth, int dstHeight,
                                    int firstRow, int rowCount, PlaneScalerKernel kernel)
{
    // Comparing with dstHeight - firstRow avoids overflow in firstRow + rowCount; firstRow is
    // known to be non-negative by then.
    if (!src || !dst || !Handles(srcWidth, srcHeight, dstWidth, dstHeight) ||
        srcStride < srcWidth || dstStride < dstWidth || firstRow < 0 || rowCount <= 0 ||
        rowCount > dstHeight - firstRow)
        return false;
    Prepare(srcWidth, srcHeight, dstWidth, dstHeight);
    const bool vector = kernel == PlaneScalerKernel::Ssse3 && HasSsse3();
    for (int y = firstRow; y < firstRow + rowCount; ++y) {
        const Tap row = m_rows[static_cast<size_t>(y)];
        const uint8_t* in = src + static_cast<ptrdiff_t>(row.index) * srcStride;
        // The last source row always comes with weight 0, so `next` stays within the picture.
        if (row.weight != 0) {
            const uint8_t* next = in + srcStride;
#ifdef DVR_PLANE_SCALER_SSSE3
            if (vector)
                blendRowSsse3(in, next, row.weight, m_row.data(), srcWidth);
            else
#endif
                blendRowPlain(in, next, row.weight, m_row.data(), 0, srcWidth);
            in = m_row.data();
        }
        // `y` counts in the full output, while `dst` points at the band's first row.
        ScaleRow(in, dst + static_cast<ptrdiff_t>(y - firstRow) * dstStride, vector);
    }
    return true;
}

} // namespace dvr
