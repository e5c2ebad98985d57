#pragma once
// The player's opening code (RecordingOpener) on a running engine whose
// channels show into recording sinks: FOLDER and FILE as the window runs them,
// up to the pictures each channel shows.

#include "player/core/FolderIndexing.h"
#include "player/core/PlayerTexts.h"
#include "player/core/RecordingOpener.h"
#include "tests/fixtures/FileHelpers.h"
#include "tests/fixtures/LittleEndian.h"
#include "tests/fixtures/RecordingFileFixtures.h"
#include "tests/unit/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace dvr::player {

namespace fs = std::filesystem;

// The index the player must append to a file of `dataLength` bytes holding
// `blocks` from `start`.
inline std::vector<uint8_t> expectedIndex(const std::vector<test::FixtureBlock>& blocks, uint32_t start,
                                   uint32_t dataLength)
{
    return test::appendedFrameIndex(blocks, start, dataLength);
}

inline std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::vector<test::FixtureBlock> channelBlocks(int channel, int frames = 10)
{
    test::ChannelStreamSpec spec;
    spec.channel = channel;
    spec.width = 64;
    spec.height = 48;
    spec.frameCount = frames;
    return test::makeChannelBlocks(spec);
}

class OpenTest : public ::testing::Test {
protected:
    OpenTest()
    {
        m_engine = std::make_unique<PlaybackEngine>(
            test::engineOptions(m_sinks, m_listener, m_clock));
        m_engine->Start();
        m_opener = std::make_unique<RecordingOpener>(
            *m_engine, [this](const fs::path& p) { return m_fixedDisk && fs::exists(p); });
    }

    FolderOutcome openFolder(const fs::path& folder, FolderStart* start = nullptr)
    {
        FolderStart s = m_opener->BeginFolder(folder);
        const bool scanning = s.stage == OpenStage::Scanning;
        if (start)
            *start = s;
        if (!scanning)
            return {};
        EXPECT_TRUE(test::waitFor([&] { return m_opener->IsScanFinished(); }));
        return m_opener->FinishFolder();
    }

    FileOutcome openFile(const fs::path& file)
    {
        FileOutcome out = m_opener->BeginFile(file);
        if (out.stage != OpenStage::Scanning)
            return out;
        EXPECT_TRUE(test::waitFor([&] { return m_opener->IsScanFinished(); }));
        FileOutcome done = m_opener->FinishFile();
        // What Begin reported comes first.
        done.messages.insert(done.messages.begin(), out.messages.begin(), out.messages.end());
        done.reports.insert(done.reports.begin(), out.reports.begin(), out.reports.end());
        return done;
    }

    // The first picture the channel showed after its opening.
    test::YuvPicture firstPicture(int ch)
    {
        EXPECT_TRUE(test::waitFor([&] { return m_sinks[ch].presentedPicture(); }));
        const auto shown = m_sinks[ch].shown();
        for (const auto& s : shown)
            if (s.hasPicture)
                return s.picture;
        return {};
    }

    test::TempDir m_dir;
    bool m_fixedDisk = true;
    std::array<test::RecordingSink, CHANNEL_COUNT + 1> m_sinks;
    test::RecordingListener m_listener;
    test::FakeClock m_clock;
    std::unique_ptr<PlaybackEngine> m_engine;
    std::unique_ptr<RecordingOpener> m_opener;
};

} // namespace dvr::player
