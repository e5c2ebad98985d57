// The PTZ keypad, the preset digits and their number, SET / CLEAR / GOTO: the
// bytes each button sends and when nothing is sent.

#include "viewer/protocol/CommandCode.h"
#include "viewer/protocol/Message.h"
#include "viewer/live/PtzKeys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace dvr;

// A connected administrator, who needs no ptzRight. Channels count from 1 here, while the commands
// carry an index from 0.
PtzContext admin(int channel = 1)
{
    PtzContext c;
    c.connected = true;
    c.isAdmin = true;
    c.currentChannel = channel;
    return c;
}

// Notes the number after each digit and not just the last one, because the entry may drop digits
// or fall back to 0 on the way.
std::vector<int> shownAfterTyping(PresetEntry& entry, const std::string& digits)
{
    std::vector<int> shown;
    for (char d : digits) {
        entry.OnPresetDigit(d);
        shown.push_back(entry.number());
    }
    return shown;
}

} // namespace

// The control numbers do not follow the digits: '1' is 1236, '2' starts at 1223, and 1228 lies
// unused between '6' and '7'. The tables must therefore be kept by hand, not computed from the id.
TEST(PtzKeys, TwelveButtonsTenDigitsThreePresets)
{
    const std::pair<int, CommandCode> ptz[] = {
        {1083, 9}, {1084, 2}, {1085, 3},  {1086, 8},  {1087, 4},  {1088, 7},
        {1089, 6}, {1090, 5}, {1091, 11}, {1092, 10}, {1093, 13}, {1094, 12}};
    for (const auto& [id, code] : ptz) {
        EXPECT_EQ(ptzCommandForControl(id), code) << id;
        EXPECT_FALSE(presetCommandForControl(id)) << id;
    }
    EXPECT_EQ(presetCommandForControl(1233), CMD_PRESET_SET);
    EXPECT_EQ(presetCommandForControl(1234), CMD_PRESET_CLEAR);
    EXPECT_EQ(presetCommandForControl(1235), CMD_PRESET_GOTO);
    const std::pair<int, char> digits[] = {{1236, '1'}, {1223, '2'}, {1224, '3'}, {1225, '4'},
                                           {1226, '5'}, {1227, '6'}, {1229, '7'}, {1230, '8'},
                                           {1231, '9'}, {1232, '0'}};
    for (const auto& [id, digit] : digits)
        EXPECT_EQ(presetDigitForControl(id), digit) << id;
    // The ids just outside the groups, and the gap at 1228, must belong to none of the three
    // lookups.
    for (int id : {1082, 1095, 1228, 1237, 1222})
        EXPECT_FALSE(ptzCommandForControl(id) || presetCommandForControl(id) ||
                     presetDigitForControl(id))
            << id;
}

TEST(PtzKeys, PtzButtonSendsTheCurrentChannelIndex)
{
    const PtzOutcome up = OnPtzButton(CMD_PTZ_UP, admin(1));
    ASSERT_TRUE(up.command);
    EXPECT_EQ(up.command->code, CMD_PTZ_UP);
    // The body is the channel index as four bytes, low byte first: channel 1 sends 0, and channel
    // 16 below sends 15.
    EXPECT_EQ(up.command->body, (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_FALSE(up.restartInactivityTimer);

    PtzContext user = admin(16);
    // Without the administrator flag the right alone must be enough to send.
    user.isAdmin = false;
    user.ptzRight = true;
    user.logoutTime = 300000;
    const PtzOutcome zoom = OnPtzButton(CMD_PTZ_ZOOM_PLUS, user);
    ASSERT_TRUE(zoom.command);
    EXPECT_EQ(zoom.command->body, (std::vector<uint8_t>{15, 0, 0, 0}));
    EXPECT_FALSE(zoom.restartInactivityTimer); // PTZ does not count as activity
    // A preset code is no PTZ movement, so this function sends nothing for it, even for an
    // administrator.
    EXPECT_FALSE(OnPtzButton(CMD_PRESET_GOTO, admin()).command);
}

TEST(PtzKeys, PresetNumberFromTheDigits)
{
    PresetEntry entry;
    entry.DrawPresetNumber(); // start-up
    EXPECT_EQ(entry.text(), "0");
    // After the start-up "0" the digits follow it: "01" is 1, "0123" is cut to "123".
    EXPECT_EQ(shownAfterTyping(entry, "1234"), (std::vector<int>{1, 12, 123, 234}));
    PresetEntry fresh;
    EXPECT_EQ(shownAfterTyping(fresh, "1234"), (std::vector<int>{1, 12, 123, 234}));
    EXPECT_EQ(fresh.text(), "234");
    PresetEntry high;
    // 256 is above the highest preset, 255, so the third digit throws the whole entry back to 0
    // instead of keeping 25.
    EXPECT_EQ(shownAfterTyping(high, "256"), (std::vector<int>{2, 25, 0}));
    EXPECT_EQ(high.text(), "0");
    PresetEntry zeros;
    EXPECT_EQ(shownAfterTyping(zeros, "007"), (std::vector<int>{0, 0, 7}));
    // The text may keep a leading zero that the number does not have.
    EXPECT_EQ(zeros.text(), "07");
    PresetEntry three;
    EXPECT_EQ(shownAfterTyping(three, "300"), (std::vector<int>{3, 30, 0}));
    EXPECT_EQ(three.text(), "0");
}

TEST(PtzKeys, GotoSendsChannelAndPresetThenResets)
{
    PresetEntry entry;
    entry.OnPresetDigit('7');
    const PtzOutcome go = entry.OnPresetButton(CMD_PRESET_GOTO, admin(3));
    ASSERT_TRUE(go.command);
    EXPECT_EQ(go.command->code, CMD_PRESET_GOTO);
    // Channel 3 goes out as index 2, followed by the preset, each as four bytes with the low byte
    // first.
    EXPECT_EQ(go.command->body, (std::vector<uint8_t>{2, 0, 0, 0, 7, 0, 0, 0}));
    // On the wire: sync, code 16, its complement, body length 8, the body.
    const std::vector<uint8_t> wire = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x55,
                                       0x10, 0x00, 0x00, 0x00, 0xEF, 0xFF, 0xFF, 0xFF,
                                       0x08, 0x00, 0x00, 0x00, 2, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_EQ(go.command->encode(), wire);
    // Sending clears the entry, so the digits typed next start a new number and are not added to
    // the 7.
    EXPECT_EQ(entry.number(), 0);
    EXPECT_EQ(entry.text(), "0");

    // 255 is the highest number that is accepted, and it still fits the first byte of its field.
    entry.OnPresetDigit('2');
    entry.OnPresetDigit('5');
    entry.OnPresetDigit('5');
    const PtzOutcome set = entry.OnPresetButton(CMD_PRESET_SET, admin(16));
    ASSERT_TRUE(set.command);
    EXPECT_EQ(set.command->body, (std::vector<uint8_t>{15, 0, 0, 0, 255, 0, 0, 0}));
}

// The two refusals differ. A missing right brings up a message box, while a missing connection
// stays silent. In both cases a preset button still asks for the inactivity timer to be restarted,
// and the typed number is kept, because only a command that is sent clears it.
TEST(PtzKeys, NothingGoesOutWithoutConnectionOrRight)
{
    PtzContext user = admin(2);
    user.isAdmin = false;
    user.ptzRight = false;
    user.logoutTime = 600000;
    const PtzOutcome ptz = OnPtzButton(CMD_PTZ_LEFT, user);
    EXPECT_FALSE(ptz.command);
    EXPECT_EQ(ptz.messageBox, "User is not authorized.");

    PresetEntry entry;
    entry.OnPresetDigit('9');
    const PtzOutcome preset = entry.OnPresetButton(CMD_PRESET_CLEAR, user);
    EXPECT_FALSE(preset.command);
    EXPECT_EQ(preset.messageBox, "User is not authorized.");
    EXPECT_TRUE(preset.restartInactivityTimer); // a preset button counts as activity
    EXPECT_EQ(entry.number(), 9);               // the number stays

    PtzContext offline = admin();
    offline.connected = false;
    offline.logoutTime = 600000;
    EXPECT_FALSE(OnPtzButton(CMD_PTZ_UP, offline).command);
    EXPECT_TRUE(OnPtzButton(CMD_PTZ_UP, offline).messageBox.empty());
    // The same entry is used again after the refused CLEAR, so the 9 at the end has outlived both
    // refusals.
    const PtzOutcome idle = entry.OnPresetButton(CMD_PRESET_GOTO, offline);
    EXPECT_FALSE(idle.command);
    EXPECT_TRUE(idle.messageBox.empty());
    EXPECT_TRUE(idle.restartInactivityTimer);
    EXPECT_EQ(entry.number(), 9);
}
