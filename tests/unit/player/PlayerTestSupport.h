#pragma once
// Test doubles for the player's engine: a video sink that keeps what it was
// handed, a listener that counts the engine's stops, a clock that only counts,
// a channel stream whose every frame shows a different picture, and a helper
// that puts a recording into a channel the way the opening does.

#include "media/CMPEG4FileIdx.h"
#include "player/core/CaptionText.h"
#include "player/core/ChannelMedia.h"
#include "player/core/PlaybackClock.h"
#include "player/core/PlaybackEngine.h"
#include "player/core/PlayerVideoSink.h"
#include "tests/fixtures/H264Writer.h"
#include "tests/fixtures/StreamFixtures.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/fixtures/YuvPicture.h"

#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dvr::test {

// Copies the visible part of a handed-over picture.
inline YuvPicture copyPicture(const player::PlayerPicture& p)
{
    YuvPicture out = YuvPicture::filled(p.width, p.height, {});
    for (int r = 0; r < p.height; ++r)
        std::memcpy(&out.y[static_cast<size_t>(r) * p.width],
                    p.y + static_cast<size_t>(r) * p.yStride, static_cast<size_t>(p.width));
    for (int r = 0; r < p.height / 2; ++r) {
        std::memcpy(&out.u[static_cast<size_t>(r) * out.chromaWidth()],
                    p.u + static_cast<size_t>(r) * p.uStride,
                    static_cast<size_t>(out.chromaWidth()));
        std::memcpy(&out.v[static_cast<size_t>(r) * out.chromaWidth()],
                    p.v + static_cast<size_t>(r) * p.vStride,
                    static_cast<size_t>(out.chromaWidth()));
    }
    return out;
}

// Keeps every present by default; KeepAtMost bounds the history to the last
// `count` presents (a long run, e.g. a fuzz target, would otherwise grow
// without bound), while the counts go on covering every present.
class RecordingSink final : public player::PlayerVideoSink {
public:
    struct Shown {
        ChildOsd osd;
        bool hasPicture = false; // a picture was put before this present
        YuvPicture picture;      // the last picture put
        bool noSignal = false;   // the no-signal picture was the last thing shown
    };

    void PutYV12(const player::PlayerPicture& picture) override
    {
        YuvPicture copy = copyPicture(picture);
        std::lock_guard lock(m_mutex);
        m_last = std::move(copy);
        m_hasPicture = true;
        m_noSignal = false;
        ++m_puts;
    }
    void Present(const ChildOsd& osd) override
    {
        std::lock_guard lock(m_mutex);
        ++m_presents;
        m_presentedPicture = m_presentedPicture || m_hasPicture;
        if (m_keep == 0)
            return;
        if (m_shown.size() >= m_keep)
            m_shown.pop_front();
        m_shown.push_back({osd, m_hasPicture, m_last, m_noSignal});
    }
    void ShowNoSignal() override
    {
        std::lock_guard lock(m_mutex);
        m_noSignal = true;
        ++m_noSignals;
    }

    void KeepAtMost(size_t count)
    {
        std::lock_guard lock(m_mutex);
        m_keep = count;
        while (m_shown.size() > m_keep)
            m_shown.pop_front();
    }
    // The presents kept, oldest first.
    std::vector<Shown> shown() const
    {
        std::lock_guard lock(m_mutex);
        return {m_shown.begin(), m_shown.end()};
    }
    // Every present since the last clear, kept or not.
    size_t shownCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_presents;
    }
    // Whether a picture has been presented since the last clear (a put is
    // shown only at its Present).
    bool presentedPicture() const
    {
        std::lock_guard lock(m_mutex);
        return m_presentedPicture;
    }
    int puts() const
    {
        std::lock_guard lock(m_mutex);
        return m_puts;
    }
    int noSignals() const
    {
        std::lock_guard lock(m_mutex);
        return m_noSignals;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_shown.clear();
        m_presents = 0;
        m_presentedPicture = false;
    }

private:
    mutable std::mutex m_mutex;
    std::deque<Shown> m_shown;
    size_t m_keep = std::numeric_limits<size_t>::max();
    size_t m_presents = 0;
    bool m_presentedPicture = false;
    YuvPicture m_last;
    bool m_hasPicture = false;
    bool m_noSignal = false;
    int m_puts = 0;
    int m_noSignals = 0;
};

class RecordingListener final : public player::PlaybackListener {
public:
    void OnPlaybackStopped(int channel) override
    {
        std::lock_guard lock(m_mutex);
        m_stops.push_back(channel);
    }
    void OnTimeBarPosition(int64_t position) override
    {
        std::lock_guard lock(m_mutex);
        m_timeBar.push_back(position);
    }
    std::vector<int> stops() const
    {
        std::lock_guard lock(m_mutex);
        return m_stops;
    }
    std::vector<int64_t> timeBar() const
    {
        std::lock_guard lock(m_mutex);
        return m_timeBar;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_stops;
    std::vector<int64_t> m_timeBar;
};

// A clock whose sleeps only move its time on. Records every sleep.
class FakeClock final : public player::PlaybackClock {
public:
    int64_t NowMs() override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    void SleepMs(int64_t ms, std::stop_token) override
    {
        std::lock_guard lock(m_mutex);
        m_sleeps.push_back(ms);
        if (ms > 0)
            m_now += ms;
    }
    std::vector<int64_t> sleeps() const
    {
        std::lock_guard lock(m_mutex);
        return m_sleeps;
    }

private:
    mutable std::mutex m_mutex;
    int64_t m_now = 1000000;
    std::vector<int64_t> m_sleeps;
};

// A stream in which every frame shows its own picture: a key frame every
// `keyInterval` frames carries a fresh channel picture, and each frame between
// changes one more macroblock (as I_PCM), so a decoder that skipped a frame
// of the group shows a wrong picture. Frame i is stamped startSeconds + i, so
// its caption names it.
struct NumberedStream {
    std::vector<FixtureBlock> blocks;
    std::vector<YuvPicture> pictures; // what frame i must show
    std::vector<bool> keyFrames;
    uint32_t startSeconds = 1767225600;
    int frameOfCaption(const std::string& text) const
    {
        for (size_t i = 0; i < pictures.size(); ++i)
            if (player::CaptionTimeText(startSeconds + static_cast<uint32_t>(i),
                                        player::CaptionTimeZone::Utc) == text)
                return static_cast<int>(i);
        return -1;
    }
};

inline NumberedStream makeNumberedStream(int frameCount, int keyInterval, int width = 64,
                                         int height = 48, uint8_t rateDivisor = 1)
{
    NumberedStream s;
    H264Writer writer(width, height);
    const int mbw = width / 16;
    const int mbh = height / 16;
    YuvPicture picture;
    for (int i = 0; i < frameCount; ++i) {
        if (i % 5 == 0)
            s.blocks.emplace_back();
        FixtureFrame frame;
        frame.header.width = static_cast<uint16_t>(width);
        frame.header.height = static_cast<uint16_t>(height);
        frame.header.rateDivisor = rateDivisor;
        frame.header.seconds = s.startSeconds + static_cast<uint32_t>(i);
        const bool key = i % keyInterval == 0;
        frame.header.frameType = key ? kKeyFrameType : kNonKeyFrameType;
        if (key) {
            picture = makeChannelPicture((i / keyInterval) % 16, width, height);
            frame.payload = writer.keyFrame(picture);
        } else {
            const int mb = i % (mbw * mbh);
            const uint8_t luma = static_cast<uint8_t>(20 + (i * 37) % 200);
            picture.fillRect(
                (mb % mbw) * 16, (mb / mbw) * 16, 16, 16,
                {luma, static_cast<uint8_t>(255 - luma), static_cast<uint8_t>(luma / 2)});
            frame.payload = writer.patchFrame(picture, {{mb % mbw, mb / mbw}});
        }
        s.pictures.push_back(picture);
        s.keyFrames.push_back(key);
        s.blocks.back().push_back(std::move(frame));
    }
    return s;
}

// A channel's media the way the opening makes it: the file open for reading,
// its index loaded (or scanned when it has none), the header flags.
inline std::unique_ptr<player::ChannelMedia> loadMedia(const std::filesystem::path& path)
{
    auto media = std::make_unique<player::ChannelMedia>();
    media->path = path;
    media->file = FileHandle::openForReading(path);
    media->flags = player::ReadRecordingHeaderFlags(media->file);
    if (media->index.Load(path) != IndexLoadResult::Loaded)
        media->index.Build(path);
    return media;
}

// Holds the channel, gives it the recording, stops it at frame 0 and releases it.
inline bool putIntoChannel(player::PlaybackEngine& engine, int channel,
                           const std::filesystem::path& path)
{
    if (engine.HoldChannel(channel) != player::HoldResult::Held)
        return false;
    if (engine.AttachChannel(channel, loadMedia(path)) != player::AttachResult::Attached)
        return false;
    engine.ResetChannelPosition(channel);
    engine.SetChannelState(channel, player::ChannelState::Stop);
    engine.ReleaseChannel(channel);
    return true;
}

// Engine options whose 16 channels show into `sinks`, with the test listener
// and clock and no deinterlace.
inline player::PlaybackEngineOptions engineOptions(
    std::array<RecordingSink, player::CHANNEL_COUNT + 1>& sinks, RecordingListener& listener,
    FakeClock& clock)
{
    player::PlaybackEngineOptions options;
    for (int ch = 1; ch <= player::CHANNEL_COUNT; ++ch)
        options.sinks[ch] = &sinks[static_cast<std::size_t>(ch)];
    options.listener = &listener;
    options.clock = &clock;
    options.deinterlace = nullptr;
    return options;
}

} // namespace dvr::test
