// The split layouts of the player's main window: the buttons, the channel
// boxes, clicks and double-clicks on the channel windows, and the frames the
// video area shows.

#include "tests/e2e/PlayerTestEnvironment.h"

#include "platform/ui/CSkinButton.h"
#include "platform/ui/SkinCheckBox.h"
#include "player/core/PlayerWindowIds.h"

#include <gtest/gtest.h>

#include <ranges>

namespace {

using dvr::test::PlayerTestEnvironment;
namespace control = dvr::player::control;
using Frames = CRV_Pylo_FilePlayerDlg::Frames;

// Channels first..last.
std::vector<int> range(int first, int last)
{
    const auto channels = std::views::iota(first, last + 1);
    return {channels.begin(), channels.end()};
}

std::vector<int> tickedBoxes(const CRV_Pylo_FilePlayerDlg& window)
{
    return PlayerTestEnvironment::tickedChannelBoxes(window);
}

QColor colourAt(const QImage& shot, int x, int y)
{
    return QColor(shot.pixel(x, y));
}

// Whether `colour` shows on the frame drawn around `r`: within three pixels of
// the middle of its top edge or of its left edge (a neighbour's frame, drawn
// later, may cover one of them).
bool frameShows(const QImage& shot, const dvr::player::LayoutRect& r, const QColor& colour)
{
    for (int d = -3; d <= 1; ++d) {
        if (colourAt(shot, r.left + r.width / 2, r.top + d) == colour ||
            colourAt(shot, r.left + d, r.top + r.height / 2) == colour)
            return true;
    }
    return false;
}

const QColor kCellColour(5, 122, 235);
const QColor kSelectedColour(0, 255, 0);

TEST(PlayerLayouts, ButtonsAndBoxesPageTheSplits)
{
    PlayerTestEnvironment env;
    auto window = env.makeWindow();
    window->show();
    EXPECT_EQ(window->Layout().Layout(), 16);
    EXPECT_EQ(tickedBoxes(*window), range(1, 16));

    struct Step {
        const char* what;
        std::function<void()> act;
        int layout;
        int selected;
        std::vector<int> ticked;
    };
    CRV_Pylo_FilePlayerDlg& w = *window;
    const auto button = [&w](int id) { return [&w, id] { w.Button(id)->click(); }; };
    const auto box = [&w](int ch) {
        return [&w, ch] { w.CheckBox(control::channelBox(ch))->click(); };
    };
    const Step steps[] = {
        {"4 CH", button(control::kFourChannels), 4, 1, range(1, 4)},
        {"box 3", box(3), 4, 3, range(3, 6)},
        {"box 3 again", box(3), 4, 3, range(3, 6)},
        {"box 15", box(15), 4, 15, range(13, 16)},
        {"box 10", box(10), 4, 10, range(10, 13)},
        {"8 CH shows nine", button(control::kEightChannels), 8, 10, range(8, 16)},
        {"box 1", box(1), 8, 1, range(1, 9)},
        {"6 CH", button(control::kSixChannels), 6, 1, range(1, 6)},
        {"box 14", box(14), 6, 14, range(11, 16)},
        {"10 CH", button(control::kTenChannels), 10, 14, range(7, 16)},
        {"1 CH", button(control::kOneChannel), 1, 14, {14}},
        {"box 2 in one channel", box(2), 1, 2, {2}},
        {"16 CH", button(control::kSixteenChannels), 16, 2, range(1, 16)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(window->Layout().Layout(), step.layout);
        EXPECT_EQ(window->Layout().SelectedChannel(), step.selected);
        EXPECT_EQ(tickedBoxes(*window), step.ticked);
    }
}

// The cells' frames and the selected cell's green one, as a paint shows them.
void expectFrames(CRV_Pylo_FilePlayerDlg& window, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(window.FrameDrawing(), Frames::Click);
    const QImage shot = window.grab().toImage();
    const auto frames = window.Layout().ClickFrames();
    ASSERT_EQ(frames.size(), static_cast<size_t>(window.Layout().Layout() == 8
                                                     ? 9
                                                     : window.Layout().Layout()));
    const int selected = window.Layout().SelectedCellIndex();
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(frameShows(shot, frames[i],
                               static_cast<int>(i) == selected ? kSelectedColour : kCellColour))
            << "cell " << i;
    EXPECT_GE(selected, 0);
}

TEST(PlayerLayouts, FramesOfTheSplitAndOfTheSelectedCell)
{
    PlayerTestEnvironment env;
    auto window = env.makeWindow();
    window->show();

    // After start-up: 16 CH framed, channel 1's cell in green.
    ASSERT_EQ(window->Layout().SelectedCellIndex(), 0);
    expectFrames(*window, "start-up");

    window->Button(control::kFourChannels)->click();
    expectFrames(*window, "4 CH");
    // Inside the cells the area is black.
    QImage shot = window->grab().toImage();
    EXPECT_EQ(colourAt(shot, 200, 150), QColor(Qt::black));

    // A click on channel 2's window frames its cell in green.
    window->OnChildClicked(1);
    EXPECT_EQ(window->Layout().SelectedChannel(), 2);
    ASSERT_EQ(window->Layout().SelectedCellIndex(), 1);
    expectFrames(*window, "click on channel 2");

    window->Button(control::kSixChannels)->click();
    expectFrames(*window, "6 CH");

    // The one-channel view shows no frames; a click there selects without one.
    window->Button(control::kOneChannel)->click();
    EXPECT_EQ(window->FrameDrawing(), Frames::None);
    window->OnChildClicked(6);
    EXPECT_EQ(window->FrameDrawing(), Frames::None);
    EXPECT_EQ(window->Layout().SelectedChannel(), 7);
    shot = window->grab().toImage();
    EXPECT_EQ(colourAt(shot, 17, 300), QColor(Qt::black));
}

TEST(PlayerLayouts, DoubleClickEntersAndLeavesTheOneChannelView)
{
    PlayerTestEnvironment env;
    auto window = env.makeWindow();

    window->OnChildDblClicked(4);
    EXPECT_EQ(window->Layout().Layout(), 1);
    EXPECT_EQ(tickedBoxes(*window), std::vector<int>{5});
    window->OnChildDblClicked(4);
    EXPECT_EQ(window->Layout().Layout(), 16);
    EXPECT_EQ(tickedBoxes(*window), range(1, 16));

    // 1 CH, then 4 CH, then a double-click: back to the layout before 1 CH.
    window->Button(control::kEightChannels)->click();
    window->Button(control::kOneChannel)->click();
    window->Button(control::kFourChannels)->click();
    window->OnChildDblClicked(2);
    EXPECT_EQ(window->Layout().Layout(), 8);
    EXPECT_EQ(tickedBoxes(*window), range(3, 11));
}

} // namespace
