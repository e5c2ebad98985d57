// What the viewer's Local Setting dialog reads from Setting.ini, what it
// gives the main window, and the file that OK writes.

#include "viewer/core/ViewerLocalSettings.h"

#include "tests/fixtures/FileHelpers.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using dvr::OsdChecks;
using dvr::ViewerLocalSettings;
using dvr::ViewerSettingValues;
using dvr::test::readText;
using dvr::test::writeText;

// Each test gets a fixture of its own, with an empty folder and default settings. The tests copy
// `main` before opening, so one case's changes don't leak into the next.
class ViewerLocalSettingsTest : public testing::Test {
protected:
    // Only names the path. The file exists once a test or an accepted dialog has written it, which
    // is what the test without a file relies on.
    std::filesystem::path file() const { return dir / "Setting.ini"; }

    dvr::test::TempDir dir;
    IniSettings main = dvr::defaultIniSettings(dvr::SettingsOwner::viewer);
};

TEST_F(ViewerLocalSettingsTest, TheFileDecidesTheControlsAndTheMainWindowsSettings)
{
    // A case pairs the file's lines with the controls they lead to and with the raw texts the main
    // window keeps.
    struct Case {
        const char* lines; // of section SETTING
        OsdChecks checks;
        bool motion, alarm, fullFrame;
        int fontColor;
        const char* osd; // the main window's after opening
        const char* viewAlarm;
    };
    // OSD is a sum of 1, 2 and 4 for the three boxes: 5 ticks the first and third, 6 the second
    // and third. Text that isn't wholly a number, such as "3x", ticks all three like a missing
    // key, yet the main window keeps it as written. A pop-up needs "1", so "yes" counts as off.
    // The colour isn't held to a range: 9 stays 9, and "x" gives 0.
    const Case cases[] = {
        {"OSD=5\r\nVIEWMOTION=1\r\nVIEWALARM=1\r\nVIEWFRAME=1\r\nFONTCOLOR=1\r\n",
         {true, false, true}, true, true, true, 1, "5", "1"},
        // Missing keys read as empty: every caption part, no pop-ups, colour 0.
        {"RECDIR=C:\\REC\\\r\n", {true, true, true}, false, false, false, 0, "", ""},
        {"OSD=7\r\nVIEWALARM=0\r\nVIEWFRAME=0\r\n", {true, true, true}, false, false, false, 0,
         "7", "0"},
        {"OSD=0\r\nFONTCOLOR=x\r\nVIEWMOTION=yes\r\n", {false, false, false}, false, false, false,
         0, "0", ""},
        {"OSD=6\r\nFONTCOLOR=4\r\n", {false, true, true}, false, false, false, 4, "6", ""},
        {"OSD=3x\r\nFONTCOLOR=9\r\n", {true, true, true}, false, false, false, 9, "3x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        writeText(file(), std::string("[SETTING]\r\nVERSION=2.5\r\n") + c.lines);
        ViewerLocalSettings settings(file());
        IniSettings mirror = main;
        // The second argument holds what the controls show at the moment. With a file present it
        // has no say, so empty values will do.
        const ViewerSettingValues values = settings.Open(mirror, {});
        EXPECT_EQ(values.checks, c.checks);
        EXPECT_EQ(values.motionWindow, c.motion);
        EXPECT_EQ(values.alarmWindow, c.alarm);
        EXPECT_EQ(values.viewFullFrame, c.fullFrame);
        EXPECT_EQ(values.fontColor, c.fontColor);
        EXPECT_EQ(mirror.fontColor, c.fontColor);
        EXPECT_EQ(mirror.osdMode, c.osd);
        EXPECT_EQ(mirror.viewAlarm, c.viewAlarm);
        // The file's version is never read.
        EXPECT_EQ(values.version, "1.0.0");
        EXPECT_EQ(mirror.versionText, "1.0.0");
        EXPECT_EQ(values.recordDir, mirror.recordDir);
    }
}

TEST_F(ViewerLocalSettingsTest, OkWritesTheSevenKeysAndKeepsEveryOtherKey)
{
    // VIEWALARM and VIEWMOTION are missing on purpose: saving must add them. PLAYERKEY and the
    // section OTHER don't belong to the dialog and must survive.
    writeText(file(), "[OTHER]\r\nKEY=v\r\n[SETTING]\r\nOSD=5\r\nRECDIR=C:\\REC\\\r\n"
                      "FONTCOLOR=x\r\nVERSION=2.5\r\nPLAYERKEY=keep\r\nVIEWFRAME=1\r\n");
    ViewerLocalSettings settings(file());
    IniSettings mirror = main;
    const ViewerSettingValues values = settings.Open(mirror, {});
    ASSERT_EQ(settings.Accept(mirror, values), ViewerLocalSettings::AcceptResult::Saved);
    // Accepting unchanged values still rewrites the file. The section's keys come out in
    // alphabetical order, the unreadable colour becomes 0, the missing pop-up keys become 0 and
    // the version is replaced. Blank lines follow each section.
    EXPECT_EQ(readText(file()), "[OTHER]\r\nKEY=v\r\n\r\n\r\n[SETTING]\r\nFONTCOLOR=0\r\nOSD=5\r\n"
                                "PLAYERKEY=keep\r\nRECDIR=C:\\REC\\\r\nVERSION=1.0.0\r\n"
                                "VIEWALARM=0\r\nVIEWFRAME=1\r\nVIEWMOTION=0\r\n\r\n\r\n");

    // Changed controls: the main window takes them, and so does the file.
    ViewerSettingValues changed = settings.Open(mirror, {});
    // The second and third boxes give 2 + 4, hence the OSD=6 expected below.
    changed.checks = {false, true, true};
    changed.alarmWindow = true;
    changed.viewFullFrame = false;
    changed.recordDir = "/srv/rec/";
    // The colour is taken from the main window's settings and not from the values passed in:
    // `changed` still holds the 0 it was opened with, yet the file gets 2.
    mirror.fontColor = 2; // the list changed it
    ASSERT_EQ(settings.Accept(mirror, changed), ViewerLocalSettings::AcceptResult::Saved);
    EXPECT_EQ(mirror.osdMode, "6");
    EXPECT_EQ(mirror.viewAlarm, "1");
    EXPECT_EQ(mirror.viewMotion, "0");
    EXPECT_EQ(mirror.viewFrame, "0");
    EXPECT_EQ(mirror.fontColorText, "2");
    EXPECT_EQ(mirror.recordDir, "/srv/rec/");
    EXPECT_EQ(readText(file()), "[OTHER]\r\nKEY=v\r\n\r\n\r\n[SETTING]\r\nFONTCOLOR=2\r\nOSD=6\r\n"
                                "PLAYERKEY=keep\r\nRECDIR=/srv/rec/\r\nVERSION=1.0.0\r\n"
                                "VIEWALARM=1\r\nVIEWFRAME=0\r\nVIEWMOTION=0\r\n\r\n\r\n");
}

TEST_F(ViewerLocalSettingsTest, WithoutAFileTheBoxesAreTickedAndTheRestStays)
{
    ViewerLocalSettings settings(file());
    // An earlier opening loaded a file with another key.
    writeText(file(), "[SETTING]\r\nOTHER=1\r\n");
    IniSettings mirror = main;
    // This opening loads OTHER=1 into the object before the file disappears. If the next opening
    // kept that content, the key would turn up again in the saved file.
    settings.Open(mirror, {});
    std::filesystem::remove(file());

    // Both differ from the defaults, which shows what an opening without a file replaces, the OSD
    // mode, and what it leaves alone, the folder.
    mirror.osdMode = "0";
    mirror.recordDir = "C:\\KEEP\\";
    ViewerSettingValues controls;
    controls.checks = {false, false, true};
    controls.viewFullFrame = true;
    controls.fontColor = 3;
    controls.version = "shown before";
    // Without a file the boxes and both pop-ups are switched on whatever the controls said, while
    // full frame, colour and version text are handed back from the controls.
    const ViewerSettingValues values = settings.Open(mirror, controls);
    EXPECT_EQ(values.checks, (OsdChecks{true, true, true}));
    EXPECT_TRUE(values.motionWindow);
    EXPECT_TRUE(values.alarmWindow);
    EXPECT_TRUE(values.viewFullFrame);
    EXPECT_EQ(values.fontColor, 3);
    EXPECT_EQ(values.version, "shown before");
    EXPECT_EQ(values.recordDir, "C:\\KEEP\\");
    // The main window gets "3" although all three boxes are ticked. Accepting then works the mode
    // out from the boxes, and the file gets 1 + 2 + 4 = 7.
    EXPECT_EQ(mirror.osdMode, "3");
    EXPECT_EQ(mirror.versionText, "1.0.0");

    // OK writes only the dialog's keys (nothing of the earlier file).
    ASSERT_EQ(settings.Accept(mirror, values), ViewerLocalSettings::AcceptResult::Saved);
    // FONTCOLOR is 0 although the control shows 3, because the colour comes from the main window's
    // settings, where the first opening found no such key. The version also ignores the text shown
    // in the dialog.
    EXPECT_EQ(readText(file()), "[SETTING]\r\nFONTCOLOR=0\r\nOSD=7\r\nRECDIR=C:\\KEEP\\\r\n"
                                "VERSION=1.0.0\r\nVIEWALARM=1\r\nVIEWFRAME=1\r\nVIEWMOTION=1\r\n"
                                "\r\n\r\n");
}

TEST_F(ViewerLocalSettingsTest, AnEmptyFolderIsRefusedAndAFailedSaveKeepsTheNewValues)
{
    writeText(file(), "[SETTING]\r\nOSD=1\r\n");
    const std::string before = readText(file());
    ViewerLocalSettings settings(file());
    IniSettings mirror = main;
    // The file has no RECDIR, and a missing key reads as empty; this is what makes the folder
    // invalid below.
    ViewerSettingValues values = settings.Open(mirror, {});
    ASSERT_TRUE(values.recordDir.empty());
    const IniSettings opened = mirror;
    // A change that would show in the main window's settings if the refusal came after they had
    // been stored.
    values.alarmWindow = true;
    EXPECT_EQ(settings.Accept(mirror, values), ViewerLocalSettings::AcceptResult::NoRecordDir);
    EXPECT_EQ(mirror.viewAlarm, opened.viewAlarm);
    EXPECT_EQ(readText(file()), before);

    // The folder doesn't exist, so opening finds no file and saving can't create one.
    ViewerLocalSettings unwritable(dir / "missing-folder" / "Setting.ini");
    IniSettings other = main;
    ViewerSettingValues chosen = unwritable.Open(other, {});
    chosen.recordDir = "/srv/rec/";
    // Opening without a file switched this on, so the "0" below can only come from the accepted
    // values. They are stored before the save is tried and are not taken back when it fails.
    chosen.alarmWindow = false;
    EXPECT_EQ(unwritable.Accept(other, chosen), ViewerLocalSettings::AcceptResult::SaveFailed);
    EXPECT_EQ(other.recordDir, "/srv/rec/");
    EXPECT_EQ(other.viewAlarm, "0");
}

} // namespace
