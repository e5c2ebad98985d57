/*
 * Plays recorded blocks on a thread of its own, one frame per interval. play() leaves a block
 * under the mutex and sleeps; run() moves it out, and playBlock() paces, checks, decodes and
 * presents its frames without holding the lock. Both sides sleep on one condition variable, so
 * every change of state wakes all waiters and each tests its own condition again.
 */
#include "viewer/search/core/PlaybackChannel.h"

#include "media/RecordedFrameHeader.h"
#include "viewer/live/LiveCaption.h"
#include "viewer/live/LiveDecoder.h"

#include <cstdio>
#include <pthread.h>
#include <span>

namespace dvr {

namespace {

using Clock = std::chrono::steady_clock;

// Frames at or above this payload length are not played.
constexpr uint32_t kMaxPlayedPayload = 0x20000;
constexpr int kMaxPlayedWidth = 1920;
constexpr int kMaxPlayedHeight = 1080;
// The caption shows the channel number and the date and time.
constexpr int kChannelAndTimeOsd = 3;

} // namespace

PlaybackChannel::PlaybackChannel(int channel, LiveVideoSink* sink)
    : m_channel(channel), m_sink(sink)
{
    // Started in the body, when the members that run() uses have been built.
    m_thread = std::thread([this] { run(); });
}

PlaybackChannel::~PlaybackChannel()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so a waiter cannot miss it between testing its condition and
        // falling asleep.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool PlaybackChannel::play(PlaybackBlock block)
{
    std::unique_lock lock(m_mutex);
    if (m_stop || m_idle)
        return false;
    m_block = std::move(block);
    m_hasBlock = true;
    // The block's number: the first block waits for m_finished to reach 1, the second for 2.
    const uint64_t number = ++m_handed;
    m_wake.notify_all();
    m_wake.wait(lock, [&] { return m_finished >= number || m_stop || m_idle; });
    // A stop or idle gives false even if the block was finished by then.
    return m_finished >= number && !m_stop && !m_idle;
}

void PlaybackChannel::idle()
{
    {
        std::lock_guard lock(m_mutex);
        m_idle = true;
    }
    m_wake.notify_all();
}

void PlaybackChannel::resume()
{
    std::lock_guard lock(m_mutex);
    m_idle = false;
}

void PlaybackChannel::setPaused(bool paused)
{
    {
        std::lock_guard lock(m_mutex);
        m_paused = paused;
    }
    m_wake.notify_all();
}

void PlaybackChannel::run()
{
    char name[16];
    std::snprintf(name, sizeof name, "search-dec%02d", m_channel);
    pthread_setname_np(pthread_self(), name);

    LiveDecoder decoder;
    const bool decoderOpen = decoder.open();
    m_previous = Clock::now();
    for (;;) {
        PlaybackBlock block;
        {
            std::unique_lock lock(m_mutex);
            // While idle, a block that is waiting is not taken.
            m_wake.wait(lock, [&] { return m_stop || (m_hasBlock && !m_idle); });
            if (m_stop)
                return;
            block = std::move(m_block);
            m_block = {};
        }
        // With no open decoder the block is dropped but still counted as finished, so play() does
        // not wait for ever.
        if (decoderOpen)
            playBlock(block, decoder);
        {
            std::lock_guard lock(m_mutex);
            m_hasBlock = false;
            m_finished = m_handed;
        }
        m_wake.notify_all();
    }
}

PlaybackChannel::Wait PlaybackChannel::paceUntil(Clock::time_point until)
{
    std::unique_lock lock(m_mutex);
    // True means woken by a pause, idle or stop; false means the time is up. A time already past
    // returns at once, but the flags are tested first, so a late frame still sees an interruption.
    if (m_wake.wait_until(lock, until, [&] { return interrupted() || m_paused; })) {
        if (interrupted())
            return Wait::Interrupted;
        // Paused: the picture stays until PAUSE again; the clock starts anew.
        m_wake.wait(lock, [&] { return interrupted() || !m_paused; });
        if (interrupted())
            return Wait::Interrupted;
        return Wait::Elapsed;
    }
    return Wait::Elapsed;
}

void PlaybackChannel::playBlock(const PlaybackBlock& block, LiveDecoder& decoder)
{
    const std::span<const uint8_t> bytes(block.bytes);
    for (const FrameIndexEntry& entry : block.frames) {
        if (paceUntil(m_previous + block.interval) == Wait::Interrupted)
            return;
        // Counted from the actual start, not from the planned one: with 33 ms, a frame that starts
        // 20 ms late moves the following ones back instead of making them hurry.
        m_previous = Clock::now();

        // Summed in 64 bits, so a large offset and length cannot wrap round and pass the bounds
        // test. The header is parsed only after that test.
        const uint64_t end = uint64_t{entry.offset} + RecordedFrameHeader::SIZE + entry.length;
        if (entry.length >= kMaxPlayedPayload || end > bytes.size())
            continue;
        const RecordedFrameHeader header = RecordedFrameHeader::parse(bytes.data() + entry.offset);
        if (header.width > kMaxPlayedWidth || header.height > kMaxPlayedHeight)
            continue;
        if (header.seconds != 0)
            m_timeText = captionTimeText(header.seconds, block.utcStamps);
        const auto payload = bytes.subspan(entry.offset + RecordedFrameHeader::SIZE, entry.length);
        // Decode stands first in the condition, so the decoder gets the frame even when there is
        // no sink.
        if (decoder.Decode(header.width, header.height, payload) == LiveDecodeResult::Picture &&
            m_sink) {
            m_sink->PutFrame(decoder.picture());
            ++m_pictures;
        }
        if (m_sink) {
            LiveCaptionInput caption;
            caption.osdMode = kChannelAndTimeOsd;
            caption.channel = m_channel;
            caption.text = m_timeText;
            caption.layout = 1;
            caption.fontColor = block.fontColor;
            m_sink->Present(liveCaption(caption));
        }
        ++m_presented;
    }
}

} // namespace dvr
