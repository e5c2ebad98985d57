#pragma once
// FFmpeg's scaler turning pictures into 32-bit BGRA (bytes B, G, R, A in
// memory, A = 255) of any size with the bilinear filter. One object keeps its
// scaler contexts, rebuilt by FFmpeg only when a size changes. One thread uses
// an object at a time.
//
// YUV 4:2:0 pictures scaled to an even width go in two steps: the bilinear
// scaling of the planes to YUV 4:2:2 at the target size, then FFmpeg's
// unscaled (vector) colour conversion. FFmpeg's direct scaled path to BGRA
// costs about twice as much. Pictures that keep or grow their width (the
// one-pane view) scale their planes with BilinearPlaneScaler where the
// processor has SSSE3; reductions use FFmpeg's bilinear filter, which also
// averages the samples a reduction steps over. The direct way stays for odd
// widths (where the two-step colours drift from the direct path's), for widths
// 2, 4 or 6 past a multiple of 16 (whose last pixels the vector conversion
// leaves unwritten) and for pictures of the target's own size.

#include "media/BilinearPlaneScaler.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SwsContext;

namespace dvr {

class BgraScaler {
public:
    BgraScaler();
    ~BgraScaler();
    BgraScaler(const BgraScaler&) = delete;
    BgraScaler& operator=(const BgraScaler&) = delete;

    // Scales a YUV 4:2:0 planar picture (limited range, BT.601; chroma planes
    // at half width and height, rounded up) of srcWidth x srcHeight into the
    // BGRA picture at `dst`. False when the scaler refuses the sizes; `dst`
    // is then untouched. The caller has checked the planes (IsYuv420Picture).
    bool ScaleYuv420(const uint8_t* const planes[3], const int strides[3], int srcWidth,
                     int srcHeight, uint8_t* dst, int dstStride, int dstWidth, int dstHeight);

    // Scales a BGRA picture into another BGRA picture.
    bool ScaleBgra(const uint8_t* src, int srcStride, int srcWidth, int srcHeight, uint8_t* dst,
                   int dstStride, int dstWidth, int dstHeight);

private:
    // Converts rows first .. first + count - 1 of the target from `planes`
    // (which start at row `first`; `format`: YUV 4:2:0 or 4:2:2) with the
    // unscaled context `colour`, keeping FFmpeg's writes inside the target.
    bool ConvertRows(SwsContext* colour, const uint8_t* const planes[4], const int strides[4],
                     int format, int first, int count, uint8_t* dst, int dstStride, int dstWidth,
                     int dstHeight);

    struct ContextDeleter {
        void operator()(SwsContext* context) const;
    };
    std::unique_ptr<SwsContext, ContextDeleter> m_yuvContext;    // direct, or the scaling step
    std::unique_ptr<SwsContext, ContextDeleter> m_colourContext; // YUV 4:2:2 -> BGRA, unscaled
    std::unique_ptr<SwsContext, ContextDeleter> m_bgraContext;
    std::vector<uint8_t> m_yuv422;   // the scaling step's picture, with room to align its planes
    std::vector<uint8_t> m_tailRows; // the last rows of a conversion, with room behind
    BilinearPlaneScaler m_lumaScaler;
    BilinearPlaneScaler m_chromaScaler; // both chroma planes (one size)
};

// Whether three planes describe a YUV 4:2:0 picture that may be converted:
// a size within 16..1920 x 16..1088, no null plane, and strides that hold a
// row (luma `width`, chroma (width + 1) / 2 bytes; negative strides, which
// would walk a picture bottom-up, are refused).
bool IsYuv420Picture(const uint8_t* const planes[3], const int strides[3], int width, int height);

} // namespace dvr
