#pragma once
// FFmpeg's scaler turning pictures into 32-bit BGRA (bytes B, G, R, A in
// memory, A = 255) of any size with the bilinear filter. One object keeps one
// scaler context per source format, rebuilt only when a size changes. One
// thread uses an object at a time.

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

    // Scaler contexts built so far (a measure of the work around the scaling).
    uint64_t ContextsBuilt() const { return m_contextsBuilt; }

private:
    // Converts a YUV 4:2:0 picture at its own size with the unscaled context
    // `colour`, keeping FFmpeg's reads and writes inside both pictures.
    bool ConvertSameSize(SwsContext* colour, const uint8_t* const planes[4], const int strides[4],
                         uint8_t* dst, int dstStride, int width, int height);

    struct ContextDeleter {
        void operator()(SwsContext* context) const;
    };
    using Context = std::unique_ptr<SwsContext, ContextDeleter>;
    // The sizes a context was built for.
    struct Sizes {
        int srcWidth = 0, srcHeight = 0, dstWidth = 0, dstHeight = 0;
        bool operator==(const Sizes&) const = default;
    };
    // The context for `sizes` in `context`, built when it was built for
    // others; null when FFmpeg refuses them.
    SwsContext* ContextFor(Context& context, Sizes& built, const Sizes& sizes, int srcFormat);

    Context m_yuvContext;
    Context m_bgraContext;
    Sizes m_yuvSizes;
    Sizes m_bgraSizes;
    uint64_t m_contextsBuilt = 0;
    std::vector<uint8_t> m_tailRows;   // the last rows of a conversion, with room behind
    std::vector<uint8_t> m_tailSource; // their source rows, each with room behind
};

// Whether three planes describe a YUV 4:2:0 picture that may be converted:
// a size within 16..1920 x 16..1088, no null plane, and strides that hold a
// row (luma `width`, chroma (width + 1) / 2 bytes; negative strides, which
// would walk a picture bottom-up, are refused).
bool IsYuv420Picture(const uint8_t* const planes[3], const int strides[3], int width, int height);

} // namespace dvr
