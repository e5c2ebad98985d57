// The player's sound with the video stood in for by a link the test steers,
// on the test ALSA device behind a named pipe that plays at a steady pace:
// what plays is sox's decoding of the records in order; the output waits for
// 32 blocks; the callback plays silence when the queue is empty; STOP joins
// the thread and PLAY starts a new one at the first record; the sound pauses
// with channel 1 and re-seeks to the video time; an output that takes nothing
// does not hold the thread for ever.

#include "media/CG723Coder.h"
#include "player/core/PlayerAudio.h"
#include "tests/fixtures/AlsaPipes.h"
#include "tests/fixtures/AudioRecordFixtures.h"
#include "tests/fixtures/G723Tools.h"
#include "tests/fixtures/PlayedSound.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/SoundSignals.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/unit/media/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace dvr::player {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kStart = 1767225600;
constexpr auto kLimit = std::chrono::seconds(30);
constexpr size_t kBytesPerSecond = 4 * 16000;

// Channel 1 as the test sets it.
class FakeVideo final : public AudioVideoLink {
public:
    std::atomic<bool> playing{true};
    std::atomic<int64_t> framePos{0};
    std::atomic<int64_t> frameCount{2000};
    std::atomic<uint32_t> videoTime{kStart};

    bool ChannelOnePlaysAtNormalSpeed() const override { return playing; }
    int64_t ChannelOneFramePosition() const override { return framePos; }
    int64_t ChannelOneFrameCount() const override { return frameCount; }
    uint32_t VideoTime() const override { return videoTime; }
    void SetAudioPacing(bool running, uint32_t recordSeconds) override
    {
        std::lock_guard lock(m_mutex);
        m_pacing.push_back({running, recordSeconds});
    }

    struct Pacing {
        bool running;
        uint32_t seconds;
    };
    std::vector<Pacing> pacing() const
    {
        std::lock_guard lock(m_mutex);
        return m_pacing;
    }
    size_t pacingCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_pacing.size();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Pacing> m_pacing;
};

// Speech coded into `records` records of 48 bytes.
std::vector<uint8_t> speechCodes(size_t records)
{
    std::vector<int16_t> speech = test::speechLike(11, 8000, 1 + static_cast<int>(records / 20));
    speech.resize(records * AudioRecord::kSamples);
    CG723Coder coder;
    std::vector<uint8_t> codes(records * AudioRecord::kCodeBytes);
    coder.Encode(speech.data(), static_cast<int32_t>(speech.size()), codes.data(),
                 static_cast<int32_t>(codes.size()));
    return codes;
}

class PlayerAudioTest : public testing::Test {
protected:
    // The sound file of `records` records, handed to the player as FILE does.
    void openSound(size_t records)
    {
        m_codes = speechCodes(records);
        test::makeAudioRecords(m_codes, kStart, m_dir / "01.g723");
        AudioCompanion companion;
        companion.path = m_dir / "01.g723";
        companion.file = FileHandle::openForReading(companion.path);
        companion.recordCount = records;
        audio.SetAudioFile(std::move(companion));
    }

    std::vector<uint8_t> reference() const
    {
        return test::pcm16Bytes(test::soxDecodeG723(m_dir.path(), m_codes));
    }

    test::PlayedBlocks matched(size_t firstBlock = 0) const
    {
        return test::matchPlayedBlocks(pipe.played(), reference(), PlayerAudio::kBlockBytes,
                                       PlayerAudio::kSilenceBytes, firstBlock);
    }

    test::TempDir m_dir;
    test::AlsaTestFiles files;
    test::PlaybackPipe pipe{files, kBytesPerSecond};
    std::vector<uint8_t> m_codes;
    FakeVideo video;
    PlayerAudio audio{video};
};

TEST_F(PlayerAudioTest, PlaysTheRecordsInOrderAndPacesTheVideo)
{
    ASSERT_TRUE(test::haveTool("sox"));
    ASSERT_TRUE(pipe.valid());
    // Far more than the test waits for: the pipe holds some 250 blocks the
    // test has not read yet, and the output must still run when it looks.
    openSound(2000);
    ASSERT_EQ(audio.StartOrSeek(), AudioStart::Started);
    const std::vector<uint8_t> ref = reference();
    ASSERT_TRUE(pipe.waitFor(
        [&](const std::vector<uint8_t>& played) {
            return test::matchPlayedBlocks(played, ref, PlayerAudio::kBlockBytes,
                                           PlayerAudio::kSilenceBytes)
                       .blocks >= 100;
        },
        kLimit))
        << matched().error;
    EXPECT_TRUE(audio.OutputStarted());
    audio.Stop();
    EXPECT_FALSE(audio.Running());
    const test::PlayedBlocks played = matched();
    EXPECT_TRUE(played.ok) << played.error;
    EXPECT_GE(played.blocks, 100u);

    // Each record read told the video its seconds, in order; the end told it
    // the sound stopped.
    const auto pacing = video.pacing();
    ASSERT_GE(pacing.size(), 101u);
    for (size_t i = 0; i + 1 < pacing.size(); ++i) {
        EXPECT_TRUE(pacing[i].running);
        EXPECT_EQ(pacing[i].seconds, test::audioRecordSeconds(kStart, i)) << i;
    }
    EXPECT_FALSE(pacing.back().running);
}

TEST_F(PlayerAudioTest, OutputStartsOnlyOnceThirtyTwoBlocksAreQueued)
{
    for (const size_t records : {size_t{31}, size_t{32}}) {
        SCOPED_TRACE(records);
        const size_t before = pipe.size();
        openSound(records);
        ASSERT_EQ(audio.StartOrSeek(), AudioStart::Started);
        // The thread reaches the end of the file and ends by itself.
        ASSERT_TRUE(test::waitFor([&] { return !audio.Running(); }, kLimit));
        EXPECT_FALSE(audio.OutputStarted());
        EXPECT_EQ(audio.QueuedBlocks(), 0u);
        EXPECT_EQ(audio.CurrentRecord()->index, records - 1);
        audio.Stop();
        if (records == 31) {
            EXPECT_EQ(pipe.size(), before); // nothing was played
        } else {
            // The output ran until the queue was down to 16: sound was played.
            EXPECT_TRUE(pipe.waitFor(
                [&](const std::vector<uint8_t>& played) { return played.size() > before; },
                kLimit));
        }
    }
}

TEST_F(PlayerAudioTest, EmptyQueueGivesSilenceNotAnEmptyBuffer)
{
    std::vector<uint8_t> memory(2 * PlayerAudio::kPlaybackBufferSamples, 0xAA);
    CBuffer buffer(memory.data(), static_cast<int32_t>(memory.size()));
    EXPECT_EQ(PlayerAudio::SoundOutCallback(&buffer, &audio), 1);
    EXPECT_EQ(buffer.GetLength(), PlayerAudio::kSilenceBytes);
    EXPECT_TRUE(std::all_of(memory.begin(), memory.begin() + PlayerAudio::kSilenceBytes,
                            [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(memory[PlayerAudio::kSilenceBytes], 0xAA);
}

TEST_F(PlayerAudioTest, StopJoinsTheThreadAndPlayStartsANewOneAtTheFirstRecord)
{
    openSound(2000);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const size_t mark = video.pacingCount();
        ASSERT_EQ(audio.StartOrSeek(), AudioStart::Started);
        // The thread names itself once it runs.
        EXPECT_TRUE(test::waitFor([] { return test::threadsNamed("player-audio") == 1; }, kLimit));
        ASSERT_TRUE(test::waitFor([&] { return audio.OutputStarted(); }, kLimit));
        ASSERT_TRUE(test::waitFor([&] { return video.pacingCount() > mark + 40; }, kLimit));
        audio.Stop();
        // Joined, not merely told: nothing of it is left.
        EXPECT_EQ(test::threadsNamed("player-audio"), 0u);
        EXPECT_FALSE(audio.Running());
        EXPECT_FALSE(audio.OutputStarted());
        EXPECT_EQ(audio.QueuedBlocks(), 0u);
        const auto pacing = video.pacing();
        EXPECT_EQ(pacing[mark].seconds, kStart); // record 0
        EXPECT_TRUE(pacing[mark].running);
        EXPECT_FALSE(pacing.back().running);
    }
}

TEST_F(PlayerAudioTest, PausesWithChannelOneAndReseeksToTheVideoTime)
{
    openSound(1000); // 16 s beside 2000 frames
    ASSERT_EQ(audio.StartOrSeek(), AudioStart::Started);
    ASSERT_TRUE(test::waitFor([&] { return audio.OutputStarted(); }, kLimit));

    // Channel 1 paused (or fast, or backward): silence, an empty queue; the
    // thread stays.
    video.playing = false;
    ASSERT_TRUE(
        test::waitFor([&] { return !audio.OutputStarted() && audio.QueuedBlocks() == 0; }, kLimit));
    EXPECT_TRUE(audio.Running());

    // The time bar went to frame 500 (record 250), the video shows second 5:
    // the sound goes on at the first record stamped later, 375.
    video.framePos = 500;
    video.videoTime = kStart + 5;
    const size_t mark = video.pacingCount();
    audio.RequestSeek();
    video.playing = true;
    ASSERT_TRUE(test::waitFor([&] { return video.pacingCount() > mark + 2; }, kLimit));
    const auto pacing = video.pacing();
    EXPECT_EQ(pacing[mark].seconds, kStart + 6);
    EXPECT_EQ(pacing[mark + 1].seconds, kStart + 6);
    ASSERT_TRUE(test::waitFor([&] { return audio.OutputStarted(); }, kLimit));
    EXPECT_GE(audio.CurrentRecord()->index, 376u);

    // A re-seek past the last record ends the thread as the end of the file does.
    video.videoTime = kStart + 100;
    EXPECT_EQ(audio.StartOrSeek(), AudioStart::Reseek);
    ASSERT_TRUE(test::waitFor([&] { return !audio.Running(); }, kLimit));
    EXPECT_FALSE(audio.OutputStarted());
    EXPECT_EQ(audio.StartOrSeek(), AudioStart::Started);
    audio.Stop();
    EXPECT_EQ(test::threadsNamed("player-audio"), 0u);
}

TEST(PlayerAudioWithoutSound, NoFileNoThreadAndAnOutputThatTakesNothingDoesNotHoldIt)
{
    FakeVideo video;
    {
        PlayerAudio audio(video);
        EXPECT_EQ(audio.StartOrSeek(), AudioStart::NoSound);
        audio.SetAudioFile(std::nullopt);
        EXPECT_EQ(audio.StartOrSeek(), AudioStart::NoSound);
        EXPECT_EQ(test::threadsNamed("player-audio"), 0u);
    }

    // The device opens but every write fails: the output's thread ends with a
    // warning and takes no more blocks. The audio thread drops what it cannot
    // play and still reaches the end of the file.
    test::TempDir dir;
    test::ScopedEnv device("DVR_ALSA_PLAYBACK_FILE", (dir / "missing" / "played.raw").string());
    soundtest::WarningCatcher warnings;
    PlayerAudio audio(video);
    test::makeAudioRecords(speechCodes(100), kStart, dir / "01.g723");
    AudioCompanion companion;
    companion.file = FileHandle::openForReading(dir / "01.g723");
    companion.recordCount = 100;
    audio.SetAudioFile(std::move(companion));
    ASSERT_EQ(audio.StartOrSeek(), AudioStart::Started);
    ASSERT_TRUE(test::waitFor([&] { return !audio.Running(); }, kLimit));
    EXPECT_EQ(audio.CurrentRecord()->index, 99u);
    audio.Stop();
    ASSERT_FALSE(warnings.texts().empty());
    EXPECT_EQ(warnings.texts().front().rfind("WAVEOUT:", 0), 0u) << warnings.texts().front();
}

} // namespace
} // namespace dvr::player
