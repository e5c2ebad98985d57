// Split layouts: which channels each layout shows for the selected channel,
// the cells, clicks, double-clicks and the channel boxes.

#include "player/core/SplitLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace dvr::player {
namespace {

std::vector<int> shownChannels(const SplitLayoutModel& m)
{
    std::vector<int> shown;
    for (int ch = 1; ch <= CHANNEL_COUNT; ++ch)
        if (m.IsShown(ch))
            shown.push_back(ch);
    return shown;
}

std::vector<int> range(int first, int last)
{
    std::vector<int> r;
    for (int ch = first; ch <= last; ++ch)
        r.push_back(ch);
    return r;
}

TEST(SplitLayout, CellsOfEachLayout)
{
    EXPECT_EQ(LayoutCells(1), (std::vector<LayoutRect>{{18, 18, 766, 574}}));
    const auto four = LayoutCells(4);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[3], (LayoutRect{402, 306, 380, 284}));
    const auto six = LayoutCells(6);
    ASSERT_EQ(six.size(), 6u);
    EXPECT_EQ(six[0], (LayoutRect{20, 20, 508, 379}));
    EXPECT_EQ(six[4], (LayoutRect{275, 401, 254, 189}));
    const auto eight = LayoutCells(8);
    ASSERT_EQ(eight.size(), 9u); // 8 CH shows nine windows
    EXPECT_EQ(eight[8], (LayoutRect{530, 402, 253, 189}));
    const auto ten = LayoutCells(10);
    ASSERT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten[1], (LayoutRect{402, 20, 380, 284}));
    EXPECT_EQ(ten[5], (LayoutRect{593, 306, 189, 141}));
    EXPECT_EQ(ten[9], (LayoutRect{593, 449, 189, 141}));
    const auto sixteen = LayoutCells(16);
    ASSERT_EQ(sixteen.size(), 16u);
    EXPECT_EQ(sixteen[15], (LayoutRect{593, 449, 189, 141}));
    EXPECT_TRUE(LayoutCells(5).empty());
}

TEST(SplitLayout, FirstShownChannelLeavesRoom)
{
    struct Case {
        int layout, selected, first;
    };
    const Case cases[] = {{4, 3, 3}, {4, 15, 13}, {4, 13, 13}, {6, 12, 11}, {8, 1, 1},
                          {8, 9, 8}, {10, 7, 7},  {10, 16, 7}, {16, 9, 1},  {1, 9, 9}};
    for (const Case& c : cases)
        EXPECT_EQ(FirstShownChannel(c.layout, c.selected), c.first)
            << c.layout << "/" << c.selected;
}

TEST(SplitLayout, SplitsShowAndTickTheirChannels)
{
    SplitLayoutModel m;
    EXPECT_EQ(m.Layout(), 16);
    EXPECT_EQ(shownChannels(m), range(1, 16));

    m.SelectChannel(15);
    LayoutUpdate u = m.ApplyLayout(4);
    EXPECT_TRUE(u.relayout && u.clearVideoArea && u.drawSplitFrames && u.syncChannelBoxes);
    EXPECT_EQ(shownChannels(m), range(13, 16));
    EXPECT_EQ(m.PageOffset(), 12);
    EXPECT_EQ(m.WindowRect(15), (LayoutRect{20, 306, 380, 284}));
    EXPECT_EQ(m.WindowRect(1), LayoutRect{});

    m.SelectChannel(3);
    m.ApplyLayout(4);
    EXPECT_EQ(shownChannels(m), range(3, 6));
    const auto boxes = m.ChannelBoxes();
    for (int ch = 1; ch <= 16; ++ch)
        EXPECT_EQ(boxes[ch], ch >= 3 && ch <= 6) << ch;

    m.SelectChannel(1);
    m.ApplyLayout(8);
    EXPECT_EQ(shownChannels(m), range(1, 9));
    EXPECT_EQ(m.SplitFrames().size(), 9u);
    EXPECT_EQ(m.SplitFrames()[0], (LayoutRect{18, 18, 257, 193}));
}

TEST(SplitLayout, ChannelBoxes)
{
    SplitLayoutModel m;
    m.ApplyLayout(4); // channels 1-4
    LayoutUpdate u = m.ChannelBoxClicked(10);
    EXPECT_TRUE(u.relayout);
    EXPECT_EQ(m.SelectedChannel(), 10);
    EXPECT_EQ(shownChannels(m), range(10, 13));
    // The selected channel's box again: nothing changes, the box stays ticked.
    u = m.ChannelBoxClicked(10);
    EXPECT_FALSE(u.relayout);
    EXPECT_EQ(u.tickBox, 10);
    EXPECT_EQ(shownChannels(m), range(10, 13));
    // In the one-channel view a box shows that channel.
    m.ApplyLayout(1);
    m.ChannelBoxClicked(7);
    EXPECT_EQ(shownChannels(m), std::vector<int>{7});
    EXPECT_EQ(m.WindowRect(7), ONE_CHANNEL_CELL);
}

TEST(SplitLayout, DoubleClickEntersAndLeavesOneChannelView)
{
    SplitLayoutModel m;
    LayoutUpdate u = m.ChildDoubleClicked(4); // channel 5 in 16 CH
    EXPECT_TRUE(u.relayout);
    EXPECT_EQ(m.Layout(), 1);
    EXPECT_TRUE(m.OneChannelView());
    EXPECT_EQ(shownChannels(m), std::vector<int>{5});
    u = m.ChildDoubleClicked(4);
    EXPECT_EQ(m.Layout(), 16);
    EXPECT_FALSE(m.OneChannelView());
    EXPECT_EQ(shownChannels(m), range(1, 16));

    // 1 CH, then 4 CH, then a double-click: back to the layout before 1 CH.
    SplitLayoutModel n;
    n.ApplyLayout(1);
    n.ApplyLayout(4);
    EXPECT_TRUE(n.OneChannelView());
    n.ChildDoubleClicked(6);
    EXPECT_EQ(n.Layout(), 16);
    EXPECT_FALSE(n.OneChannelView());

    // A split entered from the one-channel view starts at the clicked channel.
    SplitLayoutModel p;
    p.ApplyLayout(4);
    p.ChildDoubleClicked(1); // channel 2 alone
    p.ChildDoubleClicked(1); // back to 4 CH from channel 2
    EXPECT_EQ(shownChannels(p), range(2, 5));

    // 1 CH from 16 CH: a double-click goes back to 16 CH.
    SplitLayoutModel q;
    q.ApplyLayout(1);
    q.ChildDoubleClicked(2); // leaves to 16 CH
    EXPECT_EQ(q.Layout(), 16);
}

TEST(SplitLayout, ClicksFrameTheSelectedCell)
{
    SplitLayoutModel m;
    m.ApplyLayout(16);
    LayoutUpdate u = m.ChildClicked(5);
    EXPECT_TRUE(u.drawClickFrames);
    EXPECT_EQ(m.SelectedChannel(), 6);
    EXPECT_EQ(m.SelectedCellIndex(), 5);
    // 4, 8 and 16 cells: one pixel outside left/top, two right/bottom.
    EXPECT_EQ(m.ClickFrames()[0], (LayoutRect{19, 19, 192, 144}));
    m.ApplyLayout(6);
    EXPECT_EQ(m.ClickFrames()[0], (LayoutRect{20, 20, 508, 379}));
    // A channel outside the page has no cell.
    m.ChildClicked(15);
    EXPECT_EQ(m.SelectedCellIndex(), -1);
    // The one-channel view draws nothing.
    m.ApplyLayout(1);
    u = m.ChildClicked(2);
    EXPECT_FALSE(u.drawClickFrames);
    EXPECT_EQ(m.SelectedChannel(), 3);
    EXPECT_TRUE(m.ClickFrames().empty());
}

} // namespace
} // namespace dvr::player
