// What the viewer records from a recorder's live streams opens in the file
// player and plays to its end: FOLDER takes the record folder as it is (the
// viewer appended every index, so nothing is renamed or rescanned), every
// channel shows its own picture, and each plays through all its frames.

#include "player/core/PlaybackEngine.h"
#include "player/core/RecordingOpener.h"
#include "media/CMPEG4FileIdx.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/fixtures/YuvPicture.h"
#include "tests/integration/LiveChannelsFixture.h"
#include "tests/unit/player/PlayerTestSupport.h"
#include "viewer/live/LiveRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace dvr::livetest {
namespace {

namespace fs = std::filesystem;

class ViewerRecordingInPlayer : public LiveChannelsTest,
                                public testing::WithParamInterface<const char*> {
protected:
    // Records `channels` live channels for a few blocks each and returns the folder.
    fs::path record(int channels, const std::string& folder)
    {
        sim::RecorderConfig config = recorder(channels);
        config.stream.keyInterval = 5;
        SetUpRecorder(config);
        IniSettings settings;
        settings.osdMode = "3";
        settings.viewFrame = GetParam();
        m_live->setLocalSettings(settings);
        LiveRecorder liveRecorder;
        m_live->setRecorder(&liveRecorder);
        EXPECT_TRUE(open(admin()).ok());
        m_live->SendViewFrameFlag(true);
        for (int c = 1; c <= channels; ++c)
            EXPECT_TRUE(waitForPictures(c, 1));
        EXPECT_EQ(liveRecorder.OnRecord(true, true, folder + "/").result, RecordResult::Started);
        for (int c = 1; c <= channels; ++c) {
            const size_t before = m_sim->streamLog().blocksSent(c);
            EXPECT_TRUE(m_sim->streamLog().waitForBlocksSent(c, before + 4, kLimit));
        }
        EXPECT_EQ(liveRecorder.StopRecording().result, RecordResult::Stopped);
        close();
        return liveRecorder.recordFolder();
    }
};

TEST_P(ViewerRecordingInPlayer, FolderOpensEveryChannelAndPlaysItToTheEnd)
{
    constexpr int kChannels = 4;
    test::TempDir dir;
    const fs::path folder = record(kChannels, dir.path().string());
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(fs::is_directory(folder)) << folder;

    std::array<size_t, kChannels + 1> frames{};
    std::array<std::uintmax_t, kChannels + 1> sizes{};
    for (int c = 1; c <= kChannels; ++c) {
        const fs::path file = folder / recordFileName(c);
        CMPEG4FileIdx index;
        ASSERT_EQ(index.Load(file), IndexLoadResult::Loaded) << file;
        frames[static_cast<size_t>(c)] = index.GetFrameCount();
        sizes[static_cast<size_t>(c)] = fs::file_size(file);
    }

    std::array<test::RecordingSink, player::CHANNEL_COUNT + 1> sinks;
    test::RecordingListener listener;
    test::FakeClock clock;
    player::PlaybackEngine engine(test::engineOptions(sinks, listener, clock));
    engine.Start();
    player::RecordingOpener opener(engine, [](const fs::path& p) { return fs::exists(p); });

    const player::FolderStart start = opener.BeginFolder(folder);
    ASSERT_EQ(start.stage, player::OpenStage::Scanning);
    ASSERT_TRUE(test::waitFor([&] { return opener.IsScanFinished(); }));
    const player::FolderOutcome out = opener.FinishFolder();
    EXPECT_FALSE(out.aborted);
    EXPECT_TRUE(out.messages.empty()) << out.messages.front();
    EXPECT_EQ(out.opened, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(out.lastChannel, kChannels);
    // Already indexed: the files are left as the viewer wrote them.
    for (int c = 1; c <= kChannels; ++c)
        EXPECT_EQ(fs::file_size(folder / recordFileName(c)), sizes[static_cast<size_t>(c)]) << c;

    for (int c = 1; c <= kChannels; ++c)
        sinks[static_cast<size_t>(c)].clear();
    ASSERT_TRUE(engine.Play());
    for (int c = 1; c <= kChannels; ++c) {
        SCOPED_TRACE(c);
        auto& sink = sinks[static_cast<size_t>(c)];
        // Played to the end of the file: every frame was presented once.
        ASSERT_TRUE(test::waitFor(
            [&] { return sink.shownCount() >= frames[static_cast<size_t>(c)]; }))
            << sink.shownCount() << " of " << frames[static_cast<size_t>(c)] << " state "
            << static_cast<int>(engine.State(c)) << " stops " << listener.stops().size();
        const test::YuvPicture expected = test::makeChannelPicture(c - 1, 352, 240);
        size_t pictures = 0;
        for (const auto& shown : sink.shown()) {
            if (!shown.hasPicture)
                continue;
            ++pictures;
            ASSERT_TRUE(shown.picture == expected) << "a wrong picture after " << pictures;
        }
        // Frames ahead of the first key frame have nothing to show yet.
        EXPECT_GE(pictures + 5, frames[static_cast<size_t>(c)]);
    }
    engine.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(ViewFrame, ViewerRecordingInPlayer, testing::Values("1", "0"),
                         [](const testing::TestParamInfo<const char*>& p) {
                             return std::string(p.param[0] == '1' ? "FullFrames" : "KeyFrames");
                         });

} // namespace
} // namespace dvr::livetest
