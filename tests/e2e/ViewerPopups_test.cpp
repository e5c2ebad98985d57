// The alarm and motion pop-ups against the recorder simulator: an event opens
// its pop-up at the next timer tick with the text of its highest channel,
// VIEW shows the first channel alone, both kinds due in one tick open motion
// first, an event of the other kind while one is open sounds but opens
// nothing, a VIEW setting other than "1" gives neither, a pop-up ends by
// itself when its time is up, and Escape acts as CLOSE.

#include "tests/e2e/ViewerSimFixture.h"

#include "media/EventSound.h"
#include "tests/fixtures/AlsaTestFiles.h"
#include "viewer/CAlt_Alarm.h"
#include "viewer/CAlt_Motion.h"
#include "viewer/core/MainWindowTimers.h"

#include <gtest/gtest.h>

#include <functional>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using namespace std::chrono_literals;
namespace sim = dvr::sim;
using dvr::EventKind;
using dvr::test::processEventsFor;
using dvr::test::processEventsUntil;

// Drives the real main window against a simulated recorder and checks what the window holds after
// each event. Tests start the recorder first, since that also writes the address book, then make
// the window, connect through entry 0 and send events as channel masks, where bit 0 is channel 1.
// Effects arrive through the Qt event loop, so a test polls for a condition before it asserts, and
// proves that nothing happened by first waiting for a sign that the event was handled. The state
// compared is the window's open dialogs, the text, channel and due flag its Popups() keeps per
// event kind, and the bytes the sound device received.
class ViewerPopups : public dvr::test::ViewerSimTest {
protected:
    // Hides the base class's makeWindow, and unlike it does not connect statusTextChanged, so
    // `statuses` stays empty here; the tests read StatusText() instead. The 60 s default keeps a
    // pop-up from ending by itself during a test's waits.
    void makeWindow(std::chrono::milliseconds popupLifetime = 60s)
    {
        dvr::ViewerTiming timing = dvr::test::shortTiming();
        timing.popupLifetime = popupLifetime;
        window = std::make_unique<CRV_PYLO_NetViewerDlg>(nullptr, timing,
                                                         dvr::test::shortLiveTiming());
        window->show();
    }

    // Varies only the two pop-up switches. Called before makeWindow, so that the file is in place
    // when the window is built. The stream closes on return, which leaves the file complete, and
    // binary mode keeps the CRLF line ends as written.
    void writeSettings(const std::string& viewMotion, const std::string& viewAlarm)
    {
        std::ofstream out(env.programDir() / "Setting.ini", std::ios::binary);
        out << "[SETTING]\r\nOSD=3\r\nRECDIR=C:\\DVRBACKUP\\\r\nFONTCOLOR=0\r\nVERSION=1.0.0\r\n"
               "VIEWMOTION="
            << viewMotion << "\r\nVIEWALARM=" << viewAlarm << "\r\nVIEWFRAME=0\r\n";
    }

    // A picture that cannot be saved fails the test but does not stop it.
    void screenshot(QWidget* widget, const char* name)
    {
        EXPECT_TRUE(widget->grab().save(
            QString::fromStdString((dvr::test::outputDir() / name).string())));
    }

    // The samples of WAVE `id` have been played (the device writes them whole).
    bool played(int id) const
    {
        // Drops the 44 bytes in front of the samples, as only samples are looked for in the
        // device's output.
        const std::span<const uint8_t> samples = dvr::eventSound(id).subspan(44);
        const std::vector<uint8_t> bytes = sound.played();
        // Finds the first 64 bytes, then compares the whole sound from there. The size check comes
        // before std::equal, which would otherwise read past the end while the sound is still
        // being written: a match at 1000 of a 5000-byte sound needs 6000 bytes. Until then the
        // result is false, so callers can poll it.
        const auto at = dvr::test::findBytes(bytes, samples.first(64));
        return at && bytes.size() >= *at + samples.size() &&
               std::equal(samples.begin(), samples.end(), bytes.begin() + *at);
    }

    // Built with the fixture, before a test body runs, so it is in place when makeWindow creates
    // the window.
    dvr::test::AlsaTestFiles sound; // before any sound is played
};

TEST_F(ViewerPopups, AlarmOpensItsPopUpAndViewShowsTheFirstChannelAlone)
{
    // Eight channels cover 5 and 7, the highest ones this test raises.
    startRecorder([](sim::RecorderConfig& config) { config.channels = 8; });
    makeWindow();
    connectWith(0);

    recorder->sendAlarm(0x12); // channels 2 and 5
    ASSERT_TRUE(processEventsUntil([&] { return window->AlarmPopup() != nullptr; }));
    EventPopupDialog* popup = window->AlarmPopup();
    EXPECT_EQ(popup->windowTitle(), QStringLiteral("Alarm Event"));
    EXPECT_EQ(popup->objectName(), QStringLiteral("212"));
    // 0x12 has bits 1 and 4 set: the text names the higher, CH5, while the channel kept for VIEW
    // is the lower, 2. The space after the number keeps CH5 from matching a longer number.
    EXPECT_TRUE(popup->Text().startsWith(QStringLiteral("Alarm Event CH5 "))) << popup->Text().toStdString();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(popup->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(popup->ViewButton()->text(), QStringLiteral("VIEW"));
    EXPECT_EQ(popup->CloseButton()->text(), QStringLiteral("CLOSE"));
    EXPECT_TRUE(popup->Timers().IsActive(CAlt_Alarm::kTimerId));
    EXPECT_EQ(window->MotionPopup(), nullptr);
    screenshot(popup, "viewer-alarm-popup.png");

    // A later alarm changes neither the open pop-up's text nor its channel.
    const QString text = popup->Text();
    recorder->sendAlarm(0x40);
    // The text in Popups() follows the newest alarm (0x40 is bit 6, CH7) even while the dialog
    // keeps its own. Waiting for it proves the second alarm was handled, without which the checks
    // below would pass too early.
    ASSERT_TRUE(processEventsUntil(
        [&] { return window->Popups().Text(EventKind::Alarm).starts_with("Alarm Event CH7 "); }));
    // Leaves time for further ticks, in which a wrong update of the dialog would show.
    processEventsFor(200ms);
    EXPECT_EQ(popup->Text(), text);
    EXPECT_EQ(window->Popups().Channel(EventKind::Alarm), 2);

    // VIEW: channel 2 alone; the recorder streams only channel 2.
    const size_t mark = recorder->receivedCount();
    // The click ends the pop-up before it returns, so `popup` must not be used after this line.
    QTest::mouseClick(popup->ViewButton(), Qt::LeftButton);
    EXPECT_EQ(window->AlarmPopup(), nullptr);
    EXPECT_FALSE(window->Popups().IsOpen(EventKind::Alarm));
    EXPECT_EQ(window->Popups().Channel(EventKind::Alarm), -1);
    // Gives the last channel mask received since `mark`, or an empty one if none came. Masks sent
    // while connecting lie before `mark` and cannot satisfy the wait.
    const auto lastMask = [&] {
        sim::Bytes mask;
        const std::vector<sim::ReceivedMessage> received = recorder->received();
        for (size_t i = mark; i < received.size(); ++i)
            if (received[i].code == sim::CMD_CHANNEL_MASK)
                mask = received[i].body;
        return mask;
    };
    // The mask is four bytes, lowest first: 0x02 is bit 1, channel 2.
    EXPECT_TRUE(dvr::test::waitFor([&] { return lastMask() == sim::Bytes{0x02, 0, 0, 0}; }))
        << lastMask().size();
    EXPECT_EQ(window->Live()->layout().layout(), 1);
    // Windows count from 0, so channel 2 is window 1. All 16 are checked, although the recorder
    // has 8 channels.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(window->VideoWindow(k)->isVisible(), k == 1) << k;
}

TEST_F(ViewerPopups, AlarmAndMotionInOneTickOpenBothMotionFirst)
{
    startRecorder();
    makeWindow();
    connectWith(0);
    // No tick until both events are in.
    ASSERT_TRUE(processEventsUntil([&] { return !window->Timers().IsActive(dvr::kRepaintTimerId); }));
    // A tick between the two sends would open the first event's pop-up alone, and the second event
    // would then find one open.
    window->Timers().KillTimer(dvr::kPollTimerId);
    window->Timers().KillTimer(dvr::kClockTimerId);
    QStringList opened;
    QObject::connect(window.get(), &CRV_PYLO_NetViewerDlg::motionPopupDue, [&] {
        opened << "motion";
    });
    QObject::connect(window.get(), &CRV_PYLO_NetViewerDlg::alarmPopupDue, [&] { opened << "alarm"; });

    // The alarm goes first, so that motion opening first cannot come from the order of arrival.
    recorder->sendAlarm(0x1);
    recorder->sendMotion(0x4);
    ASSERT_TRUE(processEventsUntil([&] {
        return window->Popups().Due(EventKind::Alarm) && window->Popups().Due(EventKind::Motion);
    }));
    EXPECT_EQ(window->AlarmPopup(), nullptr);
    // Both kinds are already due when ticks resume, so the one opened first does not hold back the
    // other.
    window->Timers().SetTimer(dvr::kPollTimerId, dvr::kPollPeriod);
    ASSERT_TRUE(processEventsUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened, (QStringList{"motion", "alarm"}));
    ASSERT_NE(window->MotionPopup(), nullptr);
    ASSERT_NE(window->AlarmPopup(), nullptr);
    EXPECT_EQ(window->MotionPopup()->windowTitle(), QStringLiteral("Motion Event"));
    EXPECT_EQ(window->MotionPopup()->objectName(), QStringLiteral("211"));
    EXPECT_TRUE(window->MotionPopup()->Text().startsWith(QStringLiteral("Motion Event CH3 ")));
    EXPECT_TRUE(window->MotionPopup()->Timers().IsActive(CAlt_Motion::kTimerId));
    EXPECT_TRUE(window->AlarmPopup()->Text().startsWith(QStringLiteral("Alarm Event CH1 ")));
    screenshot(window->MotionPopup(), "viewer-motion-popup.png");

    // CLOSE ends each; Disconnect had closed neither.
    window->Disconnect();
    EXPECT_NE(window->MotionPopup(), nullptr);
    EXPECT_NE(window->AlarmPopup(), nullptr);
    QTest::mouseClick(window->MotionPopup()->CloseButton(), Qt::LeftButton);
    QTest::mouseClick(window->AlarmPopup()->CloseButton(), Qt::LeftButton);
    EXPECT_EQ(window->MotionPopup(), nullptr);
    EXPECT_EQ(window->AlarmPopup(), nullptr);
    EXPECT_FALSE(window->Popups().IsOpen(EventKind::Motion));
    EXPECT_FALSE(window->Popups().IsOpen(EventKind::Alarm));
}

TEST_F(ViewerPopups, AlarmWhileTheMotionPopUpIsOpenSoundsAndOpensNothing)
{
    startRecorder();
    makeWindow();
    connectWith(0);
    recorder->sendMotion(0x2);
    ASSERT_TRUE(processEventsUntil([&] { return window->MotionPopup() != nullptr; }));

    recorder->sendAlarm(0x8);
    // The sound must have reached the device in full, hence the longer limit.
    ASSERT_TRUE(processEventsUntil([&] { return played(dvr::kAlarmSound); }, 20s));
    ASSERT_TRUE(processEventsUntil([&] { return window->StatusText().startsWith("Alarm Event CH4"); }));
    // Gives later ticks the chance to open a pop-up wrongly. The alarm must not stay due either,
    // or it could open one once the motion pop-up is gone.
    processEventsFor(300ms);
    EXPECT_EQ(window->AlarmPopup(), nullptr);
    EXPECT_FALSE(window->Popups().Due(EventKind::Alarm));
    // The alarm still keeps its channel for a later pop-up.
    EXPECT_EQ(window->Popups().Channel(EventKind::Alarm), 4);
}

TEST_F(ViewerPopups, ViewSettingOtherThanOneGivesNeitherPopUpNorSound)
{
    writeSettings("1", "0");
    startRecorder();
    makeWindow();
    connectWith(0);
    recorder->sendAlarm(0x2);
    // The status line reports the alarm even with its pop-up switched off, which shows that the
    // event has been handled.
    ASSERT_TRUE(processEventsUntil([&] { return window->StatusText().startsWith("Alarm Event CH2"); }));
    // A motion event after it: its sound and pop-up show the alarm's were not held up.
    recorder->sendMotion(0x1);
    ASSERT_TRUE(processEventsUntil([&] { return window->MotionPopup() != nullptr; }));
    ASSERT_TRUE(processEventsUntil([&] { return played(dvr::kMotionSound); }, 20s));
    EXPECT_EQ(window->AlarmPopup(), nullptr);
    EXPECT_FALSE(played(dvr::kAlarmSound));
}

TEST_F(ViewerPopups, APopUpEndsByItselfAndTheNextEventOpensANewOne)
{
    startRecorder();
    makeWindow(400ms);
    connectWith(0);
    recorder->sendAlarm(0x2);
    ASSERT_TRUE(processEventsUntil([&] { return window->AlarmPopup() != nullptr; }));
    // Becomes null when the dialog object is destroyed, which is a separate step from the window
    // giving up its pointer; the test waits for both.
    const QPointer<EventPopupDialog> first = window->AlarmPopup();
    ASSERT_TRUE(processEventsUntil([&] { return window->AlarmPopup() == nullptr; }));
    EXPECT_FALSE(window->Popups().IsOpen(EventKind::Alarm));
    EXPECT_EQ(window->Popups().Channel(EventKind::Alarm), -1);
    ASSERT_TRUE(processEventsUntil([&] { return first.isNull(); })) << "the window is deleted";

    recorder->sendAlarm(0x8);
    ASSERT_TRUE(processEventsUntil([&] { return window->AlarmPopup() != nullptr; }));
    EXPECT_TRUE(window->AlarmPopup()->Text().startsWith(QStringLiteral("Alarm Event CH4 ")));
    // Channel 4 shows that the first alarm's channel 2 was forgotten; an alarm that finds its
    // pop-up still open leaves the kept channel as it was.
    EXPECT_EQ(window->Popups().Channel(EventKind::Alarm), 4);
}

TEST_F(ViewerPopups, EscapeClosesAPopUpAndTheNextEventOpensANewOne)
{
    startRecorder([](sim::RecorderConfig& config) { config.channels = 8; });
    makeWindow();
    connectWith(0);
    // The pop-up is fetched through a function because the window's pointer changes as dialogs
    // close and open.
    struct Kind {
        const char* what;
        EventKind kind;
        std::function<EventPopupDialog*()> popup;
        std::function<void(uint32_t)> send;
        const char* text;
    };
    const std::vector<Kind> kinds = {
        {"alarm", EventKind::Alarm, [&] { return window->AlarmPopup(); },
         [&](uint32_t mask) { recorder->sendAlarm(mask); }, "Alarm Event CH3 "},
        {"motion", EventKind::Motion, [&] { return window->MotionPopup(); },
         [&](uint32_t mask) { recorder->sendMotion(mask); }, "Motion Event CH3 "},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        // Channel 1 here and channel 3 below differ, so a text or channel left over from the first
        // pop-up would be noticed.
        k.send(0x1);
        ASSERT_TRUE(processEventsUntil([&] { return k.popup() != nullptr; }));
        const QPointer<EventPopupDialog> first = k.popup();
        first->activateWindow();
        // Escape, pressed from the event loop as a user does.
        QTimer::singleShot(0, first.data(),
                           [first] { QTest::keyClick(first.data(), Qt::Key_Escape); });
        ASSERT_TRUE(processEventsUntil([&] { return k.popup() == nullptr; }));
        // Closed as by CLOSE: no longer counted as open, its channel forgotten.
        EXPECT_FALSE(window->Popups().IsOpen(k.kind));
        EXPECT_EQ(window->Popups().Channel(k.kind), -1);
        ASSERT_TRUE(processEventsUntil([&] { return first.isNull(); })) << "the window is deleted";

        // The next event opens a new pop-up with its own text and channel.
        k.send(0x4);
        ASSERT_TRUE(processEventsUntil([&] { return k.popup() != nullptr; }));
        EXPECT_TRUE(k.popup()->Text().startsWith(QString::fromLatin1(k.text)))
            << k.popup()->Text().toStdString();
        EXPECT_EQ(window->Popups().Channel(k.kind), 3);
        EXPECT_TRUE(k.popup()->isVisible());
        // Closes the alarm pop-up before the motion round, as an open pop-up of one kind keeps an
        // event of the other from opening its own.
        QTest::mouseClick(k.popup()->CloseButton(), Qt::LeftButton);
        ASSERT_EQ(k.popup(), nullptr);
    }
}

} // namespace
