// The split layouts: which channels each layout shows for a current channel and
// a channel count, the mask and audio-off each change sends, the pane
// geometry, the one-channel view by double-click and back, the channel boxes,
// and the refusals.

#include "platform/bytes/Bytes.h"
#include "viewer/protocol/CommandCode.h"
#include "viewer/live/LayoutState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace dvr;

// The result is neither recording nor searching; tests set those flags on a copy. A logoutTime of
// 0 means that no inactivity timer is restarted.
LayoutContext connectedTo(int channels, int32_t logoutTime = 0)
{
    LayoutContext c;
    c.connected = true;
    c.channelCount = channels;
    c.logoutTime = logoutTime;
    return c;
}

// Keeps pane order and includes the panes beyond the channel count, so it can list more channels
// than the mask has bits.
std::vector<int> paneChannels(const LayoutOutcome& out)
{
    std::vector<int> channels;
    for (const PanePlacement& p : out.panes)
        channels.push_back(p.channel);
    return channels;
}

// Both ends are included, as channels are numbered from 1.
std::vector<int> range(int first, int last)
{
    std::vector<int> v;
    for (int c = first; c <= last; ++c)
        v.push_back(c);
    return v;
}

// The mask word of the CMD_CHANNEL_MASK the outcome sends, and that CMD_AUDIO_OFF follows it.
uint32_t sentMask(const LayoutOutcome& out)
{
    // EXPECT does not leave the function, and ASSERT cannot be used where a value is returned, so
    // the size is tested again before indexing. The fallback value is wider than 16 bits and so
    // fails the caller's mask comparison too.
    EXPECT_EQ(out.controlMessages.size(), 2u);
    if (out.controlMessages.size() != 2)
        return 0xDEADBEEF;
    EXPECT_EQ(out.controlMessages[0].code, CMD_CHANNEL_MASK);
    EXPECT_EQ(out.controlMessages[0].body.size(), 4u);
    EXPECT_EQ(out.controlMessages[1].code, CMD_AUDIO_OFF);
    EXPECT_TRUE(out.controlMessages[1].body.empty());
    // The mask travels as four little-endian bytes, with channel c at bit c - 1.
    return out.controlMessages[0].body.size() == 4 ? getLE32(out.controlMessages[0].body.data())
                                                   : 0xDEADBEEF;
}

} // namespace

TEST(LayoutState, ChannelsAndMaskOfEveryLayout)
{
    struct Case {
        // panes lists every pane, while mask and tokens cover only channels up to the count. With
        // 8 channels, panes 5 to 10 give mask 0x00F0 and tokens 5 to 8.
        int channels, layout, current;
        std::vector<int> panes;
        uint32_t mask;
        std::vector<int> tokens;
    };
    // The first pane takes the current channel unless the panes would run past the end, when it
    // moves back: channel 15 of 16 in four panes starts at 13. For layout 4 the end is the channel
    // count, but for 6 and 10 it is 16 whatever the count. Layout 8 has eight panes on 8 channels
    // and nine on 16.
    const Case cases[] = {
        {16, 4, 15, range(13, 16), 0xF000, range(13, 16)},
        {16, 4, 2, range(2, 5), 0x001E, range(2, 5)},
        {4, 4, 3, range(1, 4), 0x000F, range(1, 4)},
        {8, 8, 5, range(1, 8), 0x00FF, range(1, 8)},
        {16, 8, 5, range(5, 13), 0x1FF0, range(5, 13)},
        {16, 8, 12, range(8, 16), 0xFF80, range(8, 16)},
        // Panes beyond N show no-signal: no stream, no request, not in the mask.
        {8, 6, 5, range(5, 10), 0x00F0, range(5, 8)},
        {8, 6, 14, range(11, 16), 0x0000, {}},
        {16, 6, 16, range(11, 16), 0xFC00, range(11, 16)},
        {4, 10, 3, range(3, 12), 0x000C, range(3, 4)},
        {16, 10, 9, range(7, 16), 0xFFC0, range(7, 16)},
        {16, 16, 9, range(1, 16), 0xFFFF, range(1, 16)},
        {8, 1, 6, {6}, 0x0020, {6}},
    };
    for (const Case& c : cases) {
        LayoutState state;
        // The current channel is not limited to the count here: 14 on an 8-channel recorder starts
        // layout 6 at 11 and sends an empty mask.
        state.setCurrentChannel(c.current);
        const LayoutOutcome out = state.OnSplit(c.layout, connectedTo(c.channels));
        SCOPED_TRACE(testing::Message() << "N " << c.channels << " layout " << c.layout
                                        << " current " << c.current);
        ASSERT_TRUE(out.applied());
        EXPECT_EQ(out.layout, c.layout);
        EXPECT_EQ(paneChannels(out), c.panes);
        EXPECT_EQ(sentMask(out), c.mask);
        EXPECT_EQ(out.tokenChannels, c.tokens);
        EXPECT_TRUE(out.clearVideoArea);
        EXPECT_TRUE(out.refreshChannelChecks);
        EXPECT_EQ(state.layout(), c.layout);
        // These arrays are indexed by channel number, so index 0 is not checked. They follow the
        // panes and not the mask, so a channel beyond the count is ticked when it has a pane.
        for (int ch = 1; ch <= 16; ++ch) {
            const bool inLayout =
                std::find(c.panes.begin(), c.panes.end(), ch) != c.panes.end();
            EXPECT_EQ(out.shown[static_cast<size_t>(ch)], inLayout) << ch;
            EXPECT_EQ(state.channelChecks()[static_cast<size_t>(ch)], inLayout) << ch;
        }
    }
}

TEST(LayoutState, PaneGeometry)
{
    // One state runs through all the layouts, and a PaneRect is left, top, width, height.
    LayoutState state;
    const auto four = state.OnSplit(4, connectedTo(16)).panes;
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[0].rect, (PaneRect{20, 20, 380, 284}));
    EXPECT_EQ(four[3].rect, (PaneRect{402, 306, 380, 284}));

    const auto six = state.OnSplit(6, connectedTo(16)).panes;
    // The gaps are uneven, so the cells are listed in full: 20 + 188 leaves 3 pixels before 211,
    // while 211 + 189 leaves 1 before 401.
    const std::vector<PaneRect> sixCells = {{20, 20, 508, 379},  {530, 20, 253, 188},
                                            {530, 211, 253, 189}, {20, 401, 253, 189},
                                            {275, 401, 254, 189}, {530, 401, 254, 189}};
    ASSERT_EQ(six.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(six[i].rect, sixCells[i]);

    const auto ten = state.OnSplit(10, connectedTo(16)).panes;
    ASSERT_EQ(ten.size(), 10u);
    // Two large panes stand above two rows of four small ones. Index 5 ends the first small row
    // and index 9 the second, in the same corner as pane 15 of layout 16.
    EXPECT_EQ(ten[1].rect, (PaneRect{402, 20, 380, 284}));
    EXPECT_EQ(ten[5].rect, (PaneRect{593, 306, 189, 141}));
    EXPECT_EQ(ten[9].rect, (PaneRect{593, 449, 189, 141}));

    const auto sixteen = state.OnSplit(16, connectedTo(16)).panes;
    EXPECT_EQ(sixteen[15].rect, (PaneRect{593, 449, 189, 141}));

    const auto eight = state.OnSplit(8, connectedTo(8));
    ASSERT_EQ(eight.panes.size(), 8u);
    EXPECT_EQ(eight.panes[7].rect, (PaneRect{275, 402, 253, 189}));
    // All nine cells are outlined, 2 pixels outside each.
    ASSERT_EQ(eight.outlines.size(), 9u);
    // The ninth cell has no pane but would be at 530, 402, sized 253 x 189; 2 pixels on each side
    // make 528, 400 and 257 x 193.
    EXPECT_EQ(eight.outlines[8].rect, (PaneRect{528, 400, 257, 193}));
    EXPECT_EQ(eight.outlines[8].colour, kCellOutlineColour);

    state.setCurrentChannel(2);
    const auto one = state.OnSplit(1, connectedTo(8));
    ASSERT_EQ(one.panes.size(), 1u);
    EXPECT_EQ(one.panes[0], (PanePlacement{2, {18, 18, 766, 574}}));
    EXPECT_TRUE(one.outlines.empty());
    EXPECT_TRUE(state.PaintOutlines().empty());
}

TEST(LayoutState, RepaintOutlinesMarkTheCurrentChannelGreen)
{
    LayoutState state;
    state.setCurrentChannel(15);
    ASSERT_TRUE(state.OnSplit(4, connectedTo(16)).applied());
    const auto outlines = state.PaintOutlines();
    // Four cell outlines come first and the current channel's comes last, so it is painted over
    // its neighbours.
    ASSERT_EQ(outlines.size(), 5u);
    // Repaint outlines start 1 pixel before the pane and are 3 larger: 20, 20, 380 x 284 becomes
    // 19, 19, 383 x 287. Those in the layout 8 outcome start 2 pixels before.
    EXPECT_EQ(outlines[0].rect, (PaneRect{19, 19, 383, 287}));
    EXPECT_EQ(outlines[4].colour, kCurrentOutlineColour);
    EXPECT_EQ(outlines[4].rect, (PaneRect{19, 305, 383, 287})); // channel 15: pane 3 of 13..16

    // A click makes another pane current; outside the layout nothing is green.
    EXPECT_TRUE(state.OnSelectAudioChannel(13, connectedTo(16)));
    // The argument counts from 0, so 13 is channel 14, the second of panes 13 to 16, which starts
    // at 402, 20.
    EXPECT_EQ(state.PaintOutlines().back().rect, (PaneRect{401, 19, 383, 287}));
    EXPECT_TRUE(state.OnSelectAudioChannel(0, connectedTo(16)));
    EXPECT_EQ(state.PaintOutlines().size(), 4u);
    // Index 4 is channel 5, beyond a count of 4. Both refused calls leave channel 1 current.
    EXPECT_FALSE(state.OnSelectAudioChannel(4, connectedTo(4)));
    EXPECT_FALSE(state.OnSelectAudioChannel(0, LayoutContext{}));
    EXPECT_EQ(state.currentChannel(), 1);
}

TEST(LayoutState, DoubleClickEntersOneChannelAndReturns)
{
    LayoutState state;
    const LayoutContext n16 = connectedTo(16);
    // Double-clicks also pass an index from 0, so 4 is channel 5 and its mask is bit 4, 0x0010.
    const auto one = state.OnSelectChannel(4, n16);
    ASSERT_TRUE(one.applied());
    EXPECT_EQ(paneChannels(one), std::vector<int>{5});
    EXPECT_EQ(sentMask(one), 0x0010u);
    EXPECT_TRUE(state.oneChannelView());
    EXPECT_EQ(state.layout(), 1);

    // The layout returned to is 16, the one a new LayoutState starts with.
    const auto back = state.OnSelectChannel(4, n16);
    ASSERT_TRUE(back.applied());
    EXPECT_EQ(state.layout(), 16);
    EXPECT_FALSE(state.oneChannelView());
    EXPECT_EQ(sentMask(back), 0xFFFFu);

    // 1 CH, then 4 CH, then a double-click: back to the layout before 1 CH.
    state.setCurrentChannel(1);
    ASSERT_TRUE(state.OnSplit(8, n16).applied());
    // Going to 1 CH remembers layout 8, and the later 4 CH must not overwrite it; otherwise the
    // double-click would not come back to 8.
    ASSERT_TRUE(state.OnSplit(1, n16).applied());
    ASSERT_TRUE(state.OnSplit(4, n16).applied());
    const auto returned = state.OnSelectChannel(2, n16);
    ASSERT_TRUE(returned.applied());
    EXPECT_EQ(state.layout(), 8);
    // The double-clicked channel, index 2, becomes current, so the nine panes start at channel 3.
    EXPECT_EQ(paneChannels(returned), range(3, 11));

    // A pane beyond N and a double-click while not connected do nothing.
    EXPECT_EQ(state.OnSelectChannel(4, connectedTo(4)).result, LayoutResult::Ignored);
    EXPECT_EQ(state.OnSelectChannel(0, LayoutContext{}).result, LayoutResult::Ignored);
    EXPECT_EQ(state.layout(), 8);
}

TEST(LayoutState, OnlyTheOneChannelLayoutClearsEventIcons)
{
    LayoutState state;
    // Sixteen channels let every one of these layouts be applied; with fewer, an ignored split
    // might pass this check without proving anything.
    for (int layout : {4, 6, 8, 10, 16})
        EXPECT_FALSE(state.OnSplit(layout, connectedTo(16)).clearEventIcons) << layout;
    EXPECT_TRUE(state.OnSplit(1, connectedTo(16)).clearEventIcons);
}

TEST(LayoutState, ChannelBoxes)
{
    LayoutState state;
    const LayoutContext n8 = connectedTo(8);
    ASSERT_TRUE(state.OnSplit(4, n8).applied());
    // The current channel's box stays ticked and nothing else happens.
    const auto same = state.OnChannelCheck(1, n8);
    // No command goes out, yet the boxes are still refreshed so that the screen shows the tick the
    // state has kept. Unlike the double-click index, this argument is the channel number itself.
    EXPECT_EQ(same.result, LayoutResult::Unchanged);
    EXPECT_TRUE(same.controlMessages.empty());
    EXPECT_TRUE(same.refreshChannelChecks);
    EXPECT_TRUE(state.channelChecks()[1]);

    // Another box re-lays the current layout from that channel, where it leaves room.
    const auto six = state.OnChannelCheck(7, n8);
    ASSERT_TRUE(six.applied());
    // Starting at 7 would need channels up to 10, so the four panes move back to 5 to 8 while 7
    // stays current.
    EXPECT_EQ(paneChannels(six), range(5, 8));
    EXPECT_EQ(state.currentChannel(), 7);
    // A box beyond N becomes channel N.
    state.OnChannelCheck(12, n8);
    EXPECT_EQ(state.currentChannel(), 8);

    // Refused while recording: the channel is taken, the panes stay.
    LayoutContext recording = n8;
    recording.recording = true;
    const auto refused = state.OnChannelCheck(2, recording);
    EXPECT_EQ(refused.result, LayoutResult::RefusedRecording);
    EXPECT_EQ(refused.messageBox, "Not Change Channel When Recording.");
    EXPECT_EQ(state.currentChannel(), 2);
    // The panes are still 5 to 8, so box 5 keeps its tick although the current channel 2 is no
    // longer among them.
    EXPECT_TRUE(state.channelChecks()[5]);
}

TEST(LayoutState, RefusalsAndTheInactivityTimer)
{
    LayoutState state;
    LayoutContext recording = connectedTo(16, 300000);
    recording.recording = true;
    LayoutContext searching = connectedTo(16, 300000);
    searching.searching = true;
    struct Case {
        int layout;
        LayoutContext context;
        LayoutResult result;
    };
    // One state serves all the cases, so each must leave layout 16 alone. The limits are not a
    // plain comparison with the pane count: 6 and 8 are ignored on 4 channels, while layout 10 on
    // 4 channels is applied in ChannelsAndMaskOfEveryLayout. There is no layout 5.
    const Case cases[] = {
        {4, LayoutContext{}, LayoutResult::Ignored},
        {4, searching, LayoutResult::Ignored},
        {6, connectedTo(4), LayoutResult::Ignored},
        {8, connectedTo(4), LayoutResult::Ignored},
        {16, connectedTo(8), LayoutResult::Ignored},
        {5, connectedTo(16), LayoutResult::Ignored},
        {4, recording, LayoutResult::RefusedRecording},
        {1, recording, LayoutResult::RefusedRecording},
    };
    for (const Case& c : cases) {
        const auto out = state.OnSplit(c.layout, c.context);
        EXPECT_EQ(out.result, c.result) << c.layout;
        EXPECT_TRUE(out.controlMessages.empty());
        EXPECT_TRUE(out.panes.empty());
        // Only the refusal while recording tells the user; ignored requests give no message.
        EXPECT_EQ(out.messageBox.empty(), c.result != LayoutResult::RefusedRecording);
        EXPECT_EQ(state.layout(), 16);
    }
    // Every layout button restarts timer 966 when a logout time is set, even refused.
    EXPECT_TRUE(state.OnSplit(4, recording).restartInactivityTimer);
    EXPECT_TRUE(state.OnSplit(4, connectedTo(16, 600000)).restartInactivityTimer);
    EXPECT_FALSE(state.OnSplit(4, connectedTo(16)).restartInactivityTimer);
    EXPECT_EQ(state.OnSelectChannel(1, recording).messageBox, "Not Change Channel When Recording.");
}

TEST(LayoutState, PopupViewAndDisconnect)
{
    LayoutState state;
    ASSERT_TRUE(state.OnSplit(4, connectedTo(8)).applied());
    state.setCurrentChannel(6);
    // View: the layout of N, then channel 6 alone; two masks and two audio-offs.
    const auto view = state.ViewEventChannel(connectedTo(8));
    ASSERT_TRUE(view.applied());
    // Both steps end up in one outcome, and the order matters: the recorder must be left with the
    // mask of channel 6, not that of all eight. The panes describe only the final view.
    ASSERT_EQ(view.controlMessages.size(), 4u);
    EXPECT_EQ(getLE32(view.controlMessages[0].body.data()), 0x00FFu);
    EXPECT_EQ(view.controlMessages[1].code, CMD_AUDIO_OFF);
    EXPECT_EQ(getLE32(view.controlMessages[2].body.data()), 0x0020u);
    EXPECT_EQ(view.controlMessages[3].code, CMD_AUDIO_OFF);
    EXPECT_EQ(paneChannels(view), std::vector<int>{6});
    // The layout to return to is 8, the one laid out on the way, and not the 4 that was shown
    // before.
    EXPECT_EQ(state.previousLayout(), 8);

    // Disconnect lays the layout of N while still connected.
    const auto disconnect = state.ReapplyForDisconnect(connectedTo(8));
    // The context must still say connected, since the mask and audio-off have to reach the
    // recorder. Eight panes on 8 channels start at 1 even though channel 6 is current.
    ASSERT_TRUE(disconnect.applied());
    EXPECT_EQ(state.layout(), 8);
    EXPECT_EQ(sentMask(disconnect), 0x00FFu);
}
