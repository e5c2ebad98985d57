#pragma once
// Helpers shared by the G.723 codec tests: whole-buffer coding with a
// CG723Coder, and the recorder's packing of 3-bit codes written out afresh
// from its description (eight codes c0..c7 make the 24-bit word
// c0 + c1 * 2^3 + ... + c7 * 2^21, sent low byte first).

#include "media/CG723Coder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dvr::test {

using Samples = std::vector<int16_t>;
using Bytes = std::vector<uint8_t>;

inline Bytes encode(CG723Coder& coder, const Samples& samples)
{
    const auto count = static_cast<int32_t>(samples.size());
    Bytes out(coder.Encode(samples.data(), count, nullptr, 0));
    const auto m = static_cast<int32_t>(out.size());
    EXPECT_EQ(coder.Encode(samples.data(), count, out.data(), m), m);
    return out;
}

inline Samples decode(CG723Coder& coder, const Bytes& codes)
{
    const auto count = static_cast<int32_t>(codes.size());
    Samples out(coder.Decode(codes.data(), count, nullptr, 0));
    const auto n = static_cast<int32_t>(out.size());
    EXPECT_EQ(coder.Decode(codes.data(), count, out.data(), n), n);
    return out;
}

inline Bytes encodeFresh(const Samples& samples)
{
    CG723Coder coder;
    return encode(coder, samples);
}

inline Samples decodeFresh(const Bytes& codes)
{
    CG723Coder coder;
    return decode(coder, codes);
}

// Reads codes as a bit stream: each byte above the bits left from the last, a
// code taken whenever three bits are there (one byte gives two codes, two give
// five, three give eight).
inline std::vector<int> unpackCodes(const Bytes& bytes)
{
    std::vector<int> codes;
    uint32_t bits = 0;
    int held = 0;
    for (const uint8_t byte : bytes) {
        bits |= uint32_t{byte} << held;
        for (held += 8; held >= 3; held -= 3, bits >>= 3)
            codes.push_back(static_cast<int>(bits & 7));
    }
    return codes;
}

// Packs codes in groups of eight; a trailing group of r codes sends the low
// (3 * r) / 8 bytes of its word.
inline Bytes packCodes(const std::vector<int>& codes)
{
    Bytes bytes;
    for (size_t at = 0; at < codes.size(); at += 8) {
        const size_t count = std::min<size_t>(8, codes.size() - at);
        uint32_t word = 0;
        for (size_t k = 0; k < count; ++k)
            word |= static_cast<uint32_t>(codes[at + k]) << (3 * k);
        for (size_t k = 0; k < count * 3 / 8; ++k)
            bytes.push_back(static_cast<uint8_t>(word >> (8 * k)));
    }
    return bytes;
}

} // namespace dvr::test
