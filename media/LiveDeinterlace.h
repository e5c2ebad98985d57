#pragma once
// The live view's deinterlace of full-size pictures (YUV 4:2:0): every even line
// is copied, every odd line y is rebuilt from the five lines around it with the
// vertical filter (-1, 4, 2, 4, -1) / 8:
//
//   out(y) = clip((-in(y-2) + 4 in(y-1) + 2 in(y) + 4 in(y+1) - in(y+2) + 4) >> 3)
//
// clipped to 0..255, where a line above the first or below the last is taken as
// the first or last line. The luma plane is filtered at width x height, both
// chroma planes at width / 2 x height / 2.
//
// The result goes into the caller's own planes: the decoder keeps referring to
// its picture for the frames that follow, so the decoded picture is only read.
//
// Two forms give the same bytes: plain code (which the compiler vectorises
// with SSE2) and an AVX2 form, 32 pixels at a time, used where the processor
// has AVX2.

#include <cstdint>

namespace dvr {

enum class LiveDeinterlaceResult {
    Done,
    // Width or height is not a multiple of 4: nothing was written.
    SizeNotMultipleOf4,
    // A null plane, a size or stride of 0 or less, a stride shorter than the
    // plane's width, or a destination plane that overlaps a source plane:
    // nothing was written.
    BadPicture,
};

enum class LiveDeinterlaceKernel {
    Plain,
    Avx2, // Plain where the processor lacks AVX2
};

// Whether this processor and build run the AVX2 form.
bool LiveDeinterlaceHasAvx2();

// src / dst: the Y, U, V planes and their strides in bytes (an AVFrame's data and
// linesize arrays fit). width, height: the luma size.
LiveDeinterlaceResult LiveDeinterlace(const uint8_t* const src[3], const int srcStride[3],
                                      uint8_t* const dst[3], const int dstStride[3], int width,
                                      int height,
                                      LiveDeinterlaceKernel kernel = LiveDeinterlaceKernel::Avx2);

} // namespace dvr
