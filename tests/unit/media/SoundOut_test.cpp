// CSoundOut on the test device (file plugin over null): the callback's blocks
// land in the playback file byte for byte in the order they were handed out;
// the priming results decide which buffers circulate; a length of 0 takes a
// buffer out for good, while a callback that fills silence keeps all six
// going; Stop closes the device even when no buffer is in flight, after which
// the file is complete and the device opens again; write failures end the
// thread with one report.

#include "media/CSoundOut.h"
#include "tests/fixtures/AlsaTestFiles.h"
#include "tests/fixtures/SoundSignals.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/unit/media/SoundTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>

using namespace dvr::soundtest;
using dvr::test::AlsaTestFiles;
using dvr::test::waitFor;

namespace {

constexpr int32_t kViewerBufferSamples = 80000;
constexpr int32_t kViewerBufferBytes = 2 * kViewerBufferSamples;

std::vector<std::vector<uint8_t>> noiseBlocks(size_t count, size_t size, unsigned seed)
{
    std::vector<std::vector<uint8_t>> blocks;
    for (size_t i = 0; i < count; ++i)
        blocks.push_back(dvr::test::randomBytes(seed + static_cast<unsigned>(i), size));
    return blocks;
}

std::vector<uint8_t> concatenated(const std::vector<std::vector<uint8_t>>& blocks)
{
    std::vector<uint8_t> all;
    for (const auto& block : blocks)
        all.insert(all.end(), block.begin(), block.end());
    return all;
}

// The playback object as the viewer and the player set it up.
void setUpLikeThePrograms(CSoundOut& out, PlaybackScript& script)
{
    out.SetBitsPerSample(16);
    out.SetChannels(1);
    out.SetSamplesPerSec(8000);
    out.SetBufferSamples(kViewerBufferSamples);
    out.SetCallback(&PlaybackScript::Callback, &script);
}

// Checks that `expected` was played whole, with nothing but silence around it.
void expectPlayedExactly(const AlsaTestFiles& files, const std::vector<uint8_t>& expected)
{
    const std::vector<uint8_t> played = files.played();
    const auto offset = dvr::test::findBytes(played, std::span(expected).first(64));
    ASSERT_TRUE(offset.has_value()) << played.size() << " bytes played";
    ASSERT_GE(played.size(), *offset + expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin() + *offset));
    EXPECT_TRUE(
        std::all_of(played.begin(), played.begin() + *offset, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(played.begin() + *offset + expected.size(), played.end(),
                            [](uint8_t b) { return b == 0; }));
}

} // namespace

TEST(CSoundOut, PlaysBlocksInOrderUntilEveryBufferHasLeftThenStopCloses)
{
    warmThreads();
    const size_t threadsBefore = threadCount();
    AlsaTestFiles files;
    CSoundOut out;
    auto script = std::make_unique<PlaybackScript>();
    script->blocks = noiseBlocks(20, 8192, 1);
    setUpLikeThePrograms(out, *script);
    ASSERT_TRUE(out.Start());

    // 20 blocks, then one call per buffer that sets length 0: six buffers.
    ASSERT_TRUE(waitFor([&] { return script->callCount() == 26; })) << script->callCount();
    // With every buffer out of circulation nothing runs any more, yet the
    // device stays open (and silent) until Stop.
    EXPECT_TRUE(waitFor([&] { return threadCount() == threadsBefore; }));
    EXPECT_TRUE(out.IsStarted());
    EXPECT_TRUE(holdsOpen(files.playbackFile()));
    EXPECT_EQ(script->callCount(), 26u);
    EXPECT_TRUE(std::all_of(script->offered.begin(), script->offered.end(),
                            [](int32_t length) { return length == kViewerBufferBytes; }));

    out.Stop();
    EXPECT_FALSE(out.IsStarted());
    EXPECT_FALSE(holdsOpen(files.playbackFile()));
    expectPlayedExactly(files, concatenated(script->blocks));

    // The closed device opens again; the new sound replaces the file.
    auto second = std::make_unique<PlaybackScript>();
    second->blocks = noiseBlocks(7, 8192, 100);
    out.SetCallback(&PlaybackScript::Callback, second.get());
    ASSERT_TRUE(out.Start());
    ASSERT_TRUE(waitFor([&] { return second->callCount() == 13; })) << second->callCount();
    out.Stop();
    expectPlayedExactly(files, concatenated(second->blocks));
    EXPECT_EQ(threadCount(), threadsBefore);
}

TEST(CSoundOut, PrimingResultsDecideWhichBuffersCirculate)
{
    AlsaTestFiles files;
    CSoundOut out;
    PlaybackScript script;
    script.blocks = noiseBlocks(12, 4000, 7);
    // Buffers 1 and 3 are refused while priming: their sound is never played
    // and only four buffers circulate. Later results do not count.
    script.primeResults = {1, 0, 1, 0, 1, 1};
    script.laterResult = 0;
    setUpLikeThePrograms(out, script);
    ASSERT_TRUE(out.Start());
    ASSERT_TRUE(waitFor([&] { return script.callCount() == 12 + 4; })) << script.callCount();
    out.Stop();
    EXPECT_EQ(script.callCount(), 16u);

    std::vector<std::vector<uint8_t>> queued = script.blocks;
    queued.erase(queued.begin() + 3);
    queued.erase(queued.begin() + 1);
    expectPlayedExactly(files, concatenated(queued));
}

TEST(CSoundOut, SilenceFromTheCallbackKeepsEveryBufferCirculating)
{
    // The programs' callbacks fill 256 bytes of silence while their queue is
    // empty: sound that comes after a long gap still plays, right after it.
    AlsaTestFiles files;
    CSoundOut out;
    PlaybackScript script;
    script.blocks = noiseBlocks(8, 8192, 20);
    for (int i = 0; i < 300; ++i)
        script.blocks.emplace_back(256, uint8_t{0});
    script.blocks.push_back(dvr::test::randomBytes(99, 8192));
    setUpLikeThePrograms(out, script);
    ASSERT_TRUE(out.Start());
    const size_t calls = script.blocks.size() + 6;
    ASSERT_TRUE(waitFor([&] { return script.callCount() == calls; })) << script.callCount();
    out.Stop();
    expectPlayedExactly(files, concatenated(script.blocks));
}

TEST(CSoundOut, LengthsAreKeptWithinTheBuffer)
{
    // A callback that claims more than the buffer holds plays the buffer, and
    // one that claims a negative length takes it out like 0.
    struct Claim {
        static int Callback(CBuffer* buffer, void* user)
        {
            auto* calls = static_cast<std::atomic<int>*>(user);
            const int call = (*calls)++;
            std::memset(buffer->GetData(), 0x11, static_cast<size_t>(buffer->GetLength()));
            buffer->SetLength(call == 0 ? buffer->GetLength() + 1000 : -5);
            return 1;
        }
    };
    AlsaTestFiles files;
    CSoundOut out;
    std::atomic<int> calls{0};
    out.SetBufferSamples(1000);
    out.SetCallback(&Claim::Callback, &calls);
    ASSERT_TRUE(out.Start());
    // Primed: one buffer claims too much, five claim -5 and are queued empty
    // (they come straight back); each then takes itself out: 6 + 6 calls.
    ASSERT_TRUE(waitFor([&] { return calls == 12; })) << calls;
    out.Stop();
    const std::vector<uint8_t> played = files.played();
    EXPECT_EQ(std::count(played.begin(), played.end(), uint8_t{0x11}), 2000);
}

TEST(CSoundOut, WriteFailureIsReportedOnceAndEndsTheThread)
{
    warmThreads();
    const size_t threadsBefore = threadCount();
    AlsaTestFiles files;
    // The test device opens its file at the first write; in a folder that does
    // not exist every write fails.
    dvr::test::ScopedEnv nowhere("DVR_ALSA_PLAYBACK_FILE",
                                 (files.playbackFile().parent_path() / "gone" / "x.raw").string());
    WarningCatcher warnings;
    CSoundOut out;
    PlaybackScript script;
    script.silenceForEver = true;
    setUpLikeThePrograms(out, script);
    out.SetReportErrors(true);
    ASSERT_TRUE(out.Start());
    ASSERT_TRUE(waitFor([&] { return !warnings.texts().empty(); }));
    EXPECT_TRUE(waitFor([&] { return threadCount() == threadsBefore; }));
    const size_t calls = script.callCount();
    out.Stop();
    EXPECT_EQ(script.callCount(), calls);
    const std::vector<std::string> texts = warnings.texts();
    ASSERT_GE(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("WAVEOUT:", 0), 0u) << texts[0];
    EXPECT_TRUE(texts[0].ends_with(" in AddOutputBufferToQueue()")) << texts[0];
    // At most the close can add its own report; the thread never repeats one.
    for (size_t i = 1; i < texts.size(); ++i)
        EXPECT_TRUE(texts[i].ends_with(" in stop()")) << texts[i];
}
