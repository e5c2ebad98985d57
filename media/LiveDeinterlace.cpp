/*
 * Smooths interlaced pictures of three planes, the second and third at half width and height: even
 * lines are copied and odd lines are replaced by a vertical five-line filter. LiveDeinterlace()
 * checks the whole request before it writes a byte, then handles the planes one after another. The
 * AVX2 path and the plain loop compute the same integer formula, so the kernel choice affects
 * speed and not the picture. The filter reads source lines only, which is why source and
 * destination must not share memory.
 */
#include "media/LiveDeinterlace.h"

#include "media/CpuFeatures.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>

#if defined(__x86_64__) || defined(__i386__)
#define DVR_LIVE_DEINTERLACE_AVX2 1
#include <immintrin.h>
#endif

namespace dvr {

namespace {

struct PlaneSize {
    int width;
    int height;
};

PlaneSize planeSize(int plane, int width, int height)
{
    return plane == 0 ? PlaneSize{width, height} : PlaneSize{width / 2, height / 2};
}

// Bytes from a plane's first byte to one past its last.
size_t planeSpan(int stride, PlaneSize size)
{
    // The last line counts only its width, as the padding after it need not exist: stride 8, width
    // 4 and height 3 give 8 * 2 + 4 = 20 bytes. The height must be at least 1.
    return static_cast<size_t>(stride) * static_cast<size_t>(size.height - 1) +
           static_cast<size_t>(size.width);
}

bool overlaps(const uint8_t* a, size_t aSpan, const uint8_t* b, size_t bSpan)
{
    // std::less orders pointers into unrelated buffers, where a plain < has no specified result.
    // The ranges are half-open, so buffers that merely touch do not overlap.
    const std::less<const uint8_t*> before;
    return before(a, b + bSpan) && before(b, a + aSpan);
}

void filterLine(uint8_t* out, const uint8_t* m2, const uint8_t* m1, const uint8_t* centre,
                const uint8_t* p1, const uint8_t* p2, int from, int width)
{
    // Sums stay within -510..2550, so 16-bit lanes hold them.
    for (int x = from; x < width; ++x) {
        const auto sum =
            static_cast<int16_t>(-m2[x] + 4 * m1[x] + 2 * centre[x] + 4 * p1[x] - p2[x] + 4);
        const auto value = static_cast<int16_t>(sum >> 3);
        // The negative outer weights can push the result out of range: outer lines of 255 around
        // black give -64, which becomes 0, and the opposite case gives 319, which becomes 255.
        out[x] = static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
    }
}

#ifdef DVR_LIVE_DEINTERLACE_AVX2
// The target attribute allows AVX2 instructions in this function alone, so it and its callers may
// run only after LiveDeinterlaceHasAvx2() has returned true.
__attribute__((target("avx2"))) __m256i widen(const uint8_t* p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// 16 pixels of the filter in 16-bit lanes.
__attribute__((target("avx2"))) __m256i filter16(const uint8_t* m2, const uint8_t* m1,
                                                 const uint8_t* centre, const uint8_t* p1,
                                                 const uint8_t* p2)
{
    const __m256i near = _mm256_slli_epi16(_mm256_add_epi16(widen(m1), widen(p1)), 2);
    const __m256i far = _mm256_add_epi16(widen(m2), widen(p2));
    const __m256i middle = _mm256_slli_epi16(widen(centre), 1);
    const __m256i sum = _mm256_add_epi16(_mm256_sub_epi16(_mm256_add_epi16(near, middle), far),
                                         _mm256_set1_epi16(4));
    // The arithmetic shift keeps the sign, as in filterLine(); negative lanes must reach the pack
    // as negative to be clipped to 0.
    return _mm256_srai_epi16(sum, 3);
}

__attribute__((target("avx2"))) void filterLineAvx2(uint8_t* out, const uint8_t* m2,
                                                    const uint8_t* m1, const uint8_t* centre,
                                                    const uint8_t* p1, const uint8_t* p2, int width)
{
    int x = 0;
    // Only full blocks of 32 are taken, so no load or store goes past the width. With width 40 one
    // block runs here and filterLine() does pixels 32 to 39.
    for (; x + 32 <= width; x += 32) {
        const __m256i lo = filter16(m2 + x, m1 + x, centre + x, p1 + x, p2 + x);
        const __m256i hi =
            filter16(m2 + x + 16, m1 + x + 16, centre + x + 16, p1 + x + 16, p2 + x + 16);
        // The pack clips to 0..255 and interleaves the halves by 128-bit lane.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), packed);
    }
    filterLine(out, m2, m1, centre, p1, p2, x, width);
}
#endif

void deinterlacePlane(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride,
                      PlaneSize size, bool avx2)
{
    const auto line = [&](int y) {
        return src + static_cast<ptrdiff_t>(std::clamp(y, 0, size.height - 1)) * srcStride;
    };
    for (int y = 0; y < size.height; ++y) {
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStride;
        if (y % 2 == 0) {
            std::memcpy(out, line(y), static_cast<size_t>(size.width));
        } else {
#ifdef DVR_LIVE_DEINTERLACE_AVX2
            if (avx2) {
                filterLineAvx2(out, line(y - 2), line(y - 1), line(y), line(y + 1), line(y + 2),
                               size.width);
                continue;
            }
#else
            (void)avx2;
#endif
            filterLine(out, line(y - 2), line(y - 1), line(y), line(y + 1), line(y + 2), 0,
                       size.width);
        }
    }
}

} // namespace

// True needs both an x86 build, which contains the AVX2 code, and a processor that reports the
// feature.
bool LiveDeinterlaceHasAvx2()
{
#ifdef DVR_LIVE_DEINTERLACE_AVX2
    return (GetCpuFeatures() & CpuFeature::Avx2) != 0;
#else
    return false;
#endif
}

LiveDeinterlaceResult LiveDeinterlace(const uint8_t* const src[3], const int srcStride[3],
                                      uint8_t* const dst[3], const int dstStride[3], int width,
                                      int height, LiveDeinterlaceKernel kernel)
{
    if (src == nullptr || srcStride == nullptr || dst == nullptr || dstStride == nullptr ||
        width <= 0 || height <= 0) {
        return LiveDeinterlaceResult::BadPicture;
    }
    // Multiples of 4 keep the half-size planes at even dimensions, so every plane ends on an odd,
    // filtered line.
    if (width % 4 != 0 || height % 4 != 0) {
        return LiveDeinterlaceResult::SizeNotMultipleOf4;
    }
    for (int plane = 0; plane < 3; ++plane) {
        const PlaneSize size = planeSize(plane, width, height);
        // A stride below the width is refused, which also rules out negative strides for bottom-up
        // pictures; planeSpan() relies on this when it converts the stride to size_t.
        if (src[plane] == nullptr || dst[plane] == nullptr || srcStride[plane] < size.width ||
            dstStride[plane] < size.width) {
            return LiveDeinterlaceResult::BadPicture;
        }
    }
    for (int out = 0; out < 3; ++out) {
        const size_t outSpan = planeSpan(dstStride[out], planeSize(out, width, height));
        // Each destination is compared with all three sources, since writing one plane could
        // otherwise alter the source of a plane still to be filtered.
        for (int in = 0; in < 3; ++in) {
            const size_t inSpan = planeSpan(srcStride[in], planeSize(in, width, height));
            if (overlaps(dst[out], outSpan, src[in], inSpan)) {
                return LiveDeinterlaceResult::BadPicture;
            }
        }
    }
    // A request for AVX2 on a processor without it falls back to the plain loop and still returns
    // Done.
    const bool avx2 = kernel == LiveDeinterlaceKernel::Avx2 && LiveDeinterlaceHasAvx2();
    for (int plane = 0; plane < 3; ++plane) {
        deinterlacePlane(src[plane], srcStride[plane], dst[plane], dstStride[plane],
                         planeSize(plane, width, height), avx2);
    }
    return LiveDeinterlaceResult::Done;
}

} // namespace dvr
