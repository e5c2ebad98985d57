#pragma once
// The player's colour conversion of decoded YUV 4:2:0 pictures to 32-bit BGRA
// (bytes B, G, R, A in memory) through xvidcore's colour-space facility, at
// the picture's own size (no scaling).
//
// xvidcore converts only one contiguous YV12 block (luma rows `width` bytes
// apart, then V, then U at half width and height), so the planes are first
// gathered into a buffer of the object's own, a band of rows at a time;
// xvidcore leaves alpha 0, which is then set to 255 while the band is still
// in the cache. One thread uses an object at a time; any number of objects may
// convert at once.

#include <cstdint>
#include <vector>

namespace dvr {

class Yv12Converter {
public:
    // Initialises xvidcore's conversion tables once per process (any object,
    // any thread; later calls wait for the first).
    Yv12Converter();

    // Whether xvidcore could be initialised; Convert fails otherwise.
    static bool IsAvailable();

    // Converts the even part (width and height rounded down to even numbers)
    // of a YUV 4:2:0 picture into the BGRA picture at `dst`, which must hold
    // that many rows of dstStride bytes. The caller has checked the planes
    // (IsYuv420Picture). False when xvidcore is unavailable or refuses, and
    // for a picture narrower than 16 pixels (xvidcore would write past its
    // rows).
    bool Convert(const uint8_t* const planes[3], const int strides[3], int width, int height,
                 uint8_t* dst, int dstStride);

private:
    std::vector<uint8_t> m_packed;
    std::vector<uint8_t> m_band; // BGRA rows of a band whose target rows are padded
};

} // namespace dvr
