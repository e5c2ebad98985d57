// The viewer's main window against the recorder simulator: CONNECT through the
// address book, the login reaching "Login Pass", DISCON back to idle, refusals,
// the rights messages, the polling tail after events and the setup request,
// the event log, and POWER and SIGTERM leaving no thread behind.

#include "tests/e2e/ViewerSimFixture.h"

#include "media/widgets/CChildWindow.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/SkinCheckBox.h"
#include "tests/fixtures/AlsaTestFiles.h"
#include "tests/fixtures/ConnectionTestSupport.h"
#include "tests/fixtures/RecordingFileFixtures.h"
#include "tests/recorder_sim/RecorderSim.h"
#include "viewer/CRV_PYLO_NetViewerApp.h"
#include "viewer/CRV_PYLO_NetViewerDlg.h"
#include "viewer/core/MainWindowControls.h"
#include "viewer/setup/RemoteDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <fstream>
#include <regex>

namespace {

using namespace std::chrono_literals;
namespace sim = dvr::sim;
namespace control = dvr::control;
using dvr::test::processEventsUntil;
using dvr::test::answerAddressBook;
using dvr::test::shortLiveTiming;
using dvr::test::shortTiming;
using dvr::test::ViewerTestEnvironment;

// A recording file that ends with its frame index: the trailer's magic, and a
// length of data + 1 gap byte + 16 per entry + 12.
bool hasFrameIndex(const std::filesystem::path& file)
{
    // The whole file is read at once, so the trailer is found by counting back from the end.
    const std::vector<uint8_t> bytes = dvr::test::readBytes(file);
    // Below 12 bytes the subtraction for the trailer's start would wrap around, as the size is
    // unsigned.
    if (bytes.size() < 12)
        return false;
    // Puts a little-endian word together byte by byte, so neither alignment nor the host's byte
    // order matters. The widening to uint32_t comes before the shift, as a top byte of 0x80 or
    // more would not fit a signed int after << 24.
    const auto le32 = [&](std::size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    // The last 12 bytes are three words: the data length, the number of entries and the magic.
    const std::size_t end = bytes.size() - 12;
    // With 1000 bytes of data and 2 entries the file must have 1000 + 1 + 32 + 12 = 1045 bytes. An
    // exact match is asked for, so a cut index or bytes written after it fail as well. The words
    // are widened to size_t before the sum, which keeps a large entry count from wrapping at 32
    // bits.
    return le32(end + 8) == dvr::test::kFrameIndexMagic &&
           std::size_t(le32(end)) + 1 + 16 * std::size_t(le32(end + 4)) + 12 == bytes.size();
}

// Gives these tests a suite name of their own; the window, the recorder, the environment and the
// collected status texts come from the base fixture.
class ViewerConnection : public dvr::test::ViewerSimTest {};

// Walks one session from login to idle, checking each stage on both sides: what the window shows
// and what the recorder received. It ends with a second login, as leftovers of the first session
// would show there.
TEST_F(ViewerConnection, ConnectReachesLoginPassAndDisconReturnsToIdle)
{
    startRecorder();
    makeWindow();
    connectWith(0);

    // Just the first three texts are compared, so later ones do not matter. With fewer than three,
    // mid() gives a shorter list and the comparison fails.
    EXPECT_EQ(statuses.mid(0, 3),
              (QStringList{"Connection.........", "Login Pass", "Connect Success."}));
    const auto login = recorder->waitForCommand(sim::CMD_LOGIN, 5s);
    ASSERT_TRUE(login);
    // Asserted before the reads below, which take the user name from offset 0 up to its zero byte
    // and the password block from offset 16.
    ASSERT_EQ(login->body.size(), 48u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(login->body.data())), "admin");
    // The password does not travel as plain text, so the expected block is made here with the same
    // cipher and the simulator's default key.
    const auto block = sim::encipherPassword("1234", sim::kDefaultCipherKey);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), login->body.begin() + 16));
    EXPECT_EQ(recorder->loggedInConnections(), 1);
    EXPECT_TRUE(window->Connection()->state().isAdmin());
    EXPECT_FALSE(idle());
    // A second CONNECT while connected does nothing (no address book).
    QTest::mouseClick(window->Button(control::kConnect), Qt::LeftButton);
    EXPECT_FALSE(window->AddressList().isVisible());

    // The recorder's pictures reach the panes of its four channels; after
    // Disconnect's clean-up every pane shows the no-signal picture again.
    const QImage noSignal = dvr::test::noSignalPane(QSize(189, 141));
    // Pictures arrive some time after the login, so this waits for them. Panes 0 and 3 are the
    // first and the last of the recorder's four channels.
    EXPECT_TRUE(processEventsUntil([&] {
        return window->VideoWindow(0)->GrabPresented() != noSignal &&
               window->VideoWindow(3)->GrabPresented() != noSignal;
    }));
    // Pane 4 belongs to channel 5, which a 4-channel recorder does not have. It also proves the
    // reference picture: with a wrong size, the two "not equal" checks above would hold without a
    // single picture from the stream.
    EXPECT_EQ(window->VideoWindow(4)->GrabPresented(), noSignal);
    const auto shot = dvr::test::outputDir() / "viewer-main-window-live.png";
    EXPECT_TRUE(window->grab().save(QString::fromStdString(shot.string())));

    QTest::mouseClick(window->Button(control::kDisconnect), Qt::LeftButton);
    // The status text comes before the end of the clean-up, hence the separate wait for idle
    // further down.
    EXPECT_TRUE(processEventsUntil([&] { return window->StatusText() == "Disconnect."; }));
    EXPECT_TRUE(recorder->waitForClosed(1, 5s));
    // Idle again once the clean-up timer has run.
    EXPECT_TRUE(processEventsUntil([&] { return idle(); }));
    EXPECT_FALSE(window->Connection()->state().connected());
    // Disconnect laid the 4-pane layout of the 4-channel recorder.
    CChildWindow* pane = window->VideoWindow(0);
    // The panes grew from 189x141 to 380x284 with the new layout, so the no-signal picture has to
    // be made again for the present size.
    EXPECT_EQ(pane->size(), QSize(380, 284));
    EXPECT_EQ(pane->GrabPresented(), dvr::test::noSignalPane(pane->size()));

    const std::string log = eventLogText();
    // A log line is the address padded with spaces, the text, a tab, the date and the time with
    // dashes, and CR LF.
    const std::regex success(R"(127\.0\.0\.1        : Connect Success\.\s+\t\d{4}/\d\d/\d\d \d\d-\d\d-\d\d\r\n)");
    EXPECT_TRUE(std::regex_search(log, success)) << log;
    // Needed before the order check that follows: a missing "Disconnect." gives npos, the largest
    // value, and "less than" would then hold.
    EXPECT_NE(log.find("Disconnect."), std::string::npos) << log;
    EXPECT_LT(log.find("Connect Success."), log.find("Disconnect."));
    EXPECT_TRUE(env.messages().isEmpty()) << env.messages().join("|").toStdString();

    // And CONNECT works again.
    statuses.clear();
    connectWith(0);
    // One and not two: the first session no longer counts as logged in.
    EXPECT_EQ(recorder->loggedInConnections(), 1);
}

// Leaving the address book without choosing CONNECT must not touch the status, the idle state or
// the network.
TEST_F(ViewerConnection, ClosingTheAddressBookWithoutConnectStartsNothing)
{
    startRecorder();
    makeWindow();
    // The click does not return while the modal address book is open. The closing is therefore
    // queued first and runs inside the book's own event loop; queued after the click, it would
    // come too late.
    QTimer::singleShot(0, window.get(), [this] { window->AddressList().reject(); });
    QTest::mouseClick(window->Button(control::kConnect), Qt::LeftButton);
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_TRUE(idle());
    EXPECT_EQ(recorder->connectionsAccepted(), 0);
}

TEST_F(ViewerConnection, RefusedLoginShowsFailLoginAndLeavesTheWindowIdle)
{
    // The configuration is changed before the simulator starts, so the very first login is already
    // refused.
    startRecorder([](sim::RecorderConfig& config) {
        config.defaultScript.login = sim::LoginAnswer::Refuse;
    });
    makeWindow();
    answerAddressBook(*window, 0);
    QTest::mouseClick(window->Button(control::kConnect), Qt::LeftButton);
    EXPECT_TRUE(processEventsUntil([&] { return window->StatusText() == "Fail Login"; }));
    // The window goes idle through the event loop after the refusal is shown, so this is a second
    // wait and not a plain check.
    EXPECT_TRUE(processEventsUntil([&] { return idle(); }));
}

TEST_F(ViewerConnection, ConnectToNoRecorderFailsWithItsMessages)
{
    startRecorder();
    // Started and stopped again, so that nothing listens at the address the viewer is about to
    // call.
    recorder->stop();
    makeWindow();
    answerAddressBook(*window, 0);
    QTest::mouseClick(window->Button(control::kConnect), Qt::LeftButton);
    EXPECT_TRUE(processEventsUntil([&] { return !env.messages().isEmpty(); }));
    // The whole list is compared, so a second message box for the same failure would fail the
    // test.
    EXPECT_EQ(env.messages(), QStringList{"Connect Fail."});
    EXPECT_EQ(env.captions(), QStringList{"RV_PYLO_NetViewer"});
    EXPECT_EQ(window->StatusText(), "Connect Fail.");
    // Checked without waiting: the window has to be idle by the time the message is out.
    EXPECT_TRUE(idle());
    EXPECT_NE(eventLogText().find("Connect Fail."), std::string::npos);
}

// Runs two sessions in one window, first a user without the rights and then the administrator, and
// uses the second to see how Disconnect ends a recording and a talk that are under way.
TEST_F(ViewerConnection, RightsMessagesOfRemoteSetupAndRemoteSearch)
{
    // TALK below needs a microphone: without a capture file the talk fails on
    // its own, at a moment of its own, and the box may untick before Disconnect.
    dvr::test::AlsaTestFiles sound;
    // 1 << 16 gives 65536 zero bytes, which is silence. The stream is a temporary, closed at the
    // end of the statement, so the file is complete before the viewer can open it.
    std::ofstream(sound.captureFile(), std::ios::binary)
        << std::string(size_t{1} << 16, '\0');
    startRecorder();
    makeWindow();

    // Not connected: neither button says anything.
    QTest::mouseClick(window->Button(control::kRemoteSetup), Qt::LeftButton);
    QTest::mouseClick(window->Button(control::kRemoteSearch), Qt::LeftButton);
    EXPECT_TRUE(env.messages().isEmpty());

    // A user without the setup and search rights.
    connectWith(1);
    EXPECT_FALSE(window->Connection()->state().isAdmin());
    QTest::mouseClick(window->Button(control::kRemoteSetup), Qt::LeftButton);
    QTest::mouseClick(window->Button(control::kRemoteSearch), Qt::LeftButton);
    // One message for each of the two clicks; the clicks made before the connection added none.
    EXPECT_EQ(env.messages(), (QStringList{"User is not authorized.", "User is not authorized."}));
    window->Disconnect();
    // The next CONNECT needs an idle window, so the clean-up of the first session must be over.
    ASSERT_TRUE(processEventsUntil([&] { return idle(); }));

    // The administrator has every right (Remote Search then hands the
    // recorder to the search window: tests/e2e/RemoteSearch_test.cpp); while
    // recording, Remote Search says so.
    // REMOTE SETUP opens the setup dialog (modal) once the recorder has
    // reported every setting; it is closed as soon as it opens, before the
    // test goes on.
    env.clearMessages();
    connectWith(0);
    dvr::setup::RemoteDlg& setup = window->RemoteSetup();
    bool setupOpened = false;
    // The queued connection runs the closing from the event loop, after the code that emitted the
    // signal has gone on. The handle is kept so that the handler can be taken off again below.
    const auto closeSetup = QObject::connect(
        &setup, &dvr::setup::RemoteDlg::opened, &setup,
        [&] {
            setupOpened = true;
            setup.done(QDialog::Rejected);
        },
        Qt::QueuedConnection);
    QTest::mouseClick(window->Button(control::kRemoteSetup), Qt::LeftButton);
    // A refusal would already be here, as the user's refusals above were there right after their
    // clicks.
    EXPECT_TRUE(env.messages().isEmpty());
    // The dialog waits for the recorder's settings to come in, hence the long limit. Both
    // conditions are needed: before it opens, the dialog is not visible either.
    EXPECT_TRUE(processEventsUntil([&] { return setupOpened && !setup.isVisible(); }, 60s));
    QObject::disconnect(closeSetup);
    QTest::mouseClick(window->CheckBox(control::kRecordBox), Qt::LeftButton, {}, QPoint(36, 40));
    // Asserted because the refusal of Remote Search and the stop by Disconnect mean nothing
    // without a running recording.
    ASSERT_TRUE(window->Live()->recording());
    EXPECT_EQ(window->StatusText(), "Recording !!!");
    QTest::mouseClick(window->Button(control::kRemoteSearch), Qt::LeftButton);
    EXPECT_EQ(env.messages(), QStringList{"Not Change Channel When Recording."});
    // The connection stays as it was.
    EXPECT_TRUE(window->Connection()->state().connected());

    // Disconnect stops the recording (the files get their index) and unticks
    // the record and talk boxes.
    const auto recordedFiles = [&] {
        // Searches the folders below DVRBACKUP afresh on each call. Files of size 0 are left out,
        // as they exist before any data has reached them.
        std::vector<std::filesystem::path> files;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(env.driveC() / "DVRBACKUP")) {
            if (entry.is_regular_file() && entry.path().extension() == ".H264" &&
                entry.file_size() > 0)
                files.push_back(entry.path());
        }
        return files;
    };
    // Without this wait the Disconnect could come before the first data, leaving no file whose
    // index can be checked.
    ASSERT_TRUE(processEventsUntil([&] { return !recordedFiles().empty(); }));
    QTest::mouseClick(window->CheckBox(control::kTalkBox), Qt::LeftButton);
    ASSERT_TRUE(window->CheckBox(control::kTalkBox)->isChecked());
    // The recorder must have seen the talk begin, so that the TALK_OFF awaited after Disconnect
    // has something to end.
    ASSERT_TRUE(recorder->waitForCommand(sim::CMD_TALK_ON, 30s));
    window->Disconnect();
    // No events are processed between Disconnect and these checks: the recording has stopped and
    // the boxes are unticked when the call returns.
    EXPECT_FALSE(window->Live()->recording());
    EXPECT_FALSE(window->CheckBox(control::kRecordBox)->isChecked());
    EXPECT_FALSE(window->CheckBox(control::kTalkBox)->isChecked());
    EXPECT_TRUE(recorder->waitForCommand(sim::CMD_TALK_OFF, 5s));
    const std::string log = eventLogText();
    EXPECT_LT(log.find("Recording !!!"), log.find("Recording Stop."));
    // rfind is needed because the log already has a "Disconnect." from the first session, which
    // find would return and which comes before the recording. If "Recording Stop." were missing,
    // its npos would fail this comparison.
    EXPECT_LT(log.find("Recording Stop."), log.rfind("Disconnect."));
    const auto files = recordedFiles();
    // With an empty list the loop below would pass without checking a file.
    EXPECT_FALSE(files.empty());
    for (const auto& file : files)
        EXPECT_TRUE(hasFrameIndex(file)) << file;
}

// Follows events from the recorder into the status line, the log and the pop-ups, then a complete
// set of settings into the setup dialog.
TEST_F(ViewerConnection, EventsReachStatusAndLogAndThePollingTailSeesTheSetupComplete)
{
    startRecorder();
    makeWindow();
    connectWith(0);
    QStringList due;
    QObject::connect(window.get(), &CRV_PYLO_NetViewerDlg::remoteSetupDue, [&] { due << "setup"; });

    // (The pop-ups' order within one tick: ViewerPopups.)
    recorder->sendAlarm(0x1);
    // The masks have one bit per channel, bit 0 for channel 1: 0x1 is CH1 and 0x2 is CH2.
    recorder->sendMotion(0x2);
    // Either pop-up will do, so the test does not depend on which one the tick opens first.
    ASSERT_TRUE(processEventsUntil([&] {
        return window->Popups().IsOpen(dvr::EventKind::Alarm) ||
               window->Popups().IsOpen(dvr::EventKind::Motion);
    }));
    ASSERT_TRUE(processEventsUntil(
        [&] { return window->StatusText().startsWith("Motion Event CH2 -- "); }))
        << window->StatusText().toStdString();
    // The status line has room for the last event alone; the log must hold both.
    const std::string log = eventLogText();
    EXPECT_NE(log.find("Alarm Event CH1"), std::string::npos) << log;
    EXPECT_NE(log.find("Motion Event CH2"), std::string::npos) << log;

    // The last setting of a setup request arrives: the next tick sees it and
    // the remote setup opens.
    due.clear();
    dvr::setup::RemoteDlg& setup = window->RemoteSetup();
    QObject::connect(&setup, &dvr::setup::RemoteDlg::opened, &setup,
                     [&] { due << "opened"; setup.OnCloseButton(); }, Qt::QueuedConnection);
    ASSERT_EQ(window->Connection()->RequestAllSettings(), dvr::SetupRequestResult::Sent);
    // Two entries mean that the signal was sent and the dialog opened; the second condition waits
    // until its handler has closed it again. The comparison below then proves the order of the
    // two.
    ASSERT_TRUE(processEventsUntil([&] { return due.size() == 2 && !setup.isVisible(); }));
    EXPECT_EQ(due, (QStringList{"setup", "opened"}));
}

// Covers the narrow moment in which all settings are in but the user's session ends before the
// dialog appears.
TEST_F(ViewerConnection, SetupCompleteJustBeforeADisconnectOpensNoSetup)
{
    startRecorder();
    makeWindow();
    connectWith(0);
    dvr::setup::RemoteDlg& setup = window->RemoteSetup();
    bool opened = false;
    QObject::connect(&setup, &dvr::setup::RemoteDlg::opened, &setup,
                     [&] {
                         opened = true;
                         // Closes the modal dialog should it open after all, so that the test
                         // fails at its checks and does not hang.
                         setup.done(QDialog::Rejected);
                     },
                     Qt::QueuedConnection);
    // The dialog's own (queued) opening is already on its way when the
    // Disconnect comes.
    bool due = false;
    // Sender and receiver live in the same thread, so the lambda is called directly inside the
    // signal. Disconnect is thus done before the event loop reaches the queued opening.
    QObject::connect(window.get(), &CRV_PYLO_NetViewerDlg::remoteSetupDue, window.get(), [&] {
        due = true;
        window->Disconnect();
    });
    ASSERT_EQ(window->Connection()->RequestAllSettings(), dvr::SetupRequestResult::Sent);
    ASSERT_TRUE(processEventsUntil([&] { return due; }, 30s));
    // Waiting for idle also runs the event loop, which gives the queued opening its turn; without
    // that the two checks below would prove nothing.
    EXPECT_TRUE(processEventsUntil([&] { return idle(); }));
    EXPECT_FALSE(opened);
    EXPECT_FALSE(setup.isVisible());
}

TEST_F(ViewerConnection, EventsWithoutTheViewSettingChangeTheStatusButOpenNoPopUp)
{
    {
        // The block closes the stream, so the file is written out before makeWindow() reads it.
        std::ofstream out(env.programDir() / "Setting.ini", std::ios::binary);
        out << "[SETTING]\r\nOSD=3\r\nRECDIR=C:\\DVRBACKUP\\\r\nFONTCOLOR=0\r\nVERSION=1.0.0\r\n"
               "VIEWMOTION=0\r\nVIEWALARM=0\r\nVIEWFRAME=0\r\n";
    }
    startRecorder();
    makeWindow();
    connectWith(0);
    int due = 0;
    QObject::connect(window.get(), &CRV_PYLO_NetViewerDlg::alarmPopupDue, [&] { ++due; });
    QObject::connect(window.get(), &CRV_PYLO_NetViewerDlg::motionPopupDue, [&] { ++due; });
    // 0x5 is binary 101, channels 1 and 3. The status is awaited with CH3, while the log line
    // lists both as CH1,3.
    recorder->sendAlarm(0x5);
    EXPECT_TRUE(processEventsUntil([&] { return window->StatusText().startsWith("Alarm Event CH3"); }));
    EXPECT_TRUE(processEventsUntil([&] {
        return eventLogText().find("Alarm Event CH1,3") != std::string::npos;
    }));
    // The absence of a signal can be shown just by letting time pass, so events run a little
    // longer before the count is checked.
    dvr::test::processEventsFor(300ms);
    EXPECT_EQ(due, 0);
}

TEST_F(ViewerConnection, StartUpCreatesTheDaysEventLogFile)
{
    makeWindow();
    const std::filesystem::path file = window->EventLogFile().filePath();
    ASSERT_TRUE(std::filesystem::exists(file));
    // The file is there from the start but stays empty until there is something to log.
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    const std::regex day(R"(\d{8})");
    const std::regex name(R"(NET\d{14}\.log)");
    EXPECT_TRUE(std::regex_match(file.parent_path().filename().string(), day));
    EXPECT_TRUE(std::regex_match(file.filename().string(), name));
    EXPECT_EQ(file.parent_path().parent_path(), env.programDir() / "EventLog");
    // Skips the three letters "NET" and takes the next eight digits, the day; they must equal the
    // folder's name, so file and folder agree on the date.
    EXPECT_EQ(file.filename().string().substr(3, 8), file.parent_path().filename().string());
    EXPECT_TRUE(env.messages().isEmpty());
}

TEST_F(ViewerConnection, AnEventLogThatCannotBeCreatedIsReported)
{
    // A file where the log folder should be.
    dvr::test::writeFile(env.programDir() / "EventLog", {'x'});
    makeWindow();
    EXPECT_EQ(env.messages(), QStringList{"Not Create Log File"});
    // The program runs on; each line that cannot be written says so.
    startRecorder();
    // The login must succeed although its log lines have nowhere to go.
    connectWith(0);
    // Looks for the text anywhere in the list, because the message may come several times, after
    // the one from start-up.
    EXPECT_TRUE(processEventsUntil([&] { return env.messages().contains("Can't Write Log File."); }));
}

TEST_F(ViewerConnection, PowerWhileConnectedDisconnectsAndEndsTwoSecondsLaterWithNoThreadLeft)
{
    startRecorder();
    // Taken after the warm-up, so that what the libraries set up on first use does not look like a
    // leak, and after the recorder's start, so that the simulator's own threads are part of the
    // baseline.
    const auto before = resourcesAfterWarmUp();
    makeWindow();
    connectWith(0);
    // Shows that the count does see the viewer's threads; otherwise the return to the baseline at
    // the end would prove little.
    EXPECT_GT(dvr::test::ProcessResources::now().threads, before.threads);

    // Queued before exec(), which blocks until the window ends; the click then runs in its event
    // loop.
    QTimer::singleShot(0, window.get(),
                       [this] { QTest::mouseClick(window->Button(control::kPower), Qt::LeftButton); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(window->exec(), QDialog::Accepted);
    // The 100 ms below two seconds are 5 percent, the amount by which a coarse Qt timer may fire
    // early.
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_EQ(window->StatusText(), "Disconnect.");
    EXPECT_TRUE(recorder->waitForClosed(1, 5s));
    EXPECT_EQ(window->Connection(), nullptr);
    // The window is destroyed before the comparison, as whatever it still holds would count
    // against the baseline.
    window.reset();
    EXPECT_TRUE(dvr::test::backTo(before));
}

TEST_F(ViewerConnection, ClosingTheWindowWhileConnectedStopsEverythingAtOnce)
{
    startRecorder();
    makeWindow();
    connectWith(0);
    window->close();
    EXPECT_FALSE(window->isVisible());
    // The checks follow close() directly, with no event loop in between: the connection is gone
    // when close() returns.
    EXPECT_EQ(window->Connection(), nullptr);
    EXPECT_TRUE(recorder->waitForClosed(1, 5s));
    EXPECT_NE(eventLogText().find("Disconnect."), std::string::npos);
}

TEST_F(ViewerConnection, SigtermEndsTheProgramsWindowInOrder)
{
    startRecorder();
    const auto before = resourcesAfterWarmUp();
    bool connected = false;
    // InitInstance() below returns when the window has ended, so everything done to the window is
    // queued here and runs inside that call.
    QTimer::singleShot(0, [&] {
        // The application makes its own window, so the test has to look for it among the top-level
        // widgets.
        CRV_PYLO_NetViewerDlg* found = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<CRV_PYLO_NetViewerDlg*>(top))
                found = dlg;
        ASSERT_NE(found, nullptr);
        answerAddressBook(*found, 0);
        found->OnConnect();
        // Connection() may be null, so it is tested first. The result is stored and checked later,
        // and the signal is raised either way, as InitInstance() would otherwise not come back.
        connected = processEventsUntil(
            [&] { return found->Connection() && found->Connection()->state().liveOpen(); });
        // Under the default handling this would kill the test process, so the program must have
        // its own handler in place by now.
        std::raise(SIGTERM);
    });
    CRV_PYLO_NetViewerApp app;
    EXPECT_TRUE(app.InitInstance());
    EXPECT_TRUE(connected);
    EXPECT_TRUE(recorder->waitForClosed(1, 5s));
    EXPECT_TRUE(dvr::test::backTo(before));
    // SIGTERM is back to its old handling.
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    // A null new action makes sigaction just report the current one, so the check changes nothing.
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

} // namespace
