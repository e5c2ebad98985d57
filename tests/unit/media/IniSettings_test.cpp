// Start-up of both programs on Setting.ini: the file written on first start,
// reading an existing file, keys of the other program, the player's OSD
// reduction, the dialogs' check-box table and the start-up folders.

#include "media/IniSettings.h"
#include "tests/fixtures/FileHelpers.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestSupport.h"

#include <climits>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using dvr::SettingsOwner;
using dvr::test::readText;
using dvr::test::ScopedEnv;
using dvr::test::TempDir;
using dvr::test::writeText;

namespace {

// Compared byte for byte with the file, so the CRLF line ends, the alphabetical key order and the
// two blank lines after the section all count. The doubled backslashes are C++ escapes; the file
// holds single ones.
const char* const kViewerFirstStart = "[SETTING]\r\n"
                                      "FONTCOLOR=0\r\n"
                                      "OSD=3\r\n"
                                      "RECDIR=C:\\DVRBACKUP\\\r\n"
                                      "VERSION=1.0.0\r\n"
                                      "VIEWALARM=1\r\n"
                                      "VIEWFRAME=0\r\n"
                                      "VIEWMOTION=1\r\n"
                                      "\r\n\r\n";

// The same text without the three VIEW keys, which the player neither writes nor loads.
const char* const kPlayerFirstStart = "[SETTING]\r\n"
                                      "FONTCOLOR=0\r\n"
                                      "OSD=3\r\n"
                                      "RECDIR=C:\\DVRBACKUP\\\r\n"
                                      "VERSION=1.0.0\r\n"
                                      "\r\n\r\n";

} // namespace

TEST(IniSettings, FirstStartWritesTheDefaults)
{
    struct Case {
        SettingsOwner owner;
        const char* file;
    };
    for (const Case& c : {Case{SettingsOwner::viewer, kViewerFirstStart},
                          Case{SettingsOwner::player, kPlayerFirstStart}}) {
        // A new folder for each owner: with a shared one the player would find the viewer's file
        // and read it instead of writing its own.
        TempDir temp;
        // Set before settingsFilePath() is called, so that the path it gives lies in the temporary
        // folder.
        ScopedEnv programDir("DVR_PROGRAM_DIR", temp.path().string());
        CMyConfig config;
        const IniSettings settings =
            dvr::loadStartupSettings(config, dvr::settingsFilePath(), c.owner);
        EXPECT_EQ(readText(temp / "Setting.ini"), c.file);
        EXPECT_EQ(settings.osdMode, "3");
        EXPECT_EQ(settings.recordDir, "C:\\DVRBACKUP\\");
        EXPECT_EQ(settings.fontColorText, "0");
        EXPECT_EQ(settings.fontColor, 0);
        EXPECT_EQ(settings.versionText, "1.0.0");
        // Keys the owner does not have stay empty text, which differs from a stored "0".
        const bool viewer = c.owner == SettingsOwner::viewer;
        EXPECT_EQ(settings.viewMotion, viewer ? "1" : "");
        EXPECT_EQ(settings.viewAlarm, viewer ? "1" : "");
        EXPECT_EQ(settings.viewFrame, viewer ? "0" : "");
    }
}

// Section and key names here are in lower or mixed case and the lines end in a bare LF, unlike the
// file written on first start, so reading has to accept both.
TEST(IniSettings, ExistingFileIsReadNotRewritten)
{
    TempDir temp;
    const std::string file = "[setting]\nosd=6\nrecdir=/srv/rec/\nFontColor=4\nversion=2.0\n"
                             "viewmotion=0\nviewalarm=1\n";
    writeText(temp / "Setting.ini", file);

    CMyConfig viewerConfig;
    const IniSettings viewer =
        dvr::loadStartupSettings(viewerConfig, temp / "Setting.ini", SettingsOwner::viewer);
    EXPECT_EQ(viewer.osdMode, "6");
    EXPECT_EQ(viewer.recordDir, "/srv/rec/");
    EXPECT_EQ(viewer.fontColorText, "4");
    EXPECT_EQ(viewer.fontColor, 4);
    EXPECT_EQ(viewer.versionText, "2.0");
    EXPECT_EQ(viewer.viewMotion, "0");
    EXPECT_EQ(viewer.viewAlarm, "1");
    EXPECT_EQ(viewer.viewFrame, ""); // missing key: empty text
    // VIEWFRAME was missing, yet the load adds no default for it: defaults go to disk when there
    // is no file, not to fill gaps in one.
    EXPECT_EQ(readText(temp / "Setting.ini"), file);

    // The player has no camera-id caption: "6" (date-time + camera id) becomes "2".
    CMyConfig playerConfig;
    const IniSettings player =
        dvr::loadStartupSettings(playerConfig, temp / "Setting.ini", SettingsOwner::player);
    EXPECT_EQ(player.osdMode, "2");
    EXPECT_EQ(player.viewAlarm, "");
    // The step from "6" to "2" lives in the player's settings in memory; the file keeps osd=6 for
    // the viewer.
    EXPECT_EQ(readText(temp / "Setting.ini"), file);
}

// A path that exists but cannot be read must not pass for a first start: no defaults are written
// to disk, and none are handed back either.
TEST(IniSettings, UnreadableFileLeavesEveryKeyEmpty)
{
    TempDir temp;
    fs::create_directory(temp / "Setting.ini"); // there, but not a file that can be read
    CMyConfig config;
    const IniSettings viewer =
        dvr::loadStartupSettings(config, temp / "Setting.ini", SettingsOwner::viewer);
    EXPECT_EQ(viewer.osdMode, "");
    EXPECT_EQ(viewer.recordDir, "");
    EXPECT_EQ(viewer.fontColor, 0);
    EXPECT_EQ(viewer.viewFrame, "");
    EXPECT_TRUE(fs::is_directory(temp / "Setting.ini"));
    EXPECT_TRUE(fs::is_empty(temp / "Setting.ini"));
}

// Sections and keys the player does not know are carried through a save because the file is loaded
// into the same CMyConfig before the player's own values are stored there.
TEST(IniSettings, KeysOfOthersSurviveALoadAndSave)
{
    TempDir temp;
    const fs::path path = temp / "Setting.ini";
    {
        CMyConfig viewerStart;
        dvr::loadStartupSettings(viewerStart, path, SettingsOwner::viewer);
    }
    std::string shared = readText(path);
    shared += "[OTHER]\r\nkeep=me\r\n";
    writeText(path, shared);

    // The player's Local Setting OK: load at opening, store its own four, save.
    CMyConfig dialog;
    ASSERT_EQ(dialog.LoadFrom(path.string()), 1);
    // The player's settings carry no VIEW values, and storing them as the player leaves the
    // viewer's three keys alone instead of blanking them.
    IniSettings settings = dvr::readIniSettings(dialog, SettingsOwner::player);
    settings.osdMode = std::string("6");
    settings.fontColorText = std::string("2");
    dvr::storeIniSettings(dialog, settings, SettingsOwner::player);
    ASSERT_EQ(dialog.SaveAs(path.string()), 1);

    // [OTHER] comes out ahead of [SETTING] although it was appended after it, so a save does not
    // keep the order of the sections.
    EXPECT_EQ(readText(path), "[OTHER]\r\nkeep=me\r\n"
                              "\r\n\r\n[SETTING]\r\n"
                              "FONTCOLOR=2\r\n"
                              "OSD=6\r\n"
                              "RECDIR=C:\\DVRBACKUP\\\r\n"
                              "VERSION=1.0.0\r\n"
                              "VIEWALARM=1\r\n"
                              "VIEWFRAME=0\r\n"
                              "VIEWMOTION=1\r\n"
                              "\r\n\r\n");
}

// The digit is a sum of 1, 2 and 4, one for each check box in order: "5" is 1 + 4, so the first
// and third are set. playerOsdMode drops the 4, which leaves "1".
TEST(IniSettings, OsdTextsAndCheckBoxes)
{
    using dvr::OsdChecks;
    struct Case {
        const char* text;
        OsdChecks checks;
        const char* player;
    };
    // Text other than a single digit from 0 to 7 ticks all three boxes and passes through
    // playerOsdMode unchanged. "33" and " 3" show that the whole text is matched, not parsed as a
    // number.
    const Case cases[] = {
        {"0", {false, false, false}, "0"}, {"1", {true, false, false}, "1"},
        {"2", {false, true, false}, "2"},  {"3", {true, true, false}, "3"},
        {"4", {false, false, true}, "0"},  {"5", {true, false, true}, "1"},
        {"6", {false, true, true}, "2"},   {"7", {true, true, true}, "3"},
        {"", {true, true, true}, ""},      {"8", {true, true, true}, "8"},
        {"33", {true, true, true}, "33"},  {" 3", {true, true, true}, " 3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dvr::osdChecksFromText(c.text), c.checks) << '"' << c.text << '"';
        EXPECT_EQ(dvr::playerOsdMode(c.text), c.player) << '"' << c.text << '"';
    }
    // OK without a change writes back what the file said ("5" stays "5"; an
    // unknown text comes back as all three, "7").
    for (const char* text : {"0", "1", "2", "3", "4", "5", "6", "7"})
        EXPECT_EQ(dvr::osdTextFromChecks(dvr::osdChecksFromText(text)), text);
    EXPECT_EQ(dvr::osdTextFromChecks(dvr::osdChecksFromText("")), "7");
}

// Leading blanks are skipped, reading stops at the first character that is no digit, and text
// without a number gives 0. Values beyond int stop at INT_MAX or INT_MIN instead of wrapping
// around.
TEST(IniSettings, FontColourReadsLikeAtoi)
{
    struct Case {
        const char* text;
        int value;
    };
    for (const Case& c :
         {Case{"3", 3}, Case{" 12abc", 12}, Case{"abc", 0}, Case{"", 0}, Case{"-2", -2},
          Case{"99999999999999", INT_MAX}, Case{"-99999999999999", INT_MIN}})
        EXPECT_EQ(dvr::parseDecimal(c.text), c.value) << c.text;
}

TEST(IniSettings, StartupFoldersAreCreated)
{
    TempDir temp;
    ScopedEnv driveC("DVR_DRIVE_C", temp.path().string());

    IniSettings viewer = dvr::defaultIniSettings(SettingsOwner::viewer);
    viewer.recordDir = "C:\\ELSEWHERE\\"; // the viewer makes C:\DVRBACKUP whatever RECDIR says
    EXPECT_TRUE(dvr::createStartupFolder(viewer, SettingsOwner::viewer));
    EXPECT_TRUE(fs::is_directory(temp / "DVRBACKUP"));
    EXPECT_FALSE(fs::exists(temp / "ELSEWHERE"));

    IniSettings player = dvr::defaultIniSettings(SettingsOwner::player);
    player.recordDir = "C:\\REC\\DAY\\";
    EXPECT_TRUE(dvr::createStartupFolder(player, SettingsOwner::player));
    // Both levels were missing and are made in one call, with the backslashes taken as folder
    // separators.
    EXPECT_TRUE(fs::is_directory(temp / "REC/DAY"));
    EXPECT_TRUE(dvr::createStartupFolder(player, SettingsOwner::player)); // already there

    // A path without a drive letter is used as it stands, not placed under the folder for drive C.
    player.recordDir = (temp / "linux/path/").string();
    EXPECT_TRUE(dvr::createStartupFolder(player, SettingsOwner::player));
    EXPECT_TRUE(fs::is_directory(temp / "linux/path"));

    // Something of that name exists, but it is no folder, so the call must report failure.
    writeText(temp / "afile", "x");
    player.recordDir = (temp / "afile").string();
    EXPECT_FALSE(dvr::createStartupFolder(player, SettingsOwner::player));
    player.recordDir = "";
    EXPECT_FALSE(dvr::createStartupFolder(player, SettingsOwner::player));
}
