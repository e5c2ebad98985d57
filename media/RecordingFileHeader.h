#pragma once
// The 1024-byte header at the start of a downloaded channel file and of the
// recorder's backups (little-endian; 176 bytes are defined, the rest is 0). The
// viewer's live recordings have none: they start directly with stream data.
//
//   offset  width  field            meaning
//     0     u32    magic            RECORDING_HEADER_MAGIC (D4 D4 D4 D4)
//     4     u32    usedLength       176
//     8     u32    channel          channel from 0 of the first frame
//   108     f32    frameRate        base rate / effective divisor of the first frame
//   116     u32    scanKind         1 interlaced (kind 9), 2 kind 1, 3 any other kind
//   124     u32    videoStandard    the first frame's videoStandard
//   128     u32    width
//   132     u32    height
//   136     i32    rateDivisor      raw divisor; 0 stored as 1, unknown values as -1
//   140     i32    rateCode         5, 3, 1 or -1 by the raw divisor
//   156     u32    dataLength       recorder backups only: bytes of frame data
//   160     u32    integrityMarker  recorder backups only
//   164     u32    dataSum          recorder backups only
//   168     u32    headerCheck      recorder backups only
//   172     u32    timeMarker       UTC_TIME_MARKER for firmware above 156, else 0
//
// A plain value type: any thread may use its own copies.

#include "media/RecordedFrameHeader.h"
#include "media/RecordingFormat.h"

#include <cstddef>
#include <cstdint>

struct RecordingFileHeader {
    static constexpr std::size_t SIZE = 1024;
    // The defined part; the player reads only these bytes of a channel file.
    static constexpr std::size_t DEFINED_SIZE = 176;
    static constexpr uint32_t SCAN_INTERLACED = 1;
    // Recorders with a firmware version number above this one store UTC seconds.
    static constexpr int UTC_FIRMWARE_ABOVE = 156;

    uint32_t magic = 0;
    uint32_t usedLength = 0;
    uint32_t channel = 0;
    float frameRate = 0.0f;
    uint32_t scanKind = 0;
    uint32_t videoStandard = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t rateDivisor = 0;
    int32_t rateCode = 0;
    uint32_t dataLength = 0;
    uint32_t integrityMarker = 0;
    uint32_t dataSum = 0;
    uint32_t headerCheck = 0;
    uint32_t timeMarker = 0;

    // The header a download writes for its channel: taken from the first frame
    // header of the channel's first block and the recorder's firmware version
    // number. The integrity fields stay 0 (a download carries no integrity data).
    static RecordingFileHeader derive(const RecordedFrameHeader& first, int firmwareVersion);

    // Reads the DEFINED_SIZE bytes at p (the caller checks that they exist).
    static RecordingFileHeader parse(const uint8_t* p);
    // Writes all SIZE bytes at p: the defined fields, zeros elsewhere.
    void serialise(uint8_t* p) const;

    // True when the `available` bytes at p begin with RECORDING_HEADER_MAGIC.
    static bool hasMagicAt(const uint8_t* p, std::size_t available);

    bool isInterlaced() const { return scanKind == SCAN_INTERLACED; }
    bool hasUtcTime() const { return timeMarker == UTC_TIME_MARKER; }
};
