// What the player's channel windows show after FOLDER: each channel's
// recorded picture (pixel for pixel within the colour conversion's tolerance),
// the no-signal picture where there is no channel, the one-channel view of a
// double-click, and a screenshot of the window playing four channels.

#include "tests/e2e/PlayerTestEnvironment.h"

#include "media/widgets/CChildWindow.h"
#include "platform/ui/CSkinButton.h"
#include "player/core/PlayerWindowIds.h"
#include "tests/fixtures/RecordingFileFixtures.h"
#include "tests/fixtures/YuvPicture.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

using dvr::test::PlayerTestEnvironment;
using dvr::test::processEventsUntil;
using dvr::test::YuvColour;
using dvr::test::YuvPicture;
namespace control = dvr::player::control;

constexpr int kWidth = 704;
constexpr int kHeight = 576;
// The caption line at the top of every pane.
constexpr int kCaptionRows = CChildWindow::kCaptionHeight + 2;

int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

struct PaneCheck {
    int checked = 0; // pane pixels whose source area is of one colour
    int sampled = 0;
    int wrong = 0; // of those, farther from the colour than the tolerance
    bool matches() const { return wrong == 0 && checked * 2 > sampled; }
};

// Compares a pane with the picture it should show stretched over it: every
// other pane pixel below the caption whose source area (with a margin of two
// samples for the scaling and the deinterlacer) is of one colour must show
// that colour's BT.601 conversion within 3 per colour channel.
PaneCheck comparePane(const QImage& pane, const YuvPicture& source)
{
    PaneCheck r;
    const double sx = double(source.width) / pane.width();
    const double sy = double(source.height) / pane.height();
    for (int py = kCaptionRows; py < pane.height(); py += 2) {
        for (int px = 0; px < pane.width(); px += 2) {
            ++r.sampled;
            const int x0 = std::max(0, int(px * sx) - 2);
            const int x1 = std::min(source.width - 1, int((px + 1) * sx) + 2);
            const int y0 = std::max(0, int(py * sy) - 2);
            const int y1 = std::min(source.height - 1, int((py + 1) * sy) + 2);
            const YuvColour colour = source.colourAt(x0, y0);
            bool flat = true;
            for (int y = y0; y <= y1 && flat; ++y)
                for (int x = x0; x <= x1 && flat; ++x)
                    flat = source.colourAt(x, y) == colour;
            if (!flat)
                continue;
            ++r.checked;
            if (channelDifference(pane.pixel(px, py), dvr::test::bt601Rgb(colour)) > 3)
                ++r.wrong;
        }
    }
    return r;
}

// Waits until the channel's pane shows the channel's recorded picture.
testing::AssertionResult showsChannelPicture(CRV_Pylo_FilePlayerDlg& window, int channel)
{
    const YuvPicture expected = dvr::test::makeChannelPicture(channel - 1, kWidth, kHeight);
    PaneCheck last;
    const bool shown = processEventsUntil([&] {
        last = comparePane(window.ChannelWindow(channel)->GrabPresented(), expected);
        return last.matches();
    });
    if (shown)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "channel " << channel << ": " << last.wrong << " wrong of " << last.checked
           << " checked, " << last.sampled << " sampled";
}

// What a pane of this size shows with the no-signal picture.
QImage noSignalPane(QSize size)
{
    QWidget parent;
    CChildWindow pane(CChildWindow::kPlayerSurfaceWidth, CChildWindow::kPlayerSurfaceHeight,
                      ChildWindowMode::Player, &parent);
    pane.setGeometry(QRect(QPoint(0, 0), size));
    pane.UpdateScreenRect();
    pane.ShowNoSignal();
    pane.Present(ChildOsd{});
    return pane.GrabPresented();
}

// A shown main window after FOLDER on four channels of 704 x 576 pictures.
std::unique_ptr<CRV_Pylo_FilePlayerDlg> openFourChannels(PlayerTestEnvironment& env,
                                                         const std::filesystem::path& folder,
                                                         dvr::test::RecordingKind kind, int frames)
{
    dvr::test::ChannelStreamSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.frameCount = frames;
    dvr::test::writeRecordingFolder(folder, 4, kind, spec);
    auto window = env.makeWindow();
    window->show();
    env.clickFolder(*window, folder);
    return window;
}

TEST(PlayerPictures, PanesShowEachChannelsRecordedPicture)
{
    PlayerTestEnvironment env;
    dvr::test::TempDir folder;
    auto window = openFourChannels(env, folder.path(), dvr::test::RecordingKind::Download, 10);
    ASSERT_TRUE(window->Engine().FilesOpened());

    for (int ch = 1; ch <= 4; ++ch)
        EXPECT_TRUE(showsChannelPicture(*window, ch));
    const QImage noSignal = noSignalPane(window->ChannelWindow(5)->size());
    for (int ch = 5; ch <= 16; ++ch)
        EXPECT_TRUE(processEventsUntil([&] {
            return window->ChannelWindow(ch)->GrabPresented() == noSignal;
        })) << ch;

    // A double-click on channel 3's pane: it alone fills the video area.
    CChildWindow* three = window->ChannelWindow(3);
    QTest::mouseDClick(three, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    EXPECT_EQ(window->Layout().Layout(), 1);
    EXPECT_EQ(three->geometry(), QRect(18, 18, 766, 574));
    EXPECT_TRUE(three->isVisible());
    for (int ch = 1; ch <= 16; ++ch)
        EXPECT_EQ(window->ChannelWindow(ch)->isVisible(), ch == 3) << ch;
    EXPECT_TRUE(showsChannelPicture(*window, 3));

    // Again: back to sixteen panes.
    QTest::mouseDClick(three, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    EXPECT_EQ(window->Layout().Layout(), 16);
    EXPECT_EQ(three->geometry(), QRect(20 + 2 * 191, 20, 189, 141));
    for (int ch = 1; ch <= 16; ++ch)
        EXPECT_TRUE(window->ChannelWindow(ch)->isVisible()) << ch;

    // A click selects the channel and frames its cell.
    QTest::mouseClick(window->ChannelWindow(6), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_EQ(window->Layout().SelectedChannel(), 6);
    EXPECT_EQ(window->FrameDrawing(), CRV_Pylo_FilePlayerDlg::Frames::Click);
}

TEST(PlayerPictures, ScreenshotOfFourChannelsPlaying)
{
    PlayerTestEnvironment env;
    dvr::test::TempDir folder;
    // Ten seconds of each channel: it still plays when the picture is taken.
    auto window = openFourChannels(env, folder.path(), dvr::test::RecordingKind::Live, 250);
    // Channels 1 to 4 in the four panes (FOLDER selected the last channel, 4).
    window->Button(control::kFourChannels)->click();
    window->OnChannelCheck(1);
    // Timer 967's STOP has shown every first frame and paused.
    ASSERT_TRUE(processEventsUntil([&] {
        if (window->Timers().IsActive(dvr::player::kStopTimerId))
            return false;
        for (int ch = 1; ch <= 4; ++ch)
            if (window->Engine().State(ch) != dvr::player::ChannelState::Pause)
                return false;
        return true;
    }));
    ASSERT_TRUE(window->Engine().Play());
    EXPECT_TRUE(processEventsUntil([&] { return window->Engine().LastFramePosition(4) >= 12; }));
    for (int ch = 1; ch <= 4; ++ch)
        EXPECT_TRUE(showsChannelPicture(*window, ch));
    const QImage shot = window->grab().toImage();
    EXPECT_TRUE(shot.save(
        QString::fromStdString((dvr::test::outputDir() / "player-main-playing-4ch.png").string())));
    for (int ch = 1; ch <= 4; ++ch)
        EXPECT_TRUE(window->ChannelWindow(ch)->isVisible());
}

} // namespace
