// The playback engine with real files, the real decoder and a clock that only
// counts: what the sink is handed (pixel for pixel), the shown sequences of
// play, step, fast and backward play, the ends of a file, the hold handshake
// and shutdown.

#include "player/core/PlaybackEngine.h"
#include "player/core/PlayerTexts.h"
#include "tests/fixtures/RecordingFileFixtures.h"
#include "tests/unit/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>

namespace dvr::player {
namespace {

using namespace std::chrono_literals;
using test::RecordingSink;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlaybackEngineOptions options;
        for (int ch = 1; ch <= CHANNEL_COUNT; ++ch)
            options.sinks[ch] = &m_sinks[ch];
        options.listener = &m_listener;
        options.clock = &m_clock;
        options.deinterlace = m_deinterlace;
        options.holdTimeout = m_holdTimeout;
        m_engine = std::make_unique<PlaybackEngine>(options);
        m_engine->Start();
    }

    // Writes the stream as a live recording into channel 1 of a single file.
    void openSingle(const test::NumberedStream& stream)
    {
        test::makeLiveRecording(stream.blocks, m_dir / "01.H264");
        m_engine->SetSingleFile(true);
        ASSERT_TRUE(test::putIntoChannel(*m_engine, 1, m_dir / "01.H264"));
        m_engine->SetFilesOpened(true);
        // The stop pass shows frame 0, then the channel pauses.
        ASSERT_TRUE(waitPaused(1));
    }

    bool waitPaused(int ch)
    {
        return test::waitFor([&] {
            return m_engine->State(ch) == ChannelState::Pause && m_engine->IsHeld(ch) == false;
        });
    }

    // The frames shown on channel `ch` from `from` on, by their captions.
    std::vector<int> shownFrames(const test::NumberedStream& s, int ch = 1, size_t from = 0)
    {
        std::vector<int> frames;
        const auto shown = m_sinks[ch].shown();
        for (size_t i = from; i < shown.size(); ++i)
            frames.push_back(s.frameOfCaption(shown[i].osd.text));
        return frames;
    }

    void expectTruePictures(const test::NumberedStream& s, int ch = 1)
    {
        for (const auto& shown : m_sinks[ch].shown()) {
            const int frame = s.frameOfCaption(shown.osd.text);
            ASSERT_GE(frame, 0);
            ASSERT_TRUE(shown.hasPicture);
            EXPECT_TRUE(shown.picture == s.pictures[frame]) << "frame " << frame;
        }
    }

    test::TempDir m_dir;
    std::array<RecordingSink, CHANNEL_COUNT + 1> m_sinks;
    test::RecordingListener m_listener;
    test::FakeClock m_clock;
    DeinterlaceFunction m_deinterlace = nullptr;
    std::chrono::milliseconds m_holdTimeout{3000};
    std::unique_ptr<PlaybackEngine> m_engine;
};

TEST_F(EngineTest, PlaysToTheEndAndStopsAtFrameZero)
{
    const test::NumberedStream s = test::makeNumberedStream(12, 4);
    openSingle(s);
    EXPECT_EQ(shownFrames(s), std::vector<int>{0});
    const size_t before = m_sinks[1].shownCount();
    ASSERT_TRUE(m_engine->Play());
    ASSERT_TRUE(test::waitFor([&] { return !m_listener.stops().empty(); }));
    ASSERT_TRUE(waitPaused(1));
    // Frame 0 was shown by the stop; every later frame once, then the stop at
    // the end shows frame 0 and pauses there.
    std::vector<int> expected;
    for (int i = 1; i < 12; ++i)
        expected.push_back(i);
    expected.push_back(0);
    EXPECT_EQ(shownFrames(s, 1, before), expected);
    EXPECT_EQ(m_listener.stops(), std::vector<int>{1});
    EXPECT_EQ(m_engine->LastFramePosition(1), 0);
    EXPECT_EQ(m_engine->Speed(1), 1);
    EXPECT_EQ(m_engine->TimeBarPosition(), 1); // frame 0 shown, position 1 next
    expectTruePictures(s);
    // Captions: OSD "3" by default, the recorded channel 1, time in UTC.
    const auto shown = m_sinks[1].shown();
    EXPECT_EQ(shown.back().osd.showOsd, 1);
    EXPECT_EQ(shown.back().osd.channelNo, 1);
    EXPECT_EQ(shown.back().osd.text, "2026-01-01 00:00:00");
    // PAL, divisor 1: 38 ms per frame, paced from the tick of the last frame.
    EXPECT_EQ(m_engine->FrameIntervalMs(1), 38);
}

// A live recording made without full frames: one frame a second, rate
// field 100 (which the AVI dialog reads as 6 frames a second). The player
// paces it by the stamps: 900 ms after each one-second gap (the 1000 ms
// bucket less a tenth), so 11 s of recording play in 9.9 s plus the decoding.
TEST_F(EngineTest, OneFrameASecondPlaysByItsStamps)
{
    const test::NumberedStream s = test::makeNumberedStream(12, 4, 64, 48, 100);
    openSingle(s);
    const size_t sleepsBefore = m_clock.sleeps().size();
    ASSERT_TRUE(m_engine->Play());
    ASSERT_TRUE(test::waitFor([&] { return !m_listener.stops().empty(); }));
    ASSERT_TRUE(waitPaused(1));
    const auto sleeps = m_clock.sleeps();
    int64_t paced = 0;
    int gaps = 0;
    for (size_t i = sleepsBefore; i < sleeps.size(); ++i) {
        // The 10 ms sleeps are the paused passes around the play.
        if (sleeps[i] > 10) {
            paced += sleeps[i];
            ++gaps;
        }
    }
    EXPECT_EQ(gaps, 11);
    EXPECT_EQ(paced, 11 * 900);
    EXPECT_EQ(shownFrames(s, 1).size(), 13u); // frame 0, 1 .. 11, and 0 after the stop
}

TEST_F(EngineTest, FastForwardShowsKeyFramesOnly)
{
    // Key frames every 5 up to the last frame, 40. After the stop the next
    // frame is 1; >> jumps to the key frame 5 at once.
    const test::NumberedStream s = test::makeNumberedStream(41, 5);
    for (const int speed : {2, 8}) {
        SCOPED_TRACE(speed);
        openSingle(s);
        const size_t before = m_sinks[1].shownCount();
        for (int i = 1; i < speed; ++i)
            m_engine->FastForward();
        ASSERT_EQ(m_engine->Speed(1), speed);
        const size_t stops = m_listener.stops().size();
        ASSERT_TRUE(test::waitFor([&] { return m_listener.stops().size() > stops; }));
        ASSERT_TRUE(waitPaused(1));
        std::vector<int> frames = shownFrames(s, 1, before);
        ASSERT_GE(frames.size(), 3u);
        frames.pop_back(); // frame 0 of the stop
        for (const int f : frames)
            EXPECT_TRUE(s.keyFrames[f]) << f;
        EXPECT_EQ(frames, speed == 2 ? (std::vector<int>{5, 10, 15, 20, 25, 30, 35, 40})
                                     : (std::vector<int>{5, 15, 25, 35}));
        expectTruePictures(s);
    }
    // The waits of fast play: 106 - 6 x speed after each shown frame.
    const auto sleeps = m_clock.sleeps();
    EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 94), sleeps.end());
    EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 58), sleeps.end());
}

TEST_F(EngineTest, StepsShowTheRightFrameWithItsOwnPicture)
{
    const test::NumberedStream s = test::makeNumberedStream(30, 6);
    openSingle(s);
    // Show frames up to 10 one step at a time.
    for (int i = 0; i < 10; ++i) {
        const size_t n = m_sinks[1].shownCount();
        ASSERT_TRUE(m_engine->StepForward());
        ASSERT_TRUE(test::waitFor([&] {
            return m_sinks[1].shownCount() > n && m_engine->State(1) == ChannelState::Pause;
        }));
    }
    EXPECT_EQ(m_engine->LastFramePosition(1), 10);
    size_t n = m_sinks[1].shownCount();
    ASSERT_TRUE(m_engine->StepForward());
    ASSERT_TRUE(test::waitFor(
        [&] { return m_sinks[1].shownCount() > n && m_engine->State(1) == ChannelState::Pause; }));
    EXPECT_EQ(shownFrames(s, 1, n), std::vector<int>{11});

    // < after 11: two before, 9, which is no key frame (key frames 6 and 12).
    n = m_sinks[1].shownCount();
    ASSERT_TRUE(m_engine->StepBackward());
    ASSERT_TRUE(test::waitFor(
        [&] { return m_sinks[1].shownCount() > n && m_engine->State(1) == ChannelState::Pause; }));
    EXPECT_EQ(shownFrames(s, 1, n), std::vector<int>{9});
    // And again: 7.
    n = m_sinks[1].shownCount();
    ASSERT_TRUE(m_engine->StepBackward());
    ASSERT_TRUE(test::waitFor(
        [&] { return m_sinks[1].shownCount() > n && m_engine->State(1) == ChannelState::Pause; }));
    EXPECT_EQ(shownFrames(s, 1, n), std::vector<int>{7});
    expectTruePictures(s);
}

TEST_F(EngineTest, BackwardPlayShowsEverySecondFrameUntilTheStart)
{
    const test::NumberedStream s = test::makeNumberedStream(40, 8);
    openSingle(s);
    while (m_engine->LastFramePosition(1) < 21) {
        const int64_t last = m_engine->LastFramePosition(1);
        ASSERT_TRUE(m_engine->StepForward());
        ASSERT_TRUE(test::waitFor([&] {
            return m_engine->LastFramePosition(1) == last + 1 &&
                   m_engine->State(1) == ChannelState::Pause;
        }));
    }
    ASSERT_EQ(m_engine->FramePosition(1), 22);
    const size_t before = m_sinks[1].shownCount();
    EXPECT_EQ(m_engine->FastBackward().speed, 0); // 0: the channels stay paused
    EXPECT_EQ(m_engine->State(1), ChannelState::Pause);
    EXPECT_EQ(m_engine->FastBackward().speed, -1);
    ASSERT_TRUE(test::waitFor([&] { return !m_listener.stops().empty(); }));
    ASSERT_TRUE(waitPaused(1));
    // Each shown frame after a hidden pass at its key frame (0, 8, 16); the
    // key frame before the target 6 is frame 0: the start, which stops and
    // shows frame 0.
    EXPECT_EQ(shownFrames(s, 1, before), (std::vector<int>{22, 20, 18, 16, 14, 12, 10, 8, 0}));
    expectTruePictures(s);
    EXPECT_EQ(m_engine->Speed(1), 1);
    const auto sleeps = m_clock.sleeps();
    EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 94), sleeps.end());
}

TEST_F(EngineTest, TimeBarSeeksAndFollowsChannelOne)
{
    const test::NumberedStream s = test::makeNumberedStream(30, 10);
    openSingle(s);
    m_engine->SetTimeBarPosition(17);
    const size_t before = m_sinks[1].shownCount();
    ASSERT_TRUE(m_engine->Play());
    ASSERT_TRUE(test::waitFor([&] { return !m_listener.stops().empty(); }));
    ASSERT_TRUE(waitPaused(1));
    const std::vector<int> frames = shownFrames(s, 1, before);
    // Frame 1 is shown before the thread sees the bar, then 17 onward.
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0], 1);
    EXPECT_EQ(frames[1], 17);
    EXPECT_EQ(frames[2], 18);
    expectTruePictures(s); // 17 is no key frame: decoded from 10 on
    const auto bar = m_listener.timeBar();
    EXPECT_NE(std::find(bar.begin(), bar.end(), 29), bar.end());
}

TEST_F(EngineTest, FolderChannelsRewindAtTheirEndWithoutStoppingOthers)
{
    const test::NumberedStream shortStream = test::makeNumberedStream(5, 5);
    const test::NumberedStream longStream = test::makeNumberedStream(400, 5);
    test::makeLiveRecording(shortStream.blocks, m_dir / "01.H264");
    test::makeLiveRecording(longStream.blocks, m_dir / "02.H264");
    ASSERT_TRUE(test::putIntoChannel(*m_engine, 1, m_dir / "01.H264"));
    ASSERT_TRUE(test::putIntoChannel(*m_engine, 2, m_dir / "02.H264"));
    m_engine->SetFilesOpened(true);
    ASSERT_TRUE(waitPaused(1));
    ASSERT_TRUE(m_engine->Play());
    // Channel 1 ends, rewinds, shows frame 0 and pauses; nobody is told to stop.
    ASSERT_TRUE(test::waitFor(
        [&] { return m_engine->State(1) == ChannelState::Pause && m_sinks[1].shownCount() >= 6; }));
    EXPECT_TRUE(m_listener.stops().empty());
    EXPECT_EQ(shownFrames(shortStream).back(), 0);
    m_engine->Stop();
}

TEST_F(EngineTest, UndecodableFramesAreSkipped)
{
    // Frame 2 is too long to decode, frame 3 is wider than 1920: both are
    // passed over and playback reaches the end.
    test::NumberedStream s = test::makeNumberedStream(6, 1);
    s.blocks[0][2].payload.assign(0x20000, 0x11);
    s.blocks[0][3].header.width = 1936;
    openSingle(s);
    const size_t before = m_sinks[1].shownCount();
    ASSERT_TRUE(m_engine->Play());
    ASSERT_TRUE(test::waitFor([&] { return !m_listener.stops().empty(); }));
    ASSERT_TRUE(waitPaused(1));
    EXPECT_EQ(shownFrames(s, 1, before), (std::vector<int>{1, 2, 3, 4, 5, 0}));
    // The skipped frames are presented over the last good picture.
    const auto shown = m_sinks[1].shown();
    const size_t at2 = before + 1;
    EXPECT_TRUE(shown[at2].picture == s.pictures[1]);
    EXPECT_TRUE(shown[at2 + 1].picture == s.pictures[1]);
    EXPECT_TRUE(shown[at2 + 2].picture == s.pictures[4]);
}

TEST_F(EngineTest, LargePicturesAreHandedOverWhole)
{
    // Larger than the window's 704 x 576 surface: handed over at the decoded
    // size (1080 lines are coded as 1072); the window scales.
    test::ChannelStreamSpec spec;
    spec.width = 1920;
    spec.height = 1080;
    spec.frameCount = 2;
    test::makeLiveRecording(test::makeChannelBlocks(spec), m_dir / "01.H264");
    ASSERT_TRUE(test::putIntoChannel(*m_engine, 1, m_dir / "01.H264"));
    m_engine->SetFilesOpened(true);
    ASSERT_TRUE(test::waitFor([&] { return m_sinks[1].presentedPicture(); }));
    const auto shown = m_sinks[1].shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].picture.width, 1920);
    EXPECT_EQ(shown[0].picture.height, 1072);
    EXPECT_TRUE(shown[0].picture == test::makeChannelPicture(0, 1920, 1072));
}

TEST_F(EngineTest, ShortFileIsItsEnd)
{
    // The index names more than the file holds (the file was cut after it was
    // indexed): the first missing frame is the end of the file.
    const test::NumberedStream s = test::makeNumberedStream(10, 5);
    test::makeLiveRecording(s.blocks, m_dir / "01.H264");
    auto media = test::loadMedia(m_dir / "01.H264");
    ASSERT_EQ(media->index.GetFrameCount(), 10u);
    std::filesystem::resize_file(m_dir / "01.H264", media->index.GetFrameOffset(6) + 10);
    m_engine->SetSingleFile(true);
    ASSERT_EQ(m_engine->HoldChannel(1), HoldResult::Held);
    ASSERT_EQ(m_engine->AttachChannel(1, std::move(media)), AttachResult::Attached);
    m_engine->SetChannelState(1, ChannelState::Stop);
    m_engine->ReleaseChannel(1);
    m_engine->SetFilesOpened(true);
    ASSERT_TRUE(waitPaused(1));
    ASSERT_TRUE(m_engine->Play());
    ASSERT_TRUE(test::waitFor([&] { return !m_listener.stops().empty(); }));
    ASSERT_TRUE(waitPaused(1));
    const std::vector<int> frames = shownFrames(s);
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 0}));
}

TEST_F(EngineTest, ChannelWithoutFramesShowsNoSignalAndPauses)
{
    test::writeFile(m_dir / "01.H264", std::vector<unsigned char>(1024, 0));
    ASSERT_TRUE(test::putIntoChannel(*m_engine, 1, m_dir / "01.H264"));
    EXPECT_EQ(m_engine->FrameCount(1), 0);
    m_engine->SetFilesOpened(true);
    ASSERT_TRUE(test::waitFor([&] { return m_sinks[1].noSignals() > 0; }));
    ASSERT_TRUE(waitPaused(1));
    m_engine->StepForward(); // no division by an empty table
    ASSERT_TRUE(test::waitFor([&] { return m_sinks[1].noSignals() > 1; }));
    ASSERT_TRUE(waitPaused(1));
    EXPECT_EQ(m_sinks[1].puts(), 0);
    EXPECT_FALSE(m_sinks[1].shown().back().osd.showOsd);
}

TEST_F(EngineTest, ClosingAllChannelsLeavesThemOnNoSignal)
{
    const test::NumberedStream s = test::makeNumberedStream(6, 3);
    test::makeLiveRecording(s.blocks, m_dir / "01.H264");
    test::makeLiveRecording(s.blocks, m_dir / "02.H264");
    ASSERT_TRUE(test::putIntoChannel(*m_engine, 1, m_dir / "01.H264"));
    ASSERT_TRUE(test::putIntoChannel(*m_engine, 2, m_dir / "02.H264"));
    m_engine->SetFilesOpened(true);
    ASSERT_TRUE(waitPaused(1));
    EXPECT_TRUE(m_engine->CloseAllChannels().empty());
    EXPECT_FALSE(m_engine->HasMedia(1));
    EXPECT_FALSE(m_engine->HasMedia(2));
    EXPECT_EQ(m_engine->FrameCount(2), 0);
    m_engine->Stop(); // as after the conversion: each channel finds no file
    ASSERT_TRUE(test::waitFor([&] { return m_sinks[2].noSignals() > 0; }));
    ASSERT_TRUE(waitPaused(2));
}

TEST_F(EngineTest, TransportDoesNothingBeforeAnythingIsOpened)
{
    EXPECT_FALSE(m_engine->Play());
    EXPECT_FALSE(m_engine->Stop());
    EXPECT_FALSE(m_engine->FastForward().applied);
    EXPECT_EQ(m_engine->State(1), ChannelState::Pause);
    // The hidden speed buttons still change the speeds.
    EXPECT_EQ(m_engine->SpeedUp().speed, 2);
    EXPECT_EQ(m_engine->SpeedDown().speed, 1);
    EXPECT_TRUE(m_engine->SpeedDown().changed);
    EXPECT_EQ(m_engine->Speed(16), 0);
}

TEST_F(EngineTest, FastButtonsKeepChannelOneWithinEight)
{
    // Channels without files: the speeds alone (no end of file resets them).
    m_engine->SetFilesOpened(true);
    SpeedChange c;
    for (int i = 0; i < 7; ++i)
        c = m_engine->FastForward();
    EXPECT_EQ(c.speed, 8);
    EXPECT_TRUE(c.changed);
    c = m_engine->FastForward(); // an eighth press keeps 8 and still plays
    EXPECT_EQ(c.speed, 8);
    EXPECT_FALSE(c.changed);
    EXPECT_EQ(m_engine->Speed(16), 8);
    m_engine->Stop(); // STOP during fast play: every speed 1 again
    EXPECT_EQ(m_engine->Speed(1), 1);
    EXPECT_EQ(m_engine->Speed(16), 1);
    c = m_engine->FastBackward(); // 0: paused, the speed box shows 0
    EXPECT_EQ(c.speed, 0);
    EXPECT_EQ(m_engine->State(1), ChannelState::Pause);
    for (int i = 0; i < 9; ++i)
        c = m_engine->FastBackward();
    EXPECT_EQ(c.speed, -8);
    c = m_engine->FastForward(); // back up through the negative speeds
    EXPECT_EQ(c.speed, -7);
    m_engine->Stop();

    // Frame 0 and 12 are key frames; after the stop the next frame is 1, and
    // >> jumps to the key frame 12 at once.
    const test::NumberedStream s = test::makeNumberedStream(400, 12);
    openSingle(s);
    ASSERT_EQ(m_engine->FramePosition(1), 1);
    const size_t before = m_sinks[1].shownCount();
    c = m_engine->FastForward();
    EXPECT_EQ(c.speed, 2);
    EXPECT_GE(m_engine->FramePosition(1), 12);
    ASSERT_TRUE(test::waitFor([&] { return m_sinks[1].shownCount() > before; }));
    EXPECT_EQ(shownFrames(s, 1, before).front(), 12);
    m_engine->Stop();
    ASSERT_TRUE(waitPaused(1));
}

TEST_F(EngineTest, DeinterlacedLumaIsHandedOver)
{
    // A filter that blackens the first row of every picture stands for the
    // comb deinterlacer: the sink sees the filtered luma, the chroma as decoded.
    m_engine.reset();
    static std::atomic<int> calls{0};
    static std::atomic<int> lastStride{0};
    static std::atomic<int> lastHeight{0};
    m_deinterlace = [](int stride, int height, uint8_t* buffer) {
        ++calls;
        lastStride = stride;
        lastHeight = height;
        std::memset(buffer, 0, static_cast<size_t>(stride));
    };
    SetUp();
    const test::NumberedStream s = test::makeNumberedStream(3, 1);
    openSingle(s);
    ASSERT_GT(calls.load(), 0);
    EXPECT_GE(lastStride.load(), 64);
    EXPECT_EQ(lastHeight.load(), 48);
    const auto shown = m_sinks[1].shown();
    test::YuvPicture expected = s.pictures[0];
    std::fill(expected.y.begin(), expected.y.begin() + 64, uint8_t{0});
    EXPECT_TRUE(shown[0].picture == expected);
}

// A sink whose Present blocks until the test lets it go.
class BlockingSink final : public PlayerVideoSink {
public:
    void PutYV12(const PlayerPicture&) override {}
    void Present(const ChildOsd&) override
    {
        std::unique_lock lock(m_mutex);
        m_entered = true;
        ++m_presents;
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return m_open; });
    }
    void ShowNoSignal() override {}
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    bool entered()
    {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }
    int presents()
    {
        std::lock_guard lock(m_mutex);
        return m_presents;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_entered = false;
    bool m_open = false;
    int m_presents = 0;
};

// Channel 1 of an engine whose sink blocks: a three-frame file attached and
// stopped, its thread caught inside the stop pass (at Present).
class BlockedStopPass : public ::testing::Test {
protected:
    void start(std::chrono::milliseconds holdTimeout)
    {
        PlaybackEngineOptions options;
        options.sinks[1] = &m_blocking;
        options.clock = &m_clock;
        options.holdTimeout = holdTimeout;
        m_engine = std::make_unique<PlaybackEngine>(options);
        m_engine->Start();
        // Earlier acknowledgements exist. (A short hold timeout may need more
        // than one try to start on a loaded machine.)
        ASSERT_TRUE(test::waitFor([&] { return m_engine->HoldChannel(1) == HoldResult::Held; }));
        test::ChannelStreamSpec spec;
        spec.frameCount = 3;
        test::makeLiveRecording(test::makeChannelBlocks(spec), m_dir / "01.H264");
        ASSERT_EQ(m_engine->AttachChannel(1, test::loadMedia(m_dir / "01.H264")),
                  AttachResult::Attached);
        m_engine->SetChannelState(1, ChannelState::Stop);
        m_engine->SetFilesOpened(true);
        m_engine->ReleaseChannel(1);
        ASSERT_TRUE(test::waitFor([&] { return m_blocking.entered(); }));
    }

    test::TempDir m_dir;
    BlockingSink m_blocking;
    test::FakeClock m_clock;
    std::unique_ptr<PlaybackEngine> m_engine;
};

TEST_F(BlockedStopPass, BusyChannelIsLeftAsItWas)
{
    // The short hold timeout is for the busy case.
    ASSERT_NO_FATAL_FAILURE(start(200ms));
    PlaybackEngine& engine = *m_engine;
    // The thread is inside a pass: no acknowledgement, old or new, may count.
    EXPECT_EQ(engine.HoldChannel(1), HoldResult::Busy);
    EXPECT_FALSE(engine.IsHeld(1));
    EXPECT_EQ(engine.AttachChannel(1, nullptr), AttachResult::NotHeld);
    EXPECT_EQ(engine.DetachChannel(1), nullptr);
    EXPECT_TRUE(engine.HasMedia(1));
    EXPECT_EQ(engine.HoldAllChannels()[1], HoldResult::Busy);
    EXPECT_TRUE(engine.HasMedia(1));

    m_blocking.open();
    ASSERT_TRUE(test::waitFor([&] { return engine.HoldChannel(1) == HoldResult::Held; }));
    EXPECT_TRUE(engine.IsHeld(1));
    EXPECT_NE(engine.DetachChannel(1), nullptr);
    EXPECT_FALSE(engine.HasMedia(1));
}

// PLAY pressed while the thread still shows frame 0 after a STOP (right after
// FOLDER, say) is not undone by the pause that ends that pass.
TEST_F(BlockedStopPass, PlayDuringTheStopPassPlaysOn)
{
    ASSERT_NO_FATAL_FAILURE(start(3000ms));
    EXPECT_EQ(m_engine->State(1), ChannelState::Stop); // still showing frame 0
    ASSERT_TRUE(m_engine->Play());
    m_blocking.open();
    // The channel plays on to the end of its file instead of pausing at frame 1.
    ASSERT_TRUE(test::waitFor([&] { return m_blocking.presents() >= 3; }));
    m_engine->Shutdown();
}

TEST(EngineLifetime, ShutdownJoinsAllSixteenThreads)
{
    test::FakeClock clock;
    PlaybackEngineOptions options;
    options.clock = &clock;
    PlaybackEngine engine(options);
    EXPECT_FALSE(engine.IsRunning());
    engine.Start();
    EXPECT_TRUE(engine.IsRunning());
    for (int ch = 1; ch <= CHANNEL_COUNT; ++ch)
        EXPECT_EQ(engine.HoldChannel(ch), HoldResult::Held) << ch;
    engine.ReleaseChannel(3);
    engine.Shutdown();
    EXPECT_FALSE(engine.IsRunning());
    // Stopped threads hold trivially and can be started again.
    EXPECT_EQ(engine.HoldChannel(3), HoldResult::Held);
    engine.Start();
    EXPECT_TRUE(engine.IsRunning());
}

} // namespace
} // namespace dvr::player
