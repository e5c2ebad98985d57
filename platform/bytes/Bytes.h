#pragma once
// Little-endian reads and writes for the wire and file records. Every record of
// the recorder's protocol and of the recording files is little-endian; these
// helpers keep the byte order explicit and free of alignment assumptions.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dvr {

inline uint16_t getLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t getLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline int32_t getLE32s(const uint8_t* p)
{
    return static_cast<int32_t>(getLE32(p));
}

inline void putLE16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void putLE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

inline float getLEFloat(const uint8_t* p)
{
    const uint32_t bits = getLE32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline void putLEFloat(uint8_t* p, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    putLE32(p, bits);
}

} // namespace dvr
