#pragma once
// Constants shared by the records of a channel file: the recorder's stream data
// (frame headers and VolPrefix blocks), the optional 1024-byte file header and
// the frame index appended at the end.
//
// Layout of an indexed channel file:
//   [RecordingFileHeader, 1024 bytes, downloads and recorder backups only]
//   [frame data: VolPrefix blocks and frames, each frame a RecordedFrameHeader + payload]
//   [one gap byte 0 at offset dataLength]
//   [count x FrameIndexEntry from dataLength + 1]
//   [FrameIndexTrailer {dataLength, count, FRAME_INDEX_MAGIC}]

#include <cstdint>

// First four bytes of a RecordingFileHeader (D4 D4 D4 D4).
inline constexpr uint32_t RECORDING_HEADER_MAGIC = 0xD4D4D4D4u;

// Last word of a FrameIndexTrailer: the file carries a frame index.
inline constexpr uint32_t FRAME_INDEX_MAGIC = 0x0A994313u;

// RecordingFileHeader::timeMarker of newer recorders: the frames' seconds are
// UTC calendar time and are shown without conversion to local time.
inline constexpr uint32_t UTC_TIME_MARKER = 0xA0B0C0D0u;
