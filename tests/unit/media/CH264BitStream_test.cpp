/*
 * Bits written to the stream are read back as bytes and compared with the same bits spelled out as
 * text, so the expected values do not rest on the writer's own shifting. The other tests cover the
 * limits: a full buffer, bad bit counts and a destination that is too small. Some of them go on to
 * Reset the stream and check that it can be used again.
 */
#include "media/CH264BitStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The bytes of a stream given as a string of '0' and '1' (length a multiple of 8).
std::vector<uint8_t> bytesOf(const std::string& bits)
{
    // Bit 0 of the string becomes the top bit (0x80) of the first byte. Characters beyond a
    // multiple of 8 would index past the end of out.
    std::vector<uint8_t> out(bits.size() / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1')
            out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return out;
}

std::string bitsOf(uint32_t value, int count)
{
    std::string s;
    for (int i = count - 1; i >= 0; --i)
        s += (value >> i) & 1 ? '1' : '0';
    return s;
}

std::vector<uint8_t> dataOf(CH264BitStream& s)
{
    // The buffer is larger than the stream can fill, so GetData cannot fail for lack of room, and
    // length starts at a value it must replace.
    std::vector<uint8_t> out(CH264BitStream::kBufferBytes + 8, 0xEE);
    size_t length = 999;
    EXPECT_TRUE(s.GetData(out.data(), out.size(), length));
    out.resize(length);
    return out;
}

TEST(CH264BitStream, CodesCrossingWordBoundariesAreSplitMostSignificantFirst)
{
    // Every start position within a word, with codes of several lengths that
    // cross into the next word.
    const uint32_t value = 0xB5C3A96Fu;
    for (int offset = 0; offset < 32; ++offset) {
        for (int length : {1, 5, 17, 31, 32}) {
            CH264BitStream s;
            // A shift of 1u by 32 is undefined in C++, so the full-width code skips the mask.
            const uint32_t code = length == 32 ? value : value & ((1u << length) - 1);
            ASSERT_TRUE(s.AdvanceBits(offset));
            ASSERT_TRUE(s.PutBits(length, code));
            // Three known bits after the code show that the write position moved by exactly the
            // code's length.
            ASSERT_TRUE(s.PutBits(3, 0b101));
            std::string expected = std::string(offset, '0') + bitsOf(code, length) + "101";
            // The outer % 8 turns a padding of 8 into 0. Offset 31 with length 32 gives 66 bits in
            // three words, padded by 6 to 72; the skipped bits must read as zeros.
            expected.append((8 - expected.size() % 8) % 8, '0');
            ASSERT_TRUE(s.AdvanceBits(static_cast<int>(expected.size() - s.BitCount())));
            EXPECT_EQ(dataOf(s), bytesOf(expected)) << "offset " << offset << " length " << length;
        }
    }
}

TEST(CH264BitStream, TrailingBitsEndWithOneAndPadToAByte)
{
    CH264BitStream s;
    s.PutBits(3, 0b110);
    ASSERT_TRUE(s.WriteTrailingBits());
    EXPECT_EQ(dataOf(s), bytesOf("11010000"));

    s.Reset(); // on a byte boundary the stop bit starts a new byte
    s.PutBits(8, 0x5A);
    s.WriteTrailingBits();
    EXPECT_EQ(dataOf(s), bytesOf("0101101010000000"));
}

TEST(CH264BitStream, ValueBitsAboveTheCountAreNotWritten)
{
    CH264BitStream s;
    s.PutBits(4, 0b1010);
    s.PutBits(4, 0xFFFFFFF0u); // only the low four bits (0000) count
    s.PutBits(8, 0x3C);
    EXPECT_EQ(dataOf(s), (std::vector<uint8_t>{0xA0, 0x3C}));
}

TEST(CH264BitStream, ResetClearsEverythingWritten)
{
    CH264BitStream s;
    s.PutBits(32, 0xFFFFFFFF);
    s.PutBits(7, 0x7F);
    s.Reset();
    EXPECT_EQ(s.BitCount(), 0u);
    s.PutBits(16, 0x0001);
    // The 15 leading zeros would show ones left over from before the Reset.
    EXPECT_EQ(dataOf(s), (std::vector<uint8_t>{0x00, 0x01}));
}

TEST(CH264BitStream, WritesPastTheBufferAreRefused)
{
    CH264BitStream s;
    for (size_t i = 0; i < CH264BitStream::kBufferWords; ++i)
        ASSERT_TRUE(s.PutBits(32, 0x01020304u + static_cast<uint32_t>(i)));
    const std::vector<uint8_t> full = dataOf(s);
    ASSERT_EQ(full.size(), CH264BitStream::kBufferBytes);
    EXPECT_EQ(full[0], 0x01); // words are big-endian in the buffer
    EXPECT_EQ(full[3], 0x04);
    EXPECT_EQ(full[127], 0x23); // last word: 0x01020304 + 31

    EXPECT_FALSE(s.PutBits(1, 1));
    EXPECT_FALSE(s.WriteTrailingBits());
    EXPECT_TRUE(s.Overflowed());
    // 256 bytes are ample room, so only the overflow can make GetData fail, and it must then set
    // length to 0.
    std::vector<uint8_t> out(256, 0xEE);
    size_t length = 7;
    EXPECT_FALSE(s.GetData(out.data(), out.size(), length));
    EXPECT_EQ(length, 0u);

    s.Reset();
    EXPECT_FALSE(s.Overflowed());
    s.PutBits(8, 0);
    EXPECT_FALSE(s.AdvanceBits(1024)); // 1016 bits of room are left
    // The refused advance must not have moved the position, or these 1016 bits would not fit. They
    // fill the buffer exactly, so the single bit after them is refused.
    EXPECT_TRUE(s.AdvanceBits(1016));
    EXPECT_FALSE(s.PutBits(1, 0));
}

TEST(CH264BitStream, BadCountsAndSmallDestinationsAreRefused)
{
    CH264BitStream s;
    // A code has 1 to 32 bits. AdvanceBits, unlike PutBits, accepts 0.
    EXPECT_FALSE(s.PutBits(0, 0));
    EXPECT_FALSE(s.PutBits(33, 1));
    EXPECT_FALSE(s.AdvanceBits(-1));

    CH264BitStream t;
    t.PutBits(24, 0xABCDEF);
    uint8_t small[2] = {0x11, 0x22};
    size_t length = 5;
    // Three bytes do not fit in two: length goes to 0 and the first byte stays as it was. The data
    // is kept, so the next call succeeds with a destination of exactly three bytes.
    EXPECT_FALSE(t.GetData(small, sizeof small, length));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(small[0], 0x11);
    uint8_t enough[3];
    EXPECT_TRUE(t.GetData(enough, sizeof enough, length));
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(enough[2], 0xEF);
}

} // namespace
