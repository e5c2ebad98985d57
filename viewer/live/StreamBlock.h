#pragma once
// The unit of a stream socket: 8 ASCII decimal digits giving the block length
// L, then L bytes: a VolPrefix and frames (a RecordedFrameHeader and its H.264
// payload, repeated). The client asks for each further block of a live stream
// with the 4-byte token NEXT_LIVE_BLOCK.
//
// Everything here checks what the recorder sent before it is used: a frame
// that runs past the end of its block is refused; the callers refuse a block
// longer than their buffer and skip one whose length reads 0 or less.
//
// Plain functions: any thread.

#include "media/FrameIndexEntry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Asks the recorder for one more block of a live channel.
inline constexpr std::array<uint8_t, 4> NEXT_LIVE_BLOCK = {0xFF, 0xFF, 0xA1, 0x5E};
// Asks the recorder for one more block of a remote playback or download.
inline constexpr std::array<uint8_t, 4> NEXT_PLAYBACK_BLOCK = {0xFF, 0xFF, 0xA5, 0x5A};

namespace dvr {

inline constexpr size_t kBlockLengthDigits = 8;
// The block buffer of a channel; a longer block does not fit.
inline constexpr size_t kMaxStreamBlockLength = 524288;

// The length stated by the eight characters in front of a block, read as a
// decimal number: leading blanks, an optional sign, then digits up to the first other character; characters
// that do not start a number read as 0. A length of 0 or less names no block.
// A stream that has lost step is therefore not caught here: its bytes are read
// eight at a time until they happen to read as a length, which the block
// buffer's bound and the frame checks of the block then judge.
int32_t parseStreamBlockLength(std::span<const uint8_t, kBlockLengthDigits> digits);

enum class BlockFrames {
    Whole,   // every frame lies inside the block (bytes behind the last one without
             // a frame header's FF FF are not frames and are carried as they are)
    Overrun, // a frame header or payload would reach past the end of the block
};

// Whether the frames a block scan (CMPEG4FileIdx::BuildFromBuffer) stopped at
// end the block cleanly: behind the last entry there is nothing, or bytes that
// do not begin a frame. A frame header (FF FF, after at most one VolPrefix)
// whose header or payload does not fit is an overrun, as is a VolPrefix cut
// short by the end of the block.
BlockFrames checkBlockFrames(std::span<const uint8_t> block,
                             const std::vector<FrameIndexEntry>& entries);

} // namespace dvr
