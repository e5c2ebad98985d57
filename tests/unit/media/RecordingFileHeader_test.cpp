// The 1024-byte file header: its derivation from a download's first frame and
// its byte layout, checked by hand and by Python's struct module.

#include "media/RecordingFileHeader.h"
#include "tests/fixtures/ExternalTool.h"
#include "tests/fixtures/RecordingFileBuilder.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using dvr::test::frameHeaderBytes;
using dvr::test::TestFrame;

namespace {

// Builds synthetic frame headers and checks the recording file header made from them, both as
// fields and as bytes. Test frames are turned into raw bytes and parsed back, so derive gets its
// input through the same parser that reads frame bytes. The first two tests check the derived
// fields, including how the firmware number passed to derive decides the time marker. The other
// two serialise a header and compare all 1024 bytes, once with a hand-built array and once through
// a Python script.
RecordedFrameHeader headerOf(const TestFrame& f)
{
    const auto bytes = frameHeaderBytes(f);
    return RecordedFrameHeader::parse(bytes.data());
}

} // namespace

TEST(RecordingFileHeader, DerivedFromTheFirstFrame)
{
    struct Case {
        const char* name;
        uint8_t standard;
        uint8_t divisor;
        uint32_t kind;
        // Standard 1 starts from 25 and standard 0 from 30, divided by the divisor: 30 / 5 = 6.
        // Kind 9 with divisor 1 expects half the rate, 12.5, but with divisor 0 the full 25.
        float frameRate;
        // Follows kind alone in these cases: 0 gives 3, 1 gives 2 and 9 gives 1.
        uint32_t scanKind;
        // Signed because -1 marks a divisor without a table entry; rateCode is then -1 too, while
        // frameRate is still computed, as in 25 / 7.
        int32_t rateDivisor;
        int32_t rateCode;
    };
    const Case cases[] = {
        {"divisor 4 is not in the rate table", 1, 4, 0, 6.25f, 3, -1, -1},
        {"divisor 0 stored as 1, rate as if 1", 1, 0, 0, 25.0f, 3, 1, 5},
        {"divisor 0 interlaced", 1, 0, 9, 25.0f, 1, 1, 5},
        {"interlaced PAL divisor 1", 1, 1, 9, 12.5f, 1, 1, 5},
        {"NTSC divisor 2 kind 1", 0, 2, 1, 15.0f, 2, 2, 5},
        {"divisor 3", 1, 3, 0, 25.0f / 3, 3, 3, 5},
        {"divisor 5", 0, 5, 0, 6.0f, 3, 5, 3},
        {"divisor 6", 0, 6, 0, 5.0f, 3, 6, 1},
        {"divisor 150", 1, 150, 0, 25.0f / 150, 3, 150, 1},
        {"divisor 7", 1, 7, 0, 25.0f / 7, 3, -1, -1},
        {"variable rate", 1, 100, 0, 0.25f, 3, -1, -1},
    };
    for (const Case& c : cases) {
        TestFrame f;
        f.videoStandard = c.standard;
        f.rateDivisor = c.divisor;
        f.kind = c.kind;
        f.channel = 5;
        f.width = 352;
        f.height = 240;
        const RecordingFileHeader h = RecordingFileHeader::derive(headerOf(f), 150);
        EXPECT_EQ(h.magic, RECORDING_HEADER_MAGIC) << c.name;
        // The last field starts at 172 and takes 4 bytes, so 176 of the 1024 bytes are in use.
        EXPECT_EQ(h.usedLength, 176u) << c.name;
        EXPECT_EQ(h.channel, 5u) << c.name;
        EXPECT_FLOAT_EQ(h.frameRate, c.frameRate) << c.name;
        EXPECT_TRUE(std::isfinite(h.frameRate)) << c.name;
        EXPECT_EQ(h.scanKind, c.scanKind) << c.name;
        EXPECT_EQ(h.videoStandard, c.standard) << c.name;
        EXPECT_EQ(h.width, 352u) << c.name;
        EXPECT_EQ(h.height, 240u) << c.name;
        EXPECT_EQ(h.rateDivisor, c.rateDivisor) << c.name;
        EXPECT_EQ(h.rateCode, c.rateCode) << c.name;
        EXPECT_EQ(h.dataLength, 0u) << c.name;
        EXPECT_EQ(h.integrityMarker, 0u) << c.name;
        EXPECT_EQ(h.dataSum, 0u) << c.name;
        EXPECT_EQ(h.headerCheck, 0u) << c.name;
    }
}

// The comparison is strict: 156 still gives no marker, 157 is the first to get one.
TEST(RecordingFileHeader, UtcMarkerOnlyAboveFirmware156)
{
    const RecordedFrameHeader first = headerOf(TestFrame{});
    EXPECT_EQ(RecordingFileHeader::derive(first, 0).timeMarker, 0u);
    EXPECT_EQ(RecordingFileHeader::derive(first, 156).timeMarker, 0u);
    EXPECT_FALSE(RecordingFileHeader::derive(first, 156).hasUtcTime());
    EXPECT_EQ(RecordingFileHeader::derive(first, 157).timeMarker, 0xA0B0C0D0u);
    EXPECT_TRUE(RecordingFileHeader::derive(first, 157).hasUtcTime());
}

TEST(RecordingFileHeader, ByteLayoutAsLaidOutByHand)
{
    const TestFrame f{
        .channel = 3, .kind = 9, .videoStandard = 1, .rateDivisor = 1, .width = 704, .height = 576};
    const RecordingFileHeader h = RecordingFileHeader::derive(headerOf(f), 200);

    // The 0xEE fill shows that serialise writes the gaps and the tail as well; a byte it skipped
    // would differ from the expected zero.
    std::vector<uint8_t> written(RecordingFileHeader::SIZE, 0xEE);
    h.serialise(written.data());

    std::vector<uint8_t> expected(1024, 0);
    auto put = [&](std::size_t at, std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<long>(at));
    };
    put(0, {0xD4, 0xD4, 0xD4, 0xD4});
    put(4, {176, 0, 0, 0});
    put(8, {3, 0, 0, 0});
    // 12.5 is 0x41480000 as an IEEE float, stored low byte first.
    put(108, {0x00, 0x00, 0x48, 0x41}); // 12.5f
    put(116, {1, 0, 0, 0});
    put(124, {1, 0, 0, 0});
    put(128, {0xC0, 0x02, 0, 0}); // 704
    put(132, {0x40, 0x02, 0, 0}); // 576
    put(136, {1, 0, 0, 0});
    put(140, {5, 0, 0, 0});
    put(172, {0xD0, 0xC0, 0xB0, 0xA0}); // UTC marker
    EXPECT_EQ(written, expected);

    const RecordingFileHeader back = RecordingFileHeader::parse(written.data());
    EXPECT_EQ(back.magic, RECORDING_HEADER_MAGIC);
    EXPECT_EQ(back.frameRate, 12.5f);
    EXPECT_TRUE(back.isInterlaced());
    EXPECT_TRUE(back.hasUtcTime());
    EXPECT_EQ(back.width, 704u);
    EXPECT_EQ(back.rateCode, 5);
}

// Divisor 4 supplies the two -1 fields and the rate 30 / 4 = 7.5; firmware 100 leaves the final
// marker 0.
TEST(RecordingFileHeader, NegativeFieldsAndIntegrityFieldsReadByPythonStruct)
{
    const TestFrame f{
        .channel = 15, .kind = 1, .videoStandard = 0, .rateDivisor = 4, .width = 352, .height = 240};
    RecordingFileHeader h = RecordingFileHeader::derive(headerOf(f), 100);
    h.dataLength = 123456789;
    h.integrityMarker = 0x11223344;
    // Above the signed 32-bit range, so reading it as signed would print -2.
    h.dataSum = 0xFFFFFFFE;
    h.headerCheck = 42;

    dvr::test::TempDir dir;
    std::vector<uint8_t> bytes(RecordingFileHeader::SIZE);
    h.serialise(bytes.data());
    dvr::test::writeFile(dir / "header.bin", bytes);

    // Python packs the same fields with zero padding and compares all 1024 bytes.
    const char* script = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
fmt = '<4sII96xf4xI4xIIIii12xIIIII'
fields = struct.unpack_from(fmt, data, 0)
assert len(data) == 1024, len(data)
assert struct.pack(fmt, *fields) + bytes(848) == data, 'stray bytes'
print(fields[0].hex(), *fields[1:])
)";
    // In the script's format, "<" turns off alignment padding and each "x" skips a byte, packing
    // as zero. The float thus lands at 12 + 96 = 108 and the fields end at 176, leaving 848 zero
    // bytes.
    const auto result =
        dvr::test::runPython(dir.path(), "header.py", script, {(dir / "header.bin").string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output,
              "d4d4d4d4 176 15 7.5 2 0 352 240 -1 -1 123456789 287454020 4294967294 42 0\n");
}
