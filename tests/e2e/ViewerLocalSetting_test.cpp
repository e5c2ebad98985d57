// The viewer's SETTING button and its "Local Setting" dialog: the controls
// from Setting.ini, the file that OK writes, the folder picker, an empty
// folder, CMD_VIEW_FULL_FRAME after OK and after CANCEL, the inactivity timer
// around the dialog, and a colour picked in the list that reaches the live
// captions at once even when the dialog is cancelled.

#include "tests/e2e/ViewerSimFixture.h"

#include "platform/ui/ShadeButton.h"
#include "platform/ui/SkinCheckBox.h"
#include "tests/fixtures/FileHelpers.h"
#include "viewer/LocalSetting.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <utility>

namespace {

using namespace std::chrono_literals;
namespace sim = dvr::sim;
namespace control = dvr::control;
using dvr::test::processEventsFor;
using dvr::test::processEventsUntil;
using dvr::viewer::LocalSetting;

// Adds a way to work on a modal dialog from a test: runSetting() presses SETTING and runs the
// test's steps inside the dialog's event loop, returning once it has closed.
class ViewerLocalSetting : public dvr::test::ViewerSimTest {
protected:
    std::filesystem::path settingsFile() const { return env.programDir() / "Setting.ini"; }

    // Needs makeWindow() first. The dialog belongs to the window and stays the same object between
    // openings, so a folder picker set before SETTING is still there in later runs.
    LocalSetting& dialog() { return window->LocalSettingDialog(); }

    // SETTING, with `act` run on the open dialog; true when the dialog ran.
    bool runSetting(const std::function<void(LocalSetting&)>& act)
    {
        // The timer may fire after SETTING has returned (no dialog ran): it
        // reaches only what it owns.
        auto state = std::make_shared<std::pair<bool, bool>>(false, false); // fired, ran
        // A copy, as `act` refers to a temporary of the caller that ends with the call.
        std::function<void(LocalSetting&)> action = act;
        LocalSetting* d = &dialog();
        // Queued before the click, because the click does not return while the dialog is open.
        // With the window as context, the timer is dropped if the window goes first.
        QTimer::singleShot(0, window.get(), [state, action, d] {
            state->first = true;
            // Visible means that the timer fired inside the dialog's loop. When SETTING opens
            // nothing, the timer fires later, from the wait after the click, and finds the dialog
            // hidden.
            state->second = d->isVisible();
            if (!state->second)
                return;
            action(*d);
            // A test that left the dialog open closes it as CANCEL would.
            if (d->isVisible())
                d->OnCancel();
        });
        QTest::mouseClick(window->Button(control::kSetting), Qt::LeftButton);
        // Returns at once if the dialog ran; otherwise it processes events until the timer has
        // fired, so no action is left over for the next step of the test.
        EXPECT_TRUE(processEventsUntil([&] { return state->first; }));
        return state->second;
    }

    // The body of the last CMD_VIEW_FULL_FRAME after `mark`, waiting for it.
    sim::Bytes viewFrameBody(size_t mark)
    {
        // `mark` is the count of received commands taken before the action, so an earlier command
        // of the same kind does not satisfy the wait.
        const auto message = recorder->waitForCommand(sim::CMD_VIEW_FULL_FRAME, 5s, mark);
        EXPECT_TRUE(message);
        // On a timeout the body is empty, so the caller's comparison fails and nothing is read
        // from a missing message.
        return message ? message->body : sim::Bytes{};
    }

    // `colour` must come without alpha bits. Format_RGB32 pixels read as 0xFFrrggbb, so pure red
    // is 0xFFFF0000 and the mask leaves 0xFF0000. The match is exact: blended edges of letters do
    // not count.
    static int pixelsOf(const QImage& image, QRgb colour)
    {
        int count = 0;
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x)
                count += (rgb.pixel(x, y) & 0xFFFFFF) == colour;
        return count;
    }
    static int redPixels(const QImage& image) { return pixelsOf(image, 0xFF0000); }
    static int whitePixels(const QImage& image) { return pixelsOf(image, 0xFFFFFF); }
};

// Covers the whole round trip of the file: odd and foreign entries in, the dialog's controls, and
// the exact text that OK leaves behind.
TEST_F(ViewerLocalSetting, OpensWithTheFilesValuesAndOkWritesThemBackKeepingOtherKeys)
{
    // Written before makeWindow(), as start-up reads it. FONTCOLOR is not a number and VERSION
    // differs from the program's, to see how both are handled.
    dvr::test::writeText(settingsFile(),
                         "[PLAYER]\r\nLAST=1\r\n[SETTING]\r\nOSD=5\r\nRECDIR=C:\\REC\\\r\n"
                         "FONTCOLOR=x\r\nVERSION=0.9\r\nVIEWMOTION=1\r\nVIEWALARM=0\r\n"
                         "VIEWFRAME=1\r\nOWNKEY=mine\r\n");
    makeWindow();
    // The start-up read the file; the dialog reads it again.
    dvr::test::writeText(settingsFile(),
                         dvr::test::readText(settingsFile()) + "EXTRA=added later\r\n");
    ASSERT_TRUE(runSetting([&](LocalSetting& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Local Setting"));
        EXPECT_TRUE(d.isModal());
        // OSD=5 is 1 + 4: bit 0 is the channel, bit 1 the date and time, bit 2 the camera name. So
        // the first and third boxes are ticked and the second is not.
        EXPECT_TRUE(d.ChannelBox()->isChecked());
        EXPECT_FALSE(d.DateTimeBox()->isChecked());
        EXPECT_TRUE(d.CamIdBox()->isChecked());
        // The text "x" gives no colour number and falls back to the first entry, White.
        EXPECT_EQ(d.FontColorBox()->currentText(), QStringLiteral("White"));
        EXPECT_EQ(d.FontColorBox()->count(), 6);
        EXPECT_TRUE(d.MotionWindowBox()->isChecked());
        EXPECT_FALSE(d.AlarmWindowBox()->isChecked());
        EXPECT_TRUE(d.ViewFullFrameBox()->isChecked());
        EXPECT_EQ(d.RecordDirEdit()->text(), QStringLiteral("C:\\REC\\"));
        EXPECT_TRUE(d.RecordDirEdit()->isReadOnly());
        // The program's own version is shown, not the 0.9 from the file.
        EXPECT_EQ(d.VersionText()->text(), QStringLiteral("1.0.0"));
        EXPECT_EQ(d.ChannelBox()->text(), QStringLiteral("CHANNEL"));
        EXPECT_EQ(d.DateTimeBox()->text(), QStringLiteral("DATE-TIME"));
        EXPECT_EQ(d.SelectButton()->text(), QStringLiteral("SELECT"));
        EXPECT_EQ(d.SelectButton()->toolTip(), QStringLiteral("SAVE DIRECTORY SELECT"));
        EXPECT_EQ(d.OkButton()->toolTip(), QStringLiteral("SAVE"));
        EXPECT_EQ(d.CancelButton()->text(), QStringLiteral("CANCEL"));
        EXPECT_EQ(d.CancelButton()->toolTip(), QStringLiteral("CANCEL"));
        EXPECT_TRUE(d.grab().save(QString::fromStdString(
            (dvr::test::outputDir() / "viewer-local-setting.png").string())));
        // The one change made in the dialog; the other values must come through as they were.
        d.AlarmWindowBox()->setChecked(true);
        QTest::mouseClick(d.OkButton(), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    }));
    // The keys come back sorted within their section, and each section ends with two blank lines.
    // FONTCOLOR has turned from x to 0, VERSION from 0.9 to 1.0.0 and VIEWALARM from 0 to 1. LAST,
    // OWNKEY and the later EXTRA, which the dialog does not know, are kept.
    EXPECT_EQ(dvr::test::readText(settingsFile()),
              "[PLAYER]\r\nLAST=1\r\n\r\n\r\n[SETTING]\r\nEXTRA=added later\r\nFONTCOLOR=0\r\n"
              "OSD=5\r\nOWNKEY=mine\r\nRECDIR=C:\\REC\\\r\nVERSION=1.0.0\r\nVIEWALARM=1\r\n"
              "VIEWFRAME=1\r\nVIEWMOTION=1\r\n\r\n\r\n");
    // The settings in memory must follow the file, as the running window uses these.
    EXPECT_EQ(window->Settings().viewAlarm, "1");
    EXPECT_EQ(window->Settings().osdMode, "5");
    EXPECT_TRUE(env.messages().isEmpty()) << env.messages().join('|').toStdString();
}

// Opening the dialog reloads the settings from the file; CANCEL drops what was done in the dialog
// but not that reload.
TEST_F(ViewerLocalSetting, CancelKeepsTheReloadOfTheFileAndWritesNothing)
{
    makeWindow();
    // Another program rewrote the file after start-up.
    const std::string text = "[SETTING]\r\nOSD=1\r\nFONTCOLOR=4\r\nVIEWALARM=0\r\n"
                             "VIEWMOTION=1\r\nRECDIR=/srv/rec/\r\n";
    dvr::test::writeText(settingsFile(), text);
    ASSERT_TRUE(runSetting([&](LocalSetting& d) {
        // FONTCOLOR=4 selects the fifth entry, counted from 0.
        EXPECT_EQ(d.FontColorBox()->currentText(), QStringLiteral("Yellow"));
        // The firmware group is never shown.
        for (const QWidget* child : d.findChildren<QWidget*>())
            EXPECT_FALSE(child->isVisible() && child->objectName() == QStringLiteral("1183"));
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
    }));
    // These are the values of the rewritten file, not those from start-up, although the dialog was
    // cancelled.
    EXPECT_EQ(window->Settings().osdMode, "1");
    EXPECT_EQ(window->Settings().fontColor, 4);
    EXPECT_EQ(window->Settings().viewAlarm, "0");
    EXPECT_EQ(window->Settings().viewMotion, "1");
    EXPECT_EQ(window->Settings().viewFrame, "");
    EXPECT_EQ(window->Settings().recordDir, "/srv/rec/");
    // The file has no VERSION key, so this comes from the program.
    EXPECT_EQ(window->Settings().versionText, "1.0.0");
    // The text is the same to the byte: a save would have sorted the keys and added VERSION.
    EXPECT_EQ(dvr::test::readText(settingsFile()), text);
}

TEST_F(ViewerLocalSetting, AnEmptyFolderStaysOpenAndThePickerGivesTheFolder)
{
    // OSD=7 is 1 + 2 + 4, which ticks all three caption boxes. RECDIR is missing, so the dialog
    // starts without a folder.
    dvr::test::writeText(settingsFile(), "[SETTING]\r\nOSD=7\r\nVIEWALARM=1\r\n");
    makeWindow();
    QStringList asked;
    QString answer;
    // Stands in for the system's folder dialog. `answer` is captured by reference, so the steps
    // below choose the result by assigning to it; left unset, it acts as a cancelled picker.
    dialog().SetFolderPicker([&](const QString& title, const QString& start) {
        asked << title << start;
        return answer;
    });
    ASSERT_TRUE(runSetting([&](LocalSetting& d) {
        EXPECT_TRUE(d.ChannelBox()->isChecked());
        EXPECT_TRUE(d.DateTimeBox()->isChecked());
        EXPECT_TRUE(d.CamIdBox()->isChecked());
        ASSERT_TRUE(d.RecordDirEdit()->text().isEmpty());
        QTest::mouseClick(d.OkButton(), Qt::LeftButton);
        // OK is refused with a message, and the dialog stays open for another try.
        EXPECT_EQ(env.messages(), QStringList{"SELECT RECORD DIRECTORY."});
        EXPECT_TRUE(d.isVisible());

        // A cancelled picker leaves the folder as it was.
        QTest::mouseClick(d.SelectButton(), Qt::LeftButton);
        EXPECT_EQ(env.messages().last(), QStringLiteral("SELECT FOLDER !!"));
        EXPECT_TRUE(d.RecordDirEdit()->text().isEmpty());
        // One call adds two entries, the title and the start folder; asserted because the title is
        // read by index below.
        ASSERT_EQ(asked.size(), 2);
        EXPECT_EQ(asked[0], QString::fromUtf8("디렉토리를 선택하세요"));
        // Ten Korean syllables and a space make 11 characters; taken as single bytes, the same
        // UTF-8 text would count 31.
        EXPECT_EQ(asked[0].size(), 11); // Unicode, not code-page bytes

        answer = QString::fromStdString((env.driveC() / "RECORDS").string());
        QTest::mouseClick(d.SelectButton(), Qt::LeftButton);
        // The dialog adds the closing separator in the style of the path: "/" here, and "\" for
        // the drive path picked next.
        EXPECT_EQ(d.RecordDirEdit()->text(), answer + "/");
        answer = QStringLiteral("C:\\CAMS");
        QTest::mouseClick(d.SelectButton(), Qt::LeftButton);
        EXPECT_EQ(d.RecordDirEdit()->text(), QStringLiteral("C:\\CAMS\\"));
        QTest::mouseClick(d.OkButton(), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    }));
    EXPECT_EQ(window->Settings().recordDir, "C:\\CAMS\\");
    EXPECT_NE(dvr::test::readText(settingsFile()).find("RECDIR=C:\\CAMS\\\r\n"), std::string::npos);
    // Just the two messages from the refused OK and the cancelled picker; the successful picks and
    // the save added none.
    EXPECT_EQ(env.messages().size(), 2);

    // The picker opens on the mapped RECDIR.
    asked.clear();
    answer.clear();
    // The action leaves the dialog open, so runSetting() closes it as cancelled and the stored
    // folder stays C:\CAMS\.
    ASSERT_TRUE(runSetting([&](LocalSetting& d) { d.OnSelectFolder(); }));
    ASSERT_EQ(asked.size(), 2);
    // The setting keeps C:\CAMS\, while the picker must start in the real folder, which is CAMS
    // below the test's drive C.
    EXPECT_EQ(asked[1].toStdString(), (env.driveC() / "CAMS").string() + "/");
}

TEST_F(ViewerLocalSetting, AFailedSaveIsShownAndTheNewValuesStay)
{
    makeWindow();
    // Setting.ini cannot be replaced: a folder stands in its place.
    std::filesystem::remove(settingsFile());
    // The file has to be removed first, as create_directory does not replace one. With a folder
    // under that name, both the reading and the writing of Setting.ini fail.
    std::filesystem::create_directory(settingsFile());
    // Nothing could be read, so the folder is chosen again.
    dialog().SetFolderPicker([](const QString&, const QString&) { return QStringLiteral("/srv/rec"); });
    ASSERT_TRUE(runSetting([&](LocalSetting& d) {
        QTest::mouseClick(d.SelectButton(), Qt::LeftButton);
        d.AlarmWindowBox()->setChecked(false);
        QTest::mouseClick(d.OkButton(), Qt::LeftButton);
        // The dialog closes even though the save failed.
        EXPECT_FALSE(d.isVisible());
    }));
    EXPECT_EQ(env.messages(), QStringList{QStringLiteral("Cannot Save ") +
                                          QString::fromStdString(settingsFile().string())});
    // The new values hold for the running program although the file could not take them.
    EXPECT_EQ(window->Settings().viewAlarm, "0");
    EXPECT_EQ(window->Settings().recordDir, "/srv/rec/");
}

TEST_F(ViewerLocalSetting, ViewFullFrameIsSentAfterOkAndAfterCancelAndTheLogoutTimerWaits)
{
    startRecorder([](sim::RecorderConfig& config) {
        // The address book entry below logs in with this account; its login is what starts the
        // inactivity timer that the test watches.
        config.accounts.push_back({"timed", "2222", sim::makeUserRights(true, true, true, 1)});
    });
    // Comes after the recorder's start, because the entry needs its port, and before makeWindow().
    // It becomes entry 0, which connectWith(0) uses.
    env.writeAddressBook({dvr::test::record("timed entry", "127.0.0.1",
                                            std::to_string(recorder->basePort()), "timed",
                                            "2222")});
    makeWindow();
    connectWith(0);
    // The timer must be running before the first dialog, or its stop and restart could not be told
    // apart from its absence.
    ASSERT_TRUE(processEventsUntil(
        [&] { return window->Timers().IsActive(dvr::kInactivityTimerId); }));

    // One opening of the dialog: the state to give the box, whether OK or CANCEL closes it, and
    // the first byte the recorder must then receive.
    struct Step {
        bool tick;
        bool ok;
        uint8_t body;
    };
    // The command that follows the login comes first.
    ASSERT_TRUE(recorder->waitForCommandCount(sim::CMD_VIEW_FULL_FRAME, 1, 10s));
    // Each CANCEL step sets the box against the saved value. Step 1 saves 1; step 2 unticks and
    // cancels, and 1 is sent again; step 3 saves 0; step 4 ticks and cancels, and 0 is sent. So
    // the command carries the saved setting, not the state of the box.
    for (const Step& step : {Step{true, true, 1}, Step{false, false, 1}, Step{false, true, 0},
                             Step{true, false, 0}}) {
        SCOPED_TRACE(testing::Message() << step.tick << step.ok);
        // Taken before the dialog opens, so that the command of the previous step is not mistaken
        // for this one.
        const size_t mark = recorder->receivedCount();
        ASSERT_TRUE(runSetting([&](LocalSetting& d) {
            // While the dialog is open the timer is stopped, so the user cannot be logged out in
            // the middle of it.
            EXPECT_FALSE(window->Timers().IsActive(dvr::kInactivityTimerId));
            d.ViewFullFrameBox()->setChecked(step.tick);
            QTest::mouseClick(step.ok ? static_cast<QWidget*>(d.OkButton()) : d.CancelButton(),
                              Qt::LeftButton);
        }));
        // The timer runs again as soon as SETTING returns, after OK and after CANCEL alike.
        EXPECT_TRUE(window->Timers().IsActive(dvr::kInactivityTimerId));
        EXPECT_EQ(viewFrameBody(mark), (sim::Bytes{step.body, 0, 0, 0}));
    }

    // While recording SETTING does nothing.
    QTest::mouseClick(window->CheckBox(control::kRecordBox), Qt::LeftButton);
    ASSERT_TRUE(window->Live()->recording());
    const size_t mark = recorder->receivedCount();
    // False means that the timer found no visible dialog.
    EXPECT_FALSE(runSetting([](LocalSetting&) {}));
    processEventsFor(200ms);
    // Runs to its 100 ms limit when no command comes; the 200 ms of events before it give a late
    // one time to be sent.
    EXPECT_FALSE(recorder->waitForCommand(sim::CMD_VIEW_FULL_FRAME, 100ms, mark));
    window->Disconnect();
}

// A colour takes effect when it is picked, not with OK, and CANCEL does not take it back; just the
// file keeps the old one.
TEST_F(ViewerLocalSetting, AColourPickedThenCancelledColoursTheCaptionsAtOnce)
{
    startRecorder();
    makeWindow();
    connectWith(0);
    // Channel 2's picture is green: pure red can only be the caption.
    CChildWindow* pane = window->VideoWindow(1);
    // White captions first, on pictures of the stream: no pure red anywhere.
    ASSERT_TRUE(processEventsUntil(
        [&] { return pane->PresentedPictures() > 2 && whitePixels(pane->GrabPresented()) > 20; },
        20s));
    // The baseline for the later counts: with red already in the picture, finding more than 20 red
    // pixels would prove nothing.
    EXPECT_EQ(redPixels(pane->GrabPresented()), 0);

    ASSERT_TRUE(runSetting([&](LocalSetting& d) {
        ASSERT_EQ(d.FontColorBox()->currentIndex(), 0);
        d.FontColorBox()->setFocus();
        // Down moves from entry 0 to entry 1, Red. A key press acts as a user's choice, for which
        // QComboBox emits activated; setCurrentIndex would not emit it.
        QTest::keyClick(d.FontColorBox(), Qt::Key_Down);
        ASSERT_EQ(d.FontColorBox()->currentText(), QStringLiteral("Red"));
        // The number in memory has changed while the dialog is still open.
        EXPECT_EQ(window->Settings().fontColor, 1);
        // Frames keep coming while the dialog is open: red already.
        EXPECT_TRUE(
            processEventsUntil([&] { return redPixels(pane->GrabPresented()) > 20; }, 20s));
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
    }));
    // The picked colour outlives CANCEL in memory, and the captions below stay red with it.
    EXPECT_EQ(window->Settings().fontColor, 1);
    EXPECT_EQ(window->Settings().fontColorText, "0") << "the file's text changes only with OK";
    EXPECT_GT(redPixels(pane->GrabPresented()), 20);
    // The file still has White, so the next reload brings the old colour back.
    EXPECT_NE(dvr::test::readText(settingsFile()).find("FONTCOLOR=0\r\n"), std::string::npos);
    EXPECT_TRUE(pane->GrabPresented().save(
        QString::fromStdString((dvr::test::outputDir() / "viewer-red-caption.png").string())));
}

} // namespace
