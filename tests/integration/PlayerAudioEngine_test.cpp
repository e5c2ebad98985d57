// The player's sound beside the playback engine, as the window joins them:
// FILE opens a recorder backup and its ".g723" file, PLAY plays both, the
// sound is sox's decoding of the records from the first on and keeps to the
// video's time, PAUSE and fast play silence it, the return to speed 1 brings it
// back, STOP ends it. The sound device plays through a pipe at real pace.

#include "media/CG723Coder.h"
#include "player/core/EngineAudioLink.h"
#include "player/core/PlayerAudio.h"
#include "player/core/RecordingOpener.h"
#include "tests/fixtures/AlsaPipes.h"
#include "tests/fixtures/AudioRecordFixtures.h"
#include "tests/fixtures/G723Tools.h"
#include "tests/fixtures/PlayedSound.h"
#include "tests/fixtures/RecordingFileFixtures.h"
#include "tests/fixtures/SoundSignals.h"
#include "tests/unit/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace dvr::player {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uint32_t kStart = 1767225600;
constexpr auto kLimit = std::chrono::seconds(30);

TEST(PlayerAudioEngine, FileWithSoundPlaysInStepWithTheVideo)
{
    ASSERT_TRUE(test::haveTool("sox"));
    test::TempDir dir;
    test::AlsaTestFiles files;
    test::PlaybackPipe pipe(files, 16000); // real time
    ASSERT_TRUE(pipe.valid());

    // Twelve seconds of video at 25 frames a second, and their sound.
    test::ChannelStreamSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.frameCount = 300;
    spec.keyInterval = 25;
    spec.startSeconds = kStart;
    test::makeRecorderBackup(test::makeChannelBlocks(spec), {}, false, dir / "01.H264");
    const size_t records = 750;
    std::vector<int16_t> speech = test::speechLike(21, 8000, 40);
    speech.resize(records * AudioRecord::kSamples);
    std::vector<uint8_t> codes(records * AudioRecord::kCodeBytes);
    CG723Coder coder;
    coder.Encode(speech.data(), static_cast<int32_t>(speech.size()), codes.data(),
                 static_cast<int32_t>(codes.size()));
    test::makeAudioRecords(codes, kStart, dir / "01.g723");

    test::RecordingSink sink;
    test::RecordingListener listener;
    PlaybackEngineOptions options;
    options.sinks[1] = &sink;
    options.listener = &listener;
    options.deinterlace = nullptr;
    PlaybackEngine engine(options);
    engine.Start();
    EngineAudioLink link(engine);
    PlayerAudio audio(link);
    RecordingOpener opener(engine, [](const fs::path& p) { return fs::exists(p); });

    FileOutcome out = opener.BeginFile(dir / "01.H264");
    if (out.stage == OpenStage::Scanning) {
        ASSERT_TRUE(test::waitFor([&] { return opener.IsScanFinished(); }, kLimit));
        out = opener.FinishFile();
    }
    ASSERT_TRUE(out.opened);
    ASSERT_TRUE(out.audio.has_value());
    EXPECT_EQ(out.audio->recordCount, records);
    engine.SetSingleFile(true);
    audio.SetAudioFile(std::move(out.audio));
    ASSERT_TRUE(engine.Stop()); // timer 967 after the opening
    // The stop pass shows frame 0 and pauses; the user presses PLAY later.
    ASSERT_TRUE(test::waitFor([&] { return engine.State(1) == ChannelState::Pause; }, kLimit));

    // PLAY.
    ASSERT_TRUE(engine.Play());
    ASSERT_EQ(audio.StartOrSeek(), AudioStart::Started);
    const std::vector<uint8_t> reference =
        test::pcm16Bytes(test::soxDecodeG723(dir.path(), codes));
    // Two seconds of sound: 125 records.
    ASSERT_TRUE(pipe.waitFor(
        [&](const std::vector<uint8_t>& played) {
            return test::matchPlayedBlocks(played, reference, PlayerAudio::kBlockBytes,
                                           PlayerAudio::kSilenceBytes)
                       .blocks >= 125;
        },
        kLimit))
        << test::matchPlayedBlocks(pipe.played(), reference, PlayerAudio::kBlockBytes,
                                   PlayerAudio::kSilenceBytes)
               .error
        << "; " << pipe.size() << " bytes played, running " << audio.Running() << ", output "
        << audio.OutputStarted() << ", state " << static_cast<int>(engine.State(1)) << ", speed "
        << engine.Speed(1);
    // The sound is where the pictures are. The stamps count whole seconds, a
    // re-seek goes to the first record of the next second, and the thread
    // reads up to half a second ahead of what is heard: the record read last
    // is stamped within two seconds of the last frame shown.
    // (A starved decode thread may fall behind for a moment; the sound's time
    // paces it back.)
    const auto inStep = [&] {
        std::optional<PlayerAudio::RecordPosition> record;
        int64_t video = 0;
        const bool met = test::waitFor(
            [&] {
                record = audio.CurrentRecord();
                video = static_cast<int64_t>(engine.VideoTime());
                return record && std::llabs(static_cast<int64_t>(record->seconds) - video) <= 2;
            },
            kLimit);
        EXPECT_TRUE(met) << "sound at "
                         << (record ? static_cast<int64_t>(record->seconds) - kStart : -1)
                         << " s, video at " << video - kStart << " s";
        return video;
    };
    EXPECT_GE(inStep(), kStart + 1);

    // PAUSE: the sound stops and its queue empties; the thread waits.
    ASSERT_TRUE(engine.Pause());
    ASSERT_TRUE(test::waitFor(
        [&] { return !audio.OutputStarted() && audio.QueuedBlocks() == 0; }, kLimit));
    EXPECT_TRUE(audio.Running());
    // >> plays at speed 2: still silent.
    const SpeedChange faster = engine.FastForward();
    EXPECT_EQ(faster.speed, 2);
    EXPECT_EQ(audio.StartOrSeek(), AudioStart::Reseek);
    const size_t mark = pipe.size();
    // << back to speed 1: the sound re-seeks to the video and plays again.
    const SpeedChange normal = engine.FastBackward();
    ASSERT_TRUE(normal.nowNormal());
    audio.RequestSeek();
    EXPECT_EQ(audio.StartOrSeek(), AudioStart::Reseek);
    ASSERT_TRUE(test::waitFor([&] { return audio.OutputStarted(); }, kLimit));
    ASSERT_TRUE(pipe.waitFor([&](const std::vector<uint8_t>& p) { return p.size() > mark + 4096; },
                             kLimit));
    // A fast pass still in flight when the speed went back to 1 may move the
    // pictures one more key frame (a second) after the re-seek; from there the
    // sound paces them, so the two come together again within the bound.
    inStep();

    // STOP.
    ASSERT_TRUE(engine.Stop());
    audio.Stop();
    EXPECT_FALSE(audio.Running());
    EXPECT_FALSE(audio.OutputStarted());
    EXPECT_EQ(test::threadsNamed("player-audio"), 0u);
    engine.Shutdown();
}

} // namespace
} // namespace dvr::player
