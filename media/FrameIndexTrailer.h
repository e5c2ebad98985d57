#pragma once
// The 12 bytes that end an indexed channel file (little-endian):
//    0  u32  dataLength  file length before the index was appended
//    4  u32  count       number of FrameIndexEntry records
//    8  u32  magic       FRAME_INDEX_MAGIC
// The entries start one byte after the data (a gap byte 0 at dataLength), so an
// indexed file is exactly indexedFileLength() bytes long.
// A plain value type.

#include "platform/bytes/Bytes.h"
#include "media/FrameIndexEntry.h"
#include "media/RecordingFormat.h"

#include <cstddef>
#include <cstdint>

struct FrameIndexTrailer {
    static constexpr std::size_t SIZE = 12;
    // The byte between the data and the first entry.
    static constexpr std::size_t GAP = 1;

    uint32_t dataLength = 0;
    uint32_t count = 0;
    uint32_t magic = 0;

    bool hasMagic() const { return magic == FRAME_INDEX_MAGIC; }
    // Offset of the first entry.
    uint64_t entriesOffset() const { return uint64_t{dataLength} + GAP; }
    // Length of a file whose index this trailer ends.
    uint64_t indexedFileLength() const
    {
        return entriesOffset() + uint64_t{count} * FrameIndexEntry::SIZE + SIZE;
    }

    // Reads the SIZE bytes at p (the caller checks that they exist).
    static FrameIndexTrailer parse(const uint8_t* p)
    {
        return {dvr::getLE32(p), dvr::getLE32(p + 4), dvr::getLE32(p + 8)};
    }
    // Writes the trailer into the SIZE bytes at p.
    void serialise(uint8_t* p) const
    {
        dvr::putLE32(p, dataLength);
        dvr::putLE32(p + 4, count);
        dvr::putLE32(p + 8, magic);
    }
};
