#pragma once
// The 32-byte header before every frame, in the recorder's stream blocks and in
// channel files (little-endian):
//
//   offset  width  field
//    0      2      sync          FF FF; a reader accepts a frame position only with both
//    2      u8     videoStandard 1 = PAL (base rate 25), any other value = NTSC (30)
//    3      u8     rateDivisor   below 100: rate = base / divisor (+1 for interlaced);
//                                100: variable rate, paced by the time stamps
//    4      u32    info          bits 0-19 payload length, bits 21-22 frame type
//                                (1 = not a key frame), bits 24-27 channel from 0,
//                                bits 28-31 kind (9 = interlaced picture)
//    8      u16    width
//   10      u16    height
//   12      u32    seconds       capture time, seconds since 1970
//   16      u32    microseconds
//   20      12     reserved      carried unchanged
//
// The payload (H.264 Annex B) follows the header; the next frame position is
// position + 32 + payloadLength().
//
// A plain value type: any thread may use its own copies.

#include <array>
#include <cstddef>
#include <cstdint>

struct RecordedFrameHeader {
    static constexpr std::size_t SIZE = 32;
    static constexpr uint32_t KIND_INTERLACED = 9;
    static constexpr uint32_t FRAME_TYPE_NOT_KEY = 1;
    static constexpr uint8_t STANDARD_PAL = 1;
    static constexpr uint8_t VARIABLE_RATE_DIVISOR = 100;
    static constexpr uint32_t PAYLOAD_LENGTH_MASK = 0xFFFFF;

    std::array<uint8_t, 2> sync{};
    uint8_t videoStandard = 0;
    uint8_t rateDivisor = 0;
    uint32_t info = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t seconds = 0;
    uint32_t microseconds = 0;
    std::array<uint8_t, 12> reserved{};

    // True when the two bytes at p are FF FF. p must hold at least 2 bytes.
    static bool hasSyncAt(const uint8_t* p) { return p[0] == 0xFF && p[1] == 0xFF; }
    // Reads a header from the SIZE bytes at p (the caller checks that they exist).
    static RecordedFrameHeader parse(const uint8_t* p);
    // Writes the header into the SIZE bytes at p.
    void serialise(uint8_t* p) const;

    bool hasSync() const { return sync[0] == 0xFF && sync[1] == 0xFF; }
    uint32_t payloadLength() const { return info & PAYLOAD_LENGTH_MASK; }
    uint32_t frameType() const { return (info >> 21) & 0x3; }
    // Frame types 0, 2 and 3 are key frames; 1 is not.
    bool isKeyFrame() const { return frameType() != FRAME_TYPE_NOT_KEY; }
    // Channel from 0 (the user sees it plus 1).
    uint32_t channel() const { return (info >> 24) & 0xF; }
    uint32_t kind() const { return info >> 28; }
    bool isInterlaced() const { return kind() == KIND_INTERLACED; }
    bool isPal() const { return videoStandard == STANDARD_PAL; }
    bool isVariableRate() const { return rateDivisor == VARIABLE_RATE_DIVISOR; }
    // 25 for PAL, 30 otherwise.
    uint32_t baseRate() const { return isPal() ? 25u : 30u; }
    // rateDivisor, plus 1 for an interlaced picture. A divisor of 0 (progressive)
    // counts as 1, so a rate derived from it stays finite.
    uint32_t effectiveDivisor() const;
    // Frames per second: baseRate() / effectiveDivisor(). Meaningless for a
    // variable-rate frame (isVariableRate()), which is paced by its time stamps.
    float effectiveRate() const;
};
