#include "media/LiveDeinterlace.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>

namespace dvr {

namespace {

struct PlaneSize {
    int width;
    int height;
};

PlaneSize planeSize(int plane, int width, int height) {
    return plane == 0 ? PlaneSize{width, height} : PlaneSize{width / 2, height / 2};
}

// Bytes from a plane's first byte to one past its last.
size_t planeSpan(int stride, PlaneSize size) {
    return static_cast<size_t>(stride) * static_cast<size_t>(size.height - 1) +
           static_cast<size_t>(size.width);
}

bool overlaps(const uint8_t* a, size_t aSpan, const uint8_t* b, size_t bSpan) {
    const std::less<const uint8_t*> before;
    return before(a, b + bSpan) && before(b, a + aSpan);
}

void filterLine(uint8_t* out, const uint8_t* m2, const uint8_t* m1, const uint8_t* centre,
                const uint8_t* p1, const uint8_t* p2, int width) {
    // Sums stay within -510..2550, so 16-bit lanes hold them.
    for (int x = 0; x < width; ++x) {
        const auto sum =
            static_cast<int16_t>(-m2[x] + 4 * m1[x] + 2 * centre[x] + 4 * p1[x] - p2[x] + 4);
        const auto value = static_cast<int16_t>(sum >> 3);
        out[x] = static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
    }
}

void deinterlacePlane(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride,
                      PlaneSize size) {
    const auto line = [&](int y) {
        return src + static_cast<ptrdiff_t>(std::clamp(y, 0, size.height - 1)) * srcStride;
    };
    for (int y = 0; y < size.height; ++y) {
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStride;
        if (y % 2 == 0) {
            std::memcpy(out, line(y), static_cast<size_t>(size.width));
        } else {
            filterLine(out, line(y - 2), line(y - 1), line(y), line(y + 1), line(y + 2),
                       size.width);
        }
    }
}

} // namespace

LiveDeinterlaceResult LiveDeinterlace(const uint8_t* const src[3], const int srcStride[3],
                                      uint8_t* const dst[3], const int dstStride[3], int width,
                                      int height) {
    if (src == nullptr || srcStride == nullptr || dst == nullptr || dstStride == nullptr ||
        width <= 0 || height <= 0) {
        return LiveDeinterlaceResult::BadPicture;
    }
    if (width % 4 != 0 || height % 4 != 0) {
        return LiveDeinterlaceResult::SizeNotMultipleOf4;
    }
    for (int plane = 0; plane < 3; ++plane) {
        const PlaneSize size = planeSize(plane, width, height);
        if (src[plane] == nullptr || dst[plane] == nullptr || srcStride[plane] < size.width ||
            dstStride[plane] < size.width) {
            return LiveDeinterlaceResult::BadPicture;
        }
    }
    for (int out = 0; out < 3; ++out) {
        const size_t outSpan = planeSpan(dstStride[out], planeSize(out, width, height));
        for (int in = 0; in < 3; ++in) {
            const size_t inSpan = planeSpan(srcStride[in], planeSize(in, width, height));
            if (overlaps(dst[out], outSpan, src[in], inSpan)) {
                return LiveDeinterlaceResult::BadPicture;
            }
        }
    }
    for (int plane = 0; plane < 3; ++plane) {
        deinterlacePlane(src[plane], srcStride[plane], dst[plane], dstStride[plane],
                         planeSize(plane, width, height));
    }
    return LiveDeinterlaceResult::Done;
}

} // namespace dvr
