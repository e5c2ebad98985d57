/*
 * Checks the H.264 parameter sets built for a picture size in three ways: against stored byte
 * strings, against limits on size and destination, and by decoding real frames under them. The
 * low-level Exp-Golomb writers are tested apart, through the bit stream that the manager hands
 * out, and there the stream is reset before the first code. One manager serves many sizes in a
 * row, so the tests also show that no state leaks from one header into the next. A refusal must
 * report length 0.
 */
#include "media/CH264StreamHeaderManager.h"

#include "tests/fixtures/H264TestDecoder.h"
#include "tests/fixtures/H264Writer.h"
#include "tests/fixtures/YuvPicture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dvr::test::H264TestDecoder;
using dvr::test::H264Writer;
using dvr::test::YuvPicture;

std::vector<uint8_t> makeHeader(CH264StreamHeaderManager& m, int width, int height)
{
    // The buffer starts as 0xEE and the length as 999, so neither can pass for a result that the
    // call has set.
    std::vector<uint8_t> out(CH264StreamHeaderManager::kMaxHeaderBytes, 0xEE);
    size_t length = 999;
    if (!m.MakeHeader(width, height, out.data(), out.size(), length)) {
        EXPECT_EQ(length, 0u);
        // An empty vector stands for a refusal; callers test for it with empty().
        return {};
    }
    out.resize(length);
    return out;
}

std::vector<uint8_t> hex(const std::string& text)
{
    std::vector<uint8_t> out;
    // Steps by three: two digits and one space. The bound i + 1 also admits the last pair, which
    // has no space behind it.
    for (size_t i = 0; i + 1 < text.size(); i += 3)
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

std::string bitsOfStream(CH264BitStream& s)
{
    // The stop bit marks where the code ends, so zeros at the end of a code survive the cut: 010
    // is stored as 01010000, the last 1 is at position 3, and 010 comes back. This changes the
    // stream, so call it once per code.
    s.WriteTrailingBits();
    std::vector<uint8_t> out(CH264BitStream::kBufferBytes);
    size_t length = 0;
    EXPECT_TRUE(s.GetData(out.data(), out.size(), length));
    std::string bits;
    for (size_t i = 0; i < length; ++i)
        for (int b = 7; b >= 0; --b)
            bits += (out[i] >> b) & 1 ? '1' : '0';
    // Cut the trailing bits: the last 1 and the zeros behind it.
    return bits.substr(0, bits.find_last_of('1'));
}

struct TabledSize {
    int width;
    int height;
    const char* bytes;
};

TEST(CH264StreamHeaderManager, ParameterSetsForTheUsualSizes)
{
    const TabledSize sizes[] = {
        {352, 240, "00 00 00 01 67 42 00 1e 9a 74 0b 0f c8 00 00 00 01 68 ce 32 28"},
        {352, 288, "00 00 00 01 67 42 00 1e 9a 74 0b 04 b2 00 00 00 01 68 ce 32 28"},
        {704, 480, "00 00 00 01 67 42 00 1e 9a 74 05 81 ec 80 00 00 00 01 68 ce 32 28"},
        {704, 576, "00 00 00 01 67 42 00 1e 9a 74 05 80 93 20 00 00 00 01 68 ce 32 28"},
    };
    CH264StreamHeaderManager m;
    for (const TabledSize& s : sizes)
        EXPECT_EQ(makeHeader(m, s.width, s.height), hex(s.bytes)) << s.width << "x" << s.height;
    // The manager is reused for size changes; every call starts afresh.
    EXPECT_EQ(makeHeader(m, 352, 240), hex(sizes[0].bytes));
}

TEST(CH264StreamHeaderManager, SizesAreRoundedDownToWholeMacroblocks)
{
    CH264StreamHeaderManager m;
    EXPECT_EQ(makeHeader(m, 367, 255), makeHeader(m, 352, 240));
    EXPECT_EQ(makeHeader(m, 1920, 1080), makeHeader(m, 1920, 1072));
    EXPECT_NE(makeHeader(m, 1920, 1088), makeHeader(m, 1920, 1072));
}

TEST(CH264StreamHeaderManager, PictureSizesOutsideTheAcceptedRangeAreRefused)
{
    // The limits apply to the size as given, before rounding: 1921 would round down to an
    // acceptable 1920 and is refused all the same.
    const std::pair<int, int> refused[] = {
        {15, 240},    {352, 15},    {1921, 1080},
        {1920, 1089}, {0, 0},       {-16, 240},
        {352, -1},    {65536, 240}, {2147483647, 2147483647},
    };
    CH264StreamHeaderManager m;
    for (auto [w, h] : refused) {
        std::vector<uint8_t> out(128, 0xEE);
        size_t length = 5;
        EXPECT_FALSE(m.MakeHeader(w, h, out.data(), out.size(), length)) << w << "x" << h;
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(out, std::vector<uint8_t>(128, 0xEE)) << "destination written for " << w;
    }
    // The four corners of the accepted range, 16 to 1920 by 16 to 1088.
    for (auto [w, h] : {std::pair{16, 16}, {1920, 1088}, {16, 1088}, {1920, 16}})
        EXPECT_FALSE(makeHeader(m, w, h).empty()) << w << "x" << h;
}

TEST(CH264StreamHeaderManager, DestinationTooSmallIsRefused)
{
    CH264StreamHeaderManager m;
    // 21 bytes is an exact fit for 352x240 (13 + 8 with start codes), while 704x576 takes one byte
    // more in its first parameter set.
    uint8_t out[21];
    size_t length = 1;
    EXPECT_FALSE(m.MakeHeader(704, 576, out, sizeof out, length)); // needs 22 bytes
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(m.MakeHeader(352, 240, out, sizeof out, length));
    EXPECT_EQ(length, 21u);
}

TEST(CH264StreamHeaderManager, ExpGolombCodes)
{
    struct Case {
        bool isSigned;
        // 64 bits wide so that one column holds both 0xFFFFFFFE and the negative values.
        int64_t value;
        std::string bits;
    };
    // An unsigned v is written as v + 1 in binary behind one zero fewer than it has digits: 5
    // becomes 110, then 00110. A signed v first maps to 2v - 1 if positive and to -2v otherwise:
    // -26 gives 52, then 53 = 110101 behind five zeros.
    const Case cases[] = {
        {false, 0, "1"},
        {false, 1, "010"},
        {false, 2, "011"},
        {false, 5, "00110"},
        {false, 6, "00111"},
        {false, 7, "0001000"},
        {false, 255, std::string(8, '0') + "100000000"},
        {false, 65534, std::string(15, '0') + std::string(16, '1')},
        // Codes longer than 32 bits are still exact.
        {false, 65535, std::string(16, '0') + "1" + std::string(16, '0')},
        {false, 0xFFFFFFFE, std::string(31, '0') + std::string(32, '1')},
        {true, 0, "1"},
        {true, 1, "010"},
        {true, -1, "011"},
        {true, 2, "00100"},
        {true, -2, "00101"},
        {true, 3, "00110"},
        {true, -26, "00000110101"},
        {true, 32767, std::string(15, '0') + std::string(15, '1') + "0"},
        {true, -32767, std::string(15, '0') + std::string(16, '1')},
    };
    for (const Case& c : cases) {
        CH264StreamHeaderManager m;
        CH264BitStream& s = m.BitStream();
        s.Reset();
        const bool ok = c.isSigned ? m.WriteSe(static_cast<int32_t>(c.value))
                                   : m.WriteUe(static_cast<uint32_t>(c.value));
        ASSERT_TRUE(ok) << c.value;
        EXPECT_EQ(bitsOfStream(s), c.bits) << (c.isSigned ? "se(" : "ue(") << c.value << ")";
    }
}

TEST(CH264StreamHeaderManager, ExpGolombValuesWithoutACodeAreRefused)
{
    CH264StreamHeaderManager m;
    m.BitStream().Reset();
    EXPECT_FALSE(m.WriteUe(0xFFFFFFFFu));
    // INT32_MIN would map to 2^32, one past what 32 bits hold; INT32_MAX maps to 2^32 - 3 and
    // still has a code.
    EXPECT_FALSE(m.WriteSe(INT32_MIN));
    // A refused value must leave no partial bits behind.
    EXPECT_EQ(m.BitStream().BitCount(), 0u);
    EXPECT_TRUE(m.WriteSe(INT32_MAX));
}

// libavcodec accepts the parameter sets for sizes across the whole accepted
// range and decodes test frames under them to the pictures they carry.
TEST(CH264StreamHeaderManager, FfmpegDecodesFramesUnderTheParameterSets)
{
    const std::pair<int, int> sizes[] = {
        {16, 16},   {352, 240},  {352, 288},   {360, 250},   {704, 480}, {704, 576},
        {720, 576}, {1280, 720}, {1920, 1080}, {1920, 1088}, {1920, 16}, {16, 1088},
    };
    CH264StreamHeaderManager m;
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // A new decoder for each size, so parameter sets kept from the size before cannot help.
        H264TestDecoder decoder;
        // A packet of parameter sets alone gives no picture (libavcodec says
        // "no frame"), but the decoder keeps them for the slices that follow.
        const std::vector<uint8_t> parameterSets = makeHeader(m, w, h);
        ASSERT_FALSE(parameterSets.empty());
        EXPECT_TRUE(decoder.decode(parameterSets).pictures.empty());

        H264Writer writer(w, h);
        const YuvPicture picture = dvr::test::makeChannelPicture(5, w, h);
        const auto key = decoder.decode(writer.keyFrame(picture));
        ASSERT_EQ(key.sendError, 0);
        ASSERT_EQ(key.pictures.size(), 1u);
        // The decoder reports the rounded size: 360x250 comes out as 352x240.
        EXPECT_EQ(key.pictures[0].width, w / 16 * 16);
        EXPECT_EQ(key.pictures[0].height, h / 16 * 16);
        EXPECT_TRUE(key.pictures[0] == picture);

        const auto skip = decoder.decode(writer.skipFrame());
        ASSERT_EQ(skip.sendError, 0);
        ASSERT_EQ(skip.pictures.size(), 1u);
        // The skip frame must repeat the key frame's picture unchanged.
        EXPECT_TRUE(skip.pictures[0] == picture);
    }
}

} // namespace
