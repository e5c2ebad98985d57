// The frame header and VolPrefix records, read from bytes laid out by hand.

#include "media/RecordedFrameHeader.h"
#include "media/VolPrefix.h"
#include "tests/fixtures/RecordingFileBuilder.h"

#include <gtest/gtest.h>

using dvr::test::frameHeaderBytes;
using dvr::test::TestFrame;

TEST(RecordedFrameHeader, ReadsEveryFieldAndIgnoresTheUninterpretedBits)
{
    const TestFrame f{.payloadLength = 0xABCDE,
                      .frameType = 2,
                      .channel = 0xB,
                      .kind = 9,
                      .videoStandard = 1,
                      .rateDivisor = 3,
                      .width = 704,
                      .height = 576,
                      .seconds = 0x5F5E1234,
                      .microseconds = 987654};
    std::vector<uint8_t> bytes = frameHeaderBytes(f);
    // Byte 6 holds info bits 16 to 23, so 0x10 is bit 20 and 0x80 is bit 23. Setting them must
    // change none of the fields checked below.
    bytes[6] |= 0x10 | 0x80; // info bits 20 and 23 carry nothing

    const RecordedFrameHeader h = RecordedFrameHeader::parse(bytes.data());
    EXPECT_TRUE(h.hasSync());
    EXPECT_EQ(h.payloadLength(), 0xABCDEu);
    EXPECT_EQ(h.frameType(), 2u);
    EXPECT_TRUE(h.isKeyFrame());
    EXPECT_EQ(h.channel(), 0xBu);
    EXPECT_EQ(h.kind(), 9u);
    EXPECT_TRUE(h.isInterlaced());
    EXPECT_EQ(h.width, 704);
    EXPECT_EQ(h.height, 576);
    EXPECT_EQ(h.seconds, 0x5F5E1234u);
    EXPECT_EQ(h.microseconds, 987654u);

    // Reserved bytes and uninterpreted bits come back unchanged.
    std::vector<uint8_t> written(RecordedFrameHeader::SIZE, 0);
    // The buffer starts as zeros, so a set bit that serialise leaves out, the two added above
    // included, shows up as a difference.
    h.serialise(written.data());
    EXPECT_EQ(written, bytes);
}

TEST(RecordedFrameHeader, FrameTypeOneIsTheOnlyNonKeyFrame)
{
    // Indexed by frame type. Types 0, 2 and 3 all count as key frames, so the rule is "not 1"
    // rather than a match with one key type.
    const bool expected[] = {true, false, true, true};
    for (uint32_t type = 0; type < 4; ++type) {
        TestFrame f;
        f.frameType = type;
        const auto bytes = frameHeaderBytes(f);
        EXPECT_EQ(RecordedFrameHeader::parse(bytes.data()).isKeyFrame(), expected[type])
            << "frame type " << type;
    }
}

TEST(RecordedFrameHeader, EffectiveRate)
{
    struct Case {
        uint8_t standard;
        uint8_t divisor;
        uint32_t kind;
        uint32_t effectiveDivisor;
        float rate;
    };
    // The rate is 25 for standard 1 and 30 for the others, divided by the effective divisor. Kind
    // 9 adds its one before a zero is replaced: 0 + 1 = 1 gives 30.0, while replacing the zero
    // first would give 2 and 15.0.
    const Case cases[] = {
        {1, 1, 0, 1, 25.0f}, // PAL full rate
        {1, 1, 9, 2, 12.5f}, // interlaced adds one to the divisor
        {0, 2, 1, 2, 15.0f}, // NTSC
        {7, 3, 0, 3, 10.0f}, // any standard but 1 is NTSC
        {1, 0, 0, 1, 25.0f}, // divisor 0 counts as 1, never an infinite rate
        {0, 0, 9, 1, 30.0f}, // interlaced with divisor 0
        {1, 4, 0, 4, 6.25f},
    };
    for (const Case& c : cases) {
        TestFrame f;
        f.videoStandard = c.standard;
        f.rateDivisor = c.divisor;
        f.kind = c.kind;
        const auto bytes = frameHeaderBytes(f);
        const RecordedFrameHeader h = RecordedFrameHeader::parse(bytes.data());
        EXPECT_EQ(h.effectiveDivisor(), c.effectiveDivisor)
            << int(c.standard) << "/" << int(c.divisor) << "/" << c.kind;
        EXPECT_FLOAT_EQ(h.effectiveRate(), c.rate)
            << int(c.standard) << "/" << int(c.divisor) << "/" << c.kind;
    }
}

TEST(RecordedFrameHeader, VariableRateDivisor)
{
    TestFrame f;
    f.rateDivisor = 100;
    auto bytes = frameHeaderBytes(f);
    EXPECT_TRUE(RecordedFrameHeader::parse(bytes.data()).isVariableRate());
    // The divisor is the byte at offset 3 of the header. Changing it in place shows that 99, one
    // below the mark of 100, is still an ordinary divisor.
    bytes[3] = 99;
    EXPECT_FALSE(RecordedFrameHeader::parse(bytes.data()).isVariableRate());
}

TEST(VolPrefix, RecognisedByExactlyItsFirstSevenBytes)
{
    std::vector<uint8_t> block = dvr::test::volPrefixBytes();
    EXPECT_TRUE(VolPrefix::isAt(block.data(), block.size()));
    EXPECT_TRUE(VolPrefix::isAt(block.data(), 7)) << "seven bytes are enough";
    // The second argument is the number of bytes available: too few must be refused even though
    // those present all match.
    EXPECT_FALSE(VolPrefix::isAt(block.data(), 6)) << "six bytes are not";

    // Whatever follows the seven bytes does not matter.
    std::fill(block.begin() + 7, block.end(), uint8_t{0xFF});
    EXPECT_TRUE(VolPrefix::isAt(block.data(), block.size()));

    // Any one of the seven bytes changed and it is no VolPrefix.
    for (std::size_t i = 0; i < 7; ++i) {
        // A fresh copy each round keeps it to one changed byte at a time. The bytes after the
        // first seven are already 0xFF here, and the check above accepted them, so the changed
        // byte alone decides.
        std::vector<uint8_t> changed = block;
        changed[i] ^= 0x01;
        EXPECT_FALSE(VolPrefix::isAt(changed.data(), changed.size())) << "byte " << i;
    }
}
