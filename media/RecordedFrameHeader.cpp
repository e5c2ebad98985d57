/*
 * Converts the frame header to and from its 32 bytes field by field at fixed offsets, so struct
 * padding never reaches the data, and derives the frame rate. parse accepts any bytes, even
 * without the sync pair; hasSync tells afterwards.
 */
#include "media/RecordedFrameHeader.h"

#include "platform/bytes/Bytes.h"

#include <algorithm>

RecordedFrameHeader RecordedFrameHeader::parse(const uint8_t* p)
{
    RecordedFrameHeader h;
    h.sync = {p[0], p[1]};
    h.videoStandard = p[2];
    h.rateDivisor = p[3];
    h.info = dvr::getLE32(p + 4);
    h.width = dvr::getLE16(p + 8);
    h.height = dvr::getLE16(p + 10);
    h.seconds = dvr::getLE32(p + 12);
    h.microseconds = dvr::getLE32(p + 16);
    std::copy_n(p + 20, h.reserved.size(), h.reserved.begin());
    return h;
}

void RecordedFrameHeader::serialise(uint8_t* p) const
{
    p[0] = sync[0];
    p[1] = sync[1];
    p[2] = videoStandard;
    p[3] = rateDivisor;
    dvr::putLE32(p + 4, info);
    dvr::putLE16(p + 8, width);
    dvr::putLE16(p + 10, height);
    dvr::putLE32(p + 12, seconds);
    dvr::putLE32(p + 16, microseconds);
    std::copy(reserved.begin(), reserved.end(), p + 20);
}

uint32_t RecordedFrameHeader::effectiveDivisor() const
{
    // Raw 2 gives 3 for an interlaced picture, so PAL runs at 25 / 3 = 8.33; interlaced raw 0
    // already gives 1.
    const uint32_t d = rateDivisor + (isInterlaced() ? 1u : 0u);
    return d == 0 ? 1u : d;
}

float RecordedFrameHeader::effectiveRate() const
{
    return static_cast<float>(baseRate()) / static_cast<float>(effectiveDivisor());
}
