// The transport controls on the engine and channel 1's sound, without a
// window: what each control does to the speeds and the sound, and what the
// speed box and the time bar must show. The engine's threads are not started,
// so the states and speeds stay as the controls leave them.

#include "player/core/EngineAudioLink.h"
#include "player/core/PlayerTransport.h"
#include "tests/fixtures/AlsaPipes.h"
#include "tests/fixtures/AudioRecordFixtures.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace dvr::player {
namespace {

constexpr uint32_t kStart = 1767225600;

class PlayerTransportTest : public testing::Test {
protected:
    // Twenty seconds of sound (silent codes do as well as speech here).
    void openSound()
    {
        const size_t records = 1250;
        test::makeAudioRecords(std::vector<uint8_t>(records * AudioRecord::kCodeBytes, 0), kStart,
                               m_dir / "01.g723");
        AudioCompanion companion;
        companion.path = m_dir / "01.g723";
        companion.file = FileHandle::openForReading(companion.path);
        companion.recordCount = records;
        audio.SetAudioFile(std::move(companion));
    }

    test::TempDir m_dir;
    test::AlsaTestFiles files;
    test::PlaybackPipe pipe{files, 16000}; // real time
    PlaybackEngine engine;
    EngineAudioLink link{engine};
    PlayerAudio audio{link};
    PlayerTransport transport{engine, audio};
};

TEST_F(PlayerTransportTest, NothingOpenedOnlyPlusAndMinusChangeTheSpeed)
{
    openSound();
    for (const TransportView& view :
         {transport.Play(), transport.Pause(), transport.Stop(), transport.StepForward(),
          transport.StepBackward(), transport.FastForward(), transport.FastBackward()}) {
        EXPECT_FALSE(view.applied);
        EXPECT_FALSE(view.speed);
        EXPECT_FALSE(view.timeBarToStart);
    }
    EXPECT_FALSE(audio.Running());
    EXPECT_EQ(engine.Speed(1), 1);
    EXPECT_EQ(transport.SpeedUp().speed, 2);
    EXPECT_EQ(transport.SpeedDown().speed, 1);
    EXPECT_EQ(transport.SpeedDown().speed, 0);
    EXPECT_EQ(SpeedText(0), "0");
    EXPECT_EQ(SpeedText(-8), "-8");
    EXPECT_FALSE(audio.Running());
}

TEST_F(PlayerTransportTest, FastButtonsAndPlayStartTheSoundStopEndsIt)
{
    ASSERT_TRUE(pipe.valid());
    openSound();
    engine.SetFilesOpened(true);
    engine.SetSingleFile(true);

    // >> starts the sound (silent while channel 1 plays fast).
    TransportView view = transport.FastForward();
    EXPECT_EQ(view.speed, 2);
    EXPECT_EQ(view.audio, AudioStart::Started);
    EXPECT_TRUE(audio.Running());
    // << back to 1: the running sound re-seeks.
    view = transport.FastBackward();
    EXPECT_EQ(view.speed, 1);
    EXPECT_EQ(view.audio, AudioStart::Reseek);
    // The hidden "+" neither starts nor stops it.
    view = transport.SpeedUp();
    EXPECT_EQ(view.speed, 2);
    EXPECT_EQ(view.audio, AudioStart::NoSound);
    EXPECT_TRUE(audio.Running());

    // STOP joins the audio thread before it returns.
    view = transport.Stop();
    EXPECT_TRUE(view.applied);
    EXPECT_EQ(view.speed, 1);
    EXPECT_TRUE(view.timeBarToStart);
    EXPECT_FALSE(audio.Running());
    EXPECT_EQ(test::threadsNamed("player-audio"), 0u);
    EXPECT_EQ(transport.SpeedUp().audio, AudioStart::NoSound);
    EXPECT_FALSE(audio.Running());
    transport.SpeedDown();

    // PLAY starts a new thread; PLAY again re-seeks it.
    view = transport.Play();
    EXPECT_EQ(view.speed, 1);
    EXPECT_EQ(view.audio, AudioStart::Started);
    EXPECT_EQ(transport.Play().audio, AudioStart::Reseek);
    EXPECT_TRUE(test::waitFor([] { return test::threadsNamed("player-audio") == 1; },
                              std::chrono::seconds(10)));
    EXPECT_TRUE(transport.Pause().applied);
    EXPECT_TRUE(audio.Running());
    EXPECT_EQ(engine.State(1), ChannelState::Pause);

    transport.TimeBarMoving(50);
    EXPECT_EQ(engine.TimeBarPosition(), 50);
    transport.TimeBarMoved();
    transport.Stop();
    EXPECT_EQ(engine.TimeBarPosition(), 0);
    EXPECT_EQ(test::threadsNamed("player-audio"), 0u);
}

TEST_F(PlayerTransportTest, WithoutSoundThePicturesPlayAlone)
{
    engine.SetFilesOpened(true);
    EXPECT_EQ(transport.Play().audio, AudioStart::NoSound);
    EXPECT_EQ(transport.FastForward().audio, AudioStart::NoSound);
    EXPECT_FALSE(audio.Running());
    EXPECT_EQ(engine.State(1), ChannelState::Play);
    EXPECT_EQ(engine.Speed(1), 2);
}

} // namespace
} // namespace dvr::player
