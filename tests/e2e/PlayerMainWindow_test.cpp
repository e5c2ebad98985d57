// The player's main window without recordings: skin and controls at their
// places with their names, the speed box and status text, start-up files, the
// timers, the keys it swallows, the About box and the way it ends.

#include "tests/e2e/PlayerTestEnvironment.h"

#include "platform/ui/BitmapSlider.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/SkinCheckBox.h"
#include "player/CAboutDlg.h"
#include "player/core/PlayerWindowIds.h"
#include "resources/SkinLayout.h"
#include "tests/fixtures/FileHelpers.h"
#include "tests/fixtures/ProcessResources.h"
#include "tests/fixtures/RecordingFileFixtures.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

namespace {

using dvr::test::PlayerTestEnvironment;
using dvr::test::processEventsUntil;
namespace layout = dvr::skin::player;
namespace control = dvr::player::control;
namespace fs = std::filesystem;

// Checks the main window with the skin tables, the settings file and the process itself as the
// yardstick. A test builds a PlayerTestEnvironment first and takes the window from it, so the
// window, declared later, is destroyed before the environment it depends on. The helpers turn skin
// rectangles into Qt ones, count light pixels in a grab, and list threads that appeared since a
// snapshot. Timers, key presses and the modal About box need the event loop to run, while the
// closing test compares threads and descriptors with values taken before the window existed.
QRect toQRect(const dvr::skin::Rect& r)
{
    return {r.x, r.y, r.width, r.height};
}

// Counts the pixels that are nearly white, with a grey value above 200. QRect's bottom() and
// right() are the last row and column inside the rectangle, so the loops use <=: with top 10 and
// height 5, bottom() is 14 and five rows are read.
int lightPixels(const QImage& shot, const QRect& area)
{
    int light = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            light += qGray(shot.pixel(x, y)) > 200 ? 1 : 0;
    return light;
}

// Walks the skin's own tables and looks up each control by its id, so a control that was moved,
// renamed or given another id in the window alone shows up here.
TEST(PlayerMainWindow, EveryControlSitsOnItsRectangleWithItsName)
{
    PlayerTestEnvironment env;
    auto window = env.makeWindow();
    window->show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("H264 File Player"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("RV_Pylo_FilePlayer"));
    EXPECT_EQ(window->size(), QSize(1024, 768));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));

    // These four buttons have an accessible name that differs from their text. For the rest of the
    // table the accessible name must equal the text.
    const std::map<int, QString> symbolNames = {{control::kFastBackward, "Fast backward"},
                                                {control::kStepBackward, "Step backward"},
                                                {control::kStepForward, "Step forward"},
                                                {control::kFastForward, "Fast forward"}};
    for (const dvr::skin::ButtonPlace& place : layout::MainButtons) {
        SCOPED_TRACE(place.text);
        CSkinButton* button = window->Button(place.controlId);
        // An ASSERT, since the lines below dereference the pointer.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), toQRect(place.rect));
        EXPECT_EQ(button->text(), QString::fromLatin1(place.text));
        const auto symbol = symbolNames.find(place.controlId);
        EXPECT_EQ(button->accessibleName(),
                  symbol == symbolNames.end() ? QString::fromLatin1(place.text) : symbol->second);
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(button->isEnabled());
    }
    // An id that belongs to no button gives null, so callers can tell a wrong id from a real
    // button.
    EXPECT_EQ(window->Button(4242), nullptr);

    dvr::ui::SkinCheckBox* mute = window->CheckBox(control::kMuteBox);
    ASSERT_NE(mute, nullptr);
    EXPECT_EQ(mute->geometry(), toQRect(layout::MuteBox));
    EXPECT_EQ(mute->accessibleName(), QStringLiteral("MUTE"));
    for (int ch = 1; ch <= 16; ++ch) {
        SCOPED_TRACE(ch);
        dvr::ui::SkinCheckBox* box = window->CheckBox(control::channelBox(ch));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->geometry(), toQRect(layout::channelBox(ch)));
        EXPECT_EQ(box->text(), QString::number(ch));
        EXPECT_EQ(box->accessibleName(), QStringLiteral("Channel %1").arg(ch));
        // Every channel is on screen after start-up.
        EXPECT_TRUE(box->isChecked());
    }
    // The ids of the boxes as the window numbers them.
    EXPECT_EQ(control::channelBox(1), 1113);
    // The ids do not follow the channel order: channel 2 has 1118, behind channels 3 to 6, which
    // start at 1114. Adding the channel number to a base would tick the wrong box. The literals
    // are needed because the loop above uses channelBox() itself for its lookups.
    EXPECT_EQ(control::channelBox(2), 1118);
    EXPECT_EQ(control::channelBox(3), 1114);
    EXPECT_EQ(control::channelBox(6), 1117);
    EXPECT_EQ(control::channelBox(7), 1119);
    EXPECT_EQ(control::channelBox(16), 1128);

    dvr::ui::BitmapSlider* timeBar = window->TimeBar();
    EXPECT_EQ(timeBar->Id(), control::kTimeBar);
    EXPECT_EQ(timeBar->geometry(), toQRect(layout::TimeBar));
    EXPECT_EQ(timeBar->accessibleName(), QStringLiteral("Time bar"));
    EXPECT_EQ(timeBar->GetRangeMin(), 0);
    // The range before a recording is open; opening one replaces the maximum with the number of
    // its last frame.
    EXPECT_EQ(timeBar->GetRangeMax(), 100);
    EXPECT_EQ(timeBar->GetPos(), 0);
    EXPECT_TRUE(timeBar->isEnabled());
    dvr::ui::BitmapSlider* volume = window->VolumeBar();
    EXPECT_EQ(volume->Id(), control::kVolumeBar);
    EXPECT_EQ(volume->geometry(), toQRect(layout::VolumeBar));
    EXPECT_EQ(volume->GetRangeMax(), 65535);

    QLabel* status = window->StatusLabel();
    EXPECT_EQ(status->geometry(), toQRect(layout::StatusText));
    EXPECT_EQ(status->accessibleName(), QStringLiteral("STATUS :"));
    EXPECT_TRUE(status->text().isEmpty());
    EXPECT_FALSE(window->ProgressBar()->isVisible());

    // The speed box: "1" in white on black.
    EXPECT_EQ(window->SpeedText(), QStringLiteral("1"));
    const QImage shot = window->grab().toImage();
    const QRect speed = toQRect(layout::SpeedBox);
    // The mask drops the alpha byte, so opaque black, 0xFF000000, compares equal to 0.
    EXPECT_EQ(shot.pixel(speed.left() + 1, speed.top() + 1) & 0xFFFFFF, 0u);
    const int light = lightPixels(shot, speed);
    // The lower bound shows that the digit was drawn at all, the upper one that the box was not
    // simply filled with a light colour.
    EXPECT_GT(light, 10);
    EXPECT_LT(light, speed.width() * speed.height() / 3);
    // The status text's box is black.
    EXPECT_EQ(shot.pixel(status->x() + 2, status->y() + 2) & 0xFFFFFF, 0u);
}

TEST(PlayerMainWindow, FirstStartWritesTheDefaultsAndMakesTheRecordFolder)
{
    PlayerTestEnvironment env;
    auto window = env.makeWindow();
    const std::string ini = dvr::test::readText(env.programDir() / "Setting.ini");
    EXPECT_NE(ini.find("[SETTING]"), std::string::npos) << ini;
    for (const char* line : {"OSD=3", "RECDIR=C:\\DVRBACKUP\\", "FONTCOLOR=0", "VERSION=1.0.0"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
    EXPECT_TRUE(fs::is_directory(env.driveC() / "DVRBACKUP"));
    EXPECT_EQ(window->Settings().osdMode, "3");
    EXPECT_EQ(window->Settings().fontColor, 0);
}

TEST(PlayerMainWindow, StartWithSettingsReducesTheOsdAndMakesTheirRecordFolder)
{
    PlayerTestEnvironment env;
    // The file has to be in place before makeWindow(), because the window takes its settings while
    // it is being created.
    dvr::test::writeText(
        env.programDir() / "Setting.ini",
        "[SETTING]\r\nOSD=6\r\nRECDIR=C:\\REC\\\r\nFONTCOLOR=2\r\nVERSION=1.0.0\r\n");
    auto window = env.makeWindow();
    // The stored 6 arrives as "2", while the default 3 in the test above stays "3".
    EXPECT_EQ(window->Settings().osdMode, "2");
    EXPECT_EQ(window->Settings().fontColor, 2);
    EXPECT_EQ(window->Settings().recordDir, "C:\\REC\\");
    EXPECT_TRUE(fs::is_directory(env.driveC() / "REC"));
    EXPECT_FALSE(fs::exists(env.driveC() / "DVRBACKUP"));

    // FOLDER's browser starts at that folder.
    env.cancelPick();
    // The cancelled pick still records the folder where the browser was to start.
    window->Button(control::kFolder)->click();
    ASSERT_EQ(env.pickStarts().size(), 1);
    // The trailing slash matters: filesystem::path compares "REC" and "REC/" as different paths.
    EXPECT_EQ(fs::path(env.pickStarts()[0].toStdString()), env.driveC() / "REC/");
    EXPECT_TRUE(env.messages().isEmpty());
}

TEST(PlayerMainWindow, TimerStopsItselfAfterTheStart)
{
    PlayerTestEnvironment env;
    auto window = env.makeWindow();
    // The stop timer already runs when makeWindow() returns. It can fire only once events are
    // processed, so this check does not race with it.
    EXPECT_TRUE(window->Timers().IsActive(dvr::player::kStopTimerId));
    EXPECT_FALSE(window->Timers().IsActive(dvr::player::kFileIndexTimerId));
    EXPECT_TRUE(
        processEventsUntil([&] { return !window->Timers().IsActive(dvr::player::kStopTimerId); }));
    // STOP before anything was opened changes nothing.
    window->Button(control::kStop)->click();
    EXPECT_EQ(window->SpeedText(), QStringLiteral("1"));
    EXPECT_FALSE(window->Engine().FilesOpened());
}

// Qt dialogs normally reject themselves on Escape and press their default button on Enter, so the
// window has to swallow both keys.
TEST(PlayerMainWindow, EnterAndEscapeDoNotCloseIt)
{
    PlayerTestEnvironment env;
    auto window = env.makeWindow();
    window->show();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QTest::keyClick(window.get(), Qt::Key_Return);
    // The keys go to a child as well, because a key that the focused button ignores travels on to
    // its parent.
    QTest::keyClick(window->Button(control::kFile), Qt::Key_Escape);
    QTest::keyClick(window->Button(control::kFile), Qt::Key_Enter);
    // Gives a close that was merely queued time to take effect before the checks.
    dvr::test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Engine().IsRunning());
    // No pick means that Enter on the FILE button did not press it either.
    EXPECT_TRUE(env.pickKinds().empty());
}

TEST(PlayerMainWindow, AboutBoxFromTheWindowMenu)
{
    PlayerTestEnvironment env;
    auto window = env.makeWindow();
    // The caller owns the menu, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(window->CreateSystemMenu());
    QAction* about = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Velorin Pylo FilePlayer ?"
                                             "?(&A)..."))
            about = action;
    ASSERT_NE(about, nullptr);

    QString caption;
    QString button;
    bool iconShown = false;
    // Has to be queued before trigger(), which does not return until the modal box closes. The
    // lambda then runs in the box's own event loop, reads it and presses OK. If no About box is
    // active, it returns and the empty strings fail the checks below.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        if (!box)
            return;
        caption = box->windowTitle();
        button = box->OkButton()->text();
        for (const QLabel* label : box->findChildren<QLabel*>())
            iconShown = iconShown || !label->pixmap().isNull();
        box->OkButton()->click();
    });
    about->trigger();
    EXPECT_EQ(caption, QStringLiteral("RV_PYLO_FilePlayer ??"));
    EXPECT_EQ(button, QStringLiteral("??"));
    EXPECT_TRUE(iconShown);
    // Other commands of the window menu do nothing here.
    window->OnSysCommand(0xF020);
}

// The names of the threads that are not in `before`, Qt's own pooled
// threads (which convert large pictures and idle on for a while) aside.
std::vector<std::string> newThreads(const std::map<int, std::string>& before)
{
    // Threads are told apart by id, not by name, so a thread from before the snapshot is left out
    // whatever it is called. The result is sorted because threads may start in any order and the
    // caller compares whole lists.
    std::vector<std::string> names;
    for (const auto& [id, name] : dvr::test::processThreads())
        if (!before.contains(id) && name != "Thread (pooled)")
            names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

// Every way the window ends stops and joins the 16 decode threads (and the
// index worker) before the window goes.
TEST(PlayerMainWindow, EveryWayOfClosingJoinsTheDecodeThreads)
{
    PlayerTestEnvironment env;
    dvr::test::TempDir folder;
    dvr::test::writeRecordingFolder(folder.path(), 4, dvr::test::RecordingKind::Live);
    std::vector<std::string> decodeThreads;
    // Two digits keep the sorted order equal to the channel order: "decode-02" comes before
    // "decode-10", as newThreads() returns them.
    for (int ch = 1; ch <= 16; ++ch)
        decodeThreads.push_back(QString::asprintf("decode-%02d", ch).toStdString());

    enum class Way { Exit, Close, Reject, Destroy };
    for (const Way way : {Way::Exit, Way::Close, Way::Reject, Way::Destroy}) {
        SCOPED_TRACE(static_cast<int>(way));
        // Lets pooled work finish first, so files it still holds open do not inflate the
        // descriptor count taken next.
        QThreadPool::globalInstance()->waitForDone();
        const size_t descriptors = dvr::test::ProcessResources::now().descriptors;
        const std::map<int, std::string> before = dvr::test::processThreads();
        auto window = env.makeWindow();
        window->show();
        // Each thread names itself when it starts.
        EXPECT_TRUE(dvr::test::waitFor([&] { return newThreads(before) == decodeThreads; }));
        env.clickFolder(*window, folder.path());
        ASSERT_TRUE(window->Engine().FilesOpened());
        window->Engine().Play();
        // Waits until channel 1 has moved past its first frame, so the window is ended while
        // playback is under way and not while the threads are idle.
        EXPECT_TRUE(dvr::test::waitFor([&] { return window->Engine().FramePosition(1) > 0; }));
        switch (way) {
        case Way::Exit:
            window->Button(control::kExit)->click();
            break;
        case Way::Close:
            window->close();
            break;
        case Way::Reject:
            window->reject();
            break;
        case Way::Destroy:
            break;
        }
        // With Destroy nothing has ended the window yet, so it is still visible and its threads
        // still run at this point.
        if (way != Way::Destroy) {
            EXPECT_FALSE(window->isVisible());
            EXPECT_FALSE(window->Engine().IsRunning());
            std::vector<std::string> left;
            // The poll stores its last result in left for the message. The streamed part is
            // evaluated only on failure, so front() is not called on the empty list of a
            // successful wait.
            EXPECT_TRUE(dvr::test::waitFor([&] { return (left = newThreads(before)).empty(); }))
                << left.size() << " threads left, the first " << left.front();
        }
        // For Destroy this is the ending under test; for the other ways it destroys a window that
        // has already stopped.
        window.reset();
        EXPECT_TRUE(dvr::test::waitFor([&] { return newThreads(before).empty(); }));
        // The channel files and everything else the window opened are closed.
        QThreadPool::globalInstance()->waitForDone();
        // At most as many as before, not exactly as many: a descriptor that was open at the
        // snapshot may have been closed since.
        EXPECT_TRUE(dvr::test::waitFor(
            [&] { return dvr::test::ProcessResources::now().descriptors <= descriptors; }));
    }
    EXPECT_TRUE(env.messages().isEmpty()) << env.messages().join('|').toStdString();
}

} // namespace
