/*
 * Checks that the viewer's fixed-size wire records turn bytes into fields and back. The expected
 * layouts come from Python's struct module or from byte lists written out here, so a mistake
 * shared by a record's reading and writing code still shows. The tests cover full bodies, bodies
 * shorter and longer than the record, and text fields with and without room for a terminating
 * zero.
 */
#include "viewer/protocol/DvrInfo.h"
#include "viewer/protocol/HealthReport.h"
#include "viewer/protocol/LoginRequest.h"
#include "viewer/protocol/UserRights.h"
#include "viewer/protocol/WireRecord.h"

#include "tests/unit/viewer/PythonBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Records, HealthReportReadsAPythonPackedBody)
{
    // The '<' means little-endian without padding, so the body has 32 + 4 + 5 * 16 = 116 bytes.
    // Modulo 7 the five rows start with 0, 2, 4, 6 and 1, so two swapped rows would fail.
    const Bytes body = dvr::test::pythonBytes(
        "import struct, sys\n"
        "rows = b''.join(bytes((r * 16 + c) % 7 for c in range(16)) for r in range(5))\n"
        "sys.stdout.buffer.write(struct.pack('<32si', b'V2.1.7-full-length-version-text!', -3)"
        " + rows)\n");
    ASSERT_EQ(body.size(), HealthReport::kSize);
    HealthReport r;
    r.update(body);
    EXPECT_EQ(dvr::fieldText(r.version), "V2.1.7-full-length-version-text!"); // no NUL in field
    EXPECT_EQ(r.networkConnections, -3);
    const std::array<const std::array<uint8_t, 16>*, 5> rows = {
        &r.cameraStatus, &r.diskRecording, &r.cameraRecording, &r.motion, &r.alarmIn};
    for (int row = 0; row < 5; ++row) {
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ((*rows[row])[c], (row * 16 + c) % 7) << row << "," << c;
    }
    const auto encoded = r.encode();
    EXPECT_EQ(Bytes(encoded.begin(), encoded.end()), body);
}

TEST(Records, ShortBodiesFillOnlyTheStartLongOnesOnlyTheRecord)
{
    UserRights rights;
    const Bytes full = {1, 1, 0, 3, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    rights.update(full);
    EXPECT_EQ(rights.setupRight, 1);
    EXPECT_EQ(rights.ptzRight, 0);
    EXPECT_EQ(rights.logoutCode, 3);
    EXPECT_EQ(rights.channelHidden[0], 1);
    EXPECT_EQ(rights.channelHidden[2], 1);
    EXPECT_EQ(rights.channelHidden[15], 1);

    rights.update(Bytes{0, 9}); // two bytes: setup and search only
    EXPECT_EQ(rights.setupRight, 0);
    EXPECT_EQ(rights.searchRight, 9);
    // Bytes 2 to 19 were not in the short body, so these two fields keep what the first update
    // stored.
    EXPECT_EQ(rights.logoutCode, 3);
    EXPECT_EQ(rights.channelHidden[15], 1);

    Bytes longer(40, 7);
    rights.update(longer);
    EXPECT_EQ(rights.channelHidden[15], 7);

    DvrInfo info;
    info.update(Bytes{22, 0, 0, 0, '1', '.', '5'});
    info.update(Bytes{8, 1});
    // The model word is little-endian, so 8, 1 replace its two low bytes and turn 22 into 0x0108.
    // The version from the first body stays.
    EXPECT_EQ(info.model, 0x0108u);
    EXPECT_EQ(info.modelCode(), 8);
    EXPECT_EQ(dvr::fieldText(info.versionText), "1.5");
}

TEST(Records, DvrInfoAndLoginRequestLayouts)
{
    const Bytes body = dvr::test::pythonBytes(
        "import struct, sys\n"
        "sys.stdout.buffer.write(struct.pack('<I32s', 0x12345681, b'1.5.7'))\n");
    ASSERT_EQ(body.size(), DvrInfo::kSize);
    DvrInfo info;
    info.update(body);
    EXPECT_EQ(info.model, 0x12345681u);
    // The code is the low byte of the model word, taken as unsigned: 0x81 is 129, not a negative
    // number.
    EXPECT_EQ(info.modelCode(), 0x81);
    EXPECT_EQ(dvr::fieldText(info.versionText), "1.5.7");

    LoginRequest login;
    // These 26 characters meet a 16-byte field: 15 are kept, the last being the '-' at index 14.
    dvr::setFieldText(login.userId, "a-user-id-that-is-too-long");
    login.passwordBlock[0] = 0xAA;
    login.passwordBlock[31] = 0xBB;
    const auto bytes = login.encode();
    EXPECT_EQ(bytes[14], '-');
    EXPECT_EQ(bytes[15], 0); // the id keeps its terminator
    EXPECT_EQ(bytes[16], 0xAA);
    EXPECT_EQ(bytes[47], 0xBB);
    const LoginRequest back = LoginRequest::decode(bytes);
    EXPECT_EQ(back.userId, login.userId);
    EXPECT_EQ(back.passwordBlock, login.passwordBlock);
}

TEST(Records, FieldTextIsBoundedByItsField)
{
    const std::array<char, 4> full = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(dvr::fieldText(full), "abcd");
    const std::array<char, 4> early = {'a', 0, 'c', 'd'};
    EXPECT_EQ(dvr::fieldText(early), "a");
    std::array<char, 4> out{'x', 'x', 'x', 'x'};
    dvr::setFieldText(out, "abcdef");
    EXPECT_EQ(out, (std::array<char, 4>{'a', 'b', 'c', 0}));
    // Comparing the whole array shows that the old characters are cleared, not merely hidden
    // behind a zero at the front.
    dvr::setFieldText(out, "");
    EXPECT_EQ(out, (std::array<char, 4>{}));
}

} // namespace
