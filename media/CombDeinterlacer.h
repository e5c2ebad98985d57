#pragma once
// The comb deinterlacer as both programs call it: InitDeinterlace once with
// (0, 1, 73), then Deinterlace on each decoded luma plane. The chosen routine,
// weight and threshold are one process-wide setting held in a single atomic
// word, so any number of decode threads may run Deinterlace while another thread
// calls InitDeinterlace; each call sees one whole setting, the old or the new.

#include <cstdint>

// Chooses the line routine and stores the comb weight and threshold (each used
// as a 16-bit value). Mode 0 or 1: planar 8-bit plane; mode 2: packed Y, U, Y, V
// lines. The SSE2 routine is taken when the processor has SSE2 (its AVX2 form,
// which gives the same bytes, when it also has AVX2). Returns 0, or 1
// for a mode outside 0..2, which leaves the previous setting in force.
int InitDeinterlace(int mode, int weight, int threshold);

// Removes combing from a picture in place. Planar modes: `stride` is the line
// length in bytes and `buffer` holds stride x height bytes. Packed mode:
// `stride` is the width in pixels and `buffer` holds 2 x stride x height bytes.
// Does nothing before the first successful InitDeinterlace, for a null buffer
// or for a stride or height of 0 or less.
void Deinterlace(int stride, int height, uint8_t* buffer);
