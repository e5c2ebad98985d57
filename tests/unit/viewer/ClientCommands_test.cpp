/*
 * Compares the message bodies built by the client's command functions with the bytes expected on
 * the wire, without a connection. Small bodies are given as literals, login and password bodies
 * are checked by offset, and the dated requests are set against Python's struct module. The tests
 * share no state, and each message is built from its arguments alone.
 */
#include "viewer/protocol/ClientCommands.h"
#include "viewer/protocol/CipherKey.h"
#include "viewer/protocol/PasswordBlock.h"

#include "tests/unit/viewer/PythonBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ClientCommands, SmallBodiesAreLittleEndian)
{
    struct Case {
        dvr::Message message;
        CommandCode code;
        Bytes body;
    };
    // Integers take four bytes with the lowest first, so 0x0000A005 becomes 05 A0 00 00 and -1
    // becomes four FF bytes. For the full-frame setting only the exact text "0" gives 0; the empty
    // text and "00" both give 1.
    const Case cases[] = {
        {dvr::channelCommand(CMD_PTZ_UP, 0), CMD_PTZ_UP, {0, 0, 0, 0}},
        {dvr::channelCommand(CMD_PTZ_ZOOM_MINUS, 15), CMD_PTZ_ZOOM_MINUS, {15, 0, 0, 0}},
        {dvr::presetCommand(CMD_PRESET_SET, 1, 255), CMD_PRESET_SET, {1, 0, 0, 0, 255, 0, 0, 0}},
        {dvr::audioOnCommand(4), CMD_AUDIO_ON, {4, 0, 0, 0}},
        {dvr::channelMaskCommand(0x0000A005), CMD_CHANNEL_MASK, {0x05, 0xA0, 0, 0}},
        {dvr::viewFullFrameCommand("0"), CMD_VIEW_FULL_FRAME, {0, 0, 0, 0}},
        {dvr::viewFullFrameCommand("1"), CMD_VIEW_FULL_FRAME, {1, 0, 0, 0}},
        {dvr::viewFullFrameCommand(""), CMD_VIEW_FULL_FRAME, {1, 0, 0, 0}},
        {dvr::viewFullFrameCommand("00"), CMD_VIEW_FULL_FRAME, {1, 0, 0, 0}},
        {dvr::settingCommand(CFG_POPUP_TIME, -1), CFG_POPUP_TIME, {0xFF, 0xFF, 0xFF, 0xFF}},
        {dvr::talkOffCommand(), CMD_TALK_OFF, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.message.code, c.code);
        EXPECT_EQ(c.message.body, c.body) << std::hex << c.code;
    }
}

TEST(ClientCommands, LoginBodyIsUserIdThenPasswordBlock)
{
    ConnectInfo info;
    // Assigning a short list zeroes the rest of the array, so no earlier characters can remain
    // behind the name.
    info.userId = {'g', 'u', 'e', 's', 't'};
    info.passwordBlock = dvr::loginPasswordBlock("pw");
    const dvr::Message m = dvr::loginCommand(LoginRequest::fromConnectInfo(info));
    // The body is 16 bytes of user id and 32 bytes of password block.
    ASSERT_EQ(m.body.size(), 48u);
    EXPECT_EQ(Bytes(m.body.begin(), m.body.begin() + 16),
              (Bytes{'g', 'u', 'e', 's', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(m.body.begin() + 16, m.body.end()),
              Bytes(info.passwordBlock.begin(), info.passwordBlock.end()));
    // "pw" fits in one enciphered block of 8 bytes at offset 16, so everything from offset 24 to
    // the end must be zero.
    EXPECT_EQ(Bytes(m.body.begin() + 24, m.body.end()), Bytes(24, 0));

    // The rights request carries the same 16-byte id, with no password after it.
    const dvr::Message rights = dvr::userRightsRequest(info.userId);
    EXPECT_EQ(rights.body, Bytes(m.body.begin(), m.body.begin() + 16));
}

TEST(ClientCommands, PasswordSettingLayouts)
{
    const dvr::Message user = dvr::userPasswordCommand("sub1", "9876");
    // The user form puts a 16-byte name first and the password at offset 16.
    ASSERT_EQ(user.body.size(), 32u);
    EXPECT_EQ(Bytes(user.body.begin(), user.body.begin() + 16),
              (Bytes{'s', 'u', 'b', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const DesBlock enciphered = dvr::encipherPassword("9876");
    EXPECT_EQ(Bytes(user.body.begin() + 16, user.body.begin() + 24),
              Bytes(enciphered.begin(), enciphered.end()));
    EXPECT_EQ(Bytes(user.body.begin() + 24, user.body.end()), Bytes(8, 0));

    // The admin form has the same 32 bytes but no name, so the password starts at offset 0. Only
    // the length is shared, and one layout cannot stand in for the other.
    const dvr::Message admin = dvr::adminPasswordCommand("9876");
    ASSERT_EQ(admin.body.size(), 32u);
    EXPECT_EQ(Bytes(admin.body.begin(), admin.body.begin() + 8),
              Bytes(enciphered.begin(), enciphered.end()));
    EXPECT_EQ(Bytes(admin.body.begin() + 8, admin.body.end()), Bytes(24, 0));
    // Deciphering accepts the whole body and reads the password from its first block, ignoring the
    // zeros behind it.
    EXPECT_EQ(dvr::decipherPassword(admin.body), "9876");
}

TEST(ClientCommands, SearchBodiesMatchPythonStruct)
{
    // The "<" in each format selects little-endian values without padding, so every "I" is exactly
    // four bytes and the three bodies are 12, 28 and 24 bytes long.
    const Bytes expected = dvr::test::pythonBytes(
        "import struct, sys\n"
        "sys.stdout.buffer.write(struct.pack('<3I', 2024, 2, 29))\n"
        "sys.stdout.buffer.write(struct.pack('<7I', 0xFFFF, 2024, 2, 29, 23, 58, 0))\n"
        "sys.stdout.buffer.write(struct.pack('<6I', 2024, 2, 29, 23, 59, 59))\n");
    ASSERT_EQ(expected.size(), 12u + 28u + 24u);
    // The bodies are joined in the order in which the script writes them, so one comparison covers
    // all three.
    Bytes ours = dvr::daySearchCommand({2024, 2, 29}).body;
    const Bytes start = dvr::playbackStartCommand({0xFFFF, 2024, 2, 29, 23, 58, 0}).body;
    const Bytes end = dvr::downloadEndCommand({2024, 2, 29, 23, 59, 59}).body;
    ours.insert(ours.end(), start.begin(), start.end());
    ours.insert(ours.end(), end.begin(), end.end());
    EXPECT_EQ(ours, expected);
}

} // namespace
