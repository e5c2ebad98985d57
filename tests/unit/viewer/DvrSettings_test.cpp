/*
 * Exercises the settings mirror in both directions: applyReply copies a reply's body into the
 * field its command code selects, and settingBody reads that field back as bytes. The return value
 * tells whether the body was stored whole, cut to the field's size, or dropped because the code
 * has no field. Some tests fill neighbouring fields first, so a copy of the wrong length or to the
 * wrong place shows up.
 */
#include "viewer/protocol/CommandTable.h"
#include "viewer/protocol/DvrSettings.h"
#include "viewer/protocol/WireRecord.h"

#include "tests/unit/viewer/PythonBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(DvrSettings, VersionTextGetsATerminatorAndAtMost31Bytes)
{
    DvrSettings s;
    s.system.versionText.fill('Z');
    // Five characters go to indexes 0 to 4 and the terminator to index 5, so index 6 is the first
    // byte that must keep its 'Z'.
    EXPECT_EQ(s.applyReply(CFG_VERSION_TEXT, Bytes{'1', '.', '5', '.', '7'}),
              DvrSettings::Reply::Stored);
    EXPECT_EQ(dvr::fieldText(s.system.versionText), "1.5.7");
    EXPECT_EQ(s.system.versionText[6], 'Z'); // past the terminator nothing changes

    EXPECT_EQ(s.applyReply(CFG_VERSION_TEXT, Bytes(40, 'x')), DvrSettings::Reply::Cut);
    EXPECT_EQ(dvr::fieldText(s.system.versionText), std::string(31, 'x'));
    EXPECT_EQ(s.system.versionText[31], '\0');

    // 31 bytes is the longest text that leaves room for the terminator, so this counts as Stored;
    // the 40 bytes above lost 9 and counted as Cut.
    EXPECT_EQ(s.applyReply(CFG_VERSION_TEXT, Bytes(31, 'y')), DvrSettings::Reply::Stored);
    EXPECT_EQ(dvr::fieldText(s.system.versionText), std::string(31, 'y'));
}

TEST(DvrSettings, ShortBodyOverwritesOnlyTheFirstBytesOfItsField)
{
    DvrSettings s;
    s.system.language = 0x11223344;
    // One byte replaces the lowest byte of the integer (0x44 becomes 0x05) because the value is
    // kept in little-endian order; the upper three bytes stay.
    s.applyReply(CFG_LANGUAGE, Bytes{0x05});
    EXPECT_EQ(s.system.language, 0x11223305);

    s.display.brightness.fill(50);
    s.applyReply(CFG_BRIGHTNESS, Bytes{1, 2, 3, 4}); // a 4-channel recorder's short body
    EXPECT_EQ(s.display.brightness[3], 4);
    EXPECT_EQ(s.display.brightness[4], 50);

    // An empty body copies nothing, so the field keeps its initial zero.
    s.applyReply(CFG_HDD_FREE_SIZE, Bytes{});
    EXPECT_EQ(s.hdd.freeGb, 0.0f);
}

TEST(DvrSettings, LongBodyFillsItsFieldAndNothingElse)
{
    DvrSettings s;
    s.display.contrast.fill(9);
    s.display.seqDwellTime = 7;
    // 16 of the 40 bytes fit, one per channel. The contrast and dwell time set above are the
    // guards: a copy that ran on past brightness could change them.
    EXPECT_EQ(s.applyReply(CFG_BRIGHTNESS, Bytes(40, 1)), DvrSettings::Reply::Cut);
    EXPECT_EQ(Bytes(s.display.brightness.begin(), s.display.brightness.end()), Bytes(16, 1));
    EXPECT_EQ(s.display.contrast[0], 9);
    EXPECT_EQ(s.display.seqDwellTime, 7);

    EXPECT_EQ(s.applyReply(CFG_SUB_USER_TIMEOUT, Bytes(100, 5)), DvrSettings::Reply::Cut);
    EXPECT_EQ(s.subUser.timeout[9], 5);
}

TEST(DvrSettings, CodesTheMirrorDoesNotKeepAreDropped)
{
    DvrSettings s;
    const DvrSettings before = s;
    for (CommandCode c : {CFG_USER_PASSWORD, CommandCode{0x03000002}, CommandCode{0x1300001D},
                          RSP_HEALTH, CMD_LOGIN}) {
        EXPECT_EQ(s.applyReply(c, Bytes(64, 0xEE)), DvrSettings::Reply::NotStored);
        // An empty body is how settingBody answers for a code without a field, so nothing of the
        // 64 bytes can be read back under that code.
        EXPECT_TRUE(s.settingBody(c).empty());
    }
    EXPECT_EQ(s.settingBody(CFG_LANGUAGE), before.settingBody(CFG_LANGUAGE));
}

// Each reported setting lands in its own field: a body made by Python's struct
// from known values gives those values in the mirror, and the mirror sends the
// same bytes back.
TEST(DvrSettings, RepliesLandInTheirFields)
{
    // The '<' in each format means little-endian without padding, so the pieces lie back to back
    // and can be cut apart by their sizes alone.
    const Bytes packed = dvr::test::pythonBytes(
        "import struct, sys\n"
        "out = sys.stdout.buffer\n"
        "out.write(struct.pack('<i', 1))\n"                              // video format
        "out.write(struct.pack('<ff', 931.5, 12.25))\n"                  // hdd total, free
        "out.write(struct.pack('<16s16s64s', b'ddnsuser', b'ddnspass', b'http://x.example'))\n"
        "out.write(bytes(r * 11 + c for r in range(10) for c in range(11)) * 16)\n" // motion
        "out.write(bytes((d + h) % 3 for d in range(7) for h in range(24)))\n"    // week
        "out.write(b''.join(struct.pack('<16s', b'CAM%02d' % (i + 1)) for i in range(16)))\n");
    // Must hold before the loop slices the buffer, since iterators past its end would be
    // undefined. 1760 is 16 channels of 10 rows by 11 columns, 168 is 7 days of 24 hours, 256 is
    // 16 names of 16 bytes.
    ASSERT_EQ(packed.size(), 4u + 8u + 96u + 1760u + 168u + 256u);
    DvrSettings s;
    std::size_t at = 0;
    // The order must follow the order of the writes above, because the offset simply advances by
    // each size.
    for (const auto& [code, size] : {std::pair{CFG_VIDEO_FORMAT, 4u}, {CFG_HDD_TOTAL_SIZE, 4u},
                                     {CFG_HDD_FREE_SIZE, 4u}, {CFG_DDNS, 96u},
                                     {CFG_MOTION_AREA, 1760u}, {CFG_WEEK_SCHEDULE, 168u},
                                     {CFG_CAMERA_ID, 256u}}) {
        const Bytes body(packed.begin() + at, packed.begin() + at + size);
        EXPECT_EQ(s.applyReply(code, body), DvrSettings::Reply::Stored);
        EXPECT_EQ(s.settingBody(code), body);
        at += size;
    }
    EXPECT_EQ(s.system.videoFormat, 1);
    // 931.5 and 12.25 have exact binary forms, so comparing floats for equality works here.
    EXPECT_EQ(s.hdd.totalGb, 931.5f);
    EXPECT_EQ(s.hdd.freeGb, 12.25f);
    EXPECT_EQ(dvr::fieldText(s.ddns.userId), "ddnsuser");
    EXPECT_EQ(dvr::fieldText(s.ddns.password), "ddnspass");
    EXPECT_EQ(dvr::fieldText(s.ddns.url), "http://x.example");
    // Last cell of the last channel: 9 * 11 + 10 = 109. Together with the start of row 1 below, it
    // shows that cells are stored row by row.
    EXPECT_EQ(s.motionArea.area[15][9 * 11 + 10], 109);
    EXPECT_EQ(s.motionArea.area[0][1 * 11 + 0], 11);
    EXPECT_EQ(s.schedule.week[6][23], (6 + 23) % 3);
    EXPECT_EQ(s.schedule.week[0][1], 1);
    EXPECT_EQ(dvr::fieldText(s.camera.cameraId[0]), "CAM01");
    EXPECT_EQ(dvr::fieldText(s.camera.cameraId[15]), "CAM16");
}

// Every reported setting has a field of its own: filling each one with a distinct
// byte pattern leaves all the others as they were.
TEST(DvrSettings, FieldsDoNotOverlap)
{
    std::vector<CommandCode> codes;
    for (const dvr::CommandInfo& e : dvr::commandTable()) {
        if (dvr::isReportedSetting(e.code))
            codes.push_back(e.code);
    }
    ASSERT_EQ(codes.size(), 48u);
    DvrSettings s;
    auto pattern = [](std::size_t i, std::size_t size) {
        Bytes b(size);
        // Setting i uses the values 1 + 5i to 3 + 5i, so no two settings share a byte value. The
        // largest, for i = 47, is 238 and still fits a byte.
        for (std::size_t k = 0; k < size; ++k)
            b[k] = static_cast<uint8_t>(1 + i * 5 + k % 3);
        return b;
    };
    for (std::size_t i = 0; i < codes.size(); ++i) {
        Bytes body = pattern(i, DvrSettings::fieldSize(codes[i]));
        if (codes[i] == CFG_VERSION_TEXT)
            body.pop_back(); // its last byte is the terminator
        s.applyReply(codes[i], body);
    }
    // Reads back only after every field is written; checking inside the first loop would miss a
    // later write that spills into an earlier field.
    for (std::size_t i = 0; i < codes.size(); ++i) {
        Bytes expected = pattern(i, DvrSettings::fieldSize(codes[i]));
        if (codes[i] == CFG_VERSION_TEXT)
            expected.back() = 0;
        EXPECT_EQ(s.settingBody(codes[i]), expected) << std::hex << codes[i];
    }
}

} // namespace
