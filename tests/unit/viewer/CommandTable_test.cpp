/*
 * Checks the command table against sources that state the same facts elsewhere: name prefixes, the
 * field sizes of DvrSettings, the failure texts and the messages that the builders produce. A
 * range list written out in the test decides which settings count as stored, so the table and the
 * mirror are held to a third source and not only to each other. The tests pass nothing on to one
 * another and can run in any order.
 */
#include "viewer/protocol/ClientCommands.h"
#include "viewer/protocol/CommandTable.h"
#include "viewer/protocol/DvrSettings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The settings that the recorder reports and the receiver stores, as ranges.
bool storedByReceiver(CommandCode c)
{
    // Both ends belong to a range, so a single code is written with low equal to high. A gap
    // counts as not stored: 0x03000002 lies between the first two ranges and gives false.
    const std::pair<CommandCode, CommandCode> ranges[] = {
        {0x03000000, 0x03000001}, {0x03000003, 0x03000008}, {0x0300000E, 0x03000011},
        {0x03000018, 0x0300001A}, {0x13000000, 0x13000000}, {0x13000002, 0x13000002},
        {0x13000004, 0x13000004}, {0x13000007, 0x13000007}, {0x13000009, 0x1300001C},
        {0x1300001F, 0x13000021}, {0x13000023, 0x13000028}};
    for (const auto& [low, high] : ranges) {
        if (c >= low && c <= high)
            return true;
    }
    return false;
}

TEST(CommandTable, NamesMatchDirectionsAndAreUnique)
{
    std::set<std::string> names;
    for (const dvr::CommandInfo& e : dvr::commandTable()) {
        const std::string name = e.name;
        EXPECT_TRUE(names.insert(name).second) << name;
        // The entries are taken by reference and compared by address, so the lookup must return
        // this very element. Two entries with one code would fail here, since a lookup has one
        // result.
        EXPECT_EQ(dvr::findCommand(e.code), &e);
        if (name.starts_with("CMD_"))
            EXPECT_EQ(e.sender, dvr::CommandSender::Client) << name;
        else if (name.starts_with("RSP_"))
            EXPECT_EQ(e.sender, dvr::CommandSender::Recorder) << name;
        else
            EXPECT_TRUE(name.starts_with("CFG_") && dvr::isSettingFamily(e.code)) << name;
        // A None entry must have size 0, a Text entry passes with whatever size it states, and an
        // entry of another kind must have a size other than 0.
        EXPECT_EQ(e.body == dvr::BodyKind::None, e.bodySize == 0 && e.body != dvr::BodyKind::Text)
            << name;
    }
    // The set drops repeated names, so the 99 counts distinct ones; adding an entry to the table
    // means raising a term here.
    EXPECT_EQ(names.size(), 33u + 17u + 49u);
    EXPECT_EQ(dvr::findCommand(0x11000007), nullptr);
    EXPECT_EQ(dvr::findCommand(0x03000002), nullptr);
}

TEST(CommandTable, MirrorKeepsExactlyTheReportedSettingsAtTheirSizes)
{
    for (CommandCode family : {0x03000000u, 0x13000000u}) {
        for (CommandCode c = family; c < family + 0x100; ++c) {
            SCOPED_TRACE(testing::Message() << std::hex << c);
            EXPECT_EQ(dvr::isReportedSetting(c), storedByReceiver(c));
            const dvr::CommandInfo* info = dvr::findCommand(c);
            if (storedByReceiver(c)) {
                ASSERT_NE(info, nullptr);
                EXPECT_EQ(DvrSettings::fieldSize(c), info->bodySize);
            } else {
                EXPECT_EQ(DvrSettings::fieldSize(c), 0u);
            }
        }
    }
    EXPECT_EQ(dvr::findCommand(CFG_USER_PASSWORD)->bodySize, 32u);
}

// Texts are compared character by character, spelling included, so a change of wording has to be
// made here too. A null pointer means that there is no message for the code, which covers settings
// without a text, an answer code and a code without an entry.
TEST(CommandTable, FailureTexts)
{
    const std::pair<CommandCode, const char*> cases[] = {
        {CFG_ADMIN_PASSWORD, "Error Set System PASSWORD!!!"},
        {CFG_EVENT_TYPE, "Error Set Event Type!!!"},
        {CFG_RECORD_AUDIO, "Error Set Record Audio !!!"},
        {CFG_RECORD_STOP_KEY, "Error Set Recotd Stopkey!!!"},
        {CFG_EVENT_SENSITIVITY, "Error Set Event Senstivility!!!"},
        {CFG_POPUP_TIME, "Error Set Display POPUP ENABLE!!!"},
        {CFG_EVENT_RECORD_ENABLE, "Error Set Event Record Enable!!!"},
        {CFG_DDNS, nullptr},
        {CFG_RECORD_RESOLUTION, nullptr},
        {CFG_WATER_MARK, nullptr},
        {CFG_SUB_USER_IDS, nullptr},
        {RSP_GROUP_FAILED, nullptr},
        {0x03000002, nullptr},
    };
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        const char* got = dvr::settingFailureText(code);
        if (text) {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got, text);
        } else {
            EXPECT_EQ(got, nullptr);
        }
    }
}

TEST(CommandTable, EveryBuilderMatchesItsTableEntry)
{
    DvrSettings settings;
    const dvr::Message built[] = {
        dvr::loginCommand(LoginRequest{}),
        dvr::dvrInfoRequest(),
        dvr::userRightsRequest({}),
        dvr::channelCommand(CMD_PTZ_UP, 0),
        dvr::channelCommand(CMD_PTZ_FOCUS_MINUS, 3),
        dvr::presetCommand(CMD_PRESET_SET, 0, 255),
        dvr::presetCommand(CMD_PRESET_CLEAR, 0, 1),
        dvr::audioOnCommand(1),
        dvr::audioOffCommand(),
        dvr::talkOnCommand(),
        dvr::talkOffCommand(),
        dvr::channelMaskCommand(0xF),
        dvr::viewFullFrameCommand("1"),
        dvr::healthRequest(),
        dvr::logRequest(),
        dvr::allSettingsRequest(),
        dvr::cameraIdsRequest(),
        dvr::groupEnd(),
        dvr::settingCommand(settings, CFG_MOTION_AREA),
        dvr::settingCommand(settings, CFG_CAMERA_ID),
        dvr::settingCommand(CFG_LANGUAGE, 3),
        dvr::adminPasswordCommand("1234"),
        dvr::userPasswordCommand("guest", "1234"),
        dvr::daySearchCommand({}),
        dvr::playbackStartCommand({}),
        dvr::playbackStopCommand(),
        dvr::downloadEndCommand({}),
    };
    for (const dvr::Message& m : built) {
        const dvr::CommandInfo* info = dvr::findCommand(m.code);
        ASSERT_NE(info, nullptr) << std::hex << m.code;
        // Only Recorder is ruled out, because the list also builds CFG_ settings, and the first
        // test ties just the CMD_ names to Client.
        EXPECT_NE(info->sender, dvr::CommandSender::Recorder) << info->name;
        EXPECT_EQ(m.body.size(), info->bodySize) << info->name;
        EXPECT_EQ(m.header().bodyLength, static_cast<int32_t>(info->bodySize)) << info->name;
    }
}

} // namespace
