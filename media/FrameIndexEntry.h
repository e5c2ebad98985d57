#pragma once
// One 16-byte entry of the frame index appended to a channel file
// (little-endian):
//    0  u32  flags     bit 0: key frame; every other bit 0
//    4  u32  offset    file offset of the frame's RecordedFrameHeader (behind a VolPrefix)
//    8  u32  length    payload length
//   12  u32  reserved  written as 0, never read
// A plain value type.

#include "platform/bytes/Bytes.h"

#include <cstddef>
#include <cstdint>

struct FrameIndexEntry {
    static constexpr std::size_t SIZE = 16;
    static constexpr uint32_t KEY_FRAME_FLAG = 0x1;

    uint32_t flags = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t reserved = 0;

    bool isKeyFrame() const { return (flags & KEY_FRAME_FLAG) != 0; }

    // Reads the SIZE bytes at p (the caller checks that they exist).
    static FrameIndexEntry parse(const uint8_t* p)
    {
        return {dvr::getLE32(p), dvr::getLE32(p + 4), dvr::getLE32(p + 8), dvr::getLE32(p + 12)};
    }
    // Writes the entry into the SIZE bytes at p.
    void serialise(uint8_t* p) const
    {
        dvr::putLE32(p, flags);
        dvr::putLE32(p + 4, offset);
        dvr::putLE32(p + 8, length);
        dvr::putLE32(p + 12, reserved);
    }
};
