#include "media/CombKernels.h"

#include "media/CpuFeatures.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define DVR_HAVE_SSE2 1
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
// The AVX2 routines are compiled for AVX2 alone and run only on a processor
// that has it.
#define DVR_HAVE_AVX2 1
#define DVR_AVX2 __attribute__((target("avx2")))
#endif
#endif

namespace dvr {

namespace {

bool isAvx2(CombKernel kernel)
{
    return kernel == CombKernel::PlanarAvx2 || kernel == CombKernel::PackedAvx2;
}

// The eight-pixel forms with the rounded average (SSE2, and AVX2 that follows
// the same rule).
bool isWide(CombKernel kernel)
{
    return kernel == CombKernel::PlanarSse2 || kernel == CombKernel::PackedSse2 || isAvx2(kernel);
}

#ifdef DVR_HAVE_AVX2
bool processorHasAvx2()
{
    return (GetCpuFeatures() & CpuFeature::Avx2) != 0;
}
#endif

// Bytes per group: 4 or 8 pixels planar, 4 or 8 two-byte words packed.
size_t groupBytes(CombKernel kernel)
{
    const size_t pixels = isWide(kernel) ? 8 : 4;
    return CombKernelPacked(kernel) ? pixels * 2 : pixels;
}

// The comb test for one pixel, in the lane arithmetic of the vector forms.
bool combed(unsigned above, unsigned current, unsigned below, const CombParams& params)
{
    const unsigned a = above >> 1;
    const unsigned b = current >> 1;
    const unsigned c = below >> 1;
    const unsigned across = ((a - b) * (c - b)) & 0xFFFFu;
    const unsigned diff = (a - c) & 0xFFFFu;
    const unsigned square = (diff * diff) & 0xFFFFu;
    const unsigned penalty = ((square >> 3) * static_cast<uint16_t>(params.weight)) & 0xFFFFu;
    const auto comb = static_cast<int16_t>(static_cast<uint16_t>(across - penalty));
    return comb > params.threshold;
}

uint8_t average(unsigned above, unsigned below, bool rounded)
{
    return static_cast<uint8_t>(rounded ? (above + below + 1) >> 1 : (above >> 1) + (below >> 1));
}

#ifdef DVR_HAVE_SSE2

// Halves every byte (the 16-bit shift carries a bit into the byte below; the
// mask drops it).
inline __m128i halveBytes(__m128i v)
{
    return _mm_and_si128(_mm_srli_epi16(v, 1), _mm_set1_epi8(0x7F));
}

// 0xFFFF in each 16-bit lane whose halved values a, b, c form a comb.
inline __m128i combMask(__m128i a, __m128i b, __m128i c, __m128i weight, __m128i threshold)
{
    const __m128i across = _mm_mullo_epi16(_mm_sub_epi16(a, b), _mm_sub_epi16(c, b));
    const __m128i diff = _mm_sub_epi16(a, c);
    const __m128i penalty = _mm_mullo_epi16(_mm_srli_epi16(_mm_mullo_epi16(diff, diff), 3), weight);
    return _mm_cmpgt_epi16(_mm_sub_epi16(across, penalty), threshold);
}

inline __m128i select(__m128i mask, __m128i ifSet, __m128i otherwise)
{
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, otherwise));
}

// A quick look that lets most groups of an ordinary picture skip the full test.
// With a weight of 1..8 and a threshold of 0 or more no lane arithmetic wraps,
// and a pixel passes only when its halved value b lies beyond both a and c on
// the same side: otherwise (a - b) * (c - b) <= 0. With p, q its distances to a
// and c, u = min(p, q) and D = |p - q| = |a - c|:
//   comb <= pq - floor(D^2 / 8) <= u^2 + uD - (D^2 - 7) / 8 <= 3u^2 + 7/8,
// so comb > threshold needs 3u^2 > threshold. Halving loses at most one, so the
// unhalved B then lies at least 2u - 1 beyond both A and C. Returns that least
// distance, or 0 when the setting is outside that range (every group then
// takes the full test).
int screenDistance(const CombParams& params)
{
    if (params.weight < 1 || params.weight > 8 || params.threshold < 0) {
        return 0;
    }
    int u = 1;
    while (3 * u * u <= params.threshold) {
        ++u;
    }
    return 2 * u - 1;
}

// Non-zero in the bytes where B lies at least `distance` beyond both A and C
// (distanceLess1 = distance - 1 in every byte).
inline __m128i beyondBoth(__m128i va, __m128i vb, __m128i vc, __m128i distanceLess1)
{
    const __m128i above = _mm_subs_epu8(vb, _mm_max_epu8(va, vc));
    const __m128i below = _mm_subs_epu8(_mm_min_epu8(va, vc), vb);
    return _mm_subs_epu8(_mm_max_epu8(above, below), distanceLess1);
}

inline bool allZero(__m128i v)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
}

inline __m128i load16(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

struct Sse2Setting {
    __m128i weight;
    __m128i threshold;
    int screen;          // screenDistance; 0 = every group takes the full test
    __m128i screenLess1; // screen - 1 in every byte
};

// The full test on 16 planar pixels.
inline void planarGroup16(uint8_t* current, __m128i va, __m128i vb, __m128i vc,
                          const Sse2Setting& setting)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i ha = halveBytes(va);
    const __m128i hb = halveBytes(vb);
    const __m128i hc = halveBytes(vc);
    const __m128i low = combMask(_mm_unpacklo_epi8(ha, zero), _mm_unpacklo_epi8(hb, zero),
                                 _mm_unpacklo_epi8(hc, zero), setting.weight, setting.threshold);
    const __m128i high = combMask(_mm_unpackhi_epi8(ha, zero), _mm_unpackhi_epi8(hb, zero),
                                  _mm_unpackhi_epi8(hc, zero), setting.weight, setting.threshold);
    const __m128i mask = _mm_packs_epi16(low, high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(current), select(mask, _mm_avg_epu8(va, vc), vb));
}

void planarSse2Line(const uint8_t* above, uint8_t* current, const uint8_t* below, size_t bytes,
                    const Sse2Setting& setting)
{
    size_t x = 0;
    if (setting.screen != 0) {
        // Two groups per look: one branch for 32 pixels.
        for (; x + 32 <= bytes; x += 32) {
            const __m128i a0 = load16(above + x), a1 = load16(above + x + 16);
            const __m128i b0 = load16(current + x), b1 = load16(current + x + 16);
            const __m128i c0 = load16(below + x), c1 = load16(below + x + 16);
            if (allZero(_mm_or_si128(beyondBoth(a0, b0, c0, setting.screenLess1),
                                     beyondBoth(a1, b1, c1, setting.screenLess1)))) {
                continue;
            }
            planarGroup16(current + x, a0, b0, c0, setting);
            planarGroup16(current + x + 16, a1, b1, c1, setting);
        }
    }
    for (; x + 16 <= bytes; x += 16) {
        planarGroup16(current + x, load16(above + x), load16(current + x), load16(below + x),
                      setting);
    }
    if (x + 8 <= bytes) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i va = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(above + x));
        const __m128i vb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(current + x));
        const __m128i vc = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(below + x));
        const __m128i low = combMask(
            _mm_unpacklo_epi8(halveBytes(va), zero), _mm_unpacklo_epi8(halveBytes(vb), zero),
            _mm_unpacklo_epi8(halveBytes(vc), zero), setting.weight, setting.threshold);
        const __m128i mask = _mm_packs_epi16(low, zero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(current + x),
                         select(mask, _mm_avg_epu8(va, vc), vb));
    }
}

void packedSse2Line(const uint8_t* above, uint8_t* current, const uint8_t* below, size_t bytes,
                    const Sse2Setting& setting)
{
    const __m128i lumaMask = _mm_set1_epi16(0x00FF);
    for (size_t x = 0; x + 16 <= bytes; x += 16) {
        const __m128i va = load16(above + x);
        const __m128i vb = load16(current + x);
        const __m128i vc = load16(below + x);
        if (setting.screen != 0 &&
            allZero(_mm_and_si128(beyondBoth(va, vb, vc, setting.screenLess1), lumaMask))) {
            continue;
        }
        const __m128i mask = combMask(_mm_srli_epi16(_mm_and_si128(va, lumaMask), 1),
                                      _mm_srli_epi16(_mm_and_si128(vb, lumaMask), 1),
                                      _mm_srli_epi16(_mm_and_si128(vc, lumaMask), 1),
                                      setting.weight, setting.threshold);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(current + x),
                         select(mask, _mm_avg_epu8(va, vc), vb));
    }
}

Sse2Setting makeSse2Setting(const CombParams& params)
{
    Sse2Setting setting;
    setting.weight = _mm_set1_epi16(params.weight);
    setting.threshold = _mm_set1_epi16(params.threshold);
    setting.screen = screenDistance(params);
    setting.screenLess1 = _mm_set1_epi8(static_cast<char>(setting.screen - 1));
    return setting;
}

void runSse2(CombKernel kernel, const CombParams& params, uint8_t* buffer, size_t lineBytes,
             int height)
{
    const Sse2Setting setting = makeSse2Setting(params);
    // Whole groups only: the bytes after the last whole group stay.
    const size_t bytes = lineBytes / groupBytes(kernel) * groupBytes(kernel);
    const int pairs = height / 2 - 1;
    for (int k = 0; k < pairs; ++k) {
        uint8_t* current = buffer + (2 * static_cast<size_t>(k) + 1) * lineBytes;
        if (!CombKernelPacked(kernel)) {
            planarSse2Line(current - lineBytes, current, current + lineBytes, bytes, setting);
        } else {
            packedSse2Line(current - lineBytes, current, current + lineBytes, bytes, setting);
        }
    }
}

#ifdef DVR_HAVE_AVX2

// The SSE2 routines above, 32 bytes at a time, with the same lane arithmetic
// on each pixel. Each byte's result depends only on the three bytes above, at
// and below it, so the bytes after the last 32-byte step are left to the SSE2
// routines.

// With a weight of 1 the penalty needs no product.
template <bool kUnitWeight>
DVR_AVX2 inline __m256i combMask256(__m256i a, __m256i b, __m256i c, __m256i weight,
                                    __m256i threshold)
{
    const __m256i across = _mm256_mullo_epi16(_mm256_sub_epi16(a, b), _mm256_sub_epi16(c, b));
    const __m256i diff = _mm256_sub_epi16(a, c);
    __m256i penalty = _mm256_srli_epi16(_mm256_mullo_epi16(diff, diff), 3);
    if (!kUnitWeight) {
        penalty = _mm256_mullo_epi16(penalty, weight);
    }
    return _mm256_cmpgt_epi16(_mm256_sub_epi16(across, penalty), threshold);
}

DVR_AVX2 inline __m256i beyondBoth256(__m256i va, __m256i vb, __m256i vc, __m256i distanceLess1)
{
    const __m256i above = _mm256_subs_epu8(vb, _mm256_max_epu8(va, vc));
    const __m256i below = _mm256_subs_epu8(_mm256_min_epu8(va, vc), vb);
    return _mm256_subs_epu8(_mm256_max_epu8(above, below), distanceLess1);
}

DVR_AVX2 inline __m256i load32(const uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

struct Avx2Setting {
    __m256i weight;
    __m256i threshold;
    __m256i screenLess1;
};

// The planar test works on the even and the odd bytes in separate 16-bit
// lanes (no unpacking), and blends the two lane masks back into a byte mask.
// Inside combed areas the quick look rarely lets a step pass, so it is left
// out after a step that had to be tested in full and found combing, until a
// step finds none.
template <bool kUnitWeight>
DVR_AVX2 void planarAvx2Line(const uint8_t* above, uint8_t* current, const uint8_t* below,
                             size_t bytes, const Avx2Setting& setting, bool screen)
{
    const __m256i evenBytes = _mm256_set1_epi16(0x00FF);
    bool look = screen;
    for (size_t x = 0; x + 32 <= bytes; x += 32) {
        const __m256i va = load32(above + x);
        const __m256i vb = load32(current + x);
        const __m256i vc = load32(below + x);
        if (look) {
            const __m256i beyond = beyondBoth256(va, vb, vc, setting.screenLess1);
            if (_mm256_testz_si256(beyond, beyond)) {
                continue;
            }
        }
        const __m256i even =
            combMask256<kUnitWeight>(_mm256_srli_epi16(_mm256_and_si256(va, evenBytes), 1),
                                     _mm256_srli_epi16(_mm256_and_si256(vb, evenBytes), 1),
                                     _mm256_srli_epi16(_mm256_and_si256(vc, evenBytes), 1),
                                     setting.weight, setting.threshold);
        const __m256i odd =
            combMask256<kUnitWeight>(_mm256_srli_epi16(va, 9), _mm256_srli_epi16(vb, 9),
                                     _mm256_srli_epi16(vc, 9), setting.weight, setting.threshold);
        const __m256i mask = _mm256_blendv_epi8(odd, even, evenBytes);
        look = screen && _mm256_testz_si256(mask, mask);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(current + x),
                            _mm256_blendv_epi8(vb, _mm256_avg_epu8(va, vc), mask));
    }
}

DVR_AVX2 void packedAvx2Line(const uint8_t* above, uint8_t* current, const uint8_t* below,
                             size_t bytes, const Avx2Setting& setting, bool screen)
{
    const __m256i lumaMask = _mm256_set1_epi16(0x00FF);
    for (size_t x = 0; x + 32 <= bytes; x += 32) {
        const __m256i va = load32(above + x);
        const __m256i vb = load32(current + x);
        const __m256i vc = load32(below + x);
        if (screen &&
            _mm256_testz_si256(beyondBoth256(va, vb, vc, setting.screenLess1), lumaMask)) {
            continue;
        }
        const __m256i mask =
            combMask256<false>(_mm256_srli_epi16(_mm256_and_si256(va, lumaMask), 1),
                               _mm256_srli_epi16(_mm256_and_si256(vb, lumaMask), 1),
                               _mm256_srli_epi16(_mm256_and_si256(vc, lumaMask), 1), setting.weight,
                               setting.threshold);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(current + x),
                            _mm256_blendv_epi8(vb, _mm256_avg_epu8(va, vc), mask));
    }
}

DVR_AVX2 void runAvx2Lines(bool packed, const CombParams& params, uint8_t* buffer, size_t lineBytes,
                           size_t bytes, int pairs)
{
    Avx2Setting setting;
    setting.weight = _mm256_set1_epi16(params.weight);
    setting.threshold = _mm256_set1_epi16(params.threshold);
    const int screen = screenDistance(params);
    setting.screenLess1 = _mm256_set1_epi8(static_cast<char>(screen - 1));
    for (int k = 0; k < pairs; ++k) {
        uint8_t* current = buffer + (2 * static_cast<size_t>(k) + 1) * lineBytes;
        if (packed) {
            packedAvx2Line(current - lineBytes, current, current + lineBytes, bytes, setting,
                           screen != 0);
        } else {
            if (params.weight == 1) {
                planarAvx2Line<true>(current - lineBytes, current, current + lineBytes, bytes,
                                     setting, screen != 0);
            } else {
                planarAvx2Line<false>(current - lineBytes, current, current + lineBytes, bytes,
                                      setting, screen != 0);
            }
        }
    }
    _mm256_zeroupper();
}

void runAvx2(CombKernel kernel, const CombParams& params, uint8_t* buffer, size_t lineBytes,
             int height)
{
    const bool packed = CombKernelPacked(kernel);
    const size_t bytes = lineBytes / groupBytes(kernel) * groupBytes(kernel);
    const size_t wide = bytes / 32 * 32;
    const int pairs = height / 2 - 1;
    if (pairs <= 0) {
        return;
    }
    runAvx2Lines(packed, params, buffer, lineBytes, wide, pairs);
    if (wide == bytes) {
        return;
    }
    // The last groups of every line (fewer than 32 bytes): the SSE2 routines.
    const Sse2Setting setting = makeSse2Setting(params);
    for (int k = 0; k < pairs; ++k) {
        uint8_t* current = buffer + (2 * static_cast<size_t>(k) + 1) * lineBytes + wide;
        if (packed) {
            packedSse2Line(current - lineBytes, current, current + lineBytes, bytes - wide,
                           setting);
        } else {
            planarSse2Line(current - lineBytes, current, current + lineBytes, bytes - wide,
                           setting);
        }
    }
}

#endif // DVR_HAVE_AVX2

#endif // DVR_HAVE_SSE2

} // namespace

bool CombKernelPacked(CombKernel kernel)
{
    return kernel == CombKernel::PackedMmx || kernel == CombKernel::PackedSse2 ||
           kernel == CombKernel::PackedAvx2;
}

bool CombKernelVectorised(CombKernel kernel)
{
#ifdef DVR_HAVE_SSE2
    if (isAvx2(kernel)) {
#ifdef DVR_HAVE_AVX2
        return processorHasAvx2();
#else
        return false;
#endif
    }
    return isWide(kernel);
#else
    (void)kernel;
    return false;
#endif
}

void RunCombKernelScalar(CombKernel kernel, const CombParams& params, uint8_t* buffer,
                         size_t lineBytes, int height)
{
    if (buffer == nullptr || lineBytes == 0) {
        return;
    }
    const bool packed = CombKernelPacked(kernel);
    const bool rounded = isWide(kernel);
    const size_t bytes = lineBytes / groupBytes(kernel) * groupBytes(kernel);
    const size_t step = packed ? 2 : 1;
    const int pairs = height / 2 - 1;
    for (int k = 0; k < pairs; ++k) {
        uint8_t* current = buffer + (2 * static_cast<size_t>(k) + 1) * lineBytes;
        const uint8_t* above = current - lineBytes;
        const uint8_t* below = current + lineBytes;
        for (size_t x = 0; x < bytes; x += step) {
            if (!combed(above[x], current[x], below[x], params)) {
                continue;
            }
            for (size_t i = x; i < x + step; ++i) {
                current[i] = average(above[i], below[i], rounded);
            }
        }
    }
}

void RunCombKernel(CombKernel kernel, const CombParams& params, uint8_t* buffer, size_t lineBytes,
                   int height)
{
#ifdef DVR_HAVE_SSE2
    if (isWide(kernel) && buffer != nullptr) {
#ifdef DVR_HAVE_AVX2
        if (isAvx2(kernel) && processorHasAvx2()) {
            runAvx2(kernel, params, buffer, lineBytes, height);
            return;
        }
#endif
        runSse2(kernel, params, buffer, lineBytes, height);
        return;
    }
#endif
    RunCombKernelScalar(kernel, params, buffer, lineBytes, height);
}

} // namespace dvr
