#pragma once
// Line routines of the comb deinterlacer. Each routine walks the odd lines of a
// picture: an odd line whose pixels stand out against the even lines above and
// below it in a comb pattern takes the average of those two lines; every other
// byte stays. The comb test is done in 16-bit lanes on halved pixel values:
//
//   comb = (a - b) * (c - b) - (((a - c) * (a - c)) >> 3) * weight
//
// with 16-bit wrap-around products, a logical shift and a signed 16-bit
// comparison against the threshold. The routines never touch a byte outside
// lineBytes x height.

#include <cstddef>
#include <cstdint>

namespace dvr {

enum class CombKernel : uint8_t {
    // Planar 8-bit plane. Four pixels per group, average (A >> 1) + (C >> 1):
    // the form for processors without SSE2 (plain code; named after the MMX
    // routine it stands for).
    PlanarMmx = 1,
    // Planar 8-bit plane. Eight pixels per group, average (A + C + 1) >> 1.
    PlanarSse2,
    // Packed Y, U, Y, V lines; the comb test reads the luma bytes and a combed
    // word takes the average of both its bytes. Four words per group, each byte
    // averaged as (A >> 1) + (C >> 1).
    PackedMmx,
    // Packed lines, eight words per group, each byte averaged as (A + C + 1) >> 1.
    PackedSse2,
    // The rule of PlanarSse2 and PackedSse2 (same groups, same average, same
    // bytes), worked 32 bytes at a time with AVX2. On a processor without
    // AVX2 they run as their SSE2 form.
    PlanarAvx2,
    PackedAvx2,
};

struct CombParams {
    int16_t weight = 1;
    int16_t threshold = 73;
};

// Whether the kernel works on packed lines (two bytes per pixel).
bool CombKernelPacked(CombKernel kernel);

// Whether the kernel has a vector form here (the SSE2 kernels need an x86 build
// with SSE2; the AVX2 kernels an x86 build and a processor with AVX2; the
// others are plain code everywhere).
bool CombKernelVectorised(CombKernel kernel);

// Runs the kernel in place over `height` lines of `lineBytes` bytes (the stride
// of a planar picture, twice the width of a packed one). Lines 2k + 1 for
// k = 0 .. height / 2 - 2 are tested; in each, the bytes of whole groups from
// the line start. Uses the vector form where the build has one.
void RunCombKernel(CombKernel kernel, const CombParams& params, uint8_t* buffer, size_t lineBytes,
                   int height);

// The same rule written as plain per-pixel code: the reference that the vector
// forms must match byte for byte.
void RunCombKernelScalar(CombKernel kernel, const CombParams& params, uint8_t* buffer,
                         size_t lineBytes, int height);

} // namespace dvr
