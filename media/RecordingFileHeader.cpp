/*
 * Builds, reads and writes the file header. derive fills the struct from a first frame header, and
 * serialise lays it out at fixed offsets; parse reads the same offsets back, so the two lists must
 * change together. Bytes between the fields, such as 12 to 107, are ignored by parse and written
 * as zeros. parse does not check the magic; hasMagicAt is the separate test.
 */
#include "media/RecordingFileHeader.h"

#include "platform/bytes/Bytes.h"

#include <algorithm>

namespace {

constexpr uint32_t DEFINED_LENGTH = 176;

// The header's (rateDivisor, rateCode) pair for a raw divisor byte.
struct RateFields {
    int32_t divisor;
    int32_t code;
};

// Takes the raw byte, without the +1 for interlaced pictures, so the stored pair and frameRate can
// differ: an interlaced PAL frame with raw 1 gets {1, 5} but a rate of 25 / 2 = 12.5. Values not
// listed, such as 4 or the variable-rate 100, give {-1, -1}.
RateFields rateFieldsFor(uint8_t raw)
{
    switch (raw) {
    case 0:
        return {1, 5};
    case 1:
    case 2:
    case 3:
        return {raw, 5};
    case 5:
        return {5, 3};
    case 6:
    case 10:
    case 15:
    case 30:
    case 60:
    case 150:
        return {raw, 1};
    default:
        return {-1, -1};
    }
}

uint32_t scanKindFor(uint32_t kind)
{
    if (kind == RecordedFrameHeader::KIND_INTERLACED)
        return RecordingFileHeader::SCAN_INTERLACED;
    return kind == 1 ? 2u : 3u;
}

} // namespace

RecordingFileHeader RecordingFileHeader::derive(const RecordedFrameHeader& first,
                                                int firmwareVersion)
{
    RecordingFileHeader h;
    h.magic = RECORDING_HEADER_MAGIC;
    h.usedLength = DEFINED_LENGTH;
    h.channel = first.channel();
    // A progressive first frame with divisor 0 would give an infinite rate; it
    // is taken as divisor 1, matching the 1 stored in rateDivisor below.
    h.frameRate = first.effectiveRate();
    h.scanKind = scanKindFor(first.kind());
    h.videoStandard = first.videoStandard;
    h.width = first.width;
    h.height = first.height;
    const RateFields rate = rateFieldsFor(first.rateDivisor);
    h.rateDivisor = rate.divisor;
    h.rateCode = rate.code;
    // Strictly above: 156 leaves the marker 0, 157 sets it.
    if (firmwareVersion > UTC_FIRMWARE_ABOVE)
        h.timeMarker = UTC_TIME_MARKER;
    return h;
}

RecordingFileHeader RecordingFileHeader::parse(const uint8_t* p)
{
    RecordingFileHeader h;
    h.magic = dvr::getLE32(p + 0);
    h.usedLength = dvr::getLE32(p + 4);
    h.channel = dvr::getLE32(p + 8);
    h.frameRate = dvr::getLEFloat(p + 108);
    h.scanKind = dvr::getLE32(p + 116);
    h.videoStandard = dvr::getLE32(p + 124);
    h.width = dvr::getLE32(p + 128);
    h.height = dvr::getLE32(p + 132);
    h.rateDivisor = dvr::getLE32s(p + 136);
    h.rateCode = dvr::getLE32s(p + 140);
    h.dataLength = dvr::getLE32(p + 156);
    h.integrityMarker = dvr::getLE32(p + 160);
    h.dataSum = dvr::getLE32(p + 164);
    h.headerCheck = dvr::getLE32(p + 168);
    h.timeMarker = dvr::getLE32(p + 172);
    return h;
}

void RecordingFileHeader::serialise(uint8_t* p) const
{
    // Must come before the field writes, which it would otherwise erase.
    std::fill_n(p, SIZE, uint8_t{0});
    dvr::putLE32(p + 0, magic);
    dvr::putLE32(p + 4, usedLength);
    dvr::putLE32(p + 8, channel);
    dvr::putLEFloat(p + 108, frameRate);
    dvr::putLE32(p + 116, scanKind);
    dvr::putLE32(p + 124, videoStandard);
    dvr::putLE32(p + 128, width);
    dvr::putLE32(p + 132, height);
    // The cast keeps the bit pattern, so -1 is stored as FF FF FF FF.
    dvr::putLE32(p + 136, static_cast<uint32_t>(rateDivisor));
    dvr::putLE32(p + 140, static_cast<uint32_t>(rateCode));
    dvr::putLE32(p + 156, dataLength);
    dvr::putLE32(p + 160, integrityMarker);
    dvr::putLE32(p + 164, dataSum);
    dvr::putLE32(p + 168, headerCheck);
    dvr::putLE32(p + 172, timeMarker);
}

bool RecordingFileHeader::hasMagicAt(const uint8_t* p, std::size_t available)
{
    // The length is tested first, so fewer than 4 bytes are never read.
    return available >= 4 && dvr::getLE32(p) == RECORDING_HEADER_MAGIC;
}
