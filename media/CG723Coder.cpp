#include "media/CG723Coder.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int32_t kCodesPerGroup = 8;
constexpr int32_t kBytesPerGroup = 3;
constexpr int32_t kBitsPerCode = 3;

} // namespace

CG723Coder::CG723Coder() = default;

CG723Coder::~CG723Coder() = default;

int32_t CG723Coder::Decode(const uint8_t* codes, int32_t byteCount, int16_t* out,
                           int32_t outCapacity)
{
    if (byteCount < 0)
        return -1;
    const int64_t n64 = int64_t{byteCount} * kCodesPerGroup / kBytesPerGroup;
    if (n64 > std::numeric_limits<int32_t>::max())
        return -1;
    const auto n = static_cast<int32_t>(n64);
    if (!out)
        return n;
    if (outCapacity < n || (n > 0 && !codes))
        return -1;

    // Whole groups of three bytes, then a trailing byte or pair that holds the
    // codes n counts beyond the last whole group (2 or 5).
    int32_t done = 0;
    for (int32_t at = 0; done < n; at += kBytesPerGroup) {
        const int32_t bytes = std::min(byteCount - at, kBytesPerGroup);
        uint32_t bits = 0;
        for (int32_t k = 0; k < bytes; ++k)
            bits |= uint32_t{codes[at + k]} << (8 * k);
        const int32_t count = std::min(n - done, kCodesPerGroup);
        for (int32_t k = 0; k < count; ++k, bits >>= kBitsPerCode)
            out[done++] = m_decoder.decode(static_cast<int>(bits & 7));
    }
    return n;
}

int32_t CG723Coder::Encode(const int16_t* samples, int32_t sampleCount, uint8_t* out,
                           int32_t outCapacity)
{
    if (sampleCount < 0)
        return -1;
    const auto m = static_cast<int32_t>(int64_t{sampleCount} * kBytesPerGroup / kCodesPerGroup);
    if (!out)
        return m;
    if (outCapacity < m || (sampleCount > 0 && !samples))
        return -1;

    // Each group of eight codes fills three bytes; a trailing group of r codes
    // fills the (3 * r) / 8 bytes it adds to m with its low bits.
    int32_t written = 0;
    for (int32_t at = 0; at < sampleCount;) {
        const int32_t count = std::min(sampleCount - at, kCodesPerGroup);
        uint32_t bits = 0;
        for (int32_t k = 0; k < count; ++k)
            bits |= static_cast<uint32_t>(m_encoder.encode(samples[at + k]))
                    << (kBitsPerCode * k);
        const int32_t bytes = count * kBytesPerGroup / kCodesPerGroup;
        for (int32_t k = 0; k < bytes; ++k)
            out[written++] = static_cast<uint8_t>(bits >> (8 * k));
        at += count;
    }
    return m;
}
