#pragma once
// Bilinear scaling of one 8-bit picture plane for enlargements and mild
// reductions, the first step of the live panes' conversion (a YUV 4:2:0
// picture to YUV 4:2:2 planes at the pane's size, then FFmpeg's unscaled
// colour conversion).
//
// Sample centres line up as in FFmpeg's scaler: output x reads the source at
//
//   s = (x + 0.5) * srcWidth / dstWidth - 0.5, clamped to 0 .. srcWidth - 1,
//
// rounded to 1/128 of a sample: s = x0 + f / 128. The value is
//
//   (in[x0] * (128 - f) + in[x0 + 1] * f + 64) >> 7   (in[x0] when f is 0),
//
// and rows the same way, the vertical step first (into a row buffer, rounded to
// 8 bits) and the horizontal one on its result.
//
// The vector form (SSSE3: 16 outputs from one 16-byte load, shuffled into
// pairs and weighted with byte products) gives the same bytes as the plain
// one, which stays as the reference and for processors without SSSE3.
//
// One thread uses an object at a time; it keeps the tables of the last sizes.

#include <cstdint>
#include <vector>

namespace dvr {

enum class PlaneScalerKernel {
    Plain,
    Ssse3,
};

class BilinearPlaneScaler {
public:
    // Whether this processor and build run the SSSE3 form.
    static bool HasSsse3();

    // Whether the scaler takes these sizes: a width that grows or stays (so
    // that 16 outputs read at most 16 neighbouring source samples) and a
    // height at least half the source's (every source row then counts).
    static bool Handles(int srcWidth, int srcHeight, int dstWidth, int dstHeight);

    // Scales the plane; false (nothing written) when Handles() is false, a
    // pointer is null or a stride is shorter than its row. The Ssse3 kernel
    // falls back to Plain where the processor lacks SSSE3.
    bool Scale(const uint8_t* src, int srcStride, int srcWidth, int srcHeight, uint8_t* dst,
               int dstStride, int dstWidth, int dstHeight,
               PlaneScalerKernel kernel = PlaneScalerKernel::Ssse3);
    // The same for the output rows firstRow .. firstRow + rowCount - 1 only
    // (within 0 .. dstHeight - 1), written from `dst` on: a band of the
    // output, so that the next step can take it while it is in the cache.
    bool ScaleRows(const uint8_t* src, int srcStride, int srcWidth, int srcHeight, uint8_t* dst,
                   int dstStride, int dstWidth, int dstHeight, int firstRow, int rowCount,
                   PlaneScalerKernel kernel = PlaneScalerKernel::Ssse3);

    // A source position: sample `index` and the weight 0..127 of the next one.
    struct Tap {
        int index;
        int weight;
    };
    // The taps of `dstSize` outputs over `srcSize` samples.
    static std::vector<Tap> Taps(int srcSize, int dstSize);

    // The shuffle and weights of 16 horizontal outputs that read the 16 source
    // bytes from `base` on.
    struct Block {
        int base = 0;
        bool vector = false; // false: the outputs are made one by one
        alignas(16) uint8_t shuffle[32] = {};
        alignas(16) int8_t weights[32] = {};
    };

private:
    void Prepare(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
    void ScaleRow(const uint8_t* in, uint8_t* out, bool vector) const;

    int m_srcWidth = 0;
    int m_srcHeight = 0;
    int m_dstWidth = 0;
    int m_dstHeight = 0;
    std::vector<Tap> m_columns;
    std::vector<Tap> m_rows;
    std::vector<Block> m_blocks; // one per 16 outputs; the rest one by one
    std::vector<uint8_t> m_row;  // the vertical step's result
};

} // namespace dvr
