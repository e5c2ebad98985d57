// SETTING of the player's main window: the Local Setting dialog on the
// window's Setting.ini (its boxes, hidden CAM_ID, font colours, record folder
// and version), what OK writes and what the window keeps, SELECT, and CHECK:
// the integrity check of backups with its progress bar and verdicts.

#include "tests/e2e/PlayerTestEnvironment.h"

#include "media/CMyConfig.h"
#include "platform/ui/CSkinButton.h"
#include "player/LocalSetting.h"
#include "player/core/PlayerDialogIds.h"
#include "player/core/PlayerWindowIds.h"
#include "tests/fixtures/FileHelpers.h"
#include "tests/fixtures/LittleEndian.h"
#include "tests/fixtures/RecordingFileFixtures.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

using dvr::test::PlayerTestEnvironment;
using dvr::test::processEventsUntil;
namespace control = dvr::player::control;
namespace fs = std::filesystem;

// Drives the settings dialog through the main window's own button and compares three places
// afterwards: the dialog's controls, the window's Settings() and Setting.ini read anew from disk.
// A test prepares or removes the file, then hands runSetting a script that works the controls
// while the dialog is open and must end by closing it. The window and its dialog live for the
// whole test, so a second runSetting meets whatever the first left in the controls. Picked paths
// and message texts go through the environment, which has to be given its answer before the button
// that asks for it is clicked.
class PlayerSettings : public ::testing::Test {
protected:
    PlayerSettings() : m_window(m_env.makeWindow()) { m_window->show(); }

    fs::path settingsFile() const { return m_env.programDir() / "Setting.ini"; }
    // Loads the file into a fresh CMyConfig on each call, so the answer is what is on disk and not
    // a copy held by the window.
    std::string fileValue(const char* key) const
    {
        CMyConfig config;
        config.LoadFrom(settingsFile().string());
        return config.GetString("SETTING", key);
    }
    // Loads the whole file before changing one key, so that Save keeps the others. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    void setFileValue(const char* key, const char* value) const
    {
        CMyConfig config;
        config.LoadFrom(settingsFile().string());
        config.SetString("SETTING", key, value);
        ASSERT_EQ(config.Save(), 1);
    }

    // SETTING, with `script` run inside the dialog; returns the dialog's result.
    int runSetting(const std::function<void(LocalSetting&)>& script)
    {
        LocalSetting& dialog = m_window->SettingDialog();
        // Neither QDialog::Rejected (0) nor Accepted (1), so a dialog that never finished fails
        // either comparison.
        int result = -1;
        // Queued before the click: the zero timer fires only once an event loop runs, which is the
        // dialog's own loop inside click().
        QTimer::singleShot(0, &dialog, [&] {
            script(dialog);
            // With the dialog still open click() would not return and the test would hang, so this
            // records a failure and closes it.
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the script left the dialog open";
                dialog.OnCancel();
            }
        });
        // The connection must go after one use: the dialog outlives this call, and a later finish
        // would otherwise write to a `result` that no longer exists.
        QObject::connect(&dialog, &QDialog::finished, &dialog, [&](int r) { result = r; },
                         Qt::SingleShotConnection);
        m_window->Button(control::kSetting)->click();
        return result;
    }

    // Members are destroyed in reverse order, so the window goes before the folder and the
    // environment it was made from. The constructor also needs m_env built before m_window.
    PlayerTestEnvironment m_env;
    dvr::test::TempDir m_dir;
    std::unique_ptr<CRV_Pylo_FilePlayerDlg> m_window;
};

TEST_F(PlayerSettings, ShowsTheFileAndOkWritesItBack)
{
    // OSD is a sum of bits: 1 channel, 2 date and time, 4 camera id. 6 = 2 + 4 leaves only the
    // channel box clear, and the window keeps 6 without the 4, which is 2.
    setFileValue("OSD", "6");
    // The list does have a Blue entry, at index 2, but the key holds an index and not a name.
    setFileValue("FONTCOLOR", "blue");
    setFileValue("RECDIR", "C:\\REC\\");
    CMyConfig other;
    // Loaded after the three writes above; an earlier load would make Save put the old values
    // back.
    other.LoadFrom(settingsFile().string());
    other.SetString("VIEWER", "KEEP", "me");
    ASSERT_EQ(other.Save(), 1);

    const int result = runSetting([&](LocalSetting& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Local Setting"));
        EXPECT_FALSE(d.ChannelBox()->isChecked());
        EXPECT_TRUE(d.DateTimeBox()->isChecked());
        // The hidden box keeps the file's camera-id bit.
        EXPECT_TRUE(d.CamIdBox()->isChecked());
        // Asked while the dialog is open, since a closed dialog would make every box report itself
        // as not visible.
        EXPECT_FALSE(d.CamIdBox()->isVisible());
        QStringList colours;
        for (int k = 0; k < d.FontColorBox()->count(); ++k)
            colours << d.FontColorBox()->itemText(k);
        EXPECT_EQ(colours, (QStringList{"White", "Red", "Blue", "Purple", "Yellow", "Black"}));
        // A FONTCOLOR that is not a number is White.
        EXPECT_EQ(d.FontColorBox()->currentIndex(), 0);
        EXPECT_EQ(d.RecordDirEdit()->text(), QStringLiteral("C:\\REC\\"));
        EXPECT_TRUE(d.RecordDirEdit()->isReadOnly());
        EXPECT_EQ(d.VersionText()->text(), QStringLiteral("1.0.0"));
        EXPECT_FALSE(d.ProgressBar()->isVisible());
        EXPECT_EQ(d.CheckButton()->text(), QStringLiteral("CHECK"));
        EXPECT_EQ(d.SelectButton()->text(), QStringLiteral("SELECT"));
        // The window's copy drops the camera id.
        EXPECT_EQ(m_window->Settings().osdMode, "2");
        EXPECT_EQ(m_window->Settings().recordDir, "C:\\REC\\");
        EXPECT_TRUE(d.grab().save(QString::fromStdString(
            (dvr::test::outputDir() / "player-local-setting.png").string())));
        d.OkButton()->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // OK without changes writes the camera id back; other sections stay.
    EXPECT_EQ(fileValue("OSD"), "6");
    // The text "blue" is gone: OK writes the index of the entry shown, 0 for White.
    EXPECT_EQ(fileValue("FONTCOLOR"), "0");
    EXPECT_EQ(fileValue("RECDIR"), "C:\\REC\\");
    EXPECT_EQ(fileValue("VERSION"), "1.0.0");
    CMyConfig after;
    after.LoadFrom(settingsFile().string());
    EXPECT_EQ(after.GetString("VIEWER", "KEEP"), "me");
    EXPECT_EQ(m_window->Settings().osdMode, "2");
    EXPECT_EQ(m_window->Settings().fontColorText, "0");

    // New choices: channel only, yellow, without CAM_ID.
    runSetting([&](LocalSetting& d) {
        d.ChannelBox()->setChecked(true);
        d.DateTimeBox()->setChecked(false);
        d.CamIdBox()->setChecked(false);
        d.FontColorBox()->setCurrentIndex(4);
        // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the
        // handler is called directly.
        d.OnFontColorChange(4);
        d.OkButton()->click();
    });
    // Only the channel box is set: 1 + 0 + 0. With no camera bit to drop, the window's copy is the
    // same "1".
    EXPECT_EQ(fileValue("OSD"), "1");
    EXPECT_EQ(fileValue("FONTCOLOR"), "4");
    EXPECT_EQ(m_window->Settings().osdMode, "1");
    EXPECT_EQ(m_window->Settings().fontColor, 4);
}

TEST_F(PlayerSettings, FontColourAppliesAtOnceAndCancelWritesNothing)
{
    // The whole text is kept, so the comparison at the end catches a change to any key and not
    // just to the colour.
    const std::string before = dvr::test::readText(settingsFile());
    const int result = runSetting([&](LocalSetting& d) {
        d.FontColorBox()->setCurrentIndex(2);
        // Stands in for the user's choice, because setCurrentIndex alone emits no activated
        // signal. The window has the new colour before the dialog closes.
        emit d.FontColorBox()->activated(2);
        EXPECT_EQ(m_window->Settings().fontColor, 2);
        // Were this change taken over, the window's mode would become "2"; it is still "3" after
        // Cancel.
        d.ChannelBox()->setChecked(false);
        d.CancelButton()->click();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    // Cancel does not take the colour back: the window keeps 2 although the file is unchanged.
    EXPECT_EQ(m_window->Settings().fontColor, 2);
    EXPECT_EQ(m_window->Settings().osdMode, "3");
    EXPECT_EQ(dvr::test::readText(settingsFile()), before);
}

TEST_F(PlayerSettings, SelectAndAMissingRecordFolder)
{
    const fs::path chosen = m_dir / "records";
    fs::create_directory(chosen);
    runSetting([&](LocalSetting& d) {
        m_env.pickPath(chosen);
        d.SelectButton()->click();
        // The dialog adds the closing "/" to the picked folder, and the file and the window get
        // the path in that form.
        EXPECT_EQ(d.RecordDirEdit()->text(), QString::fromStdString(chosen.string() + "/"));
        // The browser starts at the window's record folder, through the drive mapping.
        EXPECT_EQ(m_env.pickStarts().back(),
                  QString::fromStdString((m_env.driveC() / "DVRBACKUP/").string()));
        m_env.cancelPick();
        d.SelectButton()->click();
        // Exactly one message in the list also shows that the successful pick before it gave none.
        EXPECT_EQ(m_env.messages(), QStringList{"Select Folder !!"});
        EXPECT_EQ(d.RecordDirEdit()->text(), QString::fromStdString(chosen.string() + "/"));
        d.OkButton()->click();
    });
    EXPECT_EQ(fileValue("RECDIR"), chosen.string() + "/");
    EXPECT_EQ(m_window->Settings().recordDir, chosen.string() + "/");

}

TEST_F(PlayerSettings, WithoutTheFileTheDialogStartsFromItsOwnFolder)
{
    // The file went after start-up: the record folder is what the dialog's
    // field held last, empty the first time, which OK refuses.
    fs::remove(settingsFile());
    const fs::path chosen = m_dir / "records";
    fs::create_directory(chosen);
    int result = runSetting([&](LocalSetting& d) {
        EXPECT_TRUE(d.RecordDirEdit()->text().isEmpty());
        EXPECT_TRUE(d.ChannelBox()->isChecked());
        EXPECT_TRUE(d.DateTimeBox()->isChecked());
        EXPECT_FALSE(d.CamIdBox()->isChecked());
        // Nothing has been clicked yet: opening the dialog already gives the window the empty
        // folder in place of the one it had.
        EXPECT_EQ(m_window->Settings().recordDir, "");
        // The refused OK shows a message, leaves the dialog open and creates no file, so the same
        // dialog can go on to SELECT and a second OK.
        d.OkButton()->click();
        EXPECT_EQ(m_env.messages(), QStringList{"Select Record Directory."});
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(fs::exists(settingsFile()));
        m_env.pickPath(chosen);
        d.SelectButton()->click();
        d.OkButton()->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // Only the dialog's four keys are written.
    EXPECT_EQ(dvr::test::readText(settingsFile()),
              "[SETTING]\r\nFONTCOLOR=0\r\nOSD=3\r\nRECDIR=" + chosen.string() +
                  "/\r\nVERSION=1.0.0\r\n\r\n\r\n");

    // Removed again to show that the folder now comes from the field of the dialog, which lives on
    // between the two runs.
    fs::remove(settingsFile());
    result = runSetting([&](LocalSetting& d) {
        EXPECT_EQ(d.RecordDirEdit()->text(), QString::fromStdString(chosen.string() + "/"));
        d.CancelButton()->click();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(m_window->Settings().recordDir, chosen.string() + "/");
    EXPECT_EQ(m_window->Settings().osdMode, "3");
    // Cancel does not bring the missing file back, though the window has taken its values from the
    // dialog.
    EXPECT_FALSE(fs::exists(settingsFile()));
}

TEST_F(PlayerSettings, WithoutTheFileTheHiddenCamIdBoxKeepsItsValue)
{
    // The file's OSD "4" (camera id only) sets the hidden box.
    setFileValue("OSD", "4");
    // The folder stays in the dialog's field after the file is removed; with an empty field the OK
    // further down would be refused.
    setFileValue("RECDIR", "C:\\REC\\");
    // This run only loads the file's values into the controls. Cancel writes nothing but leaves
    // the boxes as they are for the next run.
    runSetting([&](LocalSetting& d) {
        EXPECT_TRUE(d.CamIdBox()->isChecked());
        EXPECT_FALSE(d.ChannelBox()->isChecked());
        d.CancelButton()->click();
    });
    // Without the file CHANNEL and DATE-TIME are set; the box nobody can see
    // keeps its value, and OK writes it back.
    fs::remove(settingsFile());
    const int result = runSetting([&](LocalSetting& d) {
        EXPECT_TRUE(d.ChannelBox()->isChecked());
        EXPECT_TRUE(d.DateTimeBox()->isChecked());
        EXPECT_TRUE(d.CamIdBox()->isChecked());
        // The boxes add up to 1 + 2 + 4 = 7, but the window's copy goes without the camera bit: 3.
        EXPECT_EQ(m_window->Settings().osdMode, "3");
        d.OkButton()->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(fileValue("OSD"), "7");
    EXPECT_EQ(fileValue("RECDIR"), "C:\\REC\\");
    EXPECT_EQ(m_window->Settings().osdMode, "3");
}

TEST_F(PlayerSettings, CheckGivesTheIntegrityVerdict)
{
    dvr::test::ChannelStreamSpec spec;
    spec.frameCount = 40;
    const std::vector<dvr::test::FixtureBlock> blocks = dvr::test::makeChannelBlocks(spec);
    const std::vector<uint8_t> backup = dvr::test::makeRecorderBackup(blocks);
    std::vector<uint8_t> flipped = backup;
    // Changes one bit ten bytes before the end and leaves the header alone, so the check has to
    // sum the data to find it.
    flipped[backup.size() - 10] ^= 0x40;
    std::vector<uint8_t> headerChanged = backup;
    // Flips the lowest bit of the 32-bit header value at offset 168. This is found without summing
    // the data, hence no progress bar.
    dvr::test::storeLE32(headerChanged, 168, dvr::test::loadLE32(backup, 168) ^ 1);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // True where the click starts a data sum that ends later; false where the verdict is
        // already there when click() returns.
        bool barShown;
        const char* verdict;
    };
    const std::vector<Case> cases = {
        {"untouched backup", backup, true, "There is no data manipulation."},
        {"a data byte changed", flipped, true, "File manipulation is detected."},
        {"header check changed", headerChanged, false, "File manipulation is detected."},
        {"download", dvr::test::makeDownloadRecording(blocks), false, "A file without watermark!"},
    };
    runSetting([&](LocalSetting& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const fs::path file = m_dir / "backup";
            dvr::test::writeFile(file, c.bytes);
            // Cleared for each case, so that the list compared below holds this case's verdict
            // alone.
            m_env.clearMessages();
            m_env.pickPath(file);
            d.CheckButton()->click();
            // A data sum has started: its bar shows and CHECK waits for it.
            EXPECT_EQ(d.ProgressBar()->isVisible(), c.barShown);
            EXPECT_EQ(d.CheckButton()->isEnabled(), !c.barShown);
            if (c.barShown) {
                // The bar's range is the 32-bit value at offset 156 of the file in units of 1024,
                // rounded down: 5000 would give 4.
                EXPECT_EQ(d.ProgressBar()->maximum(),
                          static_cast<int>(dvr::test::loadLE32(c.bytes, 156) / 1024));
                // The picture has to be taken before the wait below, because the bar is hidden
                // again once the sum is done.
                if (std::string(c.what) == "untouched backup") {
                    EXPECT_TRUE(d.grab().save(QString::fromStdString(
                        (dvr::test::outputDir() / "player-local-setting-check.png").string())));
                }
                // Events must be processed for the sum to be seen as finished. A failed ASSERT
                // leaves only this script, and runSetting then closes the dialog.
                ASSERT_TRUE(processEventsUntil([&] { return !d.CheckRunning(); }));
            }
            // Cases without a bar come here straight from the click, so their verdict must have
            // been given inside it.
            EXPECT_EQ(m_env.messages(), QStringList{c.verdict});
            EXPECT_FALSE(d.ProgressBar()->isVisible());
            EXPECT_TRUE(d.CheckButton()->isEnabled());
        }
        // Cancelling the file dialog, or a path that is no file: nothing.
        m_env.clearMessages();
        m_env.cancelPick();
        d.CheckButton()->click();
        // No file of this name is ever created in the folder.
        m_env.pickPath(m_dir / "missing");
        d.CheckButton()->click();
        EXPECT_TRUE(m_env.messages().isEmpty());
        EXPECT_FALSE(d.CheckRunning());

        // Leaving the dialog while the sum runs ends it without a verdict.
        m_env.pickPath(m_dir / "backup");
        // The last case left the download in this file, which starts no sum. The backup must be
        // back before the click, or there would be nothing running to cancel.
        dvr::test::writeFile(m_dir / "backup", backup);
        d.CheckButton()->click();
        EXPECT_TRUE(d.CheckRunning());
        d.CancelButton()->click();
        // No events are processed after Cancel, so the check has to be over by the time the click
        // returns.
        EXPECT_FALSE(d.CheckRunning());
    });
    // Looked at after the dialog has closed, so a verdict from the abandoned sum would show up
    // here.
    EXPECT_TRUE(m_env.messages().isEmpty());
    // The worker thread must have ended as well, not merely been left to run on without its
    // dialog.
    EXPECT_EQ(dvr::test::threadsNamed("integrity"), 0u);
}

} // namespace
