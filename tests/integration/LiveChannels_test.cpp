// The live channels against the simulated recorder: the opening (one stream
// connection per channel, 300 ms apart, the first requests), the pictures and
// captions every pane gets, the requests and channel masks of the layouts,
// channels hidden from the user, the faults a recorder can send, and many
// openings and closings without a thread or socket left behind.

#include "tests/fixtures/ConnectionTestSupport.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/fixtures/YuvPicture.h"
#include "tests/integration/LiveChannelsFixture.h"
#include "viewer/protocol/CommandCode.h"
#include "viewer/live/LayoutState.h"
#include "viewer/live/PtzKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>

using namespace std::chrono_literals;
using namespace dvr;
using namespace dvr::livetest;
using dvr::sim::RecorderConfig;
using dvr::sim::RecorderSim;
using dvr::sim::StreamFault;



TEST_F(LiveChannelsTest, OpensEveryChannelAndShowsItsPictures)
{
    LiveTiming timing; // the real 300 ms between two channels
    SetUpRecorder(recorder(4), timing);
    std::vector<std::chrono::steady_clock::time_point> connects;
    auto connector = m_sockets.connector(m_sim->basePort());
    std::vector<int> offsets;
    // The fixture's connector is wrapped so that each connection leaves its time and its port
    // offset behind. The offsets show the order of the channels, the times show the gap between
    // them.
    const auto result = m_live->OpenChannels(admin(), [&](int offset) {
        connects.push_back(std::chrono::steady_clock::now());
        offsets.push_back(offset);
        return connector(offset);
    });
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(offsets, (std::vector<int>{1, 2, 3, 4}));
    for (size_t i = 1; i < connects.size(); ++i)
        EXPECT_GE(connects[i] - connects[i - 1], 300ms);
    // Nothing goes out on the control connection at the opening: no layout, no mask.
    EXPECT_EQ(m_sim->receivedCount(), 0u);

    for (int c = 1; c <= 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(m_live->channelShown(c));
        ASSERT_TRUE(waitForPictures(c, 12));
        EXPECT_EQ(sink(c).mismatches(), 0);
        EXPECT_TRUE(sink(c).last() == test::makeChannelPicture(c - 1, 352, 240));
        EXPECT_TRUE(m_sim->streamLog().connections(c) == 1);
        EXPECT_GE(tokens(c), 3u); // one at the opening, one per block since
    }
    EXPECT_EQ(m_live->runningStreams(), 4);
    EXPECT_TRUE(m_listener.eventLog().empty());

    // Closing puts exactly one no-signal picture and one empty caption on each pane. It is not
    // reported to the listener as the end of a stream, which is why ends() must stay empty.
    close();
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(sink(c).noSignals(), 1);
        EXPECT_EQ(sink(c).captions().back(), ChildOsd{});
    }
    EXPECT_TRUE(m_sim->streamLog().waitForOpenConnections(0, kLimit));
    EXPECT_TRUE(m_listener.ends().empty());
}

TEST_F(LiveChannelsTest, CaptionsCarryTheStampInUtcOrLocalTime)
{
    // In a POSIX TZ string the sign is reversed: KST-9 lies nine hours east of UTC, so 14:07:09
    // UTC is 23:07:09 local time. The C library reads the variable again at tzset().
    dvr::test::ScopedEnv tz("TZ", "KST-9");
    tzset();
    RecorderConfig config = recorder(4);
    config.stream.startSeconds = 1772719629; // 2026-03-05 14:07:09 UTC
    config.stream.realTime = false;
    // The two versions lie on either side of the limit: 157 shows the stamp in UTC, 156 in local
    // time. Each round builds its own recorder and live channels.
    for (const int32_t version : {157, 156}) {
        SCOPED_TRACE(version);
        SetUpRecorder(config);
        IniSettings settings;
        settings.osdMode = "7";
        settings.viewFrame = "1";
        settings.fontColor = 2;
        // Replaces the settings made by SetUpRecorder, and must come before open() so that the
        // very first caption carries them.
        m_live->setLocalSettings(settings);
        m_source.setTitle(2, "GATE");
        m_source.setIcon(2, 3);
        LiveSession session = admin();
        session.dvrVersion = version;
        ASSERT_TRUE(open(session).ok());
        ASSERT_TRUE(test::waitFor([&] { return sink(2).presents() >= 3; }, kLimit));
        close();
        // The first caption is checked, not the last, because close() has just added an empty one
        // at the end.
        const ChildOsd first = sink(2).captions().front();
        const std::string time = version > 156 ? "2026-03-05 14:07:09" : "2026-03-05 23:07:09";
        EXPECT_EQ(first.text, "            GATE " + time);
        EXPECT_EQ(first.showOsd, 1);
        EXPECT_EQ(first.channelNo, 2);
        EXPECT_EQ(first.textColor, 2);
        EXPECT_EQ(first.eventIcons, 3);
        EXPECT_EQ(first.reserved, 16); // the layout, untouched by the opening
        // The live channels go first, as they hold pointers to the panes. The panes are then
        // emptied, or front() in the second round would still return the caption of the first.
        m_live.reset();
        for (TestSink& s : m_sinks)
            s.reset();
        m_sim.reset();
    }
    tzset();
}

TEST_F(LiveChannelsTest, LayoutsAskForTheirChannelsAndSendMaskAndAudioOff)
{
    RecorderConfig config = recorder(16);
    config.stream.framesPerBlock = 2;
    SetUpRecorder(config);
    ASSERT_TRUE(open(admin()).ok());
    // Two requests from each of the 16 channels prove that all of them were asking before a layout
    // takes some away.
    for (int c = 1; c <= 16; ++c)
        ASSERT_TRUE(waitForTokens(c, 2)) << c;

    LayoutState layout;
    LayoutContext context;
    context.connected = true;
    context.channelCount = 16;
    // Channel 15 lies in the last group of four, so the split into four shows channels 13 to 16.
    layout.setCurrentChannel(15);
    // The waits below look only at commands received after this mark.
    const size_t mark = m_sim->receivedCount();
    m_live->ApplyLayout(layout.OnSplit(4, context));
    const auto mask = m_sim->waitForCommand(CMD_CHANNEL_MASK, kLimit, mark);
    ASSERT_TRUE(mask);
    // Channel n has bit n - 1. Channels 13 to 16 are bits 12 to 15, which makes 0xF000, sent as
    // four bytes with the lowest first: 00 F0 00 00.
    EXPECT_EQ(mask->body, (std::vector<uint8_t>{0x00, 0xF0, 0x00, 0x00}));
    ASSERT_TRUE(m_sim->waitForCommand(CMD_AUDIO_OFF, kLimit, mark));
    EXPECT_EQ(m_live->layout(), 4);
    EXPECT_FALSE(m_live->channelShown(1));
    EXPECT_TRUE(m_live->channelShown(13));

    // Channels 1..12 stop asking; 13..16 go on.
    ASSERT_TRUE(waitForTokens(13, tokens(13) + 3));
    // Read only after channel 13 has asked three more times, which leaves time for a last request
    // of channel 1 to arrive. Four more requests on channel 16 then give channel 1 the chance to
    // ask again if it wrongly still did.
    const size_t stopped = tokens(1);
    ASSERT_TRUE(waitForTokens(16, tokens(16) + 4));
    EXPECT_EQ(tokens(1), stopped);

    // A double-click on channel 5's pane: only channel 5 asks again.
    const size_t before5 = tokens(5);
    // Counted before the layout changes, so that the wait below needs one new audio-off command
    // and is not satisfied by the one from the split.
    const size_t audioOffs = m_sim->countOf(CMD_AUDIO_OFF);
    // The pane index counts from 0, so 4 means channel 5, whose mask bit is 1 << 4 = 0x0010.
    m_live->ApplyLayout(layout.OnSelectChannel(4, context));
    ASSERT_TRUE(waitForTokens(5, before5 + 3));
    EXPECT_EQ(m_sim->channelMask(), 0x0010u);
    EXPECT_TRUE(m_sim->waitForCommandCount(CMD_AUDIO_OFF, audioOffs + 1, kLimit));
    EXPECT_EQ(m_live->layout(), 1);
    const size_t after13 = tokens(13);
    ASSERT_TRUE(waitForTokens(5, tokens(5) + 3));
    // One more request is allowed, since channel 13 may have had one under way when the layout
    // changed.
    EXPECT_LE(tokens(13), after13 + 1);
    // The caption's reserved field follows the layout: 1 for the single pane, where it was 16
    // straight after an opening.
    EXPECT_EQ(sink(5).captions().back().reserved, 1);
    EXPECT_EQ(sink(5).mismatches(), 0);
}

TEST_F(LiveChannelsTest, AChannelHiddenFromTheUserIsNeverAskedForOrShown)
{
    SetUpRecorder(recorder(4));
    LiveSession user = admin();
    user.isAdmin = false;
    user.channelHidden[1] = 1; // channel 2
    ASSERT_TRUE(open(user).ok());
    ASSERT_TRUE(waitForPictures(1, 10));
    ASSERT_TRUE(waitForPictures(3, 10));
    // A layout that shows it asks for nothing either.
    LayoutState layout;
    LayoutContext context;
    context.connected = true;
    context.channelCount = 4;
    m_live->ApplyLayout(layout.OnSplit(4, context));
    // That nothing happens on channel 2 can only be judged after some time has passed. Three more
    // requests on channel 3 show that the streams were working under the new layout meanwhile.
    ASSERT_TRUE(waitForTokens(3, tokens(3) + 3));
    EXPECT_EQ(tokens(2), 0u);
    EXPECT_EQ(m_sim->streamLog().blocksSent(2), 0u);
    EXPECT_EQ(sink(2).puts(), 0);
    EXPECT_EQ(sink(2).presents(), 0);
    close();
    // Even a pane that never showed anything gets its no-signal picture at closing.
    EXPECT_EQ(sink(2).noSignals(), 1);
}

TEST_F(LiveChannelsTest, FaultsEndOnlyTheirOwnChannel)
{
    // Faults are keyed by channel, and the number is how many good blocks go out before the fault:
    // 2 for channel 1 puts it in front of the third block, 1 for the others in front of the
    // second.
    RecorderConfig config = recorder(8);
    config.stream.faults[1] = {StreamFault::Kind::BadLengthText, 2};
    config.stream.faults[2] = {StreamFault::Kind::OversizeLength, 1};
    config.stream.faults[3] = {StreamFault::Kind::FrameOverrun, 1};
    config.stream.faults[4] = {StreamFault::Kind::HugePicture, 1};
    config.stream.faults[5] = {StreamFault::Kind::DropMidBlock, 1};
    SetUpRecorder(config);
    ASSERT_TRUE(open(admin()).ok());
    // Channel 1 is missing here on purpose: its fault does not end the stream.
    const std::map<int, StreamEnd> expected = {{2, StreamEnd::BlockTooLong},
                                               {3, StreamEnd::FrameOverrun},
                                               {4, StreamEnd::BadPictureSize},
                                               {5, StreamEnd::Closed}};
    ASSERT_TRUE(test::waitFor([&] { return m_listener.ends().size() == 4; }, kLimit));
    EXPECT_EQ(m_listener.ends(), expected);
    // The others keep playing, and the faulty ones showed their good blocks;
    // the length "-0000001" of channel 1 (in front of its third block) named
    // no block and was skipped.
    ASSERT_TRUE(m_sim->streamLog().waitForBlocksSent(1, 4, kLimit));
    // The survivors are channel 1, which got past its bad length, and the three without a fault.
    // Each must show ten pictures more than it had at this point, so pictures from before the
    // faults do not count.
    for (const int c : {1, 6, 7, 8}) {
        const int seen = sink(c).puts();
        ASSERT_TRUE(waitForPictures(c, seen + 10)) << c;
        EXPECT_EQ(sink(c).mismatches(), 0);
        EXPECT_TRUE(m_live->streamRunning(c)) << c;
    }
    // The one good block sent ahead of the fault must have reached the pane, hence at least five
    // pictures without a mismatch.
    for (int c = 2; c <= 5; ++c) {
        EXPECT_FALSE(m_live->streamRunning(c)) << c;
        EXPECT_GE(sink(c).puts(), 5) << c;
        EXPECT_EQ(sink(c).mismatches(), 0) << c;
        // No last picture that looks live.
        EXPECT_EQ(sink(c).noSignals(), 1) << c;
    }
    for (int c = 6; c <= 8; ++c)
        EXPECT_EQ(sink(c).noSignals(), 0) << c;
    // Nothing of the 4000 x 4000 block reached the pane.
    EXPECT_EQ(m_live->runningStreams(), 4);
    close();
}

TEST_F(LiveChannelsTest, ARecorderDroppingOneStreamLeavesTheOthersPlaying)
{
    SetUpRecorder(recorder(4));
    ASSERT_TRUE(open(admin()).ok());
    // Channel 2 must be playing before it is dropped, so that the test covers the loss of a live
    // picture and not a failed start.
    ASSERT_TRUE(waitForPictures(2, 5));
    ASSERT_TRUE(m_sim->dropStream(2));
    // The thread reports its end as it finishes, just after it stops counting as running.
    ASSERT_TRUE(test::waitFor(
        [&] { return !m_live->streamRunning(2) && m_listener.ends().count(2) == 1; }, kLimit));
    EXPECT_EQ(m_listener.ends().at(2), StreamEnd::Closed);
    // Counted after the end of channel 2 was reported, so the ten further pictures on channel 3
    // were all shown after the drop.
    const int seen = sink(3).puts();
    ASSERT_TRUE(waitForPictures(3, seen + 10));
    // The pane shows the no-signal picture at once, not a frozen last picture.
    EXPECT_EQ(sink(2).noSignals(), 1);
    EXPECT_EQ(sink(3).noSignals(), 0);
}

TEST_F(LiveChannelsTest, AChannelThatCannotOpenEndsTheOpening)
{
    // The first channel and a middle one: with 1 closed no stream is running afterwards, with 3
    // closed channels 1 and 2 are.
    for (const int closed : {1, 3}) {
        SCOPED_TRACE(closed);
        RecorderConfig config = recorder(4);
        config.stream.closedChannels = {closed};
        SetUpRecorder(config);
        const auto result = open(admin());
        EXPECT_EQ(result.failedChannel, closed);
        EXPECT_EQ(m_listener.eventLog(), std::vector<std::string>{"Stream Socket Error"});
        // A failed opening does not end the streams already started, so the caller still has to
        // close them, as the next step does.
        EXPECT_EQ(m_live->runningStreams(), closed - 1);
        close();
        EXPECT_EQ(m_live->runningStreams(), 0);
        // The next round starts with new live channels and a new recorder. The listener is cleared
        // too, or its log would hold the error text twice.
        m_live.reset();
        m_sim.reset();
        m_listener.reset();
    }
}

TEST_F(LiveChannelsTest, StopDuringTheOpeningGivesUp)
{
    LiveTiming timing;
    // Longer than the 4 s allowed below, so a quick return proves that the wait between two
    // channels was broken off and did not simply run out.
    timing.channelOpenGap = 5s;
    SetUpRecorder(recorder(4), timing);
    std::atomic<bool> cancel{false};
    // OpenChannels blocks through the gaps, so it needs its own thread while the test sets the
    // flag it polls.
    std::thread opener([&] {
        const auto result = m_live->OpenChannels(admin(), m_sockets.connector(m_sim->basePort()),
                                                 [&] { return cancel.load(); });
        // Channel 1 is named although its connection was made, because the opening was given up
        // before it went on to channel 2.
        EXPECT_EQ(result.failedChannel, 1);
    });
    // Cancelling waits until the recorder has seen channel 1 connect; earlier, the opening might
    // give up before it made any connection.
    ASSERT_TRUE(m_sim->streamLog().waitForConnections(1, 1, kLimit));
    const auto start = std::chrono::steady_clock::now();
    cancel = true;
    opener.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    close();
    EXPECT_EQ(m_sim->streamLog().connections(2), 0);
}

TEST_F(LiveChannelsTest, ManyOpeningsAndClosingsLeaveNothingBehind)
{
    SetUpRecorder(recorder(4));
    // Warm up once: the sanitizer's and FFmpeg's own helpers start on first use.
    ASSERT_TRUE(open(admin()).ok());
    ASSERT_TRUE(waitForPictures(4, 1));
    close();
    ASSERT_TRUE(m_sim->streamLog().waitForOpenConnections(0, kLimit));
    // Taken with everything closed on both sides, so the comparison at the end starts from an idle
    // state.
    const auto before = test::ProcessResources::now();
    for (int cycle = 0; cycle < 20; ++cycle) {
        ASSERT_TRUE(open(admin()).ok()) << cycle;
        EXPECT_EQ(m_live->runningStreams(), 4);
        // Cycles 0, 4, 8, 12 and 16 wait for a new picture, the others close straight after
        // opening, so both a playing stream and one barely started are torn down. The pane keeps
        // its count between cycles, hence the + 1.
        if (cycle % 4 == 0) {
            ASSERT_TRUE(waitForPictures(1, sink(1).puts() + 1));
        }
        close();
        EXPECT_EQ(m_live->runningStreams(), 0);
    }
    EXPECT_TRUE(m_sim->streamLog().waitForOpenConnections(0, kLimit));
    EXPECT_TRUE(test::backTo(before));
    // The warm-up and the 20 cycles: one connection of channel 1 for each opening.
    EXPECT_EQ(m_sim->streamLog().connections(1), 21);
}

TEST_F(LiveChannelsTest, PtzAndPresetCommandsReachTheRecorder)
{
    // No stream is opened here: these commands need only the control connection that SetUpRecorder
    // made.
    SetUpRecorder(recorder(4));
    PtzContext context;
    context.connected = true;
    context.isAdmin = true;
    context.currentChannel = 3;
    const auto up = OnPtzButton(CMD_PTZ_UP_LEFT, context);
    ASSERT_TRUE(up.command);
    ASSERT_EQ(m_control->send(*up.command), net::NetResult::ok);
    PresetEntry preset;
    // The digits are put together in the order pressed: 4, then 2, gives preset 42.
    preset.OnPresetDigit('4');
    preset.OnPresetDigit('2');
    const auto go = preset.OnPresetButton(CMD_PRESET_GOTO, context);
    ASSERT_TRUE(go.command);
    ASSERT_EQ(m_control->send(*go.command), net::NetResult::ok);

    // Both commands are already sent by now. Without a mark the search covers everything received,
    // so the order of the two waits does not matter.
    const auto ptz = m_sim->waitForCommand(CMD_PTZ_UP_LEFT, kLimit);
    ASSERT_TRUE(ptz);
    EXPECT_TRUE(ptz->syncOk && ptz->complementOk);
    EXPECT_EQ(ptz->declaredLength, 4);
    // Channel 3 travels as 2, counted from 0, in four bytes with the lowest first. The declared
    // length covers the body alone.
    EXPECT_EQ(ptz->body, (std::vector<uint8_t>{2, 0, 0, 0}));
    const auto gotoPreset = m_sim->waitForCommand(CMD_PRESET_GOTO, kLimit);
    ASSERT_TRUE(gotoPreset);
    EXPECT_EQ(gotoPreset->declaredLength, 8);
    // The channel comes first, then the preset number, each in four bytes, which makes the
    // declared 8. Unlike the channel, the preset is sent as entered: 42.
    EXPECT_EQ(gotoPreset->body, (std::vector<uint8_t>{2, 0, 0, 0, 42, 0, 0, 0}));
}
